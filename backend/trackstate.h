#pragma once

#include "cancelflag.h"
#include "mediainfo.h"
#include "subtitles.h"
#include "subtitletrack.h"

#include <QList>
#include <QMediaMetaData>
#include <QObject>
#include <QString>
#include <QStringList>

class StateWriter;

// The audio tracks and subtitle choices of the medium on screen: what they
// are called, which of each is chosen, and the subtitle text at the
// position. The automatic choice is made once, as soon as both the probe and
// the player have said what the medium holds; a choice the user makes is
// remembered as a language, an automatic one is not. The player reports its
// tracks as values and is told what to play through audioTrackWanted and
// playerSubtitleWanted, so the rules run without one. GUI thread only; cues
// are converted by ffmpeg on the pool, and a conversion that comes back for
// an earlier medium is dropped.
class TrackState : public QObject
{
    Q_OBJECT

public:
    // What the player reports of the medium's tracks.
    struct PlayerTracks
    {
        QList<QMediaMetaData> audio;
        QList<QMediaMetaData> subtitles;
        int activeAudio = -1;
    };

    // The preferences are not owned and outlive the state.
    explicit TrackState(StateWriter &preferences, QObject *parent = nullptr);

    // A new medium: all that was known of the old one is forgotten, and cues
    // still being converted for it are dropped when they come. cancel is
    // raised when the new medium goes; its conversions watch it.
    void newMedium(CancelFlag cancel);
    // The interface language as a two-letter code. Labels are made again
    // and announced.
    void setLanguage(const QString &language);
    QString language() const { return m_language; }

    // What the probe found in the medium's file at path, and the subtitle
    // files beside it; a stream has no path and an empty info.
    void setProbe(const QString &path, const MediaInfo &info,
                  const QList<subtitles::SubtitleFile> &files);
    // The player's tracks, each time they change.
    void setPlayerTracks(const PlayerTracks &tracks);
    // Where playback is; the subtitle text follows it.
    void setPosition(qint64 ms);
    // The text the player draws of the stream chosen, shown until our own
    // cues of that stream are in.
    void setPlayerText(const QString &text);

    // Chooses one of the player's audio tracks; out of range does nothing.
    void chooseAudio(int index, bool remember);
    // Chooses a subtitle choice, -1 (or out of range) for none.
    void chooseSubtitle(int choice, bool remember);
    // The next audio track, round; remembered.
    void cycleAudio();
    // The next subtitle choice, then none, then the first; remembered.
    void cycleSubtitles();

    // The automatic choice has been made.
    bool ready() const { return m_now.ready; }
    QStringList audioLabels() const { return m_now.audioLabels; }
    int audioIndex() const { return m_now.audioIndex; }
    QString audioLabel() const;
    QStringList subtitleLabels() const;
    int subtitleIndex() const { return m_now.subtitleIndex; }
    QString subtitleLabel() const;
    QString subtitleText() const { return m_now.text; }
    QList<subtitles::SubtitleFile> subtitleFiles() const { return m_now.files; }

signals:
    void tracksChanged();
    void subtitleTextChanged();
    // The automatic choice is made and announced.
    void choicesReady();
    // A sentence for the user, such as a subtitle file that cannot be read.
    void notice(const QString &text);
    // The player should play this audio track (it may already).
    void audioTrackWanted(int index);
    // The player should draw this subtitle stream of its own, -1 for none
    // (it may already).
    void playerSubtitleWanted(int index);

private:
    void setUpWhenReady();
    void makeLabels();
    void loadCues(int choice);
    void onCuesLoaded(int choice, bool embedded, const QList<subtitles::Cue> &cues,
                      const QString &error);
    void updateText();

    // All that belongs to one medium: a new medium starts from a fresh one.
    struct Now
    {
        bool probed = false;
        bool playerReported = false;
        bool ready = false;
        QString path;
        QList<MediaStream> audioStreams;
        QList<MediaStream> subtitleStreams;
        QList<subtitles::SubtitleFile> files;
        PlayerTracks player;

        QStringList audioLabels;
        QStringList audioLanguages;
        int audioIndex = -1;

        QList<SubtitleTrack> subtitles;
        int subtitleIndex = -1;
        QList<subtitles::Cue> activeCues;
        QString playerText;
        QString text;
        qint64 positionMs = 0;
    };

    StateWriter &m_preferences;
    QString m_language = QStringLiteral("en");
    Now m_now;
    // Counts media: a conversion whose count moved on is for a medium gone.
    qint64 m_generation = 0;
    CancelFlag m_cancel;
};
