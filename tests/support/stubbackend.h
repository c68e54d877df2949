#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>

class QVideoSink;

// Stands in for the Backend under the window's QML: the same properties,
// change signals, invokables and event signals by name, with every property
// settable by the test (setProperty emits its change signal) and every call
// recorded. Invokables with an answer return what setAnswer or setAnswers
// gave them.
class StubBackend : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool playerReady MEMBER m_playerReady NOTIFY playerReadyChanged)
    Q_PROPERTY(bool hasMedia MEMBER m_hasMedia NOTIFY mediaChanged)
    Q_PROPERTY(bool isPicture MEMBER m_isPicture NOTIFY mediaChanged)
    Q_PROPERTY(QUrl pictureSource MEMBER m_pictureSource NOTIFY pictureChanged)
    Q_PROPERTY(QSize pictureSize MEMBER m_pictureSize NOTIFY pictureChanged)
    Q_PROPERTY(bool animated MEMBER m_animated NOTIFY pictureChanged)
    Q_PROPERTY(bool vector MEMBER m_vector NOTIFY pictureChanged)
    Q_PROPERTY(bool transparent MEMBER m_transparent NOTIFY pictureChanged)
    Q_PROPERTY(int rotation MEMBER m_rotation NOTIFY rotationChanged)
    Q_PROPERTY(QString fileName MEMBER m_fileName NOTIFY mediaChanged)
    Q_PROPERTY(QString title MEMBER m_title NOTIFY metadataChanged)
    Q_PROPERTY(QString artist MEMBER m_artist NOTIFY metadataChanged)
    Q_PROPERTY(QString coverArt MEMBER m_coverArt NOTIFY metadataChanged)
    Q_PROPERTY(bool playing MEMBER m_playing NOTIFY playingChanged)
    Q_PROPERTY(bool loading MEMBER m_loading NOTIFY statusChanged)
    Q_PROPERTY(bool ended MEMBER m_ended NOTIFY statusChanged)
    Q_PROPERTY(qint64 position MEMBER m_position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration MEMBER m_duration NOTIFY durationChanged)
    Q_PROPERTY(bool seekable MEMBER m_seekable NOTIFY seekableChanged)
    Q_PROPERTY(bool hasVideo MEMBER m_hasVideo NOTIFY hasVideoChanged)
    Q_PROPERTY(QSize videoSize MEMBER m_videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(double volume MEMBER m_volume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted MEMBER m_muted NOTIFY volumeChanged)
    Q_PROPERTY(double maxVolume READ maxVolume CONSTANT)
    Q_PROPERTY(bool looping MEMBER m_looping NOTIFY loopingChanged)
    Q_PROPERTY(double rate MEMBER m_rate NOTIFY rateChanged)
    Q_PROPERTY(QString error MEMBER m_error NOTIFY errorChanged)
    Q_PROPERTY(bool stopped MEMBER m_stopped NOTIFY playingChanged)
    Q_PROPERTY(QString subtitleText MEMBER m_subtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(QString subtitleLabel MEMBER m_subtitleLabel NOTIFY tracksChanged)
    Q_PROPERTY(int subtitleChoices MEMBER m_subtitleChoices NOTIFY tracksChanged)
    Q_PROPERTY(QString audioLabel MEMBER m_audioLabel NOTIFY tracksChanged)
    Q_PROPERTY(int audioTracks MEMBER m_audioTracks NOTIFY tracksChanged)
    Q_PROPERTY(QVariantList chapters MEMBER m_chapters NOTIFY infoChanged)
    Q_PROPERTY(QString chapterTitle MEMBER m_chapterTitle NOTIFY chapterChanged)
    Q_PROPERTY(QVariantList info MEMBER m_info NOTIFY infoChanged)
    Q_PROPERTY(int playlistIndex MEMBER m_playlistIndex NOTIFY playlistChanged)
    Q_PROPERTY(int playlistCount MEMBER m_playlistCount NOTIFY playlistChanged)
    Q_PROPERTY(QStringList playlist MEMBER m_playlist NOTIFY playlistChanged)
    Q_PROPERTY(QString nextName MEMBER m_nextName NOTIFY playlistChanged)
    Q_PROPERTY(bool canEdit MEMBER m_canEdit NOTIFY mediaChanged)
    Q_PROPERTY(QUrl previewSource MEMBER m_previewSource NOTIFY previewsChanged)
    Q_PROPERTY(int previewCount MEMBER m_previewCount NOTIFY previewsChanged)
    Q_PROPERTY(int previewColumns MEMBER m_previewColumns NOTIFY previewsChanged)
    Q_PROPERTY(QSize previewTileSize MEMBER m_previewTileSize NOTIFY previewsChanged)
    Q_PROPERTY(double previewInterval MEMBER m_previewInterval NOTIFY previewsChanged)

public:
    struct Call
    {
        QString name;
        QVariantList args;
    };

    explicit StubBackend(QObject *parent = nullptr);
    // Registers the stand-in as the QML type the window's files name
    // (Pelmora.Backend), as main registers the Backend. Once per program.
    static void registerType();

    // Constant for QML, so it is set before the window loads.
    double maxVolume() const { return m_maxVolume; }
    void setMaxVolume(double value) { m_maxVolume = value; }

    void setAnswer(const QString &invokable, const QVariant &answer) { m_answers.insert(invokable, answer); }
    // An answer that depends on the arguments, such as a kind per path.
    using Answerer = std::function<QVariant(const QVariantList &args)>;
    void setAnswers(const QString &invokable, Answerer answerer) { m_answerers.insert(invokable, std::move(answerer)); }
    const QList<Call> &calls() const { return m_calls; }
    // The argument lists of every call of one invokable, in order.
    QList<QVariantList> callsTo(const QString &name) const;
    void clearCalls() { m_calls.clear(); }

    // Emits what the Backend emits after every change of item, in its order.
    void emitAllChanged();
    // As the Backend does for every new item: the state changes at once, the
    // last video size is forgotten, then QML hears that everything may have
    // changed.
    void changeItem(const QVariantMap &properties);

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
    void notice(const QString &text);
    void raiseRequested();
    void seeked(qint64 ms);
    void pictureCleared();

public:
    Q_INVOKABLE void open(const QStringList &arguments) { record("open", {arguments}); }
    Q_INVOKABLE void openUrls(const QList<QUrl> &urls) { record("openUrls", {QVariant::fromValue(urls)}); }
    Q_INVOKABLE void openDialog() { record("openDialog"); }
    Q_INVOKABLE bool reshapeWindow(const QSize &size) { return answer("reshapeWindow", {size}).toBool(); }
    Q_INVOKABLE void togglePlay() { record("togglePlay"); }
    Q_INVOKABLE void play() { record("play"); }
    Q_INVOKABLE void pause() { record("pause"); }
    Q_INVOKABLE void stop() { record("stop"); }
    Q_INVOKABLE void seek(qint64 ms) { record("seek", {ms}); }
    Q_INVOKABLE void seekBy(qint64 ms) { record("seekBy", {ms}); }
    Q_INVOKABLE void seekFraction(double fraction) { record("seekFraction", {fraction}); }
    Q_INVOKABLE void startOver() { record("startOver"); }
    Q_INVOKABLE void stepFrame(int direction) { record("stepFrame", {direction}); }
    Q_INVOKABLE void changeRate(double delta) { record("changeRate", {delta}); }
    Q_INVOKABLE void resetRate() { record("resetRate"); }
    Q_INVOKABLE void setVolume(double volume) { record("setVolume", {volume}); }
    Q_INVOKABLE void changeVolume(double delta) { record("changeVolume", {delta}); }
    Q_INVOKABLE void toggleMute() { record("toggleMute"); }
    Q_INVOKABLE void toggleLoop() { record("toggleLoop"); }
    Q_INVOKABLE void cycleSubtitles() { record("cycleSubtitles"); }
    Q_INVOKABLE void cycleAudio() { record("cycleAudio"); }
    Q_INVOKABLE bool next() { return answer("next").toBool(); }
    Q_INVOKABLE bool previous() { return answer("previous").toBool(); }
    Q_INVOKABLE bool go(int index) { return answer("go", {index}).toBool(); }
    Q_INVOKABLE QString kindOf(const QString &path) { return answer("kindOf", {path}).toString(); }
    Q_INVOKABLE QString fileStamp(const QString &path) { return answer("fileStamp", {path}).toString(); }
    Q_INVOKABLE void jumpChapter(int direction) { record("jumpChapter", {direction}); }
    // The title of the last chapter that starts at or before the time.
    Q_INVOKABLE QString chapterAt(qint64 ms);
    Q_INVOKABLE void copy() { record("copy"); }
    Q_INVOKABLE void saveFrame() { record("saveFrame"); }
    Q_INVOKABLE void edit() { record("edit"); }
    Q_INVOKABLE void rotate(int degrees) { record("rotate", {degrees}); }
    Q_INVOKABLE void print() { record("print"); }
    Q_INVOKABLE bool trash() { return answer("trash").toBool(); }
    Q_INVOKABLE bool undoTrash() { return answer("undoTrash").toBool(); }
    Q_INVOKABLE void pictureFailed() { record("pictureFailed"); }
    Q_INVOKABLE void setVideoSink(QVideoSink *sink);
    Q_INVOKABLE void close() { record("close"); }

private:
    void record(const QString &name, const QVariantList &args = {});
    QVariant answer(const QString &name, const QVariantList &args = {});

    QList<Call> m_calls;
    QHash<QString, QVariant> m_answers;
    QHash<QString, Answerer> m_answerers;

    bool m_playerReady = false;
    bool m_hasMedia = false;
    bool m_isPicture = false;
    QUrl m_pictureSource;
    QSize m_pictureSize{-1, -1};
    bool m_animated = false;
    bool m_vector = false;
    bool m_transparent = false;
    int m_rotation = 0;
    QString m_fileName;
    QString m_title;
    QString m_artist;
    QString m_coverArt;
    bool m_playing = false;
    bool m_loading = false;
    bool m_ended = false;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_seekable = false;
    bool m_hasVideo = false;
    QSize m_videoSize{-1, -1};
    double m_volume = 1.0;
    bool m_muted = false;
    double m_maxVolume = 1.0;
    bool m_looping = false;
    double m_rate = 1.0;
    QString m_error;
    bool m_stopped = false;
    QString m_subtitleText;
    QString m_subtitleLabel;
    int m_subtitleChoices = 0;
    QString m_audioLabel;
    int m_audioTracks = 0;
    QVariantList m_chapters;
    QString m_chapterTitle;
    QVariantList m_info;
    int m_playlistIndex = -1;
    int m_playlistCount = 0;
    QStringList m_playlist;
    QString m_nextName;
    bool m_canEdit = false;
    QUrl m_previewSource;
    int m_previewCount = 0;
    int m_previewColumns = 10;
    QSize m_previewTileSize{-1, -1};
    double m_previewInterval = 0;
};
