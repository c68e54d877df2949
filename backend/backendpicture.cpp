#include "backend.h"

QUrl Backend::pictureSource() const
{
    return QUrl();
}

void Backend::rotate(int) {}

void Backend::pictureFailed() {}

void Backend::showPicture(const QString &) {}

void Backend::readPicture() {}

void Backend::applyPictureInfo(const PictureInfo &) {}

void Backend::onWatchedFileChanged(const QString &) {}

void Backend::onReloadTimer() {}
