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
    static void unloadAll(Backend &b) { b.unloadAll(); }
    static void emitAllChanged(Backend &b) { b.emitAllChanged(); }
    static void setErrorKind(Backend &b, int kind) { b.setErrorKind(kind); }
    static void savePosition(Backend &b) { b.savePosition(); }
    static void ensurePlayer(Backend &b) { b.ensurePlayer(); }
    static void onMediaStatusChanged(Backend &b) { b.onMediaStatusChanged(); }
    static void onFirstReady(Backend &b) { b.onFirstReady(); }
    static FrameRelay &frames(Backend &b) { return b.m_frames; }
    static QVideoFrame lastFrameCopy(Backend &b) { return b.m_frames.lastFrame(); }
    static void onPlayerTracksChanged(Backend &b) { b.onPlayerTracksChanged(); }
    static void setAudioTrack(Backend &b, int index, bool remember) { b.setAudioTrack(index, remember); }
    static void setSubtitleTrack(Backend &b, int choice, bool remember) { b.setSubtitleTrack(choice, remember); }
    static int playerErrorKind(int error) { return Backend::playerErrorKind(error); }
    // As if the current medium's probe had just come back.
    static void applyMediaInfo(Backend &b, const MediaInfo &info,
                               const QList<subtitles::SubtitleFile> &files = {})
    {
        b.applyMediaInfo(info, files, b.m_mediaGeneration);
    }

    static FilePicker *picker(Backend &b) { return b.m_picker; }
    static QString &statePath(Backend &b) { return b.m_statePath; }
    static QString &uiLanguage(Backend &b) { return b.m_uiLanguage; }
    static QMediaPlayer *&player(Backend &b) { return b.m_player; }
    static QAudioOutput *&audioOutput(Backend &b) { return b.m_audioOutput; }
    // The player's own sink, through which its frames come.
    static QVideoSink *videoSink(Backend &b)
    {
        return b.findChild<QVideoSink *>(QString(), Qt::FindDirectChildrenOnly);
    }
    static QStringList &playlist(Backend &b) { return b.m_playlist; }
    static int &playlistIndex(Backend &b) { return b.m_playlistIndex; }
    static QUrl &source(Backend &b) { return b.m_source; }
    static CancelFlag &cancelFlag(Backend &b) { return b.m_cancelFlag; }
    static QString &title(Backend &b) { return b.m_medium.title; }
    static int &errorKind(Backend &b) { return b.m_medium.errorKind; }
    static bool &stopped(Backend &b) { return b.m_medium.stopped; }
    static qint64 &position(Backend &b) { return b.m_medium.position; }
    static qint64 &duration(Backend &b) { return b.m_duration; }
    static bool &seekable(Backend &b) { return b.m_seekable; }
    static bool &hasVideo(Backend &b) { return b.m_hasVideo; }
    static bool &ended(Backend &b) { return b.m_medium.ended; }
    static bool &loaded(Backend &b) { return b.m_medium.loaded; }
    static bool &videoRotated(Backend &b) { return b.m_medium.videoRotated; }
    static double &rate(Backend &b) { return b.m_rate; }
    static MediaInfo &mediaInfo(Backend &b) { return b.m_medium.mediaInfo; }
    static bool &probed(Backend &b) { return b.m_medium.probed; }
    static bool &playerTracksReady(Backend &b) { return b.m_medium.playerTracksReady; }
    static bool &tracksReady(Backend &b) { return b.m_medium.tracksReady; }
    static ResumeTracker &resume(Backend &b) { return b.m_resume; }
    static QList<subtitles::SubtitleFile> &subtitleFiles(Backend &b) { return b.m_medium.subtitleFiles; }
    static QList<SubtitleTrack> &subtitleTracks(Backend &b) { return b.m_medium.subtitleTracks; }
    static int &subtitleIndex(Backend &b) { return b.m_medium.subtitleIndex; }
    static QList<subtitles::Cue> &activeCues(Backend &b) { return b.m_medium.activeCues; }
    static QStringList &audioLabels(Backend &b) { return b.m_medium.audioLabels; }
    static QStringList &audioLanguages(Backend &b) { return b.m_medium.audioLanguages; }
    static int &audioIndex(Backend &b) { return b.m_medium.audioIndex; }
    static QList<Chapter> &chapterList(Backend &b) { return b.m_medium.chapterList; }
    static bool &isPicture(Backend &b) { return b.m_medium.isPicture; }
    static QTimer &previewTimer(Backend &b) { return b.m_previewTimer; }
    static bool &previewsPending(Backend &b) { return b.m_medium.previewsPending; }
};
