#include "backend.h"

void Backend::updateInfo() {}

void Backend::setLanguage(const QString &language)
{
    m_uiLanguage = language.section(QLatin1Char('-'), 0, 0);
    if (m_tracksReady)
        updateTrackLabels();
    if (!m_source.isEmpty())
        updateInfo();
    emit tracksChanged();
    emit infoChanged();
    emit metadataChanged();
    emit errorChanged();
}
