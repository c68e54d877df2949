#pragma once

#include "mediainfo.h"
#include "subtitles.h"
#include "subtitletrack.h"

#include <QList>
#include <QString>
#include <QStringList>

class QMediaMetaData;

// Which audio track and subtitle choice a medium starts with, and which
// subtitles can be chosen at all. Plain values in and out, so that the rules
// are tested without a player; languages are compared as exact text.
namespace trackchoice {

// A player track's language as a two-letter code; empty when the track
// names none (some players never do).
QString languageCode(const QMediaMetaData &metaData);

// The subtitle choices, without labels: the player's subtitle tracks that
// the probe knows as text streams at the same position, then every file
// beside the medium. playerLanguages holds one code per player track (empty
// when unknown); the probe's language fills the gaps.
QList<SubtitleTrack> subtitleChoices(const QStringList &playerLanguages,
                                     const QList<MediaStream> &probeSubtitles,
                                     const QList<subtitles::SubtitleFile> &files);

// The audio track to start with: the remembered language, else the
// interface's, else the player's own active track; clamped into the list.
// -1 only when there are no tracks.
int chooseAudioTrack(const QStringList &languages, const QString &remembered,
                     const QString &uiLanguage, int active);

// The subtitle choice to start with, -1 for off. remembered is "off", a
// code, or empty when the user never chose; without a remembered choice
// subtitles come on only when the audio is known to be in another language
// than the interface, and then in the interface's language.
int chooseSubtitle(const QStringList &choiceLanguages, const QString &remembered,
                   const QString &audioLanguage, const QString &uiLanguage);

// Whether the player's audio output can stay as it is when the active audio
// track goes from from to to: not when the probe knows both channel counts
// and they differ. probeAudio holds the probe's audio streams, in the
// player's order; anything unknown counts as the same.
bool switchesInPlace(const QList<MediaStream> &probeAudio, int from, int to);

} // namespace trackchoice
