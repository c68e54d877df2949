#include "backend.h"

#include "inforows.h"
#include "language.h"
#include "task.h"
#include "trackchoice.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>

namespace {

const QString audioPreference = QStringLiteral("audioLanguage");
const QString subtitlePreference = QStringLiteral("subtitleLanguage");

QStringList trackLanguages(const QList<QMediaMetaData> &tracks)
{
    QStringList languages;
    for (const QMediaMetaData &track : tracks)
        languages << trackchoice::languageCode(track);
    return languages;
}

} // namespace

QString Backend::subtitleLabel() const
{
    if (m_medium.subtitleIndex < 0 || m_medium.subtitleIndex >= m_medium.subtitleTracks.size())
        return QString();
    return m_medium.subtitleTracks.at(m_medium.subtitleIndex).label;
}

QString Backend::audioLabel() const
{
    if (m_medium.audioIndex < 0 || m_medium.audioIndex >= m_medium.audioLabels.size())
        return QString();
    return m_medium.audioLabels.at(m_medium.audioIndex);
}

void Backend::cycleSubtitles()
{
    if (m_medium.subtitleTracks.isEmpty())
        return;
    const int next = m_medium.subtitleIndex + 1 < m_medium.subtitleTracks.size() ? m_medium.subtitleIndex + 1 : -1;
    setSubtitleTrack(next, true);
}

void Backend::cycleAudio()
{
    if (m_medium.audioLabels.size() < 2)
        return;
    setAudioTrack(int((m_medium.audioIndex + 1) % m_medium.audioLabels.size()), true);
}

void Backend::onPlayerTracksChanged()
{
    if (m_medium.isPicture || m_player->source().isEmpty())
        return;
    m_medium.playerTracksReady = true;
    setupTracks();
}

void Backend::onSinkSubtitleText(const QString &text)
{
    m_medium.sinkSubtitleText = text;
    updateSubtitleText();
}

void Backend::setupTracks()
{
    if (!m_player || !m_medium.probed || !m_medium.playerTracksReady || m_medium.tracksReady)
        return;
    m_medium.tracksReady = true;

    m_medium.subtitleTracks =
        trackchoice::subtitleChoices(trackLanguages(m_player->subtitleTracks()),
                                     streamsOfType(m_medium.mediaInfo, QStringLiteral("subtitle")),
                                     m_medium.subtitleFiles);
    updateTrackLabels();

    const int audio = trackchoice::chooseAudioTrack(
        m_medium.audioLanguages, m_stateWriter.preference(audioPreference).toString(), m_uiLanguage,
        m_player->activeAudioTrack());
    if (audio >= 0)
        setAudioTrack(audio, false);

    QStringList choiceLanguages;
    for (const SubtitleTrack &choice : std::as_const(m_medium.subtitleTracks))
        choiceLanguages << choice.language;
    const QString audioLanguage = m_medium.audioIndex >= 0 && m_medium.audioIndex < m_medium.audioLanguages.size()
                                      ? m_medium.audioLanguages.at(m_medium.audioIndex)
                                      : QString();
    setSubtitleTrack(trackchoice::chooseSubtitle(
                         choiceLanguages, m_stateWriter.preference(subtitlePreference).toString(),
                         audioLanguage, m_uiLanguage),
                     false);

    updateInfo();
    emit tracksChanged();
    emit infoChanged();
}

void Backend::updateTrackLabels()
{
    m_medium.audioLabels.clear();
    m_medium.audioLanguages.clear();
    const QList<QMediaMetaData> audioTracks = m_player ? m_player->audioTracks() : QList<QMediaMetaData>();
    const QList<MediaStream> audioStreams = streamsOfType(m_medium.mediaInfo, QStringLiteral("audio"));
    for (int i = 0; i < audioTracks.size(); ++i) {
        QString code = trackchoice::languageCode(audioTracks.at(i));
        // GStreamer hands the container's title to every track; the probe
        // says which title is the stream's own.
        QString title;
        QString channels;
        if (i < audioStreams.size()) {
            const MediaStream &stream = audioStreams.at(i);
            if (code.isEmpty())
                code = normalizeLanguage(stream.language);
            title = stream.title;
            channels = inforows::channelLabel(stream);
        } else {
            title = audioTracks.at(i).stringValue(QMediaMetaData::Title);
        }
        QString label = inforows::joinLabelParts({languageName(code), title, channels});
        if (label.isEmpty())
            label = tr("Track %1").arg(i + 1);
        m_medium.audioLabels << label;
        m_medium.audioLanguages << code;
    }

    const QList<QMediaMetaData> subtitleTracks =
        m_player ? m_player->subtitleTracks() : QList<QMediaMetaData>();
    const QList<MediaStream> subtitleStreams = streamsOfType(m_medium.mediaInfo, QStringLiteral("subtitle"));
    for (SubtitleTrack &choice : m_medium.subtitleTracks) {
        if (choice.fileIndex >= 0) {
            if (choice.fileIndex < m_medium.subtitleFiles.size())
                choice.label = m_medium.subtitleFiles.at(choice.fileIndex).label;
            continue;
        }
        const int index = choice.embeddedIndex;
        QString title;
        if (index < subtitleStreams.size())
            title = subtitleStreams.at(index).title;
        else if (index < subtitleTracks.size())
            title = subtitleTracks.at(index).stringValue(QMediaMetaData::Title);
        choice.label = inforows::joinLabelParts({languageName(choice.language), title});
        if (choice.label.isEmpty())
            choice.label = tr("Subtitles %1").arg(index + 1);
    }
}

void Backend::setAudioTrack(int index, bool remember)
{
    if (index < 0 || !m_player || index >= m_player->audioTracks().size())
        return;
    m_medium.audioIndex = index;
    const int active = m_player->activeAudioTrack();
    if (active != index) {
        // GStreamer 1.22 goes on converting the new track's sound with the old
        // channel count and crashes. An output taken off and put back
        // negotiates afresh; it may come back as a new stream, so a boost is
        // set again.
        const bool renegotiate = m_audioOutput
                                 && !trackchoice::switchesInPlace(
                                     streamsOfType(m_medium.mediaInfo, QStringLiteral("audio")), active, index);
        if (renegotiate)
            m_player->setAudioOutput(nullptr);
        m_player->setActiveAudioTrack(index);
        if (renegotiate) {
            m_player->setAudioOutput(m_audioOutput);
            if (playing())
                reapplyBoostOnPlay();
        }
    }
    if (remember && index < m_medium.audioLanguages.size() && !m_medium.audioLanguages.at(index).isEmpty())
        m_stateWriter.setPreference(audioPreference, m_medium.audioLanguages.at(index));
    emit tracksChanged();
}

namespace {

// Qt's GStreamer player rebuilds its pipeline on every track change and leaves
// it running even when paused, while still reporting the pause: the picture
// runs on under a frozen clock. Asking only for real changes keeps a paused
// video still when the choice is our own cues.
void selectPlayerSubtitle(QMediaPlayer &player, int index)
{
    if (player.activeSubtitleTrack() != index)
        player.setActiveSubtitleTrack(index);
}

} // namespace

void Backend::setSubtitleTrack(int choice, bool remember)
{
    if (!m_player)
        return;
    m_medium.subtitleIndex = choice >= 0 && choice < m_medium.subtitleTracks.size() ? choice : -1;
    m_medium.activeCues.clear();
    m_medium.sinkSubtitleText.clear();
    if (m_medium.subtitleIndex < 0) {
        selectPlayerSubtitle(*m_player, -1);
        if (remember)
            m_stateWriter.setPreference(subtitlePreference, QStringLiteral("off"));
    } else {
        const SubtitleTrack &track = m_medium.subtitleTracks.at(m_medium.subtitleIndex);
        selectPlayerSubtitle(*m_player, track.embeddedIndex);
        const QString language = track.language;
        loadCues(m_medium.subtitleIndex);
        if (remember && !language.isEmpty())
            m_stateWriter.setPreference(subtitlePreference, language);
    }
    updateSubtitleText();
    emit tracksChanged();
}

void Backend::loadCues(int choice)
{
    SubtitleTrack &track = m_medium.subtitleTracks[choice];
    if (track.cuesLoaded) {
        m_medium.activeCues = track.cues;
        // Our own cues are drawn; the player's rendering would double them.
        if (track.embeddedIndex >= 0)
            selectPlayerSubtitle(*m_player, -1);
        return;
    }
    if (track.cuesLoading)
        return;
    const bool embedded = track.embeddedIndex >= 0;
    QString path;
    int stream = 0;
    if (embedded) {
        path = m_source.isLocalFile() ? m_source.toLocalFile() : QString();
        stream = track.embeddedIndex;
    } else if (track.fileIndex < m_medium.subtitleFiles.size()) {
        path = m_medium.subtitleFiles.at(track.fileIndex).path;
    }
    if (path.isEmpty())
        return;
    track.cuesLoading = true;
    const qint64 generation = m_mediaGeneration;
    runTask(
        this,
        [path, stream, cancel = m_medium.cancel.flag()] {
            QString error;
            QList<subtitles::Cue> cues = subtitles::load(path, stream, &error, cancel.get());
            return std::make_pair(cues, error);
        },
        [generation, choice, embedded](Backend &self,
                                        const std::pair<QList<subtitles::Cue>, QString> &result) {
            if (generation != self.m_mediaGeneration || choice < 0
                || choice >= self.m_medium.subtitleTracks.size())
                return;
            self.onCuesLoaded(choice, embedded, result.first, result.second);
        });
}

void Backend::onCuesLoaded(int choice, bool embedded, const QList<subtitles::Cue> &cues,
                           const QString &error)
{
    SubtitleTrack &track = m_medium.subtitleTracks[choice];
    track.cuesLoading = false;
    // The player keeps drawing a stream that gave nothing; a later choice
    // of it tries again.
    if (embedded && cues.isEmpty())
        return;
    track.cues = cues;
    track.cuesLoaded = true;
    if (choice != m_medium.subtitleIndex)
        return;
    m_medium.activeCues = cues;
    if (embedded)
        selectPlayerSubtitle(*m_player, -1);
    if (cues.isEmpty() && !error.isEmpty())
        emit notice(error);
    updateSubtitleText();
}

void Backend::updateSubtitleText()
{
    QString text;
    if (m_medium.subtitleIndex >= 0 && m_medium.subtitleIndex < m_medium.subtitleTracks.size()) {
        const SubtitleTrack &track = m_medium.subtitleTracks.at(m_medium.subtitleIndex);
        if (track.fileIndex >= 0 || track.cuesLoaded)
            text = subtitles::textAt(m_medium.activeCues, m_medium.position);
        else
            text = m_medium.sinkSubtitleText;
    }
    if (text == m_medium.subtitleText)
        return;
    m_medium.subtitleText = text;
    emit subtitleTextChanged();
}
