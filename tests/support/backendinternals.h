#pragma once

#include "backend.h"

#include <QMutexLocker>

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
    static void updateInfo(Backend &b) { b.updateInfo(); }
    static void applyVolume(Backend &b) { b.applyVolume(); }
    static void reapplyBoostOnPlay(Backend &b) { b.reapplyBoostOnPlay(); }
    static void ensurePlayer(Backend &b) { b.ensurePlayer(); }
    static void onMediaStatusChanged(Backend &b) { b.onMediaStatusChanged(); }
    static void onFirstReady(Backend &b) { b.onFirstReady(); }
    static void onPlayerSourceChanged(Backend &b) { b.onPlayerSourceChanged(); }
    static void onVideoFrame(Backend &b, const QVideoFrame &frame) { b.onVideoFrame(frame); }
    static QVideoFrame lastFrameCopy(Backend &b)
    {
        const QMutexLocker lock(&b.m_frameMutex);
        return b.m_lastFrame;
    }
    static void onPlayerTracksChanged(Backend &b) { b.onPlayerTracksChanged(); }
    static void onReloadTimer(Backend &b) { b.onReloadTimer(); }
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
    static QVideoSink *&videoSink(Backend &b) { return b.m_videoSink; }
    static QVideoFrame &lastFrame(Backend &b) { return b.m_lastFrame; }
    static QSize &lastFrameSize(Backend &b) { return b.m_lastFrameSize; }
    static QVideoFrame &heldFrame(Backend &b) { return b.m_heldFrame; }
    static bool &framesAccepted(Backend &b) { return b.m_framesAccepted; }
    static bool &onSource(Backend &b) { return b.m_onSource; }
    static QVideoSink *&qmlSink(Backend &b) { return b.m_qmlSink; }
    static QStringList &playlist(Backend &b) { return b.m_playlist; }
    static int &playlistIndex(Backend &b) { return b.m_playlistIndex; }
    static QUrl &source(Backend &b) { return b.m_source; }
    static qint64 &mediaGeneration(Backend &b) { return b.m_mediaGeneration; }
    static qint64 &openGeneration(Backend &b) { return b.m_openGeneration; }
    static CancelFlag &cancelFlag(Backend &b) { return b.m_cancelFlag; }
    static QString &title(Backend &b) { return b.m_title; }
    static QString &artist(Backend &b) { return b.m_artist; }
    static QString &coverArt(Backend &b) { return b.m_coverArt; }
    static bool &coverArtStarted(Backend &b) { return b.m_coverArtStarted; }
    static int &errorKind(Backend &b) { return b.m_errorKind; }
    static bool &stopped(Backend &b) { return b.m_stopped; }
    static qint64 &position(Backend &b) { return b.m_position; }
    static qint64 &duration(Backend &b) { return b.m_duration; }
    static bool &seekable(Backend &b) { return b.m_seekable; }
    static bool &hasVideo(Backend &b) { return b.m_hasVideo; }
    static bool &ended(Backend &b) { return b.m_ended; }
    static bool &loaded(Backend &b) { return b.m_loaded; }
    static QSize &videoSize(Backend &b) { return b.m_videoSize; }
    static bool &videoRotated(Backend &b) { return b.m_videoRotated; }
    static double &volume(Backend &b) { return b.m_volume; }
    static bool &looping(Backend &b) { return b.m_looping; }
    static bool &pauseNextLoad(Backend &b) { return b.m_pauseNextLoad; }
    static bool &pausedOnLoad(Backend &b) { return b.m_pausedOnLoad; }
    static bool &muted(Backend &b) { return b.m_muted; }
    static double &rate(Backend &b) { return b.m_rate; }
    static MediaInfo &mediaInfo(Backend &b) { return b.m_mediaInfo; }
    static bool &probed(Backend &b) { return b.m_probed; }
    static bool &playerTracksReady(Backend &b) { return b.m_playerTracksReady; }
    static bool &tracksReady(Backend &b) { return b.m_tracksReady; }
    static qint64 &resumePosition(Backend &b) { return b.m_resumePosition; }
    static qint64 &resumedFrom(Backend &b) { return b.m_resumedFrom; }
    static qint64 &pendingResume(Backend &b) { return b.m_pendingResume; }
    static QList<subtitles::SubtitleFile> &subtitleFiles(Backend &b) { return b.m_subtitleFiles; }
    static QList<SubtitleTrack> &subtitleTracks(Backend &b) { return b.m_subtitleTracks; }
    static int &subtitleIndex(Backend &b) { return b.m_subtitleIndex; }
    static QList<subtitles::Cue> &activeCues(Backend &b) { return b.m_activeCues; }
    static QString &sinkSubtitleText(Backend &b) { return b.m_sinkSubtitleText; }
    static QString &subtitleText(Backend &b) { return b.m_subtitleText; }
    static QStringList &audioLabels(Backend &b) { return b.m_audioLabels; }
    static QStringList &audioLanguages(Backend &b) { return b.m_audioLanguages; }
    static int &audioIndex(Backend &b) { return b.m_audioIndex; }
    static QVariantList &chapters(Backend &b) { return b.m_chapters; }
    static QList<Chapter> &chapterList(Backend &b) { return b.m_chapterList; }
    static QString &chapterTitle(Backend &b) { return b.m_chapterTitle; }
    static QVariantList &info(Backend &b) { return b.m_info; }
    static bool &isPicture(Backend &b) { return b.m_isPicture; }
    static PictureInfo &pictureInfo(Backend &b) { return b.m_pictureInfo; }
    static int &rotation(Backend &b) { return b.m_rotation; }
    static int &reloadCount(Backend &b) { return b.m_reloadCount; }
    static QFileSystemWatcher &watcher(Backend &b) { return b.m_watcher; }
    static QTimer &reloadTimer(Backend &b) { return b.m_reloadTimer; }
    static QList<TrashEntry> &trashStack(Backend &b) { return b.m_trashStack; }
    static QTimer &previewTimer(Backend &b) { return b.m_previewTimer; }
    static bool &previewsPending(Backend &b) { return b.m_previewsPending; }
    static QUrl &previewSource(Backend &b) { return b.m_previewSource; }
    static int &previewCount(Backend &b) { return b.m_previewCount; }
    static int &previewColumns(Backend &b) { return b.m_previewColumns; }
    static QSize &previewTileSize(Backend &b) { return b.m_previewTileSize; }
    static double &previewInterval(Backend &b) { return b.m_previewInterval; }
};
