/*
 * Checks frames::grabFrame, savePng and copyPng together with the two umask helpers. Frame
 * grabbing is compared with a separately made reference picture, and then run against a fake
 * ffmpeg to pin down its arguments and messages. Saving is checked on real files in a temporary
 * folder: content, permission bits and leftovers. Copying goes to a fake wl-copy and depends on
 * WAYLAND_DISPLAY. Several tests change state that belongs to the whole process, namely the umask,
 * the current folder and the environment, and must put it back before the next test runs.
 */
#include "envvar.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "fixtures.h"
#include "processes.h"

#include "frames.h"
#include "umask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the permission bits with setuid, setgid and sticky included, or -1 when stat fails, a
// value that matches no expected mode.
int modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QImage sampleImage()
{
    QImage image(64, 48, QImage::Format_RGB32);
    // Each channel stays within a byte: x * 4 reaches 252, y * 5 reaches 235 and (x ^ y) * 3
    // reaches 189. The colours vary in both directions, so a shifted or mirrored picture would not
    // compare equal.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
    return image;
}

// The files in dir, to show that a failed write left nothing behind.
QStringList entries(const QString &dir)
{
    // Hidden is needed to see a leftover temporary file whose name starts with a dot, and System
    // to see entries such as broken links.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestFrames : public QObject
{
    Q_OBJECT

private slots:
    // Times that fall between key frames, where a seek alone would land on
    // the wrong picture.
    void grabsExactFrame_data()
    {
        QTest::addColumn<double>("seconds");
        // Each time is a whole number of 0.04 steps, the distance grabsExactFrame() adds to reach
        // the next picture: 0.52 is 13 steps, 1.36 is 34 and 2.84 is 71.
        QTest::newRow("0.52") << 0.52;
        QTest::newRow("1.36") << 1.36;
        QTest::newRow("2.84") << 2.84;
    }

    void grabsExactFrame()
    {
        QFETCH(double, seconds);
        const QString video = testVideo(3.0);
        QVERIFY(!video.isEmpty());
        QString error;
        const QImage frame = frames::grabFrame(video, &error, seconds);
        // On failure the test prints grabFrame's own message; on success that message must be
        // empty.
        QVERIFY2(!frame.isNull(), qPrintable(error));
        QVERIFY(error.isEmpty());
        const QImage reference = referenceFrame(video, QString::number(seconds, 'f', 3));
        QVERIFY(!reference.isNull());
        QCOMPARE(frame.size(), QSize(320, 240));
        // Both sides are brought to one pixel format because QImage's == calls images of different
        // formats unequal, even when they show the same picture.
        QVERIFY(frame.convertToFormat(QImage::Format_RGB32) == reference.convertToFormat(QImage::Format_RGB32));
        // Neighbouring frames differ, so equality above means the exact one.
        QVERIFY(frames::grabFrame(video, nullptr, seconds + 0.04).convertToFormat(QImage::Format_RGB32)
                != reference.convertToFormat(QImage::Format_RGB32));
    }

    void noFrameAfterTheEnd()
    {
        QString error;
        // 9.0 lies far behind the end of the clip. The call is repeated with a null error string,
        // which must give a null image as well.
        QVERIFY(frames::grabFrame(testVideo(2.0), &error, 9.0).isNull());
        QCOMPARE(error, QStringLiteral("There is no frame at that time."));
        QVERIFY(frames::grabFrame(testVideo(2.0), nullptr, 9.0).isNull());
    }

    void missingFfmpegIsNamed()
    {
        FakePath path;
        path.hide(QStringLiteral("ffmpeg"));
        QString error;
        // The message is the one frames::ffmpeg gives, so grabFrame passes it on and does not
        // replace it with its own "no frame" text.
        QVERIFY(frames::grabFrame(testVideo(2.0), &error, 1.0).isNull());
        QCOMPARE(error, QStringLiteral("ffmpeg was not found. Install ffmpeg."));
    }

    void passesTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("at");
        // A negative time is raised to zero, and the others are written with three decimals, so
        // 1.23456 becomes "1.235".
        QTest::newRow("negative") << -4.0 << "0.000";
        QTest::newRow("half") << 2.5 << "2.500";
        QTest::newRow("rounded") << 1.23456 << "1.235";
    }

    void passesTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, at);
        FakePath path;
        FakeProgram ffmpeg(path, QStringLiteral("ffmpeg"));
        QString error;
        QVERIFY(frames::grabFrame(QStringLiteral("/videos/clip one.mkv"), &error, seconds).isNull());
        // ffmpeg ended well without a frame: nothing at that time.
        QCOMPARE(error, QStringLiteral("There is no frame at that time."));
        // The first three arguments are the prefix that frames::ffmpeg adds; grabFrame supplies
        // the rest. The capital V in 0:V:0 selects video streams that are not attached pictures,
        // so cover art is not taken for a frame. The last "-" sends the PNG to standard output.
        const QStringList expected{"-nostdin", "-v", "error", "-ss", at, "-i", "/videos/clip one.mkv",
                                   "-map", "0:V:0", "-frames:v", "1", "-f", "image2pipe", "-c:v", "png", "-"};
        // value(0) gives an empty Run if the fake was never started, so the comparison fails
        // cleanly where an index would assert.
        QCOMPARE(ffmpeg.runs().value(0).args, expected);
    }

    void relativePathCannotNameAProtocol()
    {
        QTemporaryDir dir;
        FakePath path;
        FakeProgram ffmpeg(path, QStringLiteral("ffmpeg"));
        const QString old = QDir::currentPath();
        // A relative name is resolved against the current folder, so the test moves into its own.
        // It moves back before the comparison, because a failing check returns at once and would
        // leave later tests in a folder that is deleted with dir.
        QVERIFY(QDir::setCurrent(dir.path()));
        frames::grabFrame(QStringLiteral("http:clip.mkv"), nullptr, 0);
        QDir::setCurrent(old);
        // Argument 6 is the input: the three fixed ones, -ss, the time and -i come before it. With
        // the folder in front, ffmpeg no longer sees a name starting with "http:", which it would
        // read as a protocol.
        QCOMPARE(ffmpeg.runs().value(0).args.value(6), QDir(dir.path()).filePath(QStringLiteral("http:clip.mkv")));
    }

    void ffmpegErrorsPassUnchanged_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("last line of a failure")
            << QByteArray("printf 'clip.mkv: first\\nStream map matches no streams.\\n\\n' >&2; exit 1")
            << "Stream map matches no streams.";
        QTest::newRow("silent failure") << QByteArray("exit 1") << "ffmpeg could not read this file.";
        // The script succeeds and writes something that is no image. That has its own message,
        // apart from success with no output, which means there is no frame.
        QTest::newRow("not a picture")
            << QByteArray("echo this is no PNG") << "ffmpeg gave a frame that could not be read.";
    }

    void ffmpegErrorsPassUnchanged()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        FakePath path;
        path.addScript(QStringLiteral("ffmpeg"), body);
        QString text;
        QVERIFY(frames::grabFrame(QStringLiteral("/videos/clip.mkv"), &text, 1.0).isNull());
        QCOMPARE(text, error);
    }

    void savePngPermissions_data()
    {
        QTest::addColumn<int>("existing"); // mode of a file already there, -1 for none
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        // A new file gets 0666 without the bits of the umask: 022 leaves 0644, 077 leaves 0600 and
        // 002 leaves 0664.
        QTest::newRow("new, umask 022") << -1 << 022 << 0644;
        QTest::newRow("new, umask 077") << -1 << 077 << 0600;
        QTest::newRow("new, umask 002") << -1 << 002 << 0664;
        QTest::newRow("new, umask 000, never executable") << -1 << 0 << 0666;
        // Replacing a file keeps the mode it had, whatever the umask says. The 0604 row shows it
        // best: applying 077 would have cut the mode to 0600.
        QTest::newRow("existing 0640 kept under 022") << 0640 << 022 << 0640;
        QTest::newRow("existing 0604 kept under 077") << 0604 << 077 << 0604;
    }

    void savePngPermissions()
    {
        QFETCH(int, existing);
        QFETCH(int, mask);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("frame.png"));
        if (existing >= 0) {
            QVERIFY(writeFile(target, "an older frame"));
            // chmod sets exactly these bits. A mode given when creating the file would be reduced
            // by the umask in force.
            QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(existing)) == 0);
        }
        // The umask belongs to the whole process. It is restored straight after the save and
        // before any check, since a failing check returns at once and would leave it set for the
        // tests that follow.
        const mode_t old = ::umask(mode_t(mask));
        QString error = QStringLiteral("untouched");
        const bool saved = frames::savePng(sampleImage(), target, &error);
        ::umask(old);
        QVERIFY2(saved, qPrintable(error));
        QCOMPARE(error, QStringLiteral("untouched"));
        // Compared as octal text, so a mismatch prints 644 and not the decimal 420.
        QCOMPARE(QString::number(modeOf(target), 8), QString::number(mode, 8));
        QCOMPARE(QImage(target).convertToFormat(QImage::Format_RGB32), sampleImage());
        // Success must not leave a temporary file beside the target either.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("frame.png")});
    }

    void savePngFailureLeavesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder under a regular file") << "under-file";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("image that cannot be encoded") << "null-image";
    }

    void savePngFailureLeavesNothing()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QString folder = dir.path();
        QString target = dir.filePath(QStringLiteral("frame.png"));
        QImage image = sampleImage();
        // Written for all rows and before the folder loses its write permission. It is the file
        // that must survive, and in the "under-file" row it is also the regular file standing
        // where a folder would be needed.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("frame.png")), "an older frame"));
        if (how == QLatin1String("under-file")) {
            target = dir.filePath(QStringLiteral("frame.png/inner.png"));
        } else if (how == QLatin1String("read-only")) {
            if (::geteuid() == 0)
                QSKIP("permissions do not stop root; the folder-under-a-file row covers this");
            // 0555 still lets the folder be listed, which entries() needs, but no file can be
            // created or renamed in it.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        } else {
            image = QImage();
        }
        const QStringList before = entries(folder);
        QString error;
        // The folder gets its permissions back before the checks, so that QTemporaryDir can delete
        // it even when one of them fails.
        const bool saved = frames::savePng(image, target, &error);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        QCOMPARE(entries(folder), before);
        // The earlier picture must be intact, so a failed save may not truncate or remove what was
        // there.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("frame.png"))), QByteArray("an older frame"));
    }

    void umaskFromStatus_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("mask");
        // The value is read as octal, so "0022" means 022, which is 18 in decimal. Without a
        // usable line the result is -1.
        QTest::newRow("usual") << QByteArray("Name:\tpelmora\nUmask:\t0022\nState:\tR (running)\n") << 022;
        QTest::newRow("strict") << QByteArray("Umask:\t0077\n") << 077;
        // "zz" is skipped and the search goes on. The first value that parses wins, so the result
        // is 027 and not the later 002.
        QTest::newRow("unparsable value passed over")
            << QByteArray("Umask:\tzz\nUmask:\t0027\nUmask:\t0002\n") << 027;
        QTest::newRow("not octal") << QByteArray("Umask:\t0089\n") << -1;
        QTest::newRow("not at line start") << QByteArray("XUmask:\t0022\n") << -1;
        QTest::newRow("missing") << QByteArray("Name:\tpelmora\n") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }

    void umaskFromStatus()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, mask);
        // The leading :: is required: inside the class, the test slot of the same name hides the
        // function under test.
        QCOMPARE(::umaskFromStatus(status), mask);
    }

    void processUmaskIsRead()
    {
        // The mask is put back before the comparison, for the same reason as in
        // savePngPermissions().
        const mode_t old = ::umask(027);
        const int seen = processUmask();
        ::umask(old);
        QCOMPARE(seen, 027);
    }

    void copyPngHandsOverWholeBytes()
    {
        FakePath path;
        FakeProgram wlCopy(path, QStringLiteral("wl-copy"));
        wlCopy.logInput();
        EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-1"));
        // Larger than a pipe holds, so the writes must keep going while waiting.
        QByteArray png(2 * 1024 * 1024 + 3, Qt::Uninitialized);
        // The size is three more than a multiple of four, so the last three bytes are not filled.
        // That does not matter, as the result is compared with this same array.
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(png.data()), png.size() / 4);
        QVERIFY(frames::copyPng(png));
        const QList<FakeProgram::Run> runs = wlCopy.runs();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].args, QStringList({"--type", "image/png"}));
        QVERIFY(runs[0].inputDone);
        const QByteArray got = runs[0].input;
        QCOMPARE(got.size(), png.size());
        QVERIFY(got == png);
    }

    void copyPngStartsNothing_data()
    {
        QTest::addColumn<bool>("hasDisplay");
        QTest::addColumn<QByteArray>("display");
        QTest::newRow("unset") << false << QByteArray();
        QTest::newRow("empty") << true << QByteArray();
    }

    void copyPngStartsNothing()
    {
        QFETCH(bool, hasDisplay);
        QFETCH(QByteArray, display);
        FakePath path;
        FakeProgram wlCopy(path, QStringLiteral("wl-copy"));
        wlCopy.logInput();
        // nullopt stands for a variable that is not set, while an empty array sets it to nothing.
        // copyPng must treat both as having no display and start no process.
        EnvVar env("WAYLAND_DISPLAY", hasDisplay ? std::optional<QByteArray>(display) : std::nullopt);
        QVERIFY(!frames::copyPng("png"));
        QVERIFY(wlCopy.runs().isEmpty());
    }

    void copyPngWithoutWlCopy()
    {
        FakePath path;
        path.hide(QStringLiteral("wl-copy"));
        // The display is set, so the missing program is the one reason left for the failure.
        EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-1"));
        QVERIFY(!frames::copyPng("png"));
    }

    void copyPngFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Both scripts read all their input first. The write therefore succeeds, and only the way
        // the program ends can tell copyPng that the copy failed.
        QTest::newRow("non-zero exit") << QByteArray("cat > /dev/null; exit 1");
        QTest::newRow("crash") << QByteArray("cat > /dev/null; kill -KILL $$");
    }

    void copyPngFailures()
    {
        QFETCH(QByteArray, body);
        FakePath path;
        path.addScript(QStringLiteral("wl-copy"), body);
        EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-1"));
        QVERIFY(!frames::copyPng("png"));
    }

    void copyPngGivesUpOnHangingWlCopy()
    {
        FakePath path;
        FakeProgram wlCopy(path, QStringLiteral("wl-copy"));
        // The fake takes the data and then stays alive for a minute, so copyPng has to stop
        // waiting by itself.
        wlCopy.logInput().sleepMs(60000);
        EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-1"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!frames::copyPng("png"));
        // Shows that copyPng gives the program nearly five seconds before giving up, with a little
        // room below that for timer rounding.
        QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
        const QList<FakeProgram::Run> runs = wlCopy.runs();
        QCOMPARE(runs.size(), 1);
        // Giving up includes ending the child; it must not be left running.
        QVERIFY(processGone(runs[0].pid));
    }
};

QTEST_GUILESS_MAIN(TestFrames)
#include "tst_frames.moc"
