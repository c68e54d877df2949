#pragma once

#include "chapter.h"
#include "clockwatch.h"
#include "mediainfo.h"
#include "mediumcancel.h"
#include "pausecheck.h"
#include "picture.h"
#include "picturewatch.h"
#include "previewschedule.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <memory>
#include <optional>

// All the Backend knows of the item on screen and nothing that outlives it:
// a new item starts from a fresh Medium, and the assignment that forgets the
// old one also calls off its work (the cancel flag, the pause check, the
// picture's watch and the preview schedule go with it). The playlist, the
// preferences, the player and the player's own reports (duration, seekable,
// video) are not part of it, nor are the tracks, which the TrackState
// forgets with it. Move-only.
struct Medium
{
    MediumCancel cancel;
    bool isPicture = false;
    int errorKind = 0;  // Backend::ErrorKind

    // Metadata
    QString title;
    QString artist;
    QString coverArt;
    bool coverArtStarted = false;

    // Playback
    bool stopped = false;
    qint64 position = 0;
    bool ended = false;
    bool loaded = false;
    // The player reports on this medium: opened when the player takes the
    // new source. What the old pipeline says while it stops is not news of
    // the new medium.
    bool onSource = false;
    qint64 stepTarget = -1;  // where the last frame step went
    PauseCheck pauseCheck;
    ClockWatch clock;
    // The tracks the player takes once its clock runs.
    std::optional<int> audioTrackWhenRunning;
    std::optional<int> subtitleTrackWhenRunning;
    QSize videoSize{-1, -1};
    bool videoRotated = false;

    // Probe
    MediaInfo mediaInfo;
    bool probed = false;
    QString heldProbe;  // the file to probe once the first frame is out

    // Chapters and info
    QVariantList chapters;
    QList<Chapter> chapterList;
    QString chapterTitle;
    QVariantList info;

    // Picture
    PictureInfo pictureInfo;
    int rotation = 0;
    int reloadCount = 0;
    std::unique_ptr<PictureWatch> pictureWatch;  // for a local picture only

    // Seek previews
    PreviewSchedule previews;
    QUrl previewSource;
    int previewCount = 0;
    int previewColumns = 10;
    QSize previewTileSize{-1, -1};
    double previewInterval = 0;
};
