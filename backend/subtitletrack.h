#pragma once

#include "subtitles.h"

#include <QList>
#include <QString>

// One subtitle choice of the current medium: a text stream inside the file
// or a subtitle file beside it. Exactly one of the two indexes is set.
struct SubtitleTrack
{
    // Position among both the player's and the probe's subtitle streams,
    // which is also ffmpeg's "0:s:N"; -1 for a file beside the medium.
    int embeddedIndex = -1;
    // Index into the medium's sidecar files; -1 for an embedded stream.
    int fileIndex = -1;
    QString label;
    QString language;  // may be empty
    QList<subtitles::Cue> cues;
    bool cuesLoaded = false;  // the cues are in, possibly none
    bool cuesLoading = false;
};
