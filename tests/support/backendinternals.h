#pragma once

#include "backend.h"


// The Backend's private state for tests that set up a situation no public
// call can reach yet, or check what only shows inside. Every accessor hands
// out the member itself, so a test can both read and change it:
//     BackendInternals::source(backend) = QUrl::fromLocalFile(path);
//     BackendInternals::resetMedia(backend);
// Needs the backend library, so only backend tests include it.
struct BackendInternals
{
    static void resetMedia(Backend &b) { b.resetMedia(); }
    static void ensurePlayer(Backend &b) { b.ensurePlayer(); }
    static FrameRelay &frames(Backend &b) { return b.m_frames; }
    static QVideoFrame lastFrameCopy(Backend &b) { return b.m_frames.lastFrame(); }
    static QMediaPlayer *&player(Backend &b) { return b.m_player; }
    static QAudioOutput *&audioOutput(Backend &b) { return b.m_audioOutput; }
    // The player's own sink, through which its frames come.
    static QVideoSink *videoSink(Backend &b)
    {
        return b.findChild<QVideoSink *>(QString(), Qt::FindDirectChildrenOnly);
    }
    static QUrl &source(Backend &b) { return b.m_source; }
    static qint64 &position(Backend &b) { return b.m_medium.position; }
    static bool &loaded(Backend &b) { return b.m_medium.loaded; }
    static MediaInfo &mediaInfo(Backend &b) { return b.m_medium.mediaInfo; }
    static bool &probed(Backend &b) { return b.m_medium.probed; }
    static ResumeTracker &resume(Backend &b) { return b.m_resume; }
    static QList<Chapter> &chapterList(Backend &b) { return b.m_medium.chapterList; }
    static bool &isPicture(Backend &b) { return b.m_medium.isPicture; }
};
