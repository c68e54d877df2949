#pragma once

#include "framerelay.h"
#include "medium.h"
#include "mediainfo.h"
#include "picture.h"
#include "resumetracker.h"
#include "statewriter.h"
#include "subtitles.h"
#include "subtitletrack.h"
#include "trackstate.h"
#include "trash.h"
#include "volumeboost.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>
#include <optional>

class FilePicker;
class QAudioOutput;
class QMediaPlayer;
class QRhi;

// The one object behind the window: the playlist, the current item and all
// that is known about it. QML reads the properties, calls the invokables and
// reacts to the signals below, which are its whole surface; handlers wired
// inside are plain private functions so that the meta-object holds nothing
// else. Lives on the GUI thread; only the frame handler and setRhi run
// elsewhere.
class Backend : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool playerReady READ playerReady NOTIFY playerReadyChanged)
    Q_PROPERTY(bool hasMedia READ hasMedia NOTIFY mediaChanged)
    Q_PROPERTY(bool isPicture READ isPicture NOTIFY mediaChanged)
    Q_PROPERTY(QUrl pictureSource READ pictureSource NOTIFY pictureChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureChanged)
    Q_PROPERTY(bool animated READ animated NOTIFY pictureChanged)
    Q_PROPERTY(bool vector READ vector NOTIFY pictureChanged)
    Q_PROPERTY(bool transparent READ transparent NOTIFY pictureChanged)
    Q_PROPERTY(int rotation READ rotation NOTIFY rotationChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY mediaChanged)
    Q_PROPERTY(QString title READ title NOTIFY metadataChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY metadataChanged)
    Q_PROPERTY(QString coverArt READ coverArt NOTIFY metadataChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool ended READ ended NOTIFY statusChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool seekable READ seekable NOTIFY seekableChanged)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY hasVideoChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY volumeChanged)
    Q_PROPERTY(double maxVolume READ maxVolume CONSTANT)
    Q_PROPERTY(bool looping READ looping NOTIFY loopingChanged)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool stopped READ stopped NOTIFY playingChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(QString subtitleLabel READ subtitleLabel NOTIFY tracksChanged)
    Q_PROPERTY(int subtitleChoices READ subtitleChoices NOTIFY tracksChanged)
    Q_PROPERTY(QString audioLabel READ audioLabel NOTIFY tracksChanged)
    Q_PROPERTY(int audioTracks READ audioTracks NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList chapters READ chapters NOTIFY infoChanged)
    Q_PROPERTY(QString chapterTitle READ chapterTitle NOTIFY chapterChanged)
    Q_PROPERTY(QVariantList info READ info NOTIFY infoChanged)
    Q_PROPERTY(int playlistIndex READ playlistIndex NOTIFY playlistChanged)
    Q_PROPERTY(int playlistCount READ playlistCount NOTIFY playlistChanged)
    Q_PROPERTY(QStringList playlist READ playlist NOTIFY playlistChanged)
    Q_PROPERTY(QString nextName READ nextName NOTIFY playlistChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY mediaChanged)
    Q_PROPERTY(QUrl previewSource READ previewSource NOTIFY previewsChanged)
    Q_PROPERTY(int previewCount READ previewCount NOTIFY previewsChanged)
    Q_PROPERTY(int previewColumns READ previewColumns NOTIFY previewsChanged)
    Q_PROPERTY(QSize previewTileSize READ previewTileSize NOTIFY previewsChanged)
    Q_PROPERTY(double previewInterval READ previewInterval NOTIFY previewsChanged)

public:
    struct Options
    {
        // Empty means the default state file.
        QString statePath;
        // Without it the player plays silently and no volume is applied.
        bool audio = true;
        // Not owned; null makes the Backend own a portal chooser.
        FilePicker *picker = nullptr;
        bool previews = true;
        int previewDelay = 3000;  // ms from a ready video to its preview build
    };

    // Neither constructor makes a player or runs an outside program; the
    // player comes with the first video or song.
    Backend(const Options &options, QObject *parent = nullptr);
    explicit Backend(QObject *parent = nullptr);
    // Waits for the state writes and up to 1000 ms for a running wpctl.
    ~Backend() override;

    // Getters of the QML properties. Those also read by the media-player
    // service (source, playerReady, isPicture, ended, stopped, position,
    // duration, seekable, volume, muted, rate, playlistIndex, playlistCount,
    // artist, title, playing) return exactly what QML sees.
    QUrl source() const { return m_source; }
    bool playerReady() const { return m_player != nullptr; }
    bool hasMedia() const { return !m_source.isEmpty(); }
    bool isPicture() const { return m_medium.isPicture; }
    QUrl pictureSource() const;
    QSize pictureSize() const { return m_medium.pictureInfo.size; }
    // An animation too large to keep all its frames shows as a still picture.
    bool animated() const;
    bool vector() const { return m_medium.pictureInfo.vector; }
    bool transparent() const { return m_medium.pictureInfo.transparent; }
    int rotation() const { return m_medium.rotation; }
    QString fileName() const;
    QString title() const;
    QString artist() const { return m_medium.artist; }
    QString coverArt() const { return m_medium.coverArt; }
    bool playing() const;
    bool loading() const;
    bool ended() const { return m_medium.ended; }
    qint64 position() const { return m_medium.position; }
    qint64 duration() const { return m_duration; }
    bool seekable() const { return m_seekable; }
    bool hasVideo() const { return m_hasVideo; }
    QSize videoSize() const;
    double volume() const { return m_volume; }
    bool muted() const { return m_muted; }
    double maxVolume() const { return m_maxVolume; }
    bool looping() const { return m_looping; }
    double rate() const { return m_rate; }
    QString error() const;
    bool stopped() const { return m_medium.stopped; }
    QString subtitleText() const { return m_tracks.subtitleText(); }
    QString subtitleLabel() const;
    int subtitleChoices() const { return int(m_tracks.subtitleLabels().size()); }
    QString audioLabel() const;
    int audioTracks() const { return int(m_tracks.audioLabels().size()); }
    QVariantList chapters() const { return m_medium.chapters; }
    QString chapterTitle() const { return m_medium.chapterTitle; }
    QVariantList info() const { return m_medium.info; }
    int playlistIndex() const { return m_playlistIndex; }
    int playlistCount() const { return int(m_playlist.size()); }
    QStringList playlist() const { return m_playlist; }
    QString nextName() const;
    bool canEdit() const;
    QUrl previewSource() const { return m_medium.previewSource; }
    int previewCount() const { return m_medium.previewCount; }
    int previewColumns() const { return m_medium.previewColumns; }
    QSize previewTileSize() const { return m_medium.previewTileSize; }
    double previewInterval() const { return m_medium.previewInterval; }

    Q_INVOKABLE void open(const QStringList &arguments);
    Q_INVOKABLE void openUrls(const QList<QUrl> &urls);
    Q_INVOKABLE void openDialog();
    // Blocks the calling thread for up to about 600 ms; needs no Backend.
    Q_INVOKABLE static bool reshapeWindow(QSize size);
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void seek(qint64 ms);
    Q_INVOKABLE void seekBy(qint64 ms);
    Q_INVOKABLE void seekFraction(double fraction);
    Q_INVOKABLE void startOver();
    Q_INVOKABLE void stepFrame(int direction);
    Q_INVOKABLE void changeRate(double delta);
    Q_INVOKABLE void resetRate();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void changeVolume(double delta);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleLoop();
    Q_INVOKABLE void cycleSubtitles();
    Q_INVOKABLE void cycleAudio();
    Q_INVOKABLE bool next();
    Q_INVOKABLE bool previous();
    Q_INVOKABLE bool go(int index);
    Q_INVOKABLE QString kindOf(const QString &path) const;
    Q_INVOKABLE QString fileStamp(const QString &path) const;
    Q_INVOKABLE void jumpChapter(int direction);
    Q_INVOKABLE QString chapterAt(qint64 ms) const;
    Q_INVOKABLE void copy();
    Q_INVOKABLE void saveFrame();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void rotate(int degrees);
    Q_INVOKABLE void print();
    Q_INVOKABLE bool trash();
    Q_INVOKABLE bool undoTrash();
    Q_INVOKABLE void pictureFailed();
    Q_INVOKABLE void setVideoSink(QVideoSink *sink);
    // On return the resume position and the changed preferences are in the
    // state file. Safe to call again: a later call writes nothing.
    Q_INVOKABLE void close();

    // The interface language ("de-AT"); texts are re-announced at once.
    void setLanguage(const QString &language);
    // Called on the render thread with the window's rendering interface, and
    // with null when the scene graph goes.
    void setRhi(QRhi *rhi);
    // Makes the player and its outputs now rather than when the first medium
    // opens, so that a window about to play does that work while it waits
    // for its first file's shape. That window has the shape from its own
    // probe already, so the first medium's probe waits for its first frame
    // rather than compete with the player's start.
    void preparePlayer();
    // What ffprobe said of a file before it opened, with the fileKey of the
    // version it read: loading that same version takes the answer rather
    // than run ffprobe once more; a file changed since is probed again. An
    // answer with an error is not taken: the medium's own probe waits longer
    // and reports what went wrong. Kept until the next medium's probe.
    void offerProbe(const MediaInfo &info, const QString &fileKey);

signals:
    void playerReadyChanged();
    void mediaChanged();
    void metadataChanged();
    void playingChanged();
    void statusChanged();
    void positionChanged();
    void durationChanged();
    void seekableChanged();
    void hasVideoChanged();
    void videoSizeChanged();
    void volumeChanged();
    void folderOpened();
    void nothingToOpen();
    void loopingChanged();
    void rateChanged();
    void errorChanged();
    void subtitleTextChanged();
    void tracksChanged();
    void chapterChanged();
    void infoChanged();
    void playlistChanged();
    void previewsChanged();
    void pictureChanged();
    void rotationChanged();
    void notice(QString text);
    void raiseRequested();
    void seeked(qint64 ms);
    void pictureCleared();

private:
    // Error kinds behind the error property; 0 is none.
    enum ErrorKind {
        NoError = 0,
        Missing = 1,
        Unreadable = 2,
        NotPlayable = 3,
        FormatUnsupported = 4,
        AccessDenied = 5,
        PictureFormat = 6,
        PictureNotShown = 7,
        NamedPipe = 8,
        Socket = 9,
        Device = 10,
    };

    // Media state (backend.cpp)
    void resetMedia();
    void unloadAll();
    void stopPlayer();
    void emitAllChanged();
    void setErrorKind(int kind);

    // Opening and the playlist (backendopen.cpp)
    void openItems(const QStringList &items, bool folder);
    void load(int index);
    // The error kind of a local path that must not be opened: missing,
    // unreadable, or not a regular file at all (a pipe would block the
    // opener); NoError for a readable file. Looks without opening.
    static int localFileError(const QString &path);

    // Pictures (backendpicture.cpp)
    void showPicture(const QString &path);
    void readPicture();
    void applyPictureInfo(const PictureInfo &info);
    void reloadPicture();

    // Player and frames (backendplayer.cpp)
    void ensurePlayer();
    void onPlayerSourceChanged();
    void applyVideoSize(qint64 generation, QSize size, bool rotated);
    void onPlaybackStateChanged();
    void onMediaStatusChanged();
    void onFirstReady();
    void onPositionChanged(qint64 ms);
    // A playing video's clock and timeline are drawn with its next frame,
    // never in a frame of their own between two of the video's.
    void announcePosition();
    void releasePosition();
    void onDurationChanged(qint64 ms);
    void onSeekableChanged(bool seekable);
    void onHasVideoChanged(bool hasVideo);
    void onPlayerError();
    void watchPause();
    // Keeps a track switch for when the player's clock runs; true when it
    // has to wait.
    bool waitsForTheClock(std::optional<int> &pending, int index);
    // The error kind a QMediaPlayer::Error stands for.
    static int playerErrorKind(int error);
    PreviewSchedule::Facts previewFacts() const;
    void onPreviewsReady(const QString &atlasPath, const frames::PreviewLayout &layout);

    // Transport (backendtransport.cpp)
    void seekTo(qint64 ms);
    void updateChapter();

    // Media information (backendmedia.cpp)
    void startLoadJob(const QString &path);
    // The probe held back for the first frame runs now, if one is.
    void startHeldProbe();
    void applyMediaInfo(const MediaInfo &info, const QList<subtitles::SubtitleFile> &files,
                        qint64 generation);
    void updateMetadata();
    QString mediumTitle(const QString &playerTitle) const;
    QSize turnedByProbe(QSize size) const;

    // Tracks, the player's side of them (backendtracks.cpp)
    void onPlayerTracksChanged();
    void onTracksChosen();
    void playAudioTrack(int index);
    void drawPlayerSubtitle(int index);

    // Info panel (backendinfo.cpp)
    void updateInfo();

    // Volume and remembered state (backendvolume.cpp)
    void applyVolume();
    // The player began to play: the stream level is set again.
    void reapplyBoostOnPlay();
    // Where the viewer is, for the resume tracker.
    ResumeTracker::Place place() const;

    // File actions and the chooser's answers (backendactions.cpp)
    QVideoFrame frameOnScreen();
    void copyFrame();
    void onPickerFailed(const QString &message);
    void onPickerCancelled();
    void onSaveSelected(const QUrl &url);

    // Construction
    Options m_options;
    std::unique_ptr<FilePicker> m_ownedPicker;
    FilePicker *m_picker = nullptr;
    QString m_statePath;

    // Player and frames. The player, its output and its sink are children.
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_audioOutput = nullptr;
    FrameRelay m_frames;
    QVideoFrame m_heldFrame;  // for a save whose file is being chosen
    // A position waits for the next frame, or for the timer when none comes.
    bool m_positionHeld = false;
    QTimer m_positionTimer;

    // Playlist
    QStringList m_playlist;
    int m_playlistIndex = -1;
    QUrl m_source;

    // The item on screen; forgotten whole by resetMedia.
    Medium m_medium;

    // Generations: a late result whose counter moved on is dropped.
    qint64 m_mediaGeneration = 0;
    qint64 m_openGeneration = 0;
    bool m_holdFirstProbe = false;  // the next medium's probe waits for its first frame
    struct OfferedProbe
    {
        MediaInfo info;
        QString fileKey;
    };
    std::optional<OfferedProbe> m_offeredProbe;

    // Preferences and the state-file writes
    StateWriter m_stateWriter;
    ResumeTracker m_resume{m_stateWriter, [this](qint64 ms) { seekTo(ms); }};
    // The medium's tracks; forgotten with the medium by resetMedia.
    TrackState m_tracks{m_stateWriter};

    // What the player reports of its medium; kept over a change of medium
    // until the player reports the new one's.
    qint64 m_duration = 0;
    bool m_seekable = false;
    bool m_hasVideo = false;

    // Volume
    double m_volume = 1.0;
    double m_maxVolume = 1.0;
    VolumeBoost m_boost;

    // Transport flags
    bool m_looping = false;
    bool m_pauseNextLoad = false;
    bool m_muted = false;
    double m_rate = 1.0;

    // Trash
    QList<TrashEntry> m_trashStack;
};
