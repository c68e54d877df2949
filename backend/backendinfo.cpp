/*
 * Builds the info rows of the current medium and, on a language change, rebuilds them before
 * listeners are told to read their texts again.
 */
#include "backend.h"

#include "inforows.h"

void Backend::updateInfo()
{
    m_medium.info = m_medium.isPicture ? inforows::pictureRows(fileName(), m_medium.pictureInfo)
                         : inforows::mediaRows(fileName(), m_medium.mediaInfo, m_tracks.subtitleFiles());
}

void Backend::setLanguage(const QString &language)
{
    // Only the part before the first hyphen is passed on: "de-AT" becomes "de".
    m_tracks.setLanguage(language.section(QLatin1Char('-'), 0, 0));
    if (!m_source.isEmpty())
        updateInfo();
    emit infoChanged();
    emit metadataChanged();
    emit errorChanged();
}
