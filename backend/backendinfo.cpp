#include "backend.h"

void Backend::updateInfo() {}

void Backend::setLanguage(const QString &) {}
