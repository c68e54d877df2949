#include "backend.h"
#include "backendinternals.h"
#include "envvar.h"
#include "fakefilepicker.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "images.h"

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

// A frame as the player's sink hands it out, of one colour.
QVideoFrame solidFrame(QSize size, QColor colour)
{
    QVideoFrame frame(QVideoFrameFormat(size, QVideoFrameFormat::Format_BGRA8888));
    frame.map(QVideoFrame::WriteOnly);
    const QImage image = solidImage(size, colour).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size.width() * 4);
    frame.unmap();
    return frame;
}

// A frame that claims to be a JPEG but holds no picture: valid, yet no image
// can be made of it.
QVideoFrame brokenFrame()
{
    return QVideoFrame(QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_Jpeg));
}

QImage pngImage(const QByteArray &bytes)
{
    return QImage::fromData(bytes, "PNG");
}

QRgb pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xffffff;
}

void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

} // namespace

class BackendActionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakePath> m_fake;
    FakeFilePicker m_picker;
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<QSignalSpy> m_notices;

    Backend &backend() { return *m_backend; }
    QString write(const QString &name, const QByteArray &bytes) { return writeIn(*m_dir, name, bytes); }
    QStringList notices() const
    {
        QStringList texts;
        for (const QList<QVariant> &args : *m_notices)
            texts << args.value(0).toString();
        return texts;
    }
    void waitForNotice()
    {
        if (m_notices->isEmpty())
            QVERIFY(m_notices->wait(30000));
    }

    // Shows one picture and waits until it is read.
    void show(const QString &path)
    {
        backend().open({path, path});
        QTRY_VERIFY(!backend().pictureSource().isEmpty() || !backend().error().isEmpty());
    }
    QString showPicture(QSize size = QSize(40, 20))
    {
        const QString path = write(QStringLiteral("photo.png"), imageBytes(markedImage(size), "PNG"));
        show(path);
        return path;
    }
    // Opening takes only local files; a remote picture comes from elsewhere.
    void showRemotePicture()
    {
        BackendInternals::resetMedia(backend());
        BackendInternals::source(backend()) = QUrl(QStringLiteral("https://example.com/photo.png"));
        BackendInternals::isPicture(backend()) = true;
    }
    // A video item at a position with a frame on screen, as playback leaves
    // it; no player is needed for the actions.
    void showFrame(const QUrl &source, qint64 position, const QVideoFrame &frame)
    {
        BackendInternals::resetMedia(backend());
        BackendInternals::source(backend()) = source;
        BackendInternals::position(backend()) = position;
        // The frame comes as the player's would once it has the new source.
        BackendInternals::frames(backend()).openGate(true);
        BackendInternals::frames(backend()).offer(frame);
    }
    // The place a save is suggested at, after saveFrame.
    QString suggested() const { return m_picker.saves.value(0).toLocalFile(); }

private slots:
    void canEditLooksUpOnce();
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
    QTemporaryDir dir;
    FakePath fake;
    fake.hide(QStringLiteral("quindle"));
    fake.hide(QStringLiteral("brasky"));
    const QString quindle = fake.addScript(QStringLiteral("quindle"), "exit 0");
    FakeFilePicker picker;
    Backend b(Backend::Options{.statePath = dir.filePath(QStringLiteral("positions.json")),
                               .audio = false,
                               .picker = &picker,
                               .previews = false});
    QVERIFY(!b.canEdit());  // nothing shown

    BackendInternals::source(b) = QUrl::fromLocalFile(QStringLiteral("/pictures/a.png"));
    BackendInternals::isPicture(b) = true;
    QVERIFY(b.canEdit());
    BackendInternals::source(b) = QUrl(QStringLiteral("https://example.com/a.png"));
    QVERIFY(!b.canEdit());

    // Installed and removed while running: canEdit keeps its first answers,
    // while edit looks again.
    QFile::remove(quindle);
    FakeProgram brasky(fake, QStringLiteral("brasky"));
    BackendInternals::source(b) = QUrl::fromLocalFile(QStringLiteral("/pictures/a.png"));
    QVERIFY(b.canEdit());
    BackendInternals::isPicture(b) = false;
    BackendInternals::source(b) = QUrl::fromLocalFile(dir.filePath(QStringLiteral("clip.mkv")));
    QVERIFY(!b.canEdit());
    QSignalSpy notices(&b, &Backend::notice);
    b.edit();
    QCOMPARE(notices.value(0).value(0).toString(), QStringLiteral("Opened in Brasky"));
    QTRY_COMPARE(brasky.runs().size(), 1);
}

void BackendActionsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_fake = std::make_unique<FakePath>();
    m_picker.opens = 0;
    m_picker.saves.clear();
    QGuiApplication::clipboard()->clear();
    m_backend = std::make_unique<Backend>(
        Backend::Options{.statePath = m_dir->filePath(QStringLiteral("positions.json")),
                         .audio = false,
                         .picker = &m_picker,
                         .previews = false});
    m_notices = std::make_unique<QSignalSpy>(m_backend.get(), &Backend::notice);
}

void BackendActionsTest::cleanup()
{
    m_notices.reset();
    m_backend.reset();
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
    wlCopy.logInput();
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
    QTest::newRow("no Wayland display") << false << true << 0;
    QTest::newRow("no wl-copy") << true << false << 0;
    QTest::newRow("wl-copy fails") << true << true << 1;
}

void BackendActionsTest::copyFallsBackToApplicationClipboard()
{
    QFETCH(bool, display);
    QFETCH(bool, installed);
    QFETCH(int, exitCode);
    m_fake->hide(QStringLiteral("wl-copy"));
    std::unique_ptr<FakeProgram> wlCopy;
    if (installed) {
        wlCopy = std::make_unique<FakeProgram>(*m_fake, QStringLiteral("wl-copy"));
        wlCopy->logInput().exitCode(exitCode);
    }
    EnvVar wayland("WAYLAND_DISPLAY",
                   display ? std::optional<QByteArray>("wayland-test") : std::nullopt);
    showPicture();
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
    backend().copy();
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Could not copy this picture.")});
    QVERIFY(wlCopy.runs().isEmpty());
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
}

void BackendActionsTest::copyFrame()
{
    FakeProgram wlCopy(*m_fake, QStringLiteral("wl-copy"));
    wlCopy.logInput();
    EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-test"));
    showFrame(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("clip.mkv"))), 1400,
              solidFrame(QSize(64, 48), Qt::green));
    backend().copy();
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Copied the frame at 00:01")});
    QCOMPARE(wlCopy.runs().size(), 1);
    const QImage copied = pngImage(wlCopy.runs()[0].input);
    QCOMPARE(copied.size(), QSize(64, 48));
    QCOMPARE(pixel(copied, 10, 10), qRgb(0, 255, 0) & 0xffffff);
}

void BackendActionsTest::copyBrokenFrame()
{
    FakeProgram wlCopy(*m_fake, QStringLiteral("wl-copy"));
    EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-test"));
    showFrame(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("clip.mkv"))), 1000, brokenFrame());
    QVERIFY(BackendInternals::lastFrameCopy(backend()).isValid());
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
    QTest::newRow("remote picture") << "remote";
    QTest::newRow("song") << "song";
    QTest::newRow("video before its first frame") << "video";
}

// Nothing to act on: no outside program, no clipboard, no chooser and not a
// word to the user.
void BackendActionsTest::nothingToCopyOrSave()
{
    QFETCH(QString, item);
    FakeProgram wlCopy(*m_fake, QStringLiteral("wl-copy"));
    EnvVar display("WAYLAND_DISPLAY", QByteArray("wayland-test"));
    if (item == QLatin1String("missing")) {
        show(m_dir->filePath(QStringLiteral("gone.png")));
        QVERIFY(!backend().error().isEmpty());
    } else if (item == QLatin1String("failed")) {
        showPicture();
        backend().pictureFailed();
        QVERIFY(!backend().error().isEmpty());
    } else if (item == QLatin1String("remote")) {
        showRemotePicture();
    } else {
        // A song never has a frame; a video has none until the first one
        // is shown.
        showFrame(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("track.mka"))), 5000,
                  QVideoFrame());
    }
    backend().copy();
    backend().saveFrame();
    settle();
    QVERIFY(notices().isEmpty());
    QVERIFY(wlCopy.runs().isEmpty());
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
    QVERIFY(m_picker.saves.isEmpty());
    QVERIFY(!BackendInternals::heldFrame(backend()).isValid());
}

void BackendActionsTest::saveFrameSuggests_data()
{
    QTest::addColumn<QUrl>("source");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QString>("expected");  // relative to the home folder
    const auto local = [](const QString &name) { return QUrl::fromLocalFile(QStringLiteral("/videos/") + name); };
    QTest::newRow("into Pictures") << local(QStringLiteral("holiday.mkv")) << qint64(3723000) << true
                                   << "Pictures/holiday-1-02-03.png";
    QTest::newRow("home without Pictures") << local(QStringLiteral("holiday.mkv")) << qint64(3723000)
                                           << false << "holiday-1-02-03.png";
    QTest::newRow("remote stream") << QUrl(QStringLiteral("https://example.com/live?x=1")) << qint64(75000)
                                   << true << "Pictures/pelmora-01-15.png";
    QTest::newRow("only the last suffix goes") << local(QStringLiteral("a.b.mkv")) << qint64(999) << true
                                               << "Pictures/a.b-00-00.png";
    QTest::newRow("percent sign in the name") << local(QStringLiteral("100%2 %1.mkv")) << qint64(5000)
                                              << true << "Pictures/100%2 %1-00-05.png";
}

void BackendActionsTest::saveFrameSuggests()
{
    QFETCH(QUrl, source);
    QFETCH(qint64, position);
    QFETCH(bool, pictures);
    QFETCH(QString, expected);
    const QDir home = QDir::home();
    const QString picturesFolder = home.filePath(QStringLiteral("Pictures"));
    if (pictures)
        QVERIFY(QDir().mkpath(picturesFolder));
    else
        QDir(picturesFolder).removeRecursively();
    showFrame(source, position, solidFrame(QSize(8, 8), Qt::red));
    backend().saveFrame();
    QCOMPARE(m_picker.saves.size(), 1);
    QCOMPARE(suggested(), home.filePath(expected));
    QVERIFY(BackendInternals::heldFrame(backend()).isValid());
    QDir(picturesFolder).removeRecursively();
}

void BackendActionsTest::saveFrameWrites()
{
    const QString target = write(QStringLiteral("shot.png"), "an older file");
    showFrame(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("clip.mkv"))), 2000,
              solidFrame(QSize(32, 24), Qt::yellow));
    backend().saveFrame();
    emit m_picker.saveSelected(QUrl::fromLocalFile(target));
    QVERIFY(!BackendInternals::heldFrame(backend()).isValid());
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Saved shot.png")});
    const QImage saved(target, "PNG");
    QCOMPARE(saved.size(), QSize(32, 24));
    QCOMPARE(pixel(saved, 5, 5), qRgb(255, 255, 0) & 0xffffff);
    // Replaced whole: nothing half-written is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("shot*")}, QDir::Files),
             QStringList{QStringLiteral("shot.png")});
}

void BackendActionsTest::saveFrameFailures_data()
{
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QString>("target");  // in the test folder
    QTest::addColumn<QString>("expected");  // the notice starts with this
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
    showFrame(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("clip.mkv"))), 2000,
              broken ? brokenFrame() : solidFrame(QSize(8, 8), Qt::red));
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
    showFrame(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("clip.mkv"))), 2000,
              solidFrame(QSize(8, 8), Qt::red));
    backend().saveFrame();
    QVERIFY(BackendInternals::heldFrame(backend()).isValid());
    if (answer == QLatin1String("cancelled"))
        emit m_picker.cancelled();
    else if (answer == QLatin1String("failed"))
        emit m_picker.failed(expected.value(0));
    else
        backend().openDialog();
    QVERIFY(!BackendInternals::heldFrame(backend()).isValid());
    QCOMPARE(notices(), expected);

    const QString target = m_dir->filePath(QStringLiteral("late.png"));
    emit m_picker.saveSelected(QUrl::fromLocalFile(target));
    settle();
    QCOMPARE(notices(), expected);
    QVERIFY(!QFile::exists(target));
    QCOMPARE(m_picker.opens, answer == QLatin1String("open") ? 1 : 0);
}

// A second saveFrame while the chooser is open replaces the first request:
// the frame saved is the one of the last.
void BackendActionsTest::laterRequestWins()
{
    const QUrl clip = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("clip.mkv")));
    showFrame(clip, 1000, solidFrame(QSize(8, 8), Qt::red));
    backend().saveFrame();
    showFrame(clip, 2000, solidFrame(QSize(8, 8), Qt::blue));
    backend().saveFrame();
    QCOMPARE(m_picker.saves.size(), 2);
    const QString target = m_dir->filePath(QStringLiteral("shot.png"));
    emit m_picker.saveSelected(QUrl::fromLocalFile(target));
    waitForNotice();
    QCOMPARE(pixel(QImage(target, "PNG"), 0, 0), qRgb(0, 0, 255) & 0xffffff);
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
    QTest::newRow("accepted with a warning")
        << true << QByteArray("lp: warning\n") << 0 << "Sent photo.png to the printer";
    QTest::newRow("refused") << true << QByteArray("lp: Error - The printer or class does not exist.\n")
                             << 1 << "Could not print: lp: Error - The printer or class does not exist.";
    QTest::newRow("refused in several lines, %1 kept")
        << true << QByteArray("  lp: first\nlp: 100% %1 second  \n") << 2
        << "Could not print: lp: first\nlp: 100% %1 second";
    QTest::newRow("refused without a word") << true << QByteArray() << 1
                                            << "Could not print: lp ended with exit code 1.";
}

void BackendActionsTest::print()
{
    QFETCH(bool, installed);
    QFETCH(QByteArray, errorText);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);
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
    lp.then("cp \"$1\" '" + QFile::encodeName(copy) + "'");
    showPicture();
    backend().rotate(90);
    backend().print();
    waitForNotice();
    QCOMPARE(notices(), QStringList{QStringLiteral("Sent photo.png to the printer")});
    const QStringList args = lp.runs().value(0).args;
    QCOMPARE(args.size(), 1);
    QCOMPARE(QFileInfo(args[0]).absolutePath(), QDir::tempPath());
    QVERIFY2(QFileInfo(args[0]).fileName().startsWith(QLatin1String("pelmora-print-")), qPrintable(args[0]));
    QVERIFY(args[0].endsWith(QLatin1String(".png")));
    const QImage printed(copy, "PNG");
    QCOMPARE(printed.size(), QSize(20, 40));
    QCOMPARE(pixel(printed, 19, 0), qRgb(255, 0, 0) & 0xffffff);
    QVERIFY(!QFile::exists(args[0]));
}

void BackendActionsTest::nothingToPrint_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("video") << "video";
    QTest::newRow("remote picture") << "remote";
    QTest::newRow("missing picture") << "missing";
    QTest::newRow("picture that failed to show") << "failed";
}

void BackendActionsTest::nothingToPrint()
{
    QFETCH(QString, item);
    FakeProgram lp(*m_fake, QStringLiteral("lp"));
    if (item == QLatin1String("video")) {
        showFrame(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("clip.mkv"))), 1000,
                  solidFrame(QSize(8, 8), Qt::red));
    } else if (item == QLatin1String("remote")) {
        showRemotePicture();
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
    QTest::addColumn<QString>("item");      // picture, video or remote
    QTest::addColumn<QString>("tool");      // "" none, else the fake's name
    QTest::addColumn<bool>("startable");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("picture in Quindle") << "picture" << "quindle" << true
                                        << QStringList{QStringLiteral("Opened in Quindle")};
    QTest::newRow("video in Brasky") << "video" << "brasky" << true
                                     << QStringList{QStringLiteral("Opened in Brasky")};
    QTest::newRow("picture without Quindle") << "picture" << "brasky" << true << QStringList();
    QTest::newRow("video without Brasky") << "video" << "quindle" << true << QStringList();
    QTest::newRow("remote picture") << "remote" << "quindle" << true << QStringList();
    QTest::newRow("Quindle cannot start") << "picture" << "quindle" << false
                                          << QStringList{QStringLiteral("Quindle could not be started.")};
}

void BackendActionsTest::edit()
{
    QFETCH(QString, item);
    QFETCH(QString, tool);
    QFETCH(bool, startable);
    QFETCH(QStringList, expected);
    m_fake->hide(QStringLiteral("quindle"));
    m_fake->hide(QStringLiteral("brasky"));
    std::unique_ptr<FakeProgram> fake;
    if (startable) {
        fake = std::make_unique<FakeProgram>(*m_fake, tool);
    } else {
        // On the PATH and executable, but its interpreter is not there.
        const QString path = m_fake->addScript(tool, "exit 0");
        QByteArray body = readFile(path);
        body.replace("#!/bin/sh", "#!/nonexistent/interpreter");
        QVERIFY(writeFile(path, body));
    }
    QString path;
    if (item == QLatin1String("picture")) {
        path = showPicture();
    } else if (item == QLatin1String("remote")) {
        showRemotePicture();
    } else {
        path = m_dir->filePath(QStringLiteral("clip.mkv"));
        showFrame(QUrl::fromLocalFile(path), 0, QVideoFrame());
    }
    backend().edit();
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
    const QString video = testVideo(4.0);
    QVERIFY(!video.isEmpty());
    FakeProgram brasky(*m_fake, QStringLiteral("brasky"));
    showFrame(QUrl::fromLocalFile(video), 0, QVideoFrame());
    auto *player = new QMediaPlayer(&backend());
    BackendInternals::player(backend()) = player;
    player->setSource(QUrl::fromLocalFile(video));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PlayingState, 30000);
    backend().edit();
    QCOMPARE(notices(), QStringList{QStringLiteral("Opened in Brasky")});
    QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
}

// A started copy, save or print finishes and reports, also after the next
// file was opened.
void BackendActionsTest::resultsOutliveNextItem()
{
    FakeProgram lp(*m_fake, QStringLiteral("lp"));
    EnvVar display("WAYLAND_DISPLAY", std::nullopt);
    showPicture();
    backend().print();
    backend().copy();
    showFrame(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("clip.mkv"))), 3000,
              solidFrame(QSize(8, 8), Qt::red));
    backend().saveFrame();
    emit m_picker.saveSelected(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("shot.png"))));
    QThreadPool::globalInstance()->waitForDone();  // all three posted, none delivered
    const QString other = write(QStringLiteral("other.png"), imageBytes(markedImage(QSize(4, 4)), "PNG"));
    show(other);
    QTRY_COMPARE(notices().size(), 3);
    QStringList texts = notices();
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
    showPicture();
    backend().copy();
    backend().print();
    showFrame(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("clip.mkv"))), 3000,
              solidFrame(QSize(8, 8), Qt::red));
    backend().saveFrame();
    emit m_picker.saveSelected(QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("shot.png"))));
    QThreadPool::globalInstance()->waitForDone();
    int heard = 0;
    connect(m_backend.get(), &Backend::notice, this, [&heard] { ++heard; });
    m_notices.reset();
    m_backend.reset();
    QCoreApplication::processEvents();
    QCOMPARE(heard, 0);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(40, 20));
    // The work itself was done.
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("shot.png"))));
    QCOMPARE(lp.runs().size(), 1);
}

PELMORA_GUI_TEST_MAIN(BackendActionsTest)
#include "tst_backendactions.moc"
