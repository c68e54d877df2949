#pragma once

#include "chapter.h"
#include "mediainfo.h"
#include "picture.h"
#include "subtitles.h"
#include "subtitletrack.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

// All the Backend knows of the item on screen and nothing that outlives it:
// a new item starts from a fresh Medium. The playlist, the preferences, the
// player and the player's own reports (duration, seekable, video) are not
// part of it.
struct Medium
{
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
    QSize videoSize{-1, -1};
    bool videoRotated = false;

    // Probe
    MediaInfo mediaInfo;
    bool probed = false;
    QString heldProbe;  // the file to probe once the first frame is out

    // Tracks
    bool playerTracksReady = false;
    bool tracksReady = false;
    QList<subtitles::SubtitleFile> subtitleFiles;
    QList<SubtitleTrack> subtitleTracks;
    int subtitleIndex = -1;
    QList<subtitles::Cue> activeCues;
    QString sinkSubtitleText;
    QString subtitleText;
    QStringList audioLabels;
    QStringList audioLanguages;
    int audioIndex = -1;

    // Chapters and info
    QVariantList chapters;
    QList<Chapter> chapterList;
    QString chapterTitle;
    QVariantList info;

    // Picture
    PictureInfo pictureInfo;
    int rotation = 0;
    int reloadCount = 0;

    // Seek previews
    bool previewsPending = false;
    QUrl previewSource;
    int previewCount = 0;
    int previewColumns = 10;
    QSize previewTileSize{-1, -1};
    double previewInterval = 0;
};
