/*
 * Runs probeMedia from start to finish, including the process it launches. The first group of
 * tests reads real media built through fixture() and testVideo() and checks the resulting
 * MediaInfo along with the helpers that pick streams from it. The later tests create a FakePath
 * and put a script or FakeProgram in the place of ffprobe, which lets them choose its output, exit
 * status and running time. Such a fake has to be set up before probeMedia is called. Together they
 * fix which message each kind of failure gives, and that a time limit or a raised flag ends the
 * process.
 */
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "fixtures.h"
#include "markingtranslator.h"
#include "processes.h"
#include "probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <atomic>
#include <thread>

namespace {

// The expected messages are compared literally, so rewording one in the program means changing it
// here. This one serves both for a time limit that ran out and for a raised cancel flag.
const QString tooLong = QStringLiteral("ffprobe took too long reading this file.");
const QString couldNotRead = QStringLiteral("ffprobe could not read this file.");
const QString unreadableAnswer = QStringLiteral("ffprobe gave an answer that could not be read.");

// Three seconds of video, two audio languages, a text subtitle and two
// chapters, in Matroska.
QString richVideo()
{
    // Both side files must be written before fixture() is called, since its arguments name them as
    // inputs.
    const QString dir = fixtureFolder();
    // With a time base of 1/1000, START and END are milliseconds: 1500 is read back as 1.5
    // seconds.
    writeFile(dir + QStringLiteral("/chapters.txt"),
              ";FFMETADATA1\ntitle=Probe Test\nartist=Pelmora Tests\n\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=Opening\n\n"
              "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Closing\n");
    writeFile(dir + QStringLiteral("/subs.srt"),
              "1\n00:00:00,500 --> 00:00:01,500\nHello\n\n2\n00:00:02,000 --> 00:00:02,800\nWorld\n");
    // Inputs are numbered from 0 in the order given: picture, two tones, subtitles, chapter file.
    // The order of the -map options then fixes the stream indexes the test expects: video 0, audio
    // 1 and 2, subtitle 3. The tone source is mono, so "-ac:a:1 2" makes just the second track
    // stereo.
    return fixture(QStringLiteral("rich.mkv"),
                   QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3",
                               "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                               "-f", "lavfi", "-i", "sine=frequency=880:duration=3",
                               "-i", dir + "/subs.srt", "-f", "ffmetadata", "-i", dir + "/chapters.txt",
                               "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
                               "-map_metadata", "4", "-map_chapters", "4",
                               "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                               "-c:a", "aac", "-ac:a:1", "2", "-c:s", "srt",
                               "-metadata:s:a:0", "language=ger", "-metadata:s:a:1", "language=eng",
                               "-metadata:s:a:1", "title=Commentary", "-metadata:s:s:0", "language=fre",
                               "-disposition:a:0", "default", "-disposition:a:1", "0"});
}

QString songWithCover()
{
    // The second input supplies one red frame, and the attached_pic disposition marks it as the
    // cover instead of a playable video.
    return fixture(QStringLiteral("song.mp3"),
                   QStringList{"-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                               "-f", "lavfi", "-i", "color=c=red:size=64x48:duration=0.1",
                               "-map", "0:a", "-map", "1:v", "-frames:v", "1",
                               "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic",
                               "-id3v2_version", "3", "-metadata", "title=A Song", "-metadata", "artist=Someone"});
}

QString rotatedVideo()
{
    // "-c copy" leaves the pictures as they are and the rotation is pure metadata, so the stored
    // width does not change.
    return fixture(QStringLiteral("rotated.mp4"), QStringList{"-i", testVideo(1.0), "-c", "copy",
                                                              "-metadata:s:v:0", "rotate=90"});
}

} // namespace

// The slots that create no FakePath need a working ffprobe.
class TestProbeMedia : public QObject
{
    Q_OBJECT

private slots:
    void videoWithChaptersLanguagesAndSubtitle()
    {
        const QString path = richVideo();
        // QVERIFY leaves the slot when it fails, so a fixture that could not be built does not go
        // on to be probed.
        QVERIFY(!path.isEmpty());
        // The limit is in milliseconds, and nullptr means there is no cancel flag.
        const MediaInfo info = probeMedia(path, 15000, nullptr);
        QCOMPARE(info.error, QString());
        QVERIFY(!info.toolMissing);
        QCOMPARE(info.path, path);
        QCOMPARE(info.format, QStringLiteral("Matroska / WebM"));
        QCOMPARE(info.title, QStringLiteral("Probe Test"));
        QCOMPARE(info.artist, QStringLiteral("Pelmora Tests"));  // tagged "ARTIST" in Matroska
        // Audio is stored in frames of fixed length, which need not fill three seconds exactly, so
        // the duration gets some tolerance.
        QVERIFY2(qAbs(info.duration - 3.0) < 0.1, qPrintable(QString::number(info.duration)));
        // Taken from the file system because the encoded size depends on the encoder in use.
        QCOMPARE(info.size, QFileInfo(path).size());
        QVERIFY(info.bitRate > 0);

        // Has to come before the at() calls, which may not go past the end of the list. A mismatch
        // leaves the slot here.
        QCOMPARE(info.streams.size(), 4);
        const MediaStream &video = info.streams.at(0);
        QCOMPARE(video.index, 0);
        QCOMPARE(video.type, QStringLiteral("video"));
        QCOMPARE(video.codec, QStringLiteral("h264"));
        QCOMPARE(video.width, 320);
        QCOMPARE(video.height, 240);
        QCOMPARE(video.frameRate, 25.0);
        QCOMPARE(video.rotation, 0);
        QVERIFY(!video.attachedPic);
        // Compares addresses: the result points into info.streams and is no copy, so it must not
        // be used after info is gone.
        QCOMPARE(firstVideoStream(info), &info.streams.at(0));

        const QList<MediaStream> audio = streamsOfType(info, QStringLiteral("audio"));
        QCOMPARE(audio.size(), 2);
        // The filtered list starts at position 0, but its entries keep their index within the
        // whole file.
        QCOMPARE(audio.at(0).index, 1);
        QCOMPARE(audio.at(0).codec, QStringLiteral("aac"));
        QCOMPARE(audio.at(0).language, QStringLiteral("ger"));
        QCOMPARE(audio.at(0).channels, 1);
        QCOMPARE(audio.at(0).channelLayout, QStringLiteral("mono"));
        QVERIFY(audio.at(0).isDefault);
        QVERIFY(audio.at(0).title.isEmpty());
        QCOMPARE(audio.at(1).index, 2);
        QCOMPARE(audio.at(1).language, QStringLiteral("eng"));
        QCOMPARE(audio.at(1).title, QStringLiteral("Commentary"));
        QCOMPARE(audio.at(1).channels, 2);
        QCOMPARE(audio.at(1).channelLayout, QStringLiteral("stereo"));
        // The "0" given for -disposition:a:1 clears the default flag of the second track.
        QVERIFY(!audio.at(1).isDefault);

        const MediaStream &subtitle = info.streams.at(3);
        QCOMPARE(subtitle.index, 3);
        QCOMPARE(subtitle.type, QStringLiteral("subtitle"));
        // The encoder is called "srt" in the fixture's arguments, but ffprobe reports the codec as
        // "subrip".
        QCOMPARE(subtitle.codec, QStringLiteral("subrip"));
        QCOMPARE(subtitle.language, QStringLiteral("fre"));
        QVERIFY(isTextSubtitle(subtitle));

        QCOMPARE(info.chapters.size(), 2);
        QCOMPARE(info.chapters.at(0).start, 0.0);
        QCOMPARE(info.chapters.at(0).end, 1.5);
        QCOMPARE(info.chapters.at(0).title, QStringLiteral("Opening"));
        QCOMPARE(info.chapters.at(1).start, 1.5);
        QCOMPARE(info.chapters.at(1).end, 3.0);
        QCOMPARE(info.chapters.at(1).title, QStringLiteral("Closing"));
    }

    void songWithCoverPicture()
    {
        const QString path = songWithCover();
        QVERIFY(!path.isEmpty());
        const MediaInfo info = probeMedia(path, 15000, nullptr);
        QCOMPARE(info.error, QString());
        QCOMPARE(info.title, QStringLiteral("A Song"));
        QCOMPARE(info.artist, QStringLiteral("Someone"));
        QCOMPARE(info.streams.size(), 2);
        QCOMPARE(info.streams.at(0).type, QStringLiteral("audio"));
        QCOMPARE(info.streams.at(0).codec, QStringLiteral("mp3"));
        const MediaStream &cover = info.streams.at(1);
        QCOMPARE(cover.type, QStringLiteral("video"));
        QCOMPARE(cover.codec, QStringLiteral("png"));
        QVERIFY(cover.attachedPic);
        QCOMPARE(cover.width, 64);
        QCOMPARE(cover.height, 48);
        // The cover has the type "video" but is no video to play, so both helpers pass over it. It
        // can still be reached through info.streams.
        QCOMPARE(firstVideoStream(info), nullptr);
        QVERIFY(streamsOfType(info, QStringLiteral("video")).isEmpty());
        QVERIFY(info.chapters.isEmpty());

        // The JSON form does list the cover and marks it with "coverArt". For other streams the
        // key is absent, not false.
        const QJsonArray streams = mediaInfoJson(info).value(QLatin1String("streams")).toArray();
        QCOMPARE(streams.size(), 2);
        const QJsonObject coverJson = streams.at(1).toObject();
        QCOMPARE(coverJson.value(QLatin1String("coverArt")), QJsonValue(true));
        QCOMPARE(coverJson.value(QLatin1String("width")), QJsonValue(64));
        QCOMPARE(coverJson.value(QLatin1String("height")), QJsonValue(48));
        QVERIFY(!streams.at(0).toObject().contains(QLatin1String("coverArt")));
    }

    void rotation()
    {
        const QString path = rotatedVideo();
        QVERIFY(!path.isEmpty());
        const MediaInfo info = probeMedia(path, 15000, nullptr);
        QCOMPARE(info.error, QString());
        // Checked first because the lines below dereference the pointer.
        QVERIFY(firstVideoStream(info));
        // ffprobe versions disagree on the sign.
        QCOMPARE(qAbs(firstVideoStream(info)->rotation), 90);
        // The width is the stored one; a quarter turn does not swap it with the height.
        QCOMPARE(firstVideoStream(info)->width, 320);
    }

    void runsOnAPoolThreadWithoutEventLoop()
    {
        const QString path = testVideo(1.0);
        // A pool thread runs no event loop, and result() blocks this thread too, so probeMedia has
        // to wait for the process without one. That same wait keeps the captured path valid while
        // the lambda runs.
        const MediaInfo info = QtConcurrent::run([&] { return probeMedia(path, 15000, nullptr); }).result();
        QCOMPARE(info.error, QString());
        QCOMPARE(info.streams.size(), 1);
        QCOMPARE(info.streams.at(0).width, 320);
    }

    void relativeNameWithColonIsAFile()
    {
        // ffprobe would take "Clip" for a protocol name.
        QTemporaryDir dir;
        QVERIFY(QFile::copy(testVideo(1.0), dir.filePath(QStringLiteral("Clip: part 1.mp4"))));
        // The current folder belongs to the whole process. It is put back right after the probe
        // and before the checks, because a failed check would leave the slot and skip that step.
        const QString oldCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const MediaInfo info = probeMedia(QStringLiteral("Clip: part 1.mp4"), 15000, nullptr);
        QDir::setCurrent(oldCurrent);
        QCOMPARE(info.error, QString());
        // The result carries the name as given, not the absolute form passed to ffprobe.
        QCOMPARE(info.path, QStringLiteral("Clip: part 1.mp4"));
        QCOMPARE(info.streams.size(), 1);
    }

    void realFailures()
    {
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("notes.mkv"));
        QVERIFY(writeFile(text, "just some words, no media here\n"));
        // Covers a file that is no media and one that does not exist. Both must give ffprobe's own
        // message, which starts with the path, cut down to a single line.
        for (const QString &path : {text, dir.filePath(QStringLiteral("missing.mkv"))}) {
            const MediaInfo info = probeMedia(path, 15000, nullptr);
            QVERIFY2(info.error.startsWith(path + QLatin1Char(':')), qPrintable(info.error));
            QVERIFY(!info.error.contains(QLatin1Char('\n')));
            QVERIFY(!info.toolMissing);
            QCOMPARE(info.path, path);
            QVERIFY(info.streams.isEmpty());
        }
    }

    void arguments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("passed");
        QTest::newRow("absolute with spaces") << "/media/my clip.mkv" << "/media/my clip.mkv";
        // Relative names are anchored to the current folder (%1), so that
        // none can pass for an option or a protocol.
        QTest::newRow("looks like an option") << "-i.mkv" << "%1/-i.mkv";
        QTest::newRow("relative") << "clips/a.mkv" << "%1/clips/a.mkv";
        QTest::newRow("relative with colon") << "Clip: 1.mkv" << "%1/Clip: 1.mkv";
        // Even a web address is taken as a file name. Its double slash survives, so the folder is
        // put in front without tidying the rest.
        QTest::newRow("protocol-like") << "https://example.com/x.mkv" << "%1/https://example.com/x.mkv";
        QTest::newRow("absolute with colon") << "/media/Clip: 1.mkv" << "/media/Clip: 1.mkv";
        QTest::newRow("leading colon") << ":clip.mkv" << "%1/:clip.mkv";
    }

    void arguments()
    {
        QFETCH(QString, path);
        QFETCH(QString, passed);
        FakePath fake;
        FakeProgram ffprobe(fake, QStringLiteral("ffprobe"));
        // The smallest answer the parser accepts, so the only thing under test is the command
        // line.
        ffprobe.output("{\"format\": {}}");
        const MediaInfo info = probeMedia(path, 15000, nullptr);
        QCOMPARE(info.error, QString());
        QCOMPARE(info.path, path);
        // value(0) gives an empty run if the program was never started, which fails the comparison
        // instead of reading past the list. The "--" ends the options, and %1 in the expected path
        // is replaced by the current folder.
        QCOMPARE(ffprobe.runs().value(0).args, QStringList({"-v", "error", "-print_format", "json", "-show_format", "-show_streams",
                                    "-show_chapters", "--", passed.arg(QDir::currentPath())}));
    }

    // When ffprobe fails, the error is the last line on its error channel that is not blank, or a
    // general message if there is none. Doubled backslashes leave one for the shell's printf to
    // interpret.
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("error");
        QTest::newRow("two error lines") << QByteArray("printf 'first problem\\nsecond problem\\n' >&2; exit 1")
                                         << "second problem";
        QTest::newRow("error without line feed") << QByteArray("printf 'one\\ntwo' >&2; exit 1") << "two";
        QTest::newRow("trailing blank lines") << QByteArray("printf 'one\\ntwo\\n\\n  \\n' >&2; exit 1") << "two";
        QTest::newRow("only white space") << QByteArray("printf ' \\n\\t\\n' >&2; exit 1") << couldNotRead;
        QTest::newRow("silent failure") << QByteArray("exit 2") << couldNotRead;
        // The exit status outranks the output: a readable answer is not used when the program
        // reports failure.
        QTest::newRow("failure with an answer") << QByteArray("echo '{\"format\": {}}'; exit 1") << couldNotRead;
        // $$ is the script's own process id, so the script kills itself. Death by a signal counts
        // as failure, but what was written before still supplies the message.
        QTest::newRow("crash with a message") << QByteArray("echo boom >&2; kill -SEGV $$") << "boom";
        QTest::newRow("silent crash") << QByteArray("kill -KILL $$") << couldNotRead;
        // The octal bytes 303 251 are "é" in UTF-8, which checks that the message is decoded as
        // such.
        QTest::newRow("utf-8 message") << QByteArray("printf 'Fichier illisible: \\303\\251t\\303\\251\\n' >&2; exit 1")
                                       << QString::fromUtf8("Fichier illisible: été");
        // With exit status 0 the error channel is ignored, so warnings do not spoil a good answer.
        QTest::newRow("warnings on success") << QByteArray("echo careful >&2; echo '{\"format\": {}}'") << QString();
        QTest::newRow("not json") << QByteArray("echo 'this is not json'") << unreadableAnswer;
        QTest::newRow("empty object") << QByteArray("echo '{}'") << unreadableAnswer;
        QTest::newRow("no output") << QByteArray("true") << unreadableAnswer;
        // More than a pipe holds, on either channel: read while waiting.
        QTest::newRow("long error output") << QByteArray("seq 1 200000 >&2; exit 1") << "200000";
    }

    // /x/clip.mkv need not exist, because the scripts ignore their arguments. In the row with long
    // error output, nearly 1.3 million bytes come before the end, and the expected text is the
    // very last line, so the tail must not be lost.
    void outcomes()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, error);
        FakePath fake;
        fake.addScript(QStringLiteral("ffprobe"), script);
        const MediaInfo info = probeMedia(QStringLiteral("/x/clip.mkv"), 15000, nullptr);
        QCOMPARE(info.error, error);
        QVERIFY(!info.toolMissing);
        QCOMPARE(info.path, QStringLiteral("/x/clip.mkv"));
    }

    void longAnswer()
    {
        FakePath fake;
        // sed wraps each number in a chapter object with a comma after it, and the closing {}
        // takes up the last comma. That makes 100000 + 1 chapters in over two million bytes.
        fake.addScript(QStringLiteral("ffprobe"),
                       "printf '{\"chapters\": ['; seq 1 100000 | sed 's/.*/{\"start_time\": \"&\"},/'; "
                       "echo '{}]}'");
        const MediaInfo info = probeMedia(QStringLiteral("/x/clip.mkv"), 15000, nullptr);
        QCOMPARE(info.error, QString());
        QCOMPARE(info.chapters.size(), 100001);
        // The numbers start at 1 and positions at 0, so position 99999 holds 100000. It shows that
        // the far end of the answer arrived intact.
        QCOMPARE(info.chapters.at(99999).start, 100000.0);
    }

    // The file is there and executable, but the interpreter it names is not, so the lookup
    // succeeds and the start fails. That must not be reported as a missing tool.
    void cannotStart()
    {
        FakePath fake;
        const QString program = fake.folder() + QStringLiteral("/ffprobe");
        QVERIFY(writeFile(program, "#!/nonexistent/interpreter\n"));
        // Without the execute permission the file would not count as a program when ffprobe is
        // looked up.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const MediaInfo info = probeMedia(QStringLiteral("/x/clip.mkv"), 15000, nullptr);
        QCOMPARE(info.error, QStringLiteral("ffprobe could not be started."));
        QVERIFY(!info.toolMissing);
        QCOMPARE(info.path, QStringLiteral("/x/clip.mkv"));
    }

    void toolMissing()
    {
        FakePath fake;
        fake.hide(QStringLiteral("ffprobe"));
        const MediaInfo info = probeMedia(QStringLiteral("/x/clip.mkv"), 15000, nullptr);
        QCOMPARE(info.error, QStringLiteral("ffprobe was not found. Install ffmpeg."));
        QVERIFY(info.toolMissing);
        QCOMPARE(info.path, QStringLiteral("/x/clip.mkv"));
    }

    void flagRaisedBeforeStartsNothing()
    {
        FakePath fake;
        // The script creates this file when it runs, so its absence proves that nothing was
        // started.
        const QString marker = fake.folder() + QStringLiteral("/ran");
        fake.addScript(QStringLiteral("ffprobe"), "touch '" + marker.toUtf8() + "'; echo '{\"format\": {}}'");
        // The flag is const, which works because probeMedia only reads it.
        const std::atomic<bool> cancel{true};
        const MediaInfo info = probeMedia(QStringLiteral("/x/clip.mkv"), 15000, &cancel);
        QCOMPARE(info.error, tooLong);
        QVERIFY(!info.toolMissing);
        QCOMPARE(info.path, QStringLiteral("/x/clip.mkv"));
        // Raised before the lookup: even a missing ffprobe is not reported.
        fake.hide(QStringLiteral("ffprobe"));
        QFile::remove(fake.folder() + QStringLiteral("/ffprobe"));
        QCOMPARE(probeMedia(QStringLiteral("/x/clip.mkv"), 15000, &cancel).toolMissing, false);
        // Checked last so that it covers both calls.
        QVERIFY(!QFileInfo::exists(marker));
    }

    void hangingProbeIsKilledAfterTimeOut()
    {
        FakePath fake;
        FakeProgram ffprobe(fake, QStringLiteral("ffprobe"));
        // Ten minutes, against a limit of half a second.
        ffprobe.sleepMs(600000);
        QElapsedTimer timer;
        timer.start();
        const MediaInfo info = probeMedia(QStringLiteral("/x/clip.mkv"), 500, nullptr);
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(info.error, tooLong);
        QVERIFY(!info.toolMissing);
        // A lower bound only: the probe must not give up before its time is over.
        QVERIFY2(elapsed >= 500, qPrintable(QString::number(elapsed)));
        const QList<FakeProgram::Run> runs = ffprobe.runs();
        QCOMPARE(runs.size(), 1);
        // Returning in time is not enough; the process must have ended as well, not been left
        // running.
        QVERIFY(processGone(runs[0].pid));
    }

    void flagRaisedWhileRunning()
    {
        FakePath fake;
        // Far longer than any test may run: only the kill ends it in time.
        FakeProgram ffprobe(fake, QStringLiteral("ffprobe"));
        ffprobe.sleepMs(600000);
        std::atomic<bool> cancel{false};
        // probeMedia blocks this thread, so the flag has to be raised from another one.
        std::thread raiser([&] { raiseWhenStarted(ffprobe, cancel); });
        const MediaInfo info = probeMedia(QStringLiteral("/x/clip.mkv"), 60000, &cancel);
        // Joined before the first check: a failed check leaves the slot, and destroying a thread
        // that was not joined would end the whole test program. The thread also uses cancel and
        // ffprobe by reference.
        raiser.join();
        QCOMPARE(info.error, tooLong);
        QVERIFY(!info.toolMissing);
        const QList<FakeProgram::Run> runs = ffprobe.runs();
        QCOMPARE(runs.size(), 1);
        QVERIFY(processGone(runs[0].pid));
    }

    void messagesAreTranslatedButToolOutputIsNot()
    {
        MarkingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        FakePath fake;
        fake.addScript(QStringLiteral("ffprobe"), "echo 'own words' >&2; exit 1");
        // ffprobe's own words pass through unmarked, while the program's messages below gain the
        // translator's prefix.
        QCOMPARE(probeMedia(QStringLiteral("/x"), 15000, nullptr).error, QStringLiteral("own words"));
        // The root is an array, so the process succeeds and the message comes from reading the
        // answer.
        fake.addScript(QStringLiteral("ffprobe"), "echo '[]'");
        QCOMPARE(probeMedia(QStringLiteral("/x"), 15000, nullptr).error, QStringLiteral("[Pelmora] ") + unreadableAnswer);
        fake.hide(QStringLiteral("ffprobe"));
        QFile::remove(fake.folder() + QStringLiteral("/ffprobe"));
        QCOMPARE(probeMedia(QStringLiteral("/x"), 15000, nullptr).error,
                 QStringLiteral("[Pelmora] ffprobe was not found. Install ffmpeg."));
        // The other slots compare with unmarked messages, so the translator must not stay
        // installed.
        QCoreApplication::removeTranslator(&translator);
    }
};

// Supplies the QCoreApplication that installTranslator needs, without asking for a display.
QTEST_GUILESS_MAIN(TestProbeMedia)
#include "tst_probemedia.moc"
