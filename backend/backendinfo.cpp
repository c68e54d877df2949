#include "backend.h"

#include "inforows.h"

void Backend::updateInfo()
{
    m_info = m_isPicture ? inforows::pictureRows(fileName(), m_pictureInfo)
                         : inforows::mediaRows(fileName(), m_mediaInfo, m_subtitleFiles);
}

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
