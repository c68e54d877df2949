/*
 * Checks what a Backend does with the item it shows: copying it, saving a frame of it, printing it
 * and opening it in an editor. A test puts a picture or a paused clip on screen, calls the action,
 * and reads the result from three places: the notices collected by a spy, the recorded runs of
 * fake outside programs, and the application's clipboard. The file chooser is a fake too, and the
 * tests emit its answers by hand. Work runs on the global thread pool and reports through the
 * event loop, so tests that expect silence must wait for both. Teardown follows the same need: the
 * Backend goes first, then pending work is drained, and after that the fake programs and the
 * folder are removed.
 */
#include "backend.h"
#include "envvar.h"
#include "fakefilepicker.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "fixtures.h"
#include "frameoutput.h"
#include "guitestmain.h"
#include "images.h"
#include "playerbackend.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A clip of one colour, made once per process.
QString colourClip(const QColor &colour, QSize size, int seconds = 4, int rate = 10)
{
    // QColor::name gives "#ff0000" for red. The hash is cut off because the bare digits go into
    // the file name and, after 0x, into ffmpeg's colour.
    const QString name = colour.name().mid(1);
    // The file name carries each parameter, so two different clips cannot share one fixture: red
    // at 16x16 with the defaults becomes ff0000-16x16-4s-10.mkv. A new parameter has to go into
    // the name as well.
    return fixture(QStringLiteral("%1-%2x%3-%4s-%5.mkv")
                       .arg(name).arg(size.width()).arg(size.height()).arg(seconds).arg(rate),
                   {"-f", "lavfi", "-i",
                    QStringLiteral("color=c=0x%1:s=%2x%3:r=%4:d=%5")
                        .arg(name).arg(size.width()).arg(size.height()).arg(rate).arg(seconds),
                    "-g", QString::number(rate), "-pix_fmt", "yuv420p"});
}

// A frame that claims to be a JPEG but holds no picture: valid, yet no image
// can be made of it. A frame read back from a window's graphics memory that
// is gone turns out so.
QVideoFrame brokenFrame()
{
    // The format alone makes the frame: its type says JPEG, and no JPEG data is ever put in.
    return QVideoFrame(QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_Jpeg));
}

// Naming the format asks for the PNG loader. Bytes that cannot be read give a null image of size
// 0x0, which the callers' size checks catch before they look at pixels.
QImage pngImage(const QByteArray &bytes)
{
    return QImage::fromData(bytes, "PNG");
}

// Drops the alpha byte, so that pictures with and without an alpha channel compare alike. Expected
// values need the same mask: qRgb(255, 0, 0) is 0xffff0000 and becomes 0xff0000.
QRgb pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xffffff;
}

// A decoded frame's colour is near what was encoded, not exactly it.
bool near(QRgb actual, const QColor &expected)
{
    // Going through yuv420p and back shifts the channels a little. A channel may be off by up to
    // 39: a red of 230 still passes for 255, while blue in place of red is off by 255 and fails.
    return qAbs(qRed(actual) - expected.red()) < 40 && qAbs(qGreen(actual) - expected.green()) < 40
           && qAbs(qBlue(actual) - expected.blue()) < 40;
}

// Lets background work finish and its results arrive, for tests that then check that nothing
// happened. The order matters: the workers post their results as events, so handling events first
// would miss those of a worker still running. Pool work that is started by one of these events is
// not waited for.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test calls the private slots in the order they are declared, takes the rows for a test from
// the slot of the same name ending in _data, and runs init and cleanup around each row. So a row
// starts with a new folder, a new set of fake programs and a new Backend.
class BackendActionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Decides which outside programs the Backend finds: hide takes a name away, addScript puts a
    // script in its place.
    std::unique_ptr<FakePath> m_fake;
    // Shared by the tests, unlike the members around it, so init has to empty its records. The
    // Backend is given a pointer to it; being declared earlier, it is also destroyed later.
    FakeFilePicker m_picker;
    // Replaced before each test, so settings and held frames do not carry over from one to the
    // next.
    std::unique_ptr<Backend> m_backend;
    // Watches the frames the Backend puts out; showFrame asks it whether the wanted one has come.
    // It is built on the Backend and so belongs to that one instance.
    std::unique_ptr<FrameOutput> m_output;
    // Spies on the current Backend from before the first action, so notices sent during a call are
    // caught as well.
    std::unique_ptr<QSignalSpy> m_notices;

    Backend &backend() { return *m_backend; }
    QString write(const QString &name, const QByteArray &bytes) { return writeIn(*m_dir, name, bytes); }
    // The first argument of each notice, oldest first. Comparing the whole list also proves that
    // no further notice had come by then.
    QStringList notices() const
    {
        QStringList texts;
        for (const QList<QVariant> &args : *m_notices)
            texts << args.value(0).toString();
        return texts;
    }
    // Looks before it waits, because QSignalSpy::wait counts new signals alone: a notice sent
    // during the call under test would otherwise cost the full 30 seconds and fail. With one
    // notice already in, it returns at once and does not wait for a second. A failure here leaves
    // just this helper, and the caller's own comparison then fails too.
    void waitForNotice()
    {
        if (m_notices->isEmpty())
            QVERIFY(m_notices->wait(30000));
    }

    // Shows one picture and waits until it is read.
    void show(const QString &path)
    {
        // An error ends the wait as well as a picture does, so the tests with a missing file come
        // back from here without a timeout.
        backend().open({path, path});
        QTRY_VERIFY(!backend().pictureSource().isEmpty() || !backend().error().isEmpty());
    }
    // The marked picture is red in its top left corner and blue in its bottom right one. The
    // default size is not square, so a quarter turn shows in the size as well: 40x20 becomes
    // 20x40.
    QString showPicture(QSize size = QSize(40, 20))
    {
        const QString path = write(QStringLiteral("photo.png"), imageBytes(markedImage(size), "PNG"));
        show(path);
        return path;
    }
    // Opens clip under name in the test folder, paused at position with
    // the frame of that place on screen (one starting within frameMs of it);
    // the item stays the same when it is already the one shown.
    QString showFrame(const QString &name, qint64 position, const QString &clip, qint64 frameMs = 100)
    {
        // The clip is copied because the name matters to the tests: a suggested file name is built
        // from it. An empty result means failure; callers check it with QVERIFY, since a helper
        // cannot end the test itself.
        const QString path = m_dir->filePath(name);
        // A second call with the same name skips to the seek, which lets a test take two frames of
        // one item without opening it again.
        if (backend().source() != QUrl::fromLocalFile(path)) {
            // QFile::copy refuses to overwrite, so a file that is already there is used as it is.
            if (!QFileInfo::exists(path) && !QFile::copy(clip, path))
                return QString();
            // Paused right after opening, so that playback does not move on from the frame the
            // seek brings. The seek has to wait until the item is seekable.
            backend().open({path});
            backend().pause();
            if (!QTest::qWaitFor([&] { return backend().seekable(); }, playerWaitMs))
                return QString();
        }
        // Forgets earlier frames before the seek, so that reached cannot be satisfied by one shown
        // before it.
        m_output->clear();
        backend().seek(position);
        if (!QTest::qWaitFor([&] { return m_output->reached(position, frameMs); }, playerWaitMs))
            return QString();
        return path;
    }
    // As the player hands on a frame that turns out not to make a picture.
    void breakFrame()
    {
        // Finds the player through the object tree, so it must stay a descendant of the Backend.
        // showFrame has left it paused, and playback therefore does not replace the broken frame
        // before the action runs.
        auto *player = backend().findChild<QMediaPlayer *>();
        QVERIFY(player && player->videoSink());
        player->videoSink()->setVideoFrame(brokenFrame());
    }
    // The place a save is suggested at, after saveFrame.
    QString suggested() const { return m_picker.saves.value(0).toLocalFile(); }

private slots:
    // Must stay the first test declared. initTestCase and init still run before it, because Qt
    // Test picks those by name and not by place.
    void canEditLooksUpOnce();
    void initTestCase();
    void init();
    void cleanup();

    void copyPicture_data();
    void copyPicture();
    void copyFallsBackToApplicationClipboard_data();
    void copyFallsBackToApplicationClipboard();
    void copyUnreadablePicture();
    void copyFrame();
    void copyBrokenFrame();
    void nothingToCopyOrSave_data();
    void nothingToCopyOrSave();

    void saveFrameSuggests_data();
    void saveFrameSuggests();
    void saveFrameWrites();
    void saveFrameFailures_data();
    void saveFrameFailures();
    void chooserDropsHeldFrame_data();
    void chooserDropsHeldFrame();
    void laterRequestWins();

    void print_data();
    void print();
    void printTurnedSendsTemporaryPicture();
    void nothingToPrint_data();
    void nothingToPrint();

    void edit_data();
    void edit();
    void editPausesPlayer();

    void resultsOutliveNextItem();
    void resultsAfterBackendGone();
};

// First, before anything else reads canEdit: its answers are kept for the
// life of the process.
void BackendActionsTest::canEditLooksUpOnce()
{
    // The Backend is declared last and so destroyed first, while its folder, programs and picker
    // still exist.
    QTemporaryDir dir;
    FakePath fake;
    // Both names are hidden first, so that programs installed on the machine do not count. With
    // just quindle put back, pictures can be edited and videos cannot.
    fake.hide(QStringLiteral("quindle"));
    fake.hide(QStringLiteral("brasky"));
    const QString quindle = fake.addScript(QStringLiteral("quindle"), "exit 0");
    FakeFilePicker picker;
    Backend b(Backend::Options{.statePath = dir.filePath(QStringLiteral("positions.json")),
                               .audio = false,
                               .picker = &picker,
                               .previews = false});
    QVERIFY(!b.canEdit());  // nothing shown

    const QString photo = writeIn(dir, QStringLiteral("a.png"), imageBytes(markedImage(QSize(4, 4)), "PNG"));
    b.open({photo});
    QVERIFY(b.canEdit());

    // Installed and removed while running: canEdit keeps its first answers,
    // while edit looks again.
    QFile::remove(quindle);
    // Now the reverse holds: quindle is gone and brasky is there.
    FakeProgram brasky(fake, QStringLiteral("brasky"));
    QVERIFY(b.canEdit());
    const QString clip = dir.filePath(QStringLiteral("clip.mkv"));
    QVERIFY(QFile::copy(colourClip(Qt::red, QSize(16, 16)), clip));
    b.open({clip});
    // Still false although brasky can now be found, because the answer from before it was
    // installed is kept. The edit below succeeds all the same, as it looks the program up anew.
    QVERIFY(!b.canEdit());
    QSignalSpy notices(&b, &Backend::notice);
    b.edit();
    QCOMPARE(notices.value(0).value(0).toString(), QStringLiteral("Opened in Brasky"));
    QTRY_COMPARE(brasky.runs().size(), 1);
    QCOMPARE(brasky.runs()[0].args, QStringList{clip});
}

void BackendActionsTest::initTestCase()
{
    // Qt Multimedia reads this when it loads its backend, so it has to be set before the first
    // player is made. initTestCase runs ahead of the first init, which builds the first Backend.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
}

// The folder and the fake programs come before the Backend that uses them, the output and the spy
// after it, since both attach to it.
void BackendActionsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_fake = std::make_unique<FakePath>();
    // The picker outlives the test, and tests compare its counts with exact numbers.
    m_picker.opens = 0;
    m_picker.saves.clear();
    // The clipboard belongs to the whole application. A picture left by an earlier test would
    // break the checks that it is empty.
    QGuiApplication::clipboard()->clear();
    // The state file lies in the new folder, so positions remembered in one test do not reach the
    // next.
    m_backend = std::make_unique<Backend>(
        Backend::Options{.statePath = m_dir->filePath(QStringLiteral("positions.json")),
                         .audio = false,
                         .picker = &m_picker,
                         .previews = false});
    m_output = std::make_unique<FrameOutput>(*m_backend);
    m_notices = std::make_unique<QSignalSpy>(m_backend.get(), &Backend::notice);
}

// Undoes init in reverse, with a wait in between.
void BackendActionsTest::cleanup()
{
    m_notices.reset();
    m_output.reset();
    m_backend.reset();
    // Work started by the test may still be running without its Backend. It has to end before the
    // fake programs and the folder it uses are taken away.
    settle();
    m_fake.reset();
    m_dir.reset();
}

void BackendActionsTest::copyPicture_data()
{
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("red");   // a pixel that must be red
    QTest::addColumn<QPoint>("blue");  // and one that must be blue
    QTest::newRow("as it is") << 0 << QSize(40, 20) << QPoint(0, 0) << QPoint(39, 19);
    // A right turn takes (x, y) in a 40x20 picture to (19 - y, x): red goes from (0, 0) to (19,
    // 0), blue from (39, 19) to (0, 39). A left turn swaps the two places, so a turn the wrong way
    // fails on colour even though the size is the same.
    QTest::newRow("turned right") << 90 << QSize(20, 40) << QPoint(19, 0) << QPoint(0, 39);
    QTest::newRow("turned left") << -90 << QSize(20, 40) << QPoint(0, 39) << QPoint(19, 0);
    QTest::newRow("upside down") << 180 << QSize(40, 20) << QPoint(39, 19) << QPoint(0, 0);
}

void BackendActionsTest::copyPicture()
{
    QFETCH(int, degrees);
    QFETCH(QSize, size);
    QFETCH(QPoint, red);
    QFETCH(QPoint, blue);
    FakeProgram wlCopy(*m_fake, QStringLiteral("wl-copy"));
    // Has the fake keep what it reads on its standard input, which is how the picture reaches
    // wl-copy.
    wlCopy.logInput();
    // With a display named and wl-copy found, the copy goes to that program and not to the
    // application's clipboard.
    EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-test"));
    showPicture();
    backend().rotate(degrees);
    backend().copy();
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Copied the picture")});
    const QList<FakeProgram::Run> runs = wlCopy.runs();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs[0].args, QStringList({QStringLiteral("--type"), QStringLiteral("image/png")}));
    const QImage copied = pngImage(runs[0].input);
    QCOMPARE(copied.size(), size);
    QCOMPARE(pixel(copied, red.x(), red.y()), qRgb(255, 0, 0) & 0xffffff);
    QCOMPARE(pixel(copied, blue.x(), blue.y()), qRgb(0, 0, 255) & 0xffffff);
    // Handed to the desktop, so the application's own clipboard is untouched.
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
}

void BackendActionsTest::copyFallsBackToApplicationClipboard_data()
{
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("exitCode");
    // The first two rows each take away one condition for using wl-copy. In the first the fake
    // would succeed if it were run, but then the clipboard would stay empty and the test would
    // fail.
    QTest::newRow("no Wayland display") << false << true << 0;
    QTest::newRow("no wl-copy") << true << false << 0;
    QTest::newRow("wl-copy fails") << true << true << 1;
}

void BackendActionsTest::copyFallsBackToApplicationClipboard()
{
    QFETCH(bool, display);
    QFETCH(bool, installed);
    QFETCH(int, exitCode);
    // Hidden in the rows with a fake too; the fake is added afterwards.
    m_fake->hide(QStringLiteral("wl-copy"));
    std::unique_ptr<FakeProgram> wlCopy;
    if (installed) {
        wlCopy = std::make_unique<FakeProgram>(*m_fake, QStringLiteral("wl-copy"));
        wlCopy->logInput().exitCode(exitCode);
    }
    EnvVar wayland("WAYLAND_DISPLAY",
                   display ? std::optional<QByteArray>("wayland-test") : std::nullopt);
    showPicture();
    // Turned first, to show that the fallback gets the picture as seen and not the file's own
    // pixels: 20x40, with red at (19, 0).
    backend().rotate(90);
    backend().copy();
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Copied the picture")});
    const QImage image = QGuiApplication::clipboard()->image();
    QCOMPARE(image.size(), QSize(20, 40));
    QCOMPARE(pixel(image, 19, 0), qRgb(255, 0, 0) & 0xffffff);
}

void BackendActionsTest::copyUnreadablePicture()
{
    FakeProgram wlCopy(*m_fake, QStringLiteral("wl-copy"));
    EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-test"));
    const QString path = showPicture();
    // Spoilt after it was shown, before the watcher could notice.
    QVERIFY(writeFile(path, "not a picture any more"));
    // The copy is made from the file as it is now, not from the pixels on screen, so it fails
    // here.
    backend().copy();
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Could not copy this picture.")});
    // The picture is read before wl-copy is started, so a bad one does not reach either clipboard.
    QVERIFY(wlCopy.runs().isEmpty());
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
}

void BackendActionsTest::copyFrame()
{
    FakeProgram wlCopy(*m_fake, QStringLiteral("wl-copy"));
    wlCopy.logInput();
    EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-test"));
    QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 1400, colourClip(Qt::green, QSize(64, 48))).isEmpty());
    backend().copy();
    waitForNotice();
    // The notice gives whole seconds: 1400 ms is 00:01.
    QCOMPARE(notices(), QStringList{QStringLiteral("Copied the frame at 00:01")});
    QCOMPARE(wlCopy.runs().size(), 1);
    const QImage copied = pngImage(wlCopy.runs()[0].input);
    QCOMPARE(copied.size(), QSize(64, 48));
    QVERIFY(near(pixel(copied, 10, 10), Qt::green));
}

void BackendActionsTest::copyBrokenFrame()
{
    FakeProgram wlCopy(*m_fake, QStringLiteral("wl-copy"));
    EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-test"));
    QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 1000, colourClip(Qt::red, QSize(16, 16))).isEmpty());
    // Comes after showFrame, which would otherwise put a good frame over it.
    breakFrame();
    backend().copy();
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Could not copy this frame.")});
    QVERIFY(wlCopy.runs().isEmpty());
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
}

void BackendActionsTest::nothingToCopyOrSave_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("missing picture") << "missing";
    QTest::newRow("picture that failed to show") << "failed";
    QTest::newRow("song") << "song";
    QTest::newRow("video before its first frame") << "video";
}

// Nothing to act on: no outside program, no clipboard, no chooser and not a
// word to the user; an answer of the chooser that comes anyway saves nothing.
void BackendActionsTest::nothingToCopyOrSave()
{
    QFETCH(QString, item);
    FakeProgram wlCopy(*m_fake, QStringLiteral("wl-copy"));
    EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-test"));
    // The four cases differ in why there is nothing: no file, a readable file whose display
    // failed, a kind of item without frames, and a frame that has not come yet.
    if (item == QLatin1String("missing")) {
        show(m_dir->filePath(QStringLiteral("gone.png")));
        QVERIFY(!backend().error().isEmpty());
    } else if (item == QLatin1String("failed")) {
        showPicture();
        // Reports that the view could not show the picture. The file itself is fine, so a copy
        // that looked at the file alone would succeed and fail this test.
        backend().pictureFailed();
        QVERIFY(!backend().error().isEmpty());
    } else if (item == QLatin1String("song")) {
        // A song never has a frame.
        const QString song = m_dir->filePath(QStringLiteral("track.mka"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("track.mka"), {"-f", "lavfi", "-i", "sine=duration=8"}), song));
        backend().open({song});
        // Waits for the facts about the song, so that copy is refused for what the item is and not
        // because it is still loading.
        QTRY_VERIFY_WITH_TIMEOUT(!backend().info().isEmpty(), playerWaitMs);  // probed
    } else {
        // A video has none until its first one is shown, also when the one
        // before had frames: those are not this item's.
        QVERIFY(!showFrame(QStringLiteral("before.mkv"), 1000, colourClip(Qt::red, QSize(16, 16))).isEmpty());
        const QString next = m_dir->filePath(QStringLiteral("clip.mkv"));
        QVERIFY(QFile::copy(colourClip(Qt::blue, QSize(16, 16)), next));
        // No wait follows, so the calls below come while no frame of this clip has been shown. A
        // frame kept from before.mkv would give a notice.
        backend().open({next});
    }
    backend().copy();
    backend().saveFrame();
    emit m_picker.saveSelected(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("shot.png"))));
    // Without this the checks below would pass too early, before a wrongly started job could
    // report or write its file.
    settle();
    QVERIFY(notices().isEmpty());
    QVERIFY(wlCopy.runs().isEmpty());
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
    QVERIFY(m_picker.saves.isEmpty());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("shot.png"))));
}

void BackendActionsTest::saveFrameSuggests_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QString>("expected");  // relative to the home folder
    // 3723500 ms is 3723 whole seconds, or 1 hour, 2 minutes and 3 seconds, hence 1-02-03. The
    // hour appears only when there is one, and dashes stand where a clock has colons.
    QTest::newRow("into Pictures") << "holiday.mkv" << qint64(3723500) << true
                                   << "Pictures/holiday-1-02-03.png";
    QTest::newRow("home without Pictures") << "holiday.mkv" << qint64(3723500) << false
                                           << "holiday-1-02-03.png";
    QTest::newRow("only the last suffix goes") << "a.b.mkv" << qint64(500) << true
                                               << "Pictures/a.b-00-00.png";
    // 5500 ms gives 00-05, so the half second is dropped and not rounded up. The %1 and %2 in the
    // name must come through as they are, which fails if the name is put into a text whose
    // placeholders are filled afterwards.
    QTest::newRow("percent sign in the name") << "100%2 %1.mkv" << qint64(5500) << true
                                              << "Pictures/100%2 %1-00-05.png";
}

void BackendActionsTest::saveFrameSuggests()
{
    QFETCH(QString, name);
    QFETCH(qint64, position);
    QFETCH(bool, pictures);
    QFETCH(QString, expected);
    const QDir home = QDir::home();
    // The suggestion depends on whether this folder exists, so the row makes or removes it before
    // asking.
    const QString picturesFolder = home.filePath(QStringLiteral("Pictures"));
    if (pictures)
        QVERIFY(QDir().mkpath(picturesFolder));
    else
        QDir(picturesFolder).removeRecursively();
    // Up to over an hour long, at a frame a second.
    const int seconds = int(position / 1000) + 2;
    // For 3723500 the clip lasts 3725 seconds, which keeps the position clear of its end. At one
    // frame a second the frame on screen may start up to a second before the position, so the
    // usual 100 ms would be too narrow.
    QVERIFY(!showFrame(name, position, colourClip(Qt::red, QSize(16, 16), seconds, 1), 1000).isEmpty());
    backend().saveFrame();
    QCOMPARE(m_picker.saves.size(), 1);
    QCOMPARE(suggested(), home.filePath(expected));
    // The frame is held for the chooser's answer.
    const QString target = m_dir->filePath(QStringLiteral("shot.png"));
    emit m_picker.saveSelected(QUrl::fromLocalFile(target));
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Saved shot.png")});
    // Removed again, so that what follows does not start with a folder left by this row.
    QDir(picturesFolder).removeRecursively();
}

void BackendActionsTest::saveFrameWrites()
{
    // The target exists beforehand, to show that a save replaces a file already there.
    const QString target = write(QStringLiteral("shot.png"), "an older file");
    QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 2000, colourClip(Qt::yellow, QSize(32, 24))).isEmpty());
    backend().saveFrame();
    emit m_picker.saveSelected(QUrl::fromLocalFile(target));
    // The frame went with the answer: a second one saves nothing.
    const QString again = m_dir->filePath(QStringLiteral("again.png"));
    emit m_picker.saveSelected(QUrl::fromLocalFile(again));
    waitForNotice();
    // The first notice alone does not prove that the second answer did nothing; a wrongly started
    // second save gets time to show here.
    settle();
    QCOMPARE(notices(), QStringList{QStringLiteral("Saved shot.png")});
    QVERIFY(!QFile::exists(again));
    const QImage saved(target, "PNG");
    QCOMPARE(saved.size(), QSize(32, 24));
    QVERIFY(near(pixel(saved, 5, 5), Qt::yellow));
    // Replaced whole: nothing half-written is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("shot*")}, QDir::Files),
             QStringList{QStringLiteral("shot.png")});
}

void BackendActionsTest::saveFrameFailures_data()
{
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QString>("target");  // in the test folder
    QTest::addColumn<QString>("expected");  // the notice starts with this
    // afile is a plain file, so nothing can be created below it. The reason after the colon comes
    // from elsewhere and is not fixed here; the test compares the start and then checks that some
    // reason follows.
    QTest::newRow("folder is a file") << false << "afile/shot.png" << "Could not save the frame: ";
    QTest::newRow("frame cannot be turned into a picture")
        << true << "shot.png" << "Could not save the frame: Could not save this frame.";
}

void BackendActionsTest::saveFrameFailures()
{
    QFETCH(bool, broken);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    write(QStringLiteral("afile"), "in the way");
    QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 2000, colourClip(Qt::red, QSize(16, 16))).isEmpty());
    if (broken)
        breakFrame();
    backend().saveFrame();
    emit m_picker.saveSelected(QUrl::fromLocalFile(m_dir->filePath(target)));
    waitForNotice();
    QCOMPARE(notices().size(), 1);
    QVERIFY2(notices()[0].startsWith(expected), qPrintable(notices()[0]));
    // Always a reason after the colon.
    QVERIFY(notices()[0].size() > QStringLiteral("Could not save the frame: ").size());
    QVERIFY(!QFile::exists(m_dir->filePath(target)));
}

void BackendActionsTest::chooserDropsHeldFrame_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("cancelled") << "cancelled" << QStringList();
    // The chooser's message must reach the user unchanged, markup and percent sign included.
    QTest::newRow("failed") << "failed"
                            << QStringList{QStringLiteral("The portal <b>went</b> away: 100%")};
    QTest::newRow("open asked meanwhile") << "open" << QStringList();
}

// Whatever ends the save request lets go of the frame, so a late answer
// without a new saveFrame writes nothing.
void BackendActionsTest::chooserDropsHeldFrame()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 2000, colourClip(Qt::red, QSize(16, 16))).isEmpty());
    backend().saveFrame();
    QCOMPARE(m_picker.saves.size(), 1);
    if (answer == QLatin1String("cancelled"))
        emit m_picker.cancelled();
    else if (answer == QLatin1String("failed"))
        emit m_picker.failed(expected.value(0));
    else
        backend().openDialog();
    // Compared without waiting: the notice of a failure is sent while the signal is being handled.
    QCOMPARE(notices(), expected);

    const QString target = m_dir->filePath(QStringLiteral("late.png"));
    emit m_picker.saveSelected(QUrl::fromLocalFile(target));
    settle();
    QCOMPARE(notices(), expected);
    QVERIFY(!QFile::exists(target));
    // Asking to open a file must reach the picker even while a save is pending; the other two
    // answers must not open anything.
    QCOMPARE(m_picker.opens, answer == QLatin1String("open") ? 1 : 0);
}

// A second saveFrame while the chooser is open replaces the first request:
// the frame saved is the one of the last.
void BackendActionsTest::laterRequestWins()
{
    // Red for its first two seconds, then blue.
    const QString clip = fixture(QStringLiteral("red-then-blue.mkv"),
                                 {"-filter_complex",
                                  "color=c=0xff0000:s=16x16:r=10:d=2[a];color=c=0x0000ff:s=16x16:r=10:d=2[b];"
                                  "[a][b]concat=n=2:v=1[v]",
                                  "-map", "[v]", "-g", "10", "-pix_fmt", "yuv420p"});
    // 1000 ms lies in the red half and 3000 ms in the blue one, so the colour of the saved file
    // tells which request was used.
    QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 1000, clip).isEmpty());
    backend().saveFrame();
    QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 3000, clip).isEmpty());
    backend().saveFrame();
    // Both requests reach the chooser; what is replaced is the frame held for its answer.
    QCOMPARE(m_picker.saves.size(), 2);
    const QString target = m_dir->filePath(QStringLiteral("shot.png"));
    emit m_picker.saveSelected(QUrl::fromLocalFile(target));
    waitForNotice();
    QVERIFY(near(pixel(QImage(target, "PNG"), 0, 0), Qt::blue));
    // Had the first frame been kept behind the second, this answer would save it and add a second
    // notice.
    emit m_picker.saveSelected(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("second.png"))));
    settle();
    QCOMPARE(notices().size(), 1);
}

void BackendActionsTest::print_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QByteArray>("errorText");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no lp") << false << QByteArray() << 0 << "Printing needs lp, from CUPS.";
    QTest::newRow("accepted") << true << QByteArray() << 0 << "Sent photo.png to the printer";
    // The exit code decides, not the error output: text with code 0 is still a success.
    QTest::newRow("accepted with a warning")
        << true << QByteArray("lp: warning\n") << 0 << "Sent photo.png to the printer";
    QTest::newRow("refused") << true << QByteArray("lp: Error - The printer or class does not exist.\n")
                             << 1 << "Could not print: lp: Error - The printer or class does not exist.";
    // White space is trimmed from the two ends of the whole text, while the line break inside
    // stays. The %1 in it must not be taken for a placeholder.
    QTest::newRow("refused in several lines, %1 kept")
        << true << QByteArray("  lp: first\nlp: 100% %1 second  \n") << 2
        << "Could not print: lp: first\nlp: 100% %1 second";
    // With no error output to quote, the exit code is named instead, so the notice still gives a
    // reason.
    QTest::newRow("refused without a word") << true << QByteArray() << 1
                                            << "Could not print: lp ended with exit code 1.";
}

void BackendActionsTest::print()
{
    QFETCH(bool, installed);
    QFETCH(QByteArray, errorText);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
    // Keeps a real lp on the machine out of the test, also in the row without one.
    m_fake->hide(QStringLiteral("lp"));
    std::unique_ptr<FakeProgram> lp;
    if (installed) {
        lp = std::make_unique<FakeProgram>(*m_fake, QStringLiteral("lp"));
        lp->errorText(errorText).exitCode(exitCode);
    }
    const QString path = showPicture();
    backend().print();
    waitForNotice();
    QCOMPARE(notices(), QStringList{expected});
    if (lp) {
        // An unturned picture goes as its own file, the only argument.
        QCOMPARE(lp->commandLines(), QStringList{path});
    }
}

void BackendActionsTest::printTurnedSendsTemporaryPicture()
{
    FakeProgram lp(*m_fake, QStringLiteral("lp"));
    const QString copy = m_dir->filePath(QStringLiteral("printed.png"));
    // The file given to lp is gone once the job is over, so the fake copies it while it runs. The
    // copy is what can be examined later.
    lp.then("cp \"$1\" '" + QFile::encodeName(copy) + "'");
    showPicture();
    backend().rotate(90);
    backend().print();
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Sent photo.png to the printer")});
    const QStringList args = lp.runs().value(0).args;
    QCOMPARE(args.size(), 1);
    // The turned picture goes through a new file in the temporary folder; photo.png itself is not
    // sent.
    QCOMPARE(QFileInfo(args[0]).absolutePath(), QDir::tempPath());
    QVERIFY2(QFileInfo(args[0]).fileName().startsWith(QLatin1String("pelmora-print-")), qPrintable(args[0]));
    QVERIFY(args[0].endsWith(QLatin1String(".png")));
    const QImage printed(copy, "PNG");
    QCOMPARE(printed.size(), QSize(20, 40));
    QCOMPARE(pixel(printed, 19, 0), qRgb(255, 0, 0) & 0xffffff);
    // Already removed when the notice comes, and not before lp has read it, as the copy above
    // shows.
    QVERIFY(!QFile::exists(args[0]));
}

void BackendActionsTest::nothingToPrint_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("video") << "video";
    QTest::newRow("missing picture") << "missing";
    QTest::newRow("picture that failed to show") << "failed";
}

void BackendActionsTest::nothingToPrint()
{
    QFETCH(QString, item);
    FakeProgram lp(*m_fake, QStringLiteral("lp"));
    if (item == QLatin1String("video")) {
        // Waits for a frame, so the refusal comes from the item being a video and not from an
        // empty screen.
        QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 1000, colourClip(Qt::red, QSize(16, 16))).isEmpty());
    } else if (item == QLatin1String("missing")) {
        show(m_dir->filePath(QStringLiteral("gone.png")));
    } else {
        showPicture();
        backend().pictureFailed();
    }
    backend().print();
    settle();
    QVERIFY(notices().isEmpty());
    QVERIFY(lp.runs().isEmpty());
}

void BackendActionsTest::edit_data()
{
    QTest::addColumn<QString>("item");      // picture or video
    QTest::addColumn<QString>("tool");      // "" none, else the fake's name
    QTest::addColumn<bool>("startable");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("picture in Quindle") << "picture" << "quindle" << true
                                        << QStringList{QStringLiteral("Opened in Quindle")};
    QTest::newRow("video in Brasky") << "video" << "brasky" << true
                                     << QStringList{QStringLiteral("Opened in Brasky")};
    // In this row and the next just the other tool is installed. Edit must not fall back to it,
    // and says nothing.
    QTest::newRow("picture without Quindle") << "picture" << "brasky" << true << QStringList();
    QTest::newRow("video without Brasky") << "video" << "quindle" << true << QStringList();
    QTest::newRow("Quindle cannot start") << "picture" << "quindle" << false
                                          << QStringList{QStringLiteral("Quindle could not be started.")};
}

void BackendActionsTest::edit()
{
    QFETCH(QString, item);
    QFETCH(QString, tool);
    QFETCH(bool, startable);
    QFETCH(QStringList, expected);
    // Both are hidden, so the one tool the row adds is the only one to be found.
    m_fake->hide(QStringLiteral("quindle"));
    m_fake->hide(QStringLiteral("brasky"));
    std::unique_ptr<FakeProgram> fake;
    if (startable) {
        fake = std::make_unique<FakeProgram>(*m_fake, tool);
    } else {
        // On the PATH and executable, but its interpreter is not there.
        const QString path = m_fake->addScript(tool, "exit 0");
        // Rewriting the first line leaves a script that the lookup still finds but the system
        // cannot start, which is the case that needs a message of its own.
        QByteArray body = readFile(path);
        body.replace("#!/bin/sh", "#!/nonexistent/interpreter");
        QVERIFY(writeFile(path, body));
    }
    QString path;
    if (item == QLatin1String("picture")) {
        path = showPicture();
    } else {
        path = m_dir->filePath(QStringLiteral("clip.mkv"));
        QVERIFY(QFile::copy(colourClip(Qt::red, QSize(16, 16)), path));
        // Edit follows at once, before the player has loaded the clip: it needs the path and no
        // more.
        backend().open({path});
    }
    backend().edit();
    // Whether the program started is known when edit returns, so no wait is needed for the notice.
    QCOMPARE(notices(), expected);
    if (fake && !expected.isEmpty()) {
        // Started detached: its run shows up in its own time.
        QTRY_COMPARE(fake->runs().size(), 1);
        QCOMPARE(fake->runs()[0].args, QStringList{path});
    } else if (fake) {
        QVERIFY(fake->runs().isEmpty());
    }
}

// The player stops where it is, for the clip tool to take over.
void BackendActionsTest::editPausesPlayer()
{
    FakeProgram brasky(*m_fake, QStringLiteral("brasky"));
    const QString clip = m_dir->filePath(QStringLiteral("clip.mkv"));
    // Far longer than the wait below, so that only a pause ends playing.
    QVERIFY(QFile::copy(colourClip(Qt::red, QSize(16, 16), 600, 1), clip));
    backend().open({clip});
    // Waits until a second has been played. The position check at the end could not tell a pause
    // from a jump to the start if the clip were still near 0.
    QTRY_VERIFY_WITH_TIMEOUT(backend().playing() && backend().position() >= 1000, playerWaitMs);
    backend().edit();
    QCOMPARE(notices(), QStringList{QStringLiteral("Opened in Brasky")});
    QTRY_VERIFY_WITH_TIMEOUT(!backend().playing(), 10000);
    // Paused where it was, not stopped and sent back to the start.
    QVERIFY(!backend().ended());
    QVERIFY(!backend().stopped());
    QVERIFY(backend().position() >= 1000);
}

// A started copy, save or print finishes and reports, also after the next
// file was opened.
void BackendActionsTest::resultsOutliveNextItem()
{
    FakeProgram lp(*m_fake, QStringLiteral("lp"));
    // Without a display the copy goes to the application's clipboard, so no wl-copy is needed.
    EnvVar display("WAYLAND_DISPLAY", std::nullopt);
    const QString photo = write(QStringLiteral("photo.png"), imageBytes(markedImage(QSize(40, 20)), "PNG"));
    QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 3000, colourClip(Qt::red, QSize(16, 16))).isEmpty());
    backend().saveFrame();
    // Starts the save of the frame held from clip.mkv, just before another file takes its place.
    emit m_picker.saveSelected(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("shot.png"))));
    // Copy and print need only the picture's place, not its read facts.
    backend().open({photo});
    backend().print();
    backend().copy();
    QThreadPool::globalInstance()->waitForDone();  // all three posted, none delivered
    const QString other = write(QStringLiteral("other.png"), imageBytes(markedImage(QSize(4, 4)), "PNG"));
    // Opens the next item and runs the event loop, so the three waiting results are delivered from
    // here on.
    show(other);
    QTRY_COMPARE(notices().size(), 3);
    QStringList texts = notices();
    // The three jobs may finish in a different order from run to run, so the texts are sorted
    // before comparing.
    texts.sort();
    QCOMPARE(texts, QStringList({QStringLiteral("Copied the picture"), QStringLiteral("Saved shot.png"),
                                 QStringLiteral("Sent photo.png to the printer")}));
}

// Results that arrive after the Backend went say nothing and crash nothing;
// a copied picture still reaches the clipboard.
void BackendActionsTest::resultsAfterBackendGone()
{
    FakeProgram lp(*m_fake, QStringLiteral("lp"));
    EnvVar display("WAYLAND_DISPLAY", std::nullopt);
    const QString photo = write(QStringLiteral("photo.png"), imageBytes(markedImage(QSize(40, 20)), "PNG"));
    QVERIFY(!showFrame(QStringLiteral("clip.mkv"), 3000, colourClip(Qt::red, QSize(16, 16))).isEmpty());
    backend().saveFrame();
    emit m_picker.saveSelected(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("shot.png"))));
    backend().open({photo});
    backend().copy();
    backend().print();
    QThreadPool::globalInstance()->waitForDone();  // all three posted, none delivered
    // Counted here and not by the spy, which is deleted together with the Backend. The connection
    // stays until the Backend is gone, so a notice sent while it is being destroyed would count
    // too.
    int heard = 0;
    connect(m_backend.get(), &Backend::notice, this, [&heard] { ++heard; });
    m_notices.reset();
    m_backend.reset();
    // Delivers the results left in the queue, now that their Backend no longer exists.
    QCoreApplication::processEvents();
    QCOMPARE(heard, 0);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(40, 20));
    // The work itself was done.
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("shot.png"))));
    QCOMPARE(lp.runs().size(), 1);
}

// Provides the program's main function. The moc output is included after it because the Q_OBJECT
// class is declared in a .cpp and not in a header.
PELMORA_GUI_TEST_MAIN(BackendActionsTest)
#include "tst_backendactions.moc"
