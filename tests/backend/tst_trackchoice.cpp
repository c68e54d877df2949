/*
 * Checks the rules of trackchoice on plain values, with no player and no media file. Qt Test first
 * runs each "_data" slot, which fills a table, then calls the slot of the same name once per row.
 * That slot fetches the row's columns, builds the argument types the rules take, such as
 * MediaMetaData or lists of MediaStream, and compares one result. Rows share no state, so a
 * failing row points at one rule alone. Results are list positions, with -1 for no choice, or
 * small texts that stand for them.
 */
#include "trackchoice.h"

#include <QLocale>
#include <QMediaMetaData>
#include <QtTest>

class TrackChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void languageCode_data();
    void languageCode();
    void subtitleChoices_data();
    void subtitleChoices();
    void audioTrack_data();
    void audioTrack();
    void subtitle_data();
    void subtitle();
    void switchesInPlace_data();
    void switchesInPlace();
};

namespace {

MediaStream subtitleStream(const QString &codec, const QString &language)
{
    MediaStream stream;
    stream.type = QStringLiteral("subtitle");
    stream.codec = codec;
    stream.language = language;
    return stream;
}

// One choice as "e<index>:<language>" or "f<index>:<language>".
QStringList describe(const QList<SubtitleTrack> &choices)
{
    QStringList out;
    for (const SubtitleTrack &choice : choices) {
        // The first arg() fills %1 in whichever pattern was picked, and the second puts the
        // language in %2: embedded index 2 with "de" becomes "e2:de". An embeddedIndex below 0
        // marks a file.
        out << (choice.embeddedIndex >= 0 ? QStringLiteral("e%1:%2").arg(choice.embeddedIndex)
                                          : QStringLiteral("f%1:%2").arg(choice.fileIndex))
                       .arg(choice.language);
    }
    return out;
}

} // namespace

void TrackChoiceTest::languageCode_data()
{
    // The column is a QVariant so that a row can also hold no value at all. AnyLanguage and C name
    // no real language and have to give the same empty code as a missing entry.
    QTest::addColumn<QVariant>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("absent") << QVariant() << "";
    QTest::newRow("any language") << QVariant::fromValue(QLocale::AnyLanguage) << "";
    QTest::newRow("C") << QVariant::fromValue(QLocale::C) << "";
    QTest::newRow("German") << QVariant::fromValue(QLocale::German) << "de";
    QTest::newRow("French") << QVariant::fromValue(QLocale::French) << "fr";
}

void TrackChoiceTest::languageCode()
{
    QFETCH(QVariant, language);
    QFETCH(QString, code);
    QMediaMetaData metaData;
    // An invalid value leaves the key out instead of storing an empty one, which is what the
    // "absent" row is about.
    if (language.isValid())
        metaData.insert(QMediaMetaData::Language, language);
    QCOMPARE(trackchoice::languageCode(metaData), code);
}

void TrackChoiceTest::subtitleChoices_data()
{
    QTest::addColumn<QStringList>("playerLanguages");
    QTest::addColumn<QList<MediaStream>>("streams");
    QTest::addColumn<QStringList>("fileLanguages");
    QTest::addColumn<QStringList>("expected");

    // Player tracks and probed streams are paired by position. The picture stream at 1 is no
    // choice, yet German stays "e2": closing the gap would make the index name another stream. The
    // probe's three-letter codes come out as two letters.
    const QList<MediaStream> mixed = {subtitleStream("subrip", "eng"),
                                      subtitleStream("hdmv_pgs_subtitle", "eng"),
                                      subtitleStream("ass", "ger")};
    QTest::newRow("bitmap streams keep their place")
        << QStringList{"", "", ""} << mixed << QStringList{} << QStringList{"e0:en", "e2:de"};
    // At 0 the player's "fr" beats the probe's "eng"; at 2 the player names nothing, so the
    // probe's "ger" counts.
    QTest::newRow("the player's language wins")
        << QStringList{"fr", "", ""} << mixed << QStringList{} << QStringList{"e0:fr", "e2:de"};
    QTest::newRow("player tracks the probe lacks give none")
        << QStringList{"", ""} << QList<MediaStream>{subtitleStream("subrip", "eng")}
        << QStringList{} << QStringList{"e0:en"};
    QTest::newRow("probe streams the player lacks give none")
        << QStringList{} << mixed << QStringList{} << QStringList{};
    // Files are numbered from 0 on their own, and one without a language is still offered.
    QTest::newRow("files come after the streams")
        << QStringList{""} << QList<MediaStream>{subtitleStream("mov_text", "")}
        << QStringList{"fre", ""} << QStringList{"e0:", "f0:fr", "f1:"};
}

void TrackChoiceTest::subtitleChoices()
{
    QFETCH(QStringList, playerLanguages);
    QFETCH(QList<MediaStream>, streams);
    QFETCH(QStringList, fileLanguages);
    QFETCH(QStringList, expected);
    QList<subtitles::SubtitleFile> files;
    for (const QString &language : fileLanguages)
        files.append({QStringLiteral("/x.srt"), language, QString()});
    QCOMPARE(describe(trackchoice::subtitleChoices(playerLanguages, streams, files)), expected);
}

void TrackChoiceTest::audioTrack_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("ui");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("expected");
    // French is there twice to show that the first match wins: a remembered "fr" gives 2, not 3.
    const QStringList tracks{"de", "en", "fr", "fr"};
    QTest::newRow("remembered first") << tracks << "fr" << "en" << 0 << 2;
    QTest::newRow("interface when nothing remembered") << tracks << "" << "en" << 0 << 1;
    QTest::newRow("interface when the remembered is missing") << tracks << "it" << "en" << 0 << 1;
    QTest::newRow("player's own otherwise") << tracks << "it" << "pt" << 3 << 3;
    QTest::newRow("none active becomes the first") << tracks << "" << "pt" << -1 << 0;
    QTest::newRow("active past the end is clamped") << tracks << "" << "pt" << 9 << 3;
    // Codes are compared exactly. Were case ignored, "FR" would give 2 here instead of the active
    // 0.
    QTest::newRow("case matters") << tracks << "FR" << "EN" << 0 << 0;
    QTest::newRow("no tracks") << QStringList{} << "fr" << "en" << 0 << -1;
    // An empty interface language must not match track 0, whose language is unknown; the active
    // track 1 stays.
    QTest::newRow("unknown languages are not the empty interface")
        << QStringList{"", "en"} << "" << "" << 1 << 1;
}

void TrackChoiceTest::audioTrack()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, remembered);
    QFETCH(QString, ui);
    QFETCH(int, active);
    QFETCH(int, expected);
    QCOMPARE(trackchoice::chooseAudioTrack(languages, remembered, ui, active), expected);
}

void TrackChoiceTest::subtitle_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<int>("expected");
    // English stands at 1 and 3, and the first of them is the one expected. A result of -1 means
    // subtitles off.
    const QStringList choices{"fr", "en", "de", "en"};
    QTest::newRow("remembered off") << choices << "off" << "fr" << -1;
    QTest::newRow("remembered language") << choices << "de" << "en" << 2;
    // A remembered language settles the matter even when it is missing. Without it, French audio
    // would bring English at 1, as in the next row.
    QTest::newRow("remembered language missing means off") << choices << "it" << "fr" << -1;
    QTest::newRow("foreign audio, interface subtitles") << choices << "" << "fr" << 1;
    QTest::newRow("audio in the interface language") << choices << "" << "en" << -1;
    QTest::newRow("audio language unknown") << choices << "" << "" << -1;
    QTest::newRow("no subtitles in the interface language")
        << QStringList{"fr", "de"} << "" << "it" << -1;
    QTest::newRow("no choices") << QStringList{} << "" << "fr" << -1;
}

void TrackChoiceTest::subtitle()
{
    QFETCH(QStringList, choices);
    QFETCH(QString, remembered);
    QFETCH(QString, audio);
    QFETCH(int, expected);
    QCOMPARE(trackchoice::chooseSubtitle(choices, remembered, audio, QStringLiteral("en")), expected);
}

void TrackChoiceTest::switchesInPlace_data()
{
    QTest::addColumn<QList<int>>("channels");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("expected");
    // The position is the track number, and a count of 0 means unknown. Only two known counts that
    // differ, such as 2 and 6, give false; whatever cannot be compared gives true.
    const QList<int> mixed{2, 6, 1, 2, 0};
    QTest::newRow("stereo to stereo") << mixed << 0 << 3 << true;
    QTest::newRow("stereo to 5.1") << mixed << 0 << 1 << false;
    QTest::newRow("5.1 to mono") << mixed << 1 << 2 << false;
    QTest::newRow("mono to stereo") << mixed << 2 << 3 << false;
    QTest::newRow("count unknown") << mixed << 1 << 4 << true;
    // The list ends at 4, so track 5 has no count, the same as unknown.
    QTest::newRow("track beyond the probe") << mixed << 1 << 5 << true;
    QTest::newRow("no active track") << mixed << -1 << 1 << true;
    QTest::newRow("nothing probed") << QList<int>{} << 0 << 1 << true;
}

void TrackChoiceTest::switchesInPlace()
{
    QFETCH(QList<int>, channels);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, expected);
    QList<MediaStream> streams;
    for (const int count : channels) {
        MediaStream stream;
        stream.type = QStringLiteral("audio");
        stream.channels = count;
        streams << stream;
    }
    QCOMPARE(trackchoice::switchesInPlace(streams, from, to), expected);
}

QTEST_GUILESS_MAIN(TrackChoiceTest)
#include "tst_trackchoice.moc"
