/*
 * Runs the frame command as a separate process and checks the PNG it writes, its messages and what
 * it leaves on disk. Each test builds a Workspace, a temporary folder with a video, a link, a pipe
 * and other awkward entries, and starts the command in it. entries() and typeOf() record the state
 * before the run, so that stray or replaced files show up afterwards. FakePath and FakeProgram
 * take the place of ffmpeg where a test needs it to fail, be absent or have its runs counted.
 */
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "fixtures.h"
#include "pelmoraprocess.h"
#include "testhome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The type bits of what stands at path, links not followed; 0 when nothing.
mode_t typeOf(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

QStringList entries(const QString &dir)
{
    // Hidden lets a leftover dot file be seen, and System adds pipes and device nodes, which QDir
    // would otherwise leave out. The list comes sorted by name, so two calls can be compared
    // directly.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A working folder with a video to grab from and the things next to it that
// the refusals are about.
class Workspace
{
public:
    Workspace()
    {
        // Copies, because some refusal rows aim the output at the video: a failure then harms this
        // folder's copy, and testVideo() stays intact for the comparison.
        QFile::copy(testVideo(2.0), path(QStringLiteral("clip.mp4")));
        QFile::copy(testVideo(2.0), path(QStringLiteral(":clip.mp4")));
        // The target is kept as a relative name, which the system resolves from the link's own
        // folder, so it points at the copy above.
        QFile::link(QStringLiteral("clip.mp4"), path(QStringLiteral("link.mp4")));
        QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
        ::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0644);
        // Only root may make a device node; a copy of /dev/full's, in a
        // folder of the test's own, is safe to get wrong.
        if (::geteuid() == 0)
            ::mknod(QFile::encodeName(path(QStringLiteral("device"))).constData(), S_IFCHR | 0666, makedev(1, 7));
        QFile shot(path(QStringLiteral("shot.png")));
        if (shot.open(QIODevice::WriteOnly))
            shot.write("not read: the extension decides");
    }

    QString dir() const { return m_dir.path(); }
    // Joined by hand: QDir would take a name with a leading colon for a resource.
    QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // The process starts in dir(), so tests can pass bare names and see which messages repeat them
    // as typed and which give the full path.
    ProcessResult run(const QStringList &args) const
    {
        return runPelmora(QStringList{QStringLiteral("frame")} + args,
                          QProcessEnvironment::systemEnvironment(), dir());
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestFrameCommand : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        // The rows also fix the order of the checks: a missing -o gives the usage line before the
        // file is looked for, and a picture is refused before the time is read.
        const QString usage = QStringLiteral("Usage: pelmora frame <file> --at <time> -o <out.png> [--json]");
        QTest::newRow("nothing") << QStringList{} << usage;
        QTest::newRow("no output, all else valid") << QStringList{"clip.mp4", "--at", "1"} << usage;
        QTest::newRow("no file") << QStringList{"-o", "out.png"} << usage;
        QTest::newRow("usage before a missing file") << QStringList{"nope.mp4"} << usage;
        QTest::newRow("missing file") << QStringList{"nope.mp4", "-o", "out.png"} << "No such file: nope.mp4";
        QTest::newRow("folder") << QStringList{"folder", "-o", "out.png"} << "folder is a folder, not a file.";
        QTest::newRow("named pipe") << QStringList{"pipe", "-o", "out.png"} << "pipe is a named pipe, not a file.";
        QTest::newRow("picture, named as typed")
            << QStringList{"./shot.png", "-o", "out.png"} << "./shot.png is a picture; frame takes a video.";
        QTest::newRow("picture before the time")
            << QStringList{"shot.png", "--at", "noon", "-o", "out.png"}
            << "shot.png is a picture; frame takes a video.";
        QTest::newRow("word") << QStringList{"clip.mp4", "--at", "noon", "-o", "out.png"} << "Not a time: noon";
        QTest::newRow("negative") << QStringList{"clip.mp4", "--at=-5", "-o", "out.png"} << "Not a time: -5";
        // An empty value is not the same as no --at at all: left out, the time is the start of the
        // video, but given empty it is refused.
        QTest::newRow("empty time") << QStringList{"clip.mp4", "--at=", "-o", "out.png"} << "Not a time: ";
        QTest::newRow("four parts") << QStringList{"clip.mp4", "-a", "1:2:3:4", "-o", "out.png"}
                                    << "Not a time: 1:2:3:4";
        QTest::newRow("past the end") << QStringList{"clip.mp4", "--at", "9", "-o", "out.png"}
                                      << "There is no frame at that time.";
        QTest::newRow("output is the video")
            << QStringList{"clip.mp4", "--at", "1", "-o", "clip.mp4"}
            << "clip.mp4 is the video itself; choose another output file.";
        // The output is matched to the video as a file, not as text: link.mp4, and
        // folder/../clip.mp4 below, both lead to clip.mp4. The message still repeats the name as
        // it was typed.
        QTest::newRow("output links to the video")
            << QStringList{"clip.mp4", "-o", "link.mp4"} << "link.mp4 is the video itself; choose another output file.";
        QTest::newRow("video through a link, output the video")
            << QStringList{"link.mp4", "-o", "clip.mp4"} << "clip.mp4 is the video itself; choose another output file.";
        QTest::newRow("output by another path")
            << QStringList{"clip.mp4", "-o", "folder/../clip.mp4"}
            << "folder/../clip.mp4 is the video itself; choose another output file.";
    }

    // Every refusal is one line on standard error, exit 1, and leaves the
    // folder and the video as they were.
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        TestHome home;
        Workspace space;
        const QStringList before = entries(space.dir());
        const ProcessResult result = space.run(args);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(QString::fromUtf8(result.err), error + QLatin1Char('\n'));
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(entries(space.dir()), before);
        // entries() sees names only, so the bytes are compared to catch a video that was
        // overwritten in place.
        QVERIFY(readFile(space.path(QStringLiteral("clip.mp4"))) == readFile(testVideo(2.0)));
    }

    // An output that is not a regular file is never replaced: refused with
    // one line before ffmpeg runs, and left the kind of thing it was. An
    // empty name is the current folder.
    void specialOutputs_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("named"); // under the working folder; empty: the folder itself
        QTest::addColumn<QString>("kind");
        // An empty -o counts as given, so the answer is not the usage line but a refusal naming
        // the working folder.
        QTest::newRow("empty name") << "" << "" << "a folder";
        QTest::newRow("folder") << "folder" << "folder" << "a folder";
        QTest::newRow("folder with a slash") << "folder/" << "folder/" << "a folder";
        QTest::newRow("named pipe") << "pipe" << "pipe" << "a named pipe";
        QTest::newRow("device node") << "device" << "device" << "a device";
    }

    void specialOutputs()
    {
        QFETCH(QString, output);
        QFETCH(QString, named);
        QFETCH(QString, kind);
        TestHome home;
        Workspace space;
        const QString target = named.isEmpty() ? space.dir() : space.path(named);
        // Taken before the run for the comparison at the end. 0 means that the Workspace
        // constructor could not make the entry, as happens to the device row without root.
        const mode_t type = typeOf(target);
        if (type == 0)
            QSKIP("only root can make a device node");
        FakePath path;
        // The wrapper passes calls on to the real ffmpeg, so a command that got that far would go
        // on as usual; its list of runs must stay empty.
        FakeProgram ffmpeg(path, QStringLiteral("ffmpeg"));
        ffmpeg.then(FakeProgram::runReal);
        const QStringList before = entries(space.dir());
        const ProcessResult result = space.run({"clip.mp4", "-o", output});
        QCOMPARE(QString::fromUtf8(result.err),
                 QStringLiteral("Could not write ") + target + QStringLiteral(": it is ") + kind
                     + QStringLiteral(", not a file.\n"));
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QByteArray());
        QVERIFY(ffmpeg.runs().isEmpty());
        // The name alone would not show a pipe that had been replaced by a regular file through a
        // rename; the type does.
        QCOMPARE(typeOf(target), type);
        QCOMPARE(entries(space.dir()), before);
    }

    void writesExactFrame_data()
    {
        QTest::addColumn<QStringList>("time");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("input");
        QTest::newRow("seconds") << QStringList{"--at", "1.52"} << "1.520" << "still.png" << "clip.mp4";
        // Minutes and seconds: 0 x 60 + 1.36 is 1.360, the form in which referenceFrame() is given
        // the time.
        QTest::newRow("mm:ss") << QStringList{"-a", "0:01.36"} << "1.360" << "still.png" << "clip.mp4";
        QTest::newRow("no time means the start") << QStringList{} << "0.000" << "still.png" << "clip.mp4";
        // A name that looks like a place holder is still only a name.
        QTest::newRow("percent in the name") << QStringList{"--at", "1.52"} << "1.520" << "still %2 %3.png"
                                             << "clip.mp4";
        // Qt would take a leading colon for a built-in resource; on the
        // command line it is always a file on disk.
        QTest::newRow("leading colons") << QStringList{"--at", "1.52"} << "1.520" << ":still.png" << ":clip.mp4";
    }

    void writesExactFrame()
    {
        QFETCH(QStringList, time);
        QFETCH(QString, at);
        QFETCH(QString, name);
        QFETCH(QString, input);
        TestHome home;
        Workspace space;
        const ProcessResult result = space.run(QStringList{input, "-o", name} + time);
        QCOMPARE(QString::fromUtf8(result.err), QString());
        QCOMPARE(result.exitCode, 0);
        const QString out = space.path(name);
        QCOMPARE(QString::fromUtf8(result.out), QStringLiteral("Wrote ") + out + QStringLiteral(" (320x240)\n"));
        // Taken from clip.mp4 in all rows: the :clip.mp4 row reads a copy of the same video, so
        // the frame is the same.
        const QImage reference = referenceFrame(space.path(QStringLiteral("clip.mp4")), at);
        // Two null images compare equal, so without this a failed reference and an unreadable
        // output would pass together.
        QVERIFY(!reference.isNull());
        // Comparing two QImages also compares their formats, so both sides are brought to RGB32
        // first; what is left to differ is the size and the pixel colours.
        QVERIFY(QImage(out, "PNG").convertToFormat(QImage::Format_RGB32)
                == reference.convertToFormat(QImage::Format_RGB32));
    }

    void printsJson()
    {
        TestHome home;
        Workspace space;
        const ProcessResult result =
            space.run({"clip.mp4", "--json", "--at", "0:01.5", "--output", "still.png"});
        QCOMPARE(QString::fromUtf8(result.err), QString());
        QCOMPARE(result.exitCode, 0);
        const QString out = space.path(QStringLiteral("still.png"));
        // The keys come in alphabetical order, and the time 0:01.5 as the number 1.5. The path is
        // put in unescaped, so the temporary folder's name must hold nothing that JSON escapes.
        QCOMPARE(QString::fromUtf8(result.out), QStringLiteral("{\n"
                                                               "    \"at\": 1.5,\n"
                                                               "    \"height\": 240,\n"
                                                               "    \"output\": \"%1\",\n"
                                                               "    \"width\": 320\n"
                                                               "}\n")
                                                    .arg(out));
        QCOMPARE(QImage(out).size(), QSize(320, 240));
    }

    void reportsWriteFailure()
    {
        TestHome home;
        Workspace space;
        const QStringList before = entries(space.dir());
        const ProcessResult result = space.run({"clip.mp4", "-o", "missing/still.png"});
        QCOMPARE(result.exitCode, 1);
        const QString prefix = QStringLiteral("Could not write %1: ").arg(space.path(QStringLiteral("missing/still.png")));
        // The wording of the reason is left open and only its presence is checked: a size above
        // the prefix plus one means at least one character besides the newline. A single newline,
        // at the end, keeps the message to one line.
        QVERIFY2(result.err.startsWith(prefix.toUtf8()) && result.err.size() > prefix.size() + 1
                     && result.err.count('\n') == 1 && result.err.endsWith('\n'),
                 result.err.constData());
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(entries(space.dir()), before);
    }

    void passesFfmpegTroubleOn_data()
    {
        QTest::addColumn<QByteArray>("fake"); // empty: no ffmpeg at all
        QTest::addColumn<QString>("error");
        QTest::newRow("no ffmpeg") << QByteArray() << "ffmpeg was not found. Install ffmpeg.";
        // The doubled backslashes leave the escapes for the shell's printf to turn into line
        // breaks. It writes two lines, and the last alone is passed on.
        QTest::newRow("ffmpeg fails")
            << QByteArray("printf 'clip.mp4: first\\nclip.mp4: Invalid data found when processing input\\n' >&2; exit 1")
            << "clip.mp4: Invalid data found when processing input";
    }

    void passesFfmpegTroubleOn()
    {
        QFETCH(QByteArray, fake);
        QFETCH(QString, error);
        TestHome home;
        Workspace space;
        FakePath path;
        // Hidden in both rows; the failing row then puts its script in place, while the other goes
        // on with no ffmpeg to find.
        path.hide(QStringLiteral("ffmpeg"));
        if (!fake.isEmpty())
            path.addScript(QStringLiteral("ffmpeg"), fake);
        const ProcessResult result = space.run({"clip.mp4", "-o", "still.png"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(QString::fromUtf8(result.err), error + QLatin1Char('\n'));
        QVERIFY(!QFile::exists(space.path(QStringLiteral("still.png"))));
    }
};

QTEST_GUILESS_MAIN(TestFrameCommand)
#include "tst_framecommand.moc"
