#include "backend.h"

void Backend::openDialog() {}

void Backend::copy() {}

void Backend::saveFrame() {}

void Backend::edit() {}

void Backend::print() {}

bool Backend::canEdit() const
{
    return false;
}

void Backend::copyFrame() {}

void Backend::onPickerFailed(const QString &) {}

void Backend::onPickerCancelled() {}

void Backend::onSaveSelected(const QUrl &) {}
