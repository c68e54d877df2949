/*
 * Checks the helpers that work on a filled MediaInfo record: choosing streams by type, telling
 * text subtitles from bitmap ones, and writing the record as JSON. No media file is read; the
 * tests build their records by hand from stream() and cover(). JSON is compared as a whole by
 * printing the result and an expected literal the same way, so a member too many fails just as a
 * missing one does. Many rows and fields are there to show what must be ignored or left out.
 */
#include "mediainfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Fields other than these three keep the defaults of MediaStream, so a test sets only what it is
// about.
MediaStream stream(int index, const QString &type, const QString &codec = QString())
{
    MediaStream s;
    s.index = index;
    s.type = type;
    s.codec = codec;
    return s;
}

// Cover art appears as a video stream with the attachedPic flag set, so the type alone does not
// tell it from real video.
MediaStream cover(int index)
{
    MediaStream s = stream(index, QStringLiteral("video"), QStringLiteral("mjpeg"));
    s.attachedPic = true;
    s.width = 500;
    s.height = 400;
    return s;
}

// Comparing indexes checks both the choice of streams and their order, without needing a
// comparison for MediaStream.
QList<int> indexes(const QList<MediaStream> &streams)
{
    QList<int> result;
    for (const MediaStream &s : streams)
        result << s.index;
    return result;
}

// As text, a mismatch shows where the two sides differ. QJsonObject keeps its keys sorted, so the
// order of members in the expected literals has no effect.
QString printed(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Text that is not valid JSON gives an empty object, so a slip in an expected literal makes the
// comparison fail and does not pass unseen.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestMediaInfo : public QObject
{
    Q_OBJECT

private slots:
    void firstVideoStreamSkipsCoverPictures()
    {
        MediaInfo song;
        song.streams << stream(0, QStringLiteral("audio")) << cover(1);
        QCOMPARE(firstVideoStream(song), nullptr);

        MediaInfo video;
        // Stream 0 is cover art and stream 1 has a capital V, which does not match, so the answer
        // is stream 3. Stream 4 shows that the first match wins.
        video.streams << cover(0) << stream(1, QStringLiteral("Video")) << stream(2, QStringLiteral("audio"))
                      << stream(3, QStringLiteral("video")) << stream(4, QStringLiteral("video"));
        const MediaStream *first = firstVideoStream(video);
        QVERIFY(first);
        // Compares addresses: the result points into the caller's list and is no copy. It holds
        // only as long as that list exists unchanged.
        QCOMPARE(first, &video.streams.at(3));

        QCOMPARE(firstVideoStream(MediaInfo()), nullptr);
    }

    void streamsOfType()
    {
        MediaInfo info;
        MediaStream coverAudio = stream(3, QStringLiteral("audio"));
        coverAudio.attachedPic = true;
        info.streams << cover(0) << stream(1, QStringLiteral("video")) << stream(2, QStringLiteral("audio"))
                     << coverAudio << stream(4, QStringLiteral("subtitle")) << stream(5, QStringLiteral("video"));
        // The cover at index 0 is left out and the file's order is kept. The leading :: reaches
        // the function behind the test slot of the same name.
        QCOMPARE(indexes(::streamsOfType(info, QStringLiteral("video"))), QList<int>({1, 5}));
        // The cover flag only matters for video.
        QCOMPARE(indexes(::streamsOfType(info, QStringLiteral("audio"))), QList<int>({2, 3}));
        QCOMPARE(indexes(::streamsOfType(info, QStringLiteral("subtitle"))), QList<int>({4}));
        // The type has to match in case as well, and a null type matches none of these streams.
        QCOMPARE(indexes(::streamsOfType(info, QStringLiteral("Audio"))), QList<int>());
        QCOMPARE(indexes(::streamsOfType(info, QString())), QList<int>());
    }

    void textSubtitles_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("text");
        const QStringList textCodecs{"subrip", "srt", "ass", "ssa", "webvtt", "mov_text", "text", "microdvd",
                                     "subviewer", "subviewer1", "realtext", "sami", "stl", "jacosub", "mpl2",
                                     "pjs", "vplayer", "eia_608"};
        for (const QString &codec : textCodecs)
            QTest::newRow(qPrintable(codec)) << "subtitle" << codec << true;
        QTest::newRow("pgs") << "subtitle" << "hdmv_pgs_subtitle" << false;
        QTest::newRow("dvd") << "subtitle" << "dvd_subtitle" << false;
        QTest::newRow("dvb") << "subtitle" << "dvb_subtitle" << false;
        QTest::newRow("case matters") << "subtitle" << "SubRip" << false;
        QTest::newRow("no codec") << "subtitle" << "" << false;
        // The type counts as well as the codec: "text" on an audio stream is no text subtitle.
        QTest::newRow("audio named text") << "audio" << "text" << false;
        QTest::newRow("data named srt") << "data" << "srt" << false;
    }

    void textSubtitles()
    {
        QFETCH(QString, type);
        QFETCH(QString, codec);
        QFETCH(bool, text);
        QCOMPARE(isTextSubtitle(stream(0, type, codec)), text);
    }

    void jsonOfAnEmptyRecord()
    {
        // Only the members that are always there; the format is an empty
        // string, never null.
        QCOMPARE(printed(mediaInfoJson(MediaInfo())), printed(parsed(R"({
            "path": "", "format": "", "duration": 0, "size": 0, "bitRate": 0,
            "streams": [], "chapters": []})")));
    }

    void jsonOfAVideo()
    {
        MediaInfo info;
        info.path = QStringLiteral("/v/clip.mkv");
        info.format = QStringLiteral("Matroska / WebM");
        info.title = QStringLiteral("A Film");
        info.duration = 3.023;
        // More than 32 bits can hold, so a size cut to an int on its way into the JSON would show.
        info.size = 5000000000LL;
        info.bitRate = 340218;

        MediaStream video = stream(0, QStringLiteral("video"), QStringLiteral("h264"));
        video.width = 1920;
        video.height = 1080;
        // Rotation has no member in the expected JSON, and it does not swap width and height: the
        // stream stays 1920 by 1080.
        video.rotation = 90;
        video.frameRate = 23.976;
        video.isDefault = true;
        MediaStream audio = stream(1, QStringLiteral("audio"), QStringLiteral("aac"));
        // The code is written as the file gave it, so "ger" is not shortened to "de".
        audio.language = QStringLiteral("ger");
        audio.title = QStringLiteral("Commentary");
        audio.channels = 2;
        audio.channelLayout = QStringLiteral("stereo");
        MediaStream plainAudio = stream(2, QStringLiteral("audio"), QStringLiteral("opus"));
        plainAudio.channels = 6;
        plainAudio.width = 7;  // never written for audio
        // The index jumps from 2 to 4, which shows that it comes from the field and not from the
        // position in the list.
        MediaStream subtitle = stream(4, QStringLiteral("subtitle"), QStringLiteral("subrip"));
        subtitle.language = QStringLiteral("fre");
        subtitle.isDefault = true;
        // A bitmap subtitle still gets "text", with the value false. "default", by contrast, is
        // written only when true, so it is missing here.
        MediaStream bitmap = stream(5, QStringLiteral("subtitle"), QStringLiteral("hdmv_pgs_subtitle"));
        MediaStream data = stream(6, QStringLiteral("attachment"), QStringLiteral("ttf"));
        data.attachedPic = true;  // only a video stream is cover art
        data.channels = 2;
        info.streams << video << audio << plainAudio << subtitle << bitmap << data;

        MediaChapter intro;
        intro.start = 0;
        intro.end = 1.5;
        intro.title = QStringLiteral("Intro");
        // A chapter without a title still gets an empty "title", while streams and the file itself
        // leave the member out.
        MediaChapter untitled;
        untitled.start = 1.5;
        untitled.end = 3;
        info.chapters << intro << untitled;

        QCOMPARE(printed(mediaInfoJson(info)), printed(parsed(R"({
            "path": "/v/clip.mkv", "format": "Matroska / WebM", "title": "A Film",
            "duration": 3.023, "size": 5000000000, "bitRate": 340218,
            "streams": [
                {"index": 0, "type": "video", "codec": "h264", "width": 1920, "height": 1080,
                 "frameRate": 23.976, "default": true},
                {"index": 1, "type": "audio", "codec": "aac", "language": "ger", "title": "Commentary",
                 "channels": 2, "channelLayout": "stereo"},
                {"index": 2, "type": "audio", "codec": "opus", "channels": 6},
                {"index": 4, "type": "subtitle", "codec": "subrip", "language": "fre", "text": true,
                 "default": true},
                {"index": 5, "type": "subtitle", "codec": "hdmv_pgs_subtitle", "text": false},
                {"index": 6, "type": "attachment", "codec": "ttf"}],
            "chapters": [
                {"start": 0, "end": 1.5, "title": "Intro"},
                {"start": 1.5, "end": 3, "title": ""}]})")));
    }

    void jsonOfASongWithCoverArt()
    {
        MediaInfo info;
        info.path = QStringLiteral("song.mp3");
        info.format = QStringLiteral("MP2/3 (MPEG audio layer 2/3)");
        info.artist = QStringLiteral("Someone");
        // Empty but not null, and still expected to be left out: what counts is whether there is
        // text.
        info.title = QStringLiteral("");
        MediaStream audio = stream(0, QStringLiteral("audio"), QStringLiteral("mp3"));
        audio.channels = 1;
        info.streams << audio << cover(1);
        const QJsonObject object = mediaInfoJson(info);
        QVERIFY(!object.contains(QLatin1String("title")));
        QCOMPARE(object.value(QLatin1String("artist")).toString(), QStringLiteral("Someone"));
        const QJsonArray streams = object.value(QLatin1String("streams")).toArray();
        QCOMPARE(streams.size(), 2);
        // Width, height and frame rate are written for a video stream even when the rate is 0, and
        // the attachedPic flag appears as "coverArt".
        QCOMPARE(printed(streams.at(1).toObject()), printed(parsed(R"({
            "index": 1, "type": "video", "codec": "mjpeg", "width": 500, "height": 400,
            "frameRate": 0, "coverArt": true})")));
    }
};

QTEST_GUILESS_MAIN(TestMediaInfo)
#include "tst_mediainfo.moc"
