/*
 * Turns what the player, the probe and the user's remembered languages say into plain indexes and
 * lists. subtitleChoices builds the list that chooseSubtitle later picks from by language, and an
 * index of -1 stands for no track or for subtitles off. Nothing is kept between calls, so the
 * caller has to pass lists whose positions match.
 */
#include "trackchoice.h"

#include "language.h"

#include <QLocale>
#include <QMediaMetaData>

#include <algorithm>

namespace trackchoice {

QString languageCode(const QMediaMetaData &metaData)
{
    const auto language = metaData.value(QMediaMetaData::Language).value<QLocale::Language>();
    // A missing entry converts to 0, AnyLanguage, which like C sorts before the real languages, so
    // both read as unknown.
    if (language <= QLocale::C)
        return QString();
    return QLocale::languageToCode(language, QLocale::ISO639Part1);
}

QList<SubtitleTrack> subtitleChoices(const QStringList &playerLanguages,
                                     const QList<MediaStream> &probeSubtitles,
                                     const QList<subtitles::SubtitleFile> &files)
{
    QList<SubtitleTrack> choices;
    // Positions are kept, not renumbered: the same number selects the stream
    // in the player and in ffmpeg.
    for (int i = 0; i < playerLanguages.size() && i < probeSubtitles.size(); ++i) {
        // If stream 0 is not text and stream 1 is, the only embedded choice has embeddedIndex 1.
        if (!isTextSubtitle(probeSubtitles.at(i)))
            continue;
        SubtitleTrack choice;
        choice.embeddedIndex = i;
        choice.language = playerLanguages.at(i).isEmpty()
                              ? normalizeLanguage(probeSubtitles.at(i).language)
                              : playerLanguages.at(i);
        choices.append(choice);
    }
    for (int j = 0; j < files.size(); ++j) {
        SubtitleTrack choice;
        choice.fileIndex = j;
        choice.language = normalizeLanguage(files.at(j).language);
        choices.append(choice);
    }
    return choices;
}

int chooseAudioTrack(const QStringList &languages, const QString &remembered,
                     const QString &uiLanguage, int active)
{
    if (languages.isEmpty())
        return -1;
    int index = active;
    if (!remembered.isEmpty() && languages.contains(remembered))
        index = int(languages.indexOf(remembered));
    else if (!uiLanguage.isEmpty() && languages.contains(uiLanguage))
        index = int(languages.indexOf(uiLanguage));
    // With two tracks, an active of -1 becomes 0 and one of 5 becomes 1.
    return std::clamp(index, 0, int(languages.size()) - 1);
}

int chooseSubtitle(const QStringList &choiceLanguages, const QString &remembered,
                   const QString &audioLanguage, const QString &uiLanguage)
{
    if (remembered == QLatin1String("off"))
        return -1;
    // A remembered language this medium lacks gives -1: subtitles stay off, and the interface's
    // language is not tried instead.
    if (!remembered.isEmpty())
        return int(choiceLanguages.indexOf(remembered));
    if (audioLanguage.isEmpty() || audioLanguage == uiLanguage || choiceLanguages.isEmpty())
        return -1;
    // With Japanese audio and an "en" interface, choices "de", "en" give 1, while "de" alone gives
    // -1.
    return int(choiceLanguages.indexOf(uiLanguage));
}

bool switchesInPlace(const QList<MediaStream> &probeAudio, int from, int to)
{
    if (from < 0 || to < 0 || from >= probeAudio.size() || to >= probeAudio.size())
        return true;
    const int before = probeAudio.at(from).channels;
    const int after = probeAudio.at(to).channels;
    // Going from 2 to 6 channels gives false; from 0, an unknown count, to 6 gives true.
    return before <= 0 || after <= 0 || before == after;
}

} // namespace trackchoice
