/*
 * Joins the probe's and the player's reports, in whichever order they come, into labelled choices,
 * and works out the subtitle text for the current position. setUpWhenReady makes the first choice
 * once both are in; cycling later goes through the same chooseAudio and chooseSubtitle, but with
 * remember set. A chosen embedded stream is drawn from the player's text at first, while loadCues
 * converts it on the pool; onCuesLoaded then takes over with the converted cues and tells the
 * player to stop drawing. updateText picks between the two sources and signals only when the text
 * differs.
 */
#include "trackstate.h"

#include "inforows.h"
#include "language.h"
#include "statewriter.h"
#include "task.h"
#include "trackchoice.h"

#include <utility>

namespace {

const QString audioPreference = QStringLiteral("audioLanguage");
const QString subtitlePreference = QStringLiteral("subtitleLanguage");

// Keeps one entry per track, empty when the language is unknown, so that positions still match the
// probe's streams.
QStringList trackLanguages(const QList<QMediaMetaData> &tracks)
{
    QStringList languages;
    for (const QMediaMetaData &track : tracks)
        languages << trackchoice::languageCode(track);
    return languages;
}

} // namespace

TrackState::TrackState(StateWriter &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
}

void TrackState::newMedium(CancelFlag cancel)
{
    // This also clears probed, playerReported and ready, so the automatic choice waits for both
    // reports of the new medium.
    m_now = Now();
    ++m_generation;
    m_cancel = std::move(cancel);
}

void TrackState::setLanguage(const QString &language)
{
    m_language = language;
    // Before that there is nothing to relabel: setUpWhenReady makes the labels itself. The tracks
    // already chosen stay chosen.
    if (m_now.ready)
        makeLabels();
    emit tracksChanged();
}

void TrackState::setProbe(const QString &path, const MediaInfo &info,
                          const QList<subtitles::SubtitleFile> &files)
{
    m_now.path = path;
    m_now.audioStreams = streamsOfType(info, QStringLiteral("audio"));
    m_now.subtitleStreams = streamsOfType(info, QStringLiteral("subtitle"));
    m_now.files = files;
    m_now.probed = true;
    setUpWhenReady();
}

void TrackState::setPlayerTracks(const PlayerTracks &tracks)
{
    m_now.player = tracks;
    m_now.playerReported = true;
    setUpWhenReady();
}

void TrackState::setPosition(qint64 ms)
{
    m_now.positionMs = ms;
    updateText();
}

void TrackState::setPlayerText(const QString &text)
{
    m_now.playerText = text;
    updateText();
}

QString TrackState::audioLabel() const
{
    // value gives an empty string for an index out of range, such as the -1 held before a choice.
    return m_now.audioLabels.value(m_now.audioIndex);
}

QStringList TrackState::subtitleLabels() const
{
    QStringList labels;
    for (const SubtitleTrack &choice : m_now.subtitles)
        labels << choice.label;
    return labels;
}

QString TrackState::subtitleLabel() const
{
    if (m_now.subtitleIndex < 0 || m_now.subtitleIndex >= m_now.subtitles.size())
        return QString();
    return m_now.subtitles.at(m_now.subtitleIndex).label;
}

void TrackState::cycleAudio()
{
    if (m_now.audioLabels.size() < 2)
        return;
    // With three tracks the index goes 0, 1, 2 and back to 0.
    chooseAudio(int((m_now.audioIndex + 1) % m_now.audioLabels.size()), true);
}

void TrackState::cycleSubtitles()
{
    if (m_now.subtitles.isEmpty())
        return;
    // With two choices the index goes -1, 0, 1 and back to -1.
    const int next = m_now.subtitleIndex + 1 < m_now.subtitles.size() ? m_now.subtitleIndex + 1 : -1;
    chooseSubtitle(next, true);
}

void TrackState::setUpWhenReady()
{
    // Either report may come first, and each may come again; the choice is
    // made once, when both are in.
    if (!m_now.probed || !m_now.playerReported || m_now.ready)
        return;
    // Set before any signal goes out, so a slot that answers by reporting the tracks again stops
    // at the check above instead of choosing twice.
    m_now.ready = true;

    m_now.subtitles = trackchoice::subtitleChoices(trackLanguages(m_now.player.subtitles),
                                                   m_now.subtitleStreams, m_now.files);
    // Has to come after the subtitle list is built, which it labels, and before the audio choice,
    // which reads the audioLanguages it fills.
    makeLabels();

    const int audio = trackchoice::chooseAudioTrack(
        m_now.audioLanguages, m_preferences.preference(audioPreference).toString(), m_language,
        m_now.player.activeAudio);
    // Without audio tracks audioIndex stays -1, and the subtitle choice below sees an empty audio
    // language.
    if (audio >= 0)
        chooseAudio(audio, false);

    QStringList choiceLanguages;
    for (const SubtitleTrack &choice : std::as_const(m_now.subtitles))
        choiceLanguages << choice.language;
    // Comes after the audio choice, because the language of the chosen audio decides whether
    // subtitles come on when none are remembered.
    chooseSubtitle(trackchoice::chooseSubtitle(choiceLanguages,
                                               m_preferences.preference(subtitlePreference).toString(),
                                               m_now.audioLanguages.value(m_now.audioIndex), m_language),
                   false);

    emit tracksChanged();
    emit choicesReady();
}

// Works only from the reports kept in m_now, so it can run again without changing what is chosen.
// audioLabels and audioLanguages are rebuilt together, one entry per player track, so that
// audioIndex fits both.
void TrackState::makeLabels()
{
    m_now.audioLabels.clear();
    m_now.audioLanguages.clear();
    const QList<QMediaMetaData> &audioTracks = m_now.player.audio;
    for (int i = 0; i < audioTracks.size(); ++i) {
        QString code = trackchoice::languageCode(audioTracks.at(i));
        // GStreamer hands the container's title to every track; the probe
        // says which title is the stream's own.
        QString title;
        QString channels;
        if (i < m_now.audioStreams.size()) {
            const MediaStream &stream = m_now.audioStreams.at(i);
            // The probe's language also goes into audioLanguages, so a track the player leaves
            // unnamed can still match a remembered language.
            if (code.isEmpty())
                code = normalizeLanguage(stream.language);
            title = stream.title;
            channels = inforows::channelLabel(stream);
        } else {
            title = audioTracks.at(i).stringValue(QMediaMetaData::Title);
        }
        // The fallback counts from 1: index 0 becomes "Track 1".
        QString label = inforows::joinLabelParts({languageName(code), title, channels});
        if (label.isEmpty())
            label = tr("Track %1").arg(i + 1);
        m_now.audioLabels << label;
        m_now.audioLanguages << code;
    }

    const QList<QMediaMetaData> &subtitleTracks = m_now.player.subtitles;
    for (SubtitleTrack &choice : m_now.subtitles) {
        if (choice.fileIndex >= 0) {
            if (choice.fileIndex < m_now.files.size())
                choice.label = m_now.files.at(choice.fileIndex).label;
            continue;
        }
        const int index = choice.embeddedIndex;
        QString title;
        if (index < m_now.subtitleStreams.size())
            title = m_now.subtitleStreams.at(index).title;
        else if (index < subtitleTracks.size())
            title = subtitleTracks.at(index).stringValue(QMediaMetaData::Title);
        choice.label = inforows::joinLabelParts({languageName(choice.language), title});
        if (choice.label.isEmpty())
            choice.label = tr("Subtitles %1").arg(index + 1);
    }
}

void TrackState::chooseAudio(int index, bool remember)
{
    if (index < 0 || index >= m_now.player.audio.size())
        return;
    m_now.audioIndex = index;
    emit audioTrackWanted(index);
    const QString language = m_now.audioLanguages.value(index);
    // An unknown language is not stored: an empty preference reads as never chosen and would wipe
    // out the language remembered before.
    if (remember && !language.isEmpty())
        m_preferences.setPreference(audioPreference, language);
    emit tracksChanged();
}

void TrackState::chooseSubtitle(int choice, bool remember)
{
    m_now.subtitleIndex = choice >= 0 && choice < m_now.subtitles.size() ? choice : -1;
    // Emptied before the new choice is loaded, so that lines of the previous one are not shown
    // under it.
    m_now.activeCues.clear();
    m_now.playerText.clear();
    if (m_now.subtitleIndex < 0) {
        emit playerSubtitleWanted(-1);
        // Stored as a word of its own, since an empty value would let the automatic rule turn
        // subtitles on again.
        if (remember)
            m_preferences.setPreference(subtitlePreference, QStringLiteral("off"));
    } else {
        const SubtitleTrack &track = m_now.subtitles.at(m_now.subtitleIndex);
        // For a file beside the medium embeddedIndex is -1, which tells the player to draw
        // nothing.
        emit playerSubtitleWanted(track.embeddedIndex);
        const QString language = track.language;
        loadCues(m_now.subtitleIndex);
        if (remember && !language.isEmpty())
            m_preferences.setPreference(subtitlePreference, language);
    }
    updateText();
    emit tracksChanged();
}

void TrackState::loadCues(int choice)
{
    SubtitleTrack &track = m_now.subtitles[choice];
    if (track.cuesLoaded) {
        // Converted cues stay with their choice while the medium lasts, so coming back to it
        // starts no second conversion.
        m_now.activeCues = track.cues;
        // Our own cues are drawn; the player's rendering would double them.
        if (track.embeddedIndex >= 0)
            emit playerSubtitleWanted(-1);
        return;
    }
    // The conversion under way ends in onCuesLoaded, which shows its cues if this choice is the
    // current one by then.
    if (track.cuesLoading)
        return;
    const bool embedded = track.embeddedIndex >= 0;
    QString path;
    int stream = 0;
    if (embedded) {
        path = m_now.path;
        stream = track.embeddedIndex;
    } else if (track.fileIndex < m_now.files.size()) {
        path = m_now.files.at(track.fileIndex).path;
    }
    // An embedded stream of a medium without a local path ends here, and the player goes on
    // drawing it.
    if (path.isEmpty())
        return;
    // Set before the task starts, so that choosing the same track again meanwhile does not start
    // another.
    track.cuesLoading = true;
    const qint64 generation = m_generation;
    // The work holds copies of the path, the stream number and the cancel flag, and so never reads
    // m_now, which the GUI thread may replace while it runs.
    runTask(
        this,
        [path, stream, cancel = m_cancel] {
            QString error;
            QList<subtitles::Cue> cues = subtitles::load(path, stream, &error, cancel.get());
            return std::make_pair(cues, error);
        },
        [generation, choice, embedded](TrackState &self,
                                        const std::pair<QList<subtitles::Cue>, QString> &result) {
            // The next medium's choice of the same number is another track.
            if (generation != self.m_generation || choice >= self.m_now.subtitles.size())
                return;
            self.onCuesLoaded(choice, embedded, result.first, result.second);
        });
}

void TrackState::onCuesLoaded(int choice, bool embedded, const QList<subtitles::Cue> &cues,
                              const QString &error)
{
    SubtitleTrack &track = m_now.subtitles[choice];
    track.cuesLoading = false;
    // The player keeps drawing a stream that gave nothing; a later choice
    // of it tries again.
    if (embedded && cues.isEmpty())
        return;
    // A file beside the medium gets here even without cues and then counts as loaded, since the
    // player has nothing to draw in its place.
    track.cues = cues;
    track.cuesLoaded = true;
    // The viewer may have chosen something else during the conversion; the cues are kept for later
    // and the display is left alone.
    if (choice != m_now.subtitleIndex)
        return;
    m_now.activeCues = cues;
    if (embedded)
        emit playerSubtitleWanted(-1);
    // Embedded streams without cues returned above, so this error concerns a file beside the
    // medium.
    if (cues.isEmpty() && !error.isEmpty())
        emit notice(error);
    updateText();
}

void TrackState::updateText()
{
    QString text;
    if (m_now.subtitleIndex >= 0 && m_now.subtitleIndex < m_now.subtitles.size()) {
        const SubtitleTrack &track = m_now.subtitles.at(m_now.subtitleIndex);
        // A file has no player text to fall back on, so it goes by activeCues even while they are
        // still empty; an embedded stream does so only once its cues are in.
        if (track.fileIndex >= 0 || track.cuesLoaded)
            text = subtitles::textAt(m_now.activeCues, m_now.positionMs);
        else
            text = m_now.playerText;
    }
    if (text == m_now.text)
        return;
    m_now.text = text;
    emit subtitleTextChanged();
}
