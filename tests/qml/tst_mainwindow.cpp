#include "windowharness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

// The main window: its sizing rules, the start-up handshake with main, and
// what it binds to the desktop services.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the tests and then runs the slots in the order
    // declared here. A slot ending in _data fills a table, and the slot of the same name without
    // the ending runs once for each of its rows.
    void initTestCase();
    void resourcesAtTheirFixedPaths();
    void checkerTile();

    void sizesToEachKindOfMedium_data();
    void sizesToEachKindOfMedium();
    void turningAShownPictureReshapes();
    void keepsASizeSomeoneElseGave_data();
    void keepsASizeSomeoneElseGave();
    void fullScreenResizesNothing();
    void visibleWindowAsksTheCompositorOnce();
    void reshapeEndsAfterItsTime();
    void askWithinTwoPixelsKeepsAsked();

    void heldWindowShowsAtTheShapeOpenAtGives_data();
    void heldWindowShowsAtTheShapeOpenAtGives();
    void heldPictureShowsDecodedAtItsShape();
    void heldWindowShowsAfterItsTime();
    void lateOpenAtLeavesTheCurrentFileAlone();
    void errorsAndNothingToOpenEndTheHold();
    void folderShowsTheGridAfterItsFirstItem();

    void idleFollowsAPlayingVideo();
    void title_data();
    void title();
    void coloursFollowTheTheme();

private:
    // The folder is deleted with the test object, so the files in it stay readable for as long as
    // tests run.
    QTemporaryDir m_dir;
    QString m_picture;
};

namespace {

const QSize startSize(960, 540);

// The size is set after the item itself has changed, as a separate report.
// visibleWindowAsksTheCompositorOnce counts on the two steps together leading to a single request.
void openVideo(StubBackend &backend, QSize size)
{
    backend.changeItem({{"hasMedia", true}, {"isPicture", false}, {"hasVideo", true},
                        {"duration", 60000}, {"loading", false}});
    backend.setProperty("videoSize", size);
}

// A song is a medium that is neither picture nor video. No size is set for it, because the window
// gives it a fixed square.
void openSong(StubBackend &backend)
{
    backend.changeItem({{"hasMedia", true}, {"isPicture", false}, {"hasVideo", false},
                        {"duration", 180000}, {"loading", false}});
}

// Goes to load() as the window's starting properties. The tests that pass it expect the window to
// be still hidden right after the load, where a plain load() leads to an exposed window.
QVariantMap held() { return {{"holding", true}, {"opening", true}}; }

} // namespace

void TestMainWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A small file whose decode stands for any picture: the window takes the
    // picture's size from the Backend, not from the decoded image.
    m_picture = m_dir.filePath(QStringLiteral("small.png"));
    // 40 x 30 has the same 4:3 ratio as the 4000 x 3000 the tests report for it, so the decoded
    // image fits the claimed shape.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(m_picture));
}

void TestMainWindow::resourcesAtTheirFixedPaths()
{
    // main, the skill command and the picture view name these paths.
    for (const char *path : {":/Main.qml", ":/pelmora.svg", ":/skill.md", ":/checker.svg", ":/Format.js"})
        QVERIFY2(QFile::exists(QString::fromLatin1(path)), path);
    // Being present is not enough: the icon must also decode, which needs Qt's SVG image support
    // at run time.
    QVERIFY(!QImage(QStringLiteral(":/pelmora.svg")).isNull());
}

void TestMainWindow::checkerTile()
{
    const QImage tile(QStringLiteral(":/checker.svg"));
    // Points 3 and 12 lie well inside the quarters of a 16 px tile, away from the middle lines at
    // 8, where smoothing could mix the two colours.
    QCOMPARE(tile.size(), QSize(16, 16));
    // Lighter squares top left and bottom right.
    QCOMPARE(QColor(tile.pixel(3, 3)), QColor("#3a3a3e"));
    QCOMPARE(QColor(tile.pixel(12, 12)), QColor("#3a3a3e"));
    QCOMPARE(QColor(tile.pixel(12, 3)), QColor("#2b2b2e"));
    QCOMPARE(QColor(tile.pixel(3, 12)), QColor("#2b2b2e"));
}

// The natural column matters to pictures, drawings and videos, the count column to the grid. Rows
// of another kind carry an empty size or a count of 1 as filler.
void TestMainWindow::sizesToEachKindOfMedium_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("count");
    QTest::addColumn<QSize>("expected");

    // The height is the limit here: 3000 shrinks to 840, and 4000 x 840 / 3000 gives a width of
    // 1120.
    QTest::newRow("large picture, 80 % of the height") << "picture" << QSize(4000, 3000) << 0 << 1 << QSize(1120, 840);
    // A quarter turn swaps the sides before the scaling: 3000 x 4000 at a height of 840 is 630
    // wide. Turning left gives the same, and 180 degrees leaves the sides as they were.
    QTest::newRow("picture turned right") << "picture" << QSize(4000, 3000) << 90 << 1 << QSize(630, 840);
    QTest::newRow("picture turned left") << "picture" << QSize(4000, 3000) << -90 << 1 << QSize(630, 840);
    QTest::newRow("picture upside down") << "picture" << QSize(4000, 3000) << 180 << 1 << QSize(1120, 840);
    // A picture below the minimum gets 320 x 200 although that isn't its ratio of 5:4. The minimum
    // holds for both sides separately.
    QTest::newRow("tiny picture, minimum wins") << "picture" << QSize(100, 80) << 0 << 1 << QSize(320, 200);
    QTest::newRow("picture smaller than the screen") << "picture" << QSize(800, 600) << 0 << 1 << QSize(800, 600);
    QTest::newRow("drawing") << "vector" << QSize(4000, 3000) << 0 << 1 << QSize(1120, 840);
    // 1920 x 840 / 1080 is 1493.33, rounded to 1493.
    QTest::newRow("1080p video, ratio kept") << "video" << QSize(1920, 1080) << 0 << 1 << QSize(1493, 840);
    QTest::newRow("song, a square") << "song" << QSize() << 0 << 1 << QSize(520, 520);
    // Two rows take 392 px and four take 768, so a row adds 188 px and 16 px are left over: 2 x
    // 188 + 16 = 392 and 4 x 188 + 16 = 768. The limit on rows is what keeps 100 items at four.
    QTest::newRow("grid of 10: 6 columns, 2 rows") << "grid" << QSize() << 0 << 10 << QSize(1496, 392);
    QTest::newRow("grid of 100: 4 rows fit") << "grid" << QSize() << 0 << 100 << QSize(1496, 768);
    QTest::newRow("grid of 1: minimum width") << "grid" << QSize() << 0 << 1 << QSize(320, 252);
}

void TestMainWindow::sizesToEachKindOfMedium()
{
    QFETCH(QString, kind);
    QFETCH(QSize, natural);
    QFETCH(int, rotation);
    QFETCH(int, count);
    QFETCH(QSize, expected);

    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(window);
    // Exposure comes first because a window that isn't on screen sizes itself without asking the
    // compositor, and the count at the end expects one request.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), startSize);

    if (kind == "picture" || kind == "vector") {
        h.backend.changeItem({{"hasMedia", true}, {"isPicture", true}, {"vector", kind == "vector"},
                               {"pictureSource", QUrl::fromLocalFile(m_picture)},
                               {"pictureSize", natural}, {"rotation", rotation}});
    } else if (kind == "video") {
        openVideo(h.backend, natural);
    } else if (kind == "song") {
        openSong(h.backend);
    } else {
        // The grid's size depends on the number of items, so the count has to be in place before
        // folderOpened makes the window switch to the grid.
        h.backend.setProperty("playlistCount", count);
        emit h.backend.folderOpened();
        QCOMPARE(h.eval("win.gridShown").toBool(), true);
    }
    // No answer was set for reshapeWindow, so the request is recorded but not taken up, and the
    // window then resizes itself.
    QTRY_COMPARE(window->size(), expected);
    // Only a visible window asks its compositor, and a window on screen asks
    // once.
    QCOMPARE(h.backend.callsTo("reshapeWindow").size(), 1);
}

void TestMainWindow::turningAShownPictureReshapes()
{
    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    h.backend.changeItem({{"hasMedia", true}, {"isPicture", true},
                           {"pictureSource", QUrl::fromLocalFile(m_picture)}, {"pictureSize", QSize(4000, 3000)}});
    QTRY_COMPARE(window->size(), QSize(1120, 840));
    // The window has just resized itself for the picture. That must not count as a size given by
    // someone else, or the turn from 1120 x 840 to 630 x 840 would be refused.
    h.backend.setProperty("rotation", 90);
    QTRY_COMPARE(window->size(), QSize(630, 840));
}

// The window last asked for 1493 x 840. A side more than 2 px away from that means the size came
// from elsewhere and is kept; 1495 x 842 is 2 px off on both sides and still counts as the
// window's own.
void TestMainWindow::keepsASizeSomeoneElseGave_data()
{
    QTest::addColumn<QSize>("given");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("3 pixels off: kept") << QSize(1496, 840) << QSize(1496, 840);
    QTest::newRow("2 pixels off: shaped again") << QSize(1495, 842) << QSize(1120, 840);
    QTest::newRow("user made it small") << QSize(700, 500) << QSize(700, 500);
}

void TestMainWindow::keepsASizeSomeoneElseGave()
{
    QFETCH(QSize, given);
    QFETCH(QSize, expected);

    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    openVideo(h.backend, QSize(1920, 1080));
    QTRY_COMPARE(window->size(), QSize(1493, 840));

    window->resize(given);
    // The window hears of its new size from the event loop, as from a compositor.
    QCoreApplication::processEvents();
    openVideo(h.backend, QSize(4000, 3000));
    QTRY_COMPARE(window->size(), expected);
    // While a foreign size is kept, the remembered request stays at 1493 x 840, as no new one was
    // made. Otherwise it moves on to the new shape.
    QCOMPARE(h.eval("win.asked").toSize(), expected == given ? QSize(1493, 840) : expected);
    // The next item is kept in the same way.
    if (expected == given) {
        openSong(h.backend);
        QCoreApplication::processEvents();
        QCOMPARE(window->size(), given);
    }
}

void TestMainWindow::fullScreenResizesNothing()
{
    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->showFullScreen();
    QTRY_VERIFY(h.eval("win.fullscreen").toBool());
    // The full-screen size depends on the screen the test runs on, so it is read rather than
    // written out.
    const QSize full = window->size();

    openVideo(h.backend, QSize(640, 480));
    openSong(h.backend);
    h.backend.setProperty("playlistCount", 3);
    emit h.backend.folderOpened();
    QCoreApplication::processEvents();
    QCOMPARE(window->size(), full);
    // Not even the remembered request changes in full screen: a video, a song and a grid all leave
    // it at the starting size.
    QCOMPARE(h.eval("win.asked").toSize(), startSize);
    QVERIFY(h.backend.callsTo("reshapeWindow").isEmpty());
}

void TestMainWindow::visibleWindowAsksTheCompositorOnce()
{
    WindowHarness h;
    // With true as its answer the stub says the compositor will do the sizing, so the window has
    // to wait for a resize from outside. The test plays that part itself further down.
    h.backend.setAnswer("reshapeWindow", true);
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    openVideo(h.backend, QSize(1920, 1080));
    const QList<QVariantList> asks = h.backend.callsTo("reshapeWindow");
    QCOMPARE(asks.size(), 1);
    QCOMPARE(asks.first().first().toSize(), QSize(1493, 840));
    // The compositor sizes the window; until it does, the window neither sets
    // its own size nor counts as sized by someone else.
    QCOMPARE(window->size(), startSize);
    QVERIFY(h.eval("win.reshaping").toBool());
    QVERIFY(!h.eval("win.managed").toBool());

    // One pixel off on both sides of 1493 x 840, as a compositor that rounds might give. Within 2
    // px it counts as the answer to the request.
    window->resize(1492, 841);
    QTRY_VERIFY(!h.eval("win.reshaping").toBool());
    QVERIFY(!h.eval("win.managed").toBool());
    // The medium's own later size report asks nothing more.
    emit h.backend.videoSizeChanged();
    QCOMPARE(h.backend.callsTo("reshapeWindow").size(), 1);
}

// Covers a compositor that accepts the request and then does nothing. The window stops waiting
// after a time and from then on treats its size as decided elsewhere.
void TestMainWindow::reshapeEndsAfterItsTime()
{
    WindowHarness h;
    h.backend.setAnswer("reshapeWindow", true);
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    QElapsedTimer clock;
    // Started before the request, so the measured time can't come out shorter than the window's
    // own wait.
    clock.start();
    openVideo(h.backend, QSize(1920, 1080));
    QVERIFY(h.eval("win.reshaping").toBool());
    QTRY_VERIFY(!h.eval("win.reshaping").toBool());
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY(clock.elapsed() >= 380);
    // The compositor never answered: someone else decides this window's size.
    QVERIFY(h.eval("win.managed").toBool());
}

void TestMainWindow::askWithinTwoPixelsKeepsAsked()
{
    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // 962 x 538 differs from 960 x 540 by 2 px on both sides, which is too little to ask for. 963
    // is 3 px off, and that one side is enough.
    h.call("ask", {962, 538});
    QCOMPARE(h.eval("win.asked").toSize(), startSize);
    QVERIFY(h.backend.callsTo("reshapeWindow").isEmpty());
    h.call("ask", {963, 540});
    QCOMPARE(h.eval("win.asked").toSize(), QSize(963, 540));
    QCOMPARE(window->size(), QSize(963, 540));
}

void TestMainWindow::heldWindowShowsAtTheShapeOpenAtGives_data()
{
    // The arguments of openAt are width, height and whether the file is a song. -1 stands for a
    // side that isn't known.
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("video") << QVariantList{1920, 1080, false} << QSize(1493, 840);
    // The sides arrive already turned: 1080 x 840 / 1920 is 472.5, rounded up to 473.
    QTest::newRow("turned video") << QVariantList{1080, 1920, false} << QSize(473, 840);
    QTest::newRow("song") << QVariantList{-1, -1, true} << QSize(520, 520);
    // With neither a shape nor a song to go by, the call still ends the hold and the window shows
    // at its starting size.
    QTest::newRow("nothing known") << QVariantList{-1, -1, false} << startSize;
}

void TestMainWindow::heldWindowShowsAtTheShapeOpenAtGives()
{
    QFETCH(QVariantList, args);
    QFETCH(QSize, expected);

    WindowHarness h;
    QQuickWindow *window = h.load(held());
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    // Connected before openAt, so that showing, hiding and showing again would be counted as well.
    QSignalSpy shown(window, &QWindow::visibleChanged);

    h.call("openAt", args);
    // Checked without running the event loop: openAt sizes and shows the window before it returns.
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), expected);
    // It showed once, already at that size, and asked no compositor.
    QCOMPARE(shown.size(), 1);
    QVERIFY(h.backend.callsTo("reshapeWindow").isEmpty());
    QVERIFY(!h.eval("win.holding").toBool());
}

void TestMainWindow::heldPictureShowsDecodedAtItsShape()
{
    WindowHarness h;
    QQuickWindow *window = h.load(held());
    QVERIFY(window);
    QSize shownAt;
    // Records the size at the moment the window first shows. A comparison made later would miss a
    // window that showed at 960 x 540 and was resized afterwards.
    QObject::connect(window, &QWindow::visibleChanged, window, [&](bool visible) {
        if (visible && !shownAt.isValid())
            shownAt = window->size();
    });
    // A file of its own, which no earlier test has put in the image cache.
    const QString picture = m_dir.filePath(QStringLiteral("held.png"));
    QVERIFY(QImage(m_picture).save(picture));
    h.backend.changeItem({{"hasMedia", true}, {"isPicture", true},
                         {"pictureSource", QUrl::fromLocalFile(picture)}, {"pictureSize", QSize(4000, 3000)}});
    // The picture's size is known by now, but the hold lasts until the decode is done, which
    // happens outside this call.
    QVERIFY(!window->isVisible());
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(shownAt, QSize(1120, 840));
    QVERIFY(h.find("pictureView")->property("ready").toBool());
    QVERIFY(h.backend.callsTo("reshapeWindow").isEmpty());
}

void TestMainWindow::heldWindowShowsAfterItsTime()
{
    QElapsedTimer clock;
    clock.start();
    WindowHarness h;
    QQuickWindow *window = h.load(held());
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY(clock.elapsed() >= 1425);
    QCOMPARE(window->size(), startSize);
}

void TestMainWindow::lateOpenAtLeavesTheCurrentFileAlone()
{
    WindowHarness h;
    QQuickWindow *window = h.load(held());
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
    // The user moved on to another file before the probe of the first one
    // answered.
    openVideo(h.backend, QSize(640, 480));
    // 640 x 480 is below the height limit, so the video gets its own size.
    QTRY_COMPARE(window->size(), QSize(640, 480));
    // Both kinds of late answer are tried, a shape and a song. Either would change the size, to
    // 1493 x 840 or 520 x 520, if it were still taken.
    h.call("openAt", {1920, 1080, false});
    h.call("openAt", {-1, -1, true});
    QCoreApplication::processEvents();
    QCOMPARE(window->size(), QSize(640, 480));
}

void TestMainWindow::errorsAndNothingToOpenEndTheHold()
{
    {
        // The inner blocks destroy the first window and its backend before the second start-up
        // begins.
        WindowHarness h;
        QQuickWindow *window = h.load(held());
        h.backend.setProperty("hasMedia", true);
        h.backend.setProperty("error", QStringLiteral("pic.png doesn't exist."));
        // The error alone ends the hold, at once and without waiting for the timeout.
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), startSize);
    }
    {
        WindowHarness h;
        QQuickWindow *window = h.load(held());
        emit h.backend.nothingToOpen();
        QVERIFY(window->isVisible());
        QVERIFY(!h.eval("win.opening").toBool());
    }
}

void TestMainWindow::folderShowsTheGridAfterItsFirstItem()
{
    WindowHarness h;
    QQuickWindow *window = h.load(held());
    h.backend.setProperty("playlistCount", 10);
    // Loading the folder's first item comes first, and hides any grid.
    h.backend.changeItem({{"hasMedia", true}, {"isPicture", true}, {"vector", true},
                           {"pictureSize", QSize(4000, 3000)}});
    // By now the window has seen a picture that would give 1120 x 840. The grid has to win with
    // the size for 10 items, 1496 x 392.
    emit h.backend.folderOpened();
    QVERIFY(window->isVisible());
    QVERIFY(h.eval("win.gridShown").toBool());
    QCOMPARE(window->size(), QSize(1496, 392));
    // The grid may be built a little after the window has switched to it, hence the wait here and
    // not above.
    QTRY_VERIFY(h.find("grid"));
}

void TestMainWindow::idleFollowsAPlayingVideo()
{
    WindowHarness h;
    QVERIFY(h.load());
    struct Step
    {
        bool playing;
        bool hasVideo;
        bool active;
    };
    // One window goes through the steps in turn, so the inhibitor must also switch off again after
    // a playing video. Sound alone, playing without video, doesn't hold the screen awake.
    for (const Step &step : {Step{false, true, false}, Step{true, false, false}, Step{true, true, true},
                             Step{false, true, false}, Step{true, true, true}}) {
        h.backend.setProperty("playing", step.playing);
        h.backend.setProperty("hasVideo", step.hasVideo);
        QCOMPARE(h.idle.property("active").toBool(), step.active);
    }
}

void TestMainWindow::title_data()
{
    QTest::addColumn<bool>("hasMedia");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing open") << false << "" << "Media Viewer";
    QTest::newRow("a file") << true << "clip.mkv" << "clip.mkv";
    // The name has to reach the title bar letter for letter, with neither tags removed nor
    // characters escaped.
    QTest::newRow("a name that looks like markup") << true << "<b>x</b>.mkv" << "<b>x</b>.mkv";
}

void TestMainWindow::title()
{
    QFETCH(bool, hasMedia);
    QFETCH(QString, title);
    QFETCH(QString, expected);

    WindowHarness h;
    QQuickWindow *window = h.load();
    h.backend.setProperty("title", title);
    h.backend.setProperty("hasMedia", hasMedia);
    QCOMPARE(window->title(), expected);
}

void TestMainWindow::coloursFollowTheTheme()
{
    WindowHarness h;
    QQuickWindow *window = h.load();
    QCOMPARE(window->color(), QColor(Qt::black));
    QCOMPARE(h.eval("win.background.color").value<QColor>(), QColor(Qt::black));
    // Material.Light is 0 and Material.Dark 1.
    QCOMPARE(h.eval("win.Material.theme").toInt(), 1);

    // The theme changes while the window is open, so the colours have to follow through bindings.
    // A white background is what makes the theme count as light.
    QVERIFY(h.writeTheme("accent = #c03030\nbackground = #ffffff\nforeground = #101010\n"));
    QVERIFY(h.theme.light());
    QCOMPARE(h.eval("win.Material.theme").toInt(), 0);
    QCOMPARE(h.eval("win.Material.accent").value<QColor>(), QColor(0xc0, 0x30, 0x30));
    QCOMPARE(h.eval("win.Material.background").value<QColor>(), QColor(Qt::white));
    QCOMPARE(h.eval("win.Material.foreground").value<QColor>(), QColor(0x10, 0x10, 0x10));
    // The surround of the media stays black in a light theme, painted by
    // the window's colour alone: no whole-window fill is drawn over it.
    QCOMPARE(window->color(), QColor(Qt::black));
    QCOMPARE(h.eval("win.background.visible").toBool(), false);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Reads what was really drawn. The pixel lies just inside the corner, in the surround and
    // clear of anything shown in the middle.
    const QImage shot = window->grabWindow();
    QCOMPARE(shot.pixelColor(1, 1), QColor(Qt::black));

    // Back to a dark background, this time with no foreground given, to show that the switch works
    // in both directions.
    QVERIFY(h.writeTheme("accent = #3050c0\nbackground = #101010\n"));
    QCOMPARE(h.eval("win.Material.theme").toInt(), 1);
}

PELMORA_WINDOW_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
