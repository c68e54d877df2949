/*
 * Readies the player and stores a probe result offered with its file key.
 */
#include "backend.h"

void Backend::preparePlayer()
{
    ensurePlayer();
    m_holdFirstProbe = true;
}

void Backend::offerProbe(const MediaInfo &info, const QString &fileKey)
{
    // A rejected offer leaves any earlier one in place.
    if (info.error.isEmpty() && !fileKey.isEmpty())
        m_offeredProbe = OfferedProbe{info, fileKey};
}
