/*
 * Drives one QML window with synthetic keys, clicks, wheel turns and drops, then checks the result
 * in two places: the calls that a stub backend recorded and expressions evaluated inside the
 * window. Each test builds its own Window, whose start() loads the scene, puts a three-file
 * playlist and one medium into the stub and clears the call log last, so that a test sees what its
 * own input caused. Where a test needs a state that a real player would reach, such as ended or
 * playing, it sets the property by hand. The picture on disk is written once before the tests and
 * shared by them.
 */
#include "images.h"
#include "stubthumbnails.h"
#include "windowharness.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QWheelEvent>

// The window's keys, pointer handlers, drops and the shortcut help.
class TestWindowKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test calls a slot ending in _data before its namesake and runs the namesake once per row,
    // so the two names have to keep matching.
    void keyPerMedium_data();
    void keyPerMedium();
    void arrowsPanAZoomedPicture();
    void spacePausesOnlyAnAnimation();
    void returnGoesOnOnlyAfterTheEnd_data();
    void returnGoesOnOnlyAfterTheEnd();
    void escapeHidesTheControlsThenLeavesFullScreen();
    void gridShowsPausedAndItsTilesZoom();
    void pickingFromTheGrid_data();
    void pickingFromTheGrid();
    void gridTakesThePlayerKeys();

    void clicks_data();
    void clicks();
    void wheelChangesTheVolumeOfASong();
    void pointerHidesWhenStill();
    void shiftRTurnsLeft();
    void dropsOpenUrlsOnly();

    void helpHoldsTheKeys();
    void helpListsTheMediumShownFirst_data();
    void helpListsTheMediumShownFirst();
    void helpKeyTextsAreNotTranslated();
    void helpFitsItsTexts();
    void quitKeysCloseTheWindow_data();
    void quitKeysCloseTheWindow();

private:
    // Deleted from disk with all it holds when the test object goes; m_picture points into it.
    QTemporaryDir m_dir;
    // Path of the 4000 x 3000 JPEG that initTestCase() writes. start() is given it for every
    // medium but reads it for pictures only.
    QString m_picture;
};

namespace {


// Turns a call into text, so that seekBy with -5000 reads "seekBy(-5000)" and expectations can be
// plain string lists. Arguments go through QVariant::toString(), which gives an empty text for
// types without one, such as a list of URLs; the drop test therefore compares the raw arguments.
QString describe(const StubBackend::Call &call)
{
    QStringList args;
    for (const QVariant &arg : call.args)
        args << arg.toString();
    return call.name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
}

// What the window asked of the backend, leaving out the reads that its
// bindings make on their own.
QStringList actions(const StubBackend &backend)
{
    // Matched by name alone, whatever the arguments. A call not named here counts as an action and
    // breaks the exact comparisons, so a new read made by a binding has to be added.
    static const QStringList reads{"reshapeWindow", "kindOf", "fileStamp", "chapterAt", "setVideoSink"};
    QStringList done;
    // The order of the calls is kept, so a comparison checks their sequence as well as their
    // content.
    for (const StubBackend::Call &call : backend.calls())
        if (!reads.contains(call.name))
            done << describe(call);
    return done;
}

// ZoomedPicture is Picture with zoomTo(1) applied, which leaves it larger than the window and
// pannable. Nothing has no medium open but still has the playlist.
enum class Medium { Picture, ZoomedPicture, Video, Song, Nothing };

} // namespace

// Lets a Medium travel in a QVariant, as addColumn() and QFETCH need. The macro has to stand at
// global scope, so the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Medium)

namespace {

// A loaded window together with its stub backend. Use the window, and objects got through eval(),
// only while this lives, because the harness that made them is a member.
struct Window
{
    WindowHarness h;
    // Null until start() has loaded the scene. key() passes it on unchecked, so start() has to
    // succeed first.
    QQuickWindow *window = nullptr;

    // Returns false at the first load or wait that fails and leaves the rest of the state unset.
    // Callers wrap it in QVERIFY, which ends the test there instead of letting it type into a
    // window that isn't ready.
    bool start(const QString &picture, Medium medium)
    {
        window = h.load();
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        // Keys reach a focused item only in an active window, so activation is requested and
        // awaited before any key is sent.
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        // Index 1 of 3 leaves a file on either side. Home and End then tell themselves apart as
        // go(0) and go(2).
        h.backend.setProperty("playlist", QStringList{"/m/a.jpg", "/m/b.jpg", "/m/c.jpg"});
        h.backend.setProperty("playlistCount", 3);
        h.backend.setProperty("playlistIndex", 1);
        switch (medium) {
        case Medium::Picture:
        case Medium::ZoomedPicture:
            // The size given is that of the file on disk, so the shape asked for and the decoded
            // picture agree.
            h.backend.changeItem({{"hasMedia", true}, {"isPicture", true}, {"pictureSize", QSize(4000, 3000)},
                                   {"pictureSource", QUrl::fromLocalFile(picture)}});
            // Decoding 12 million pixels takes a while. The wait ends as soon as the condition
            // holds; the 20 seconds are only its limit.
            if (!QTest::qWaitFor([&] { return h.eval("pictureView.ready").toBool(); }, 20000))
                return false;
            // The window takes the picture's shape once its second reader has
            // decoded it too, and the platform reports the new size later
            // still; a zoom made before then is measured against a fit that
            // is about to change.
            if (!QTest::qWaitFor([&] { return h.eval("sized && reshaped").toBool(); }, 20000))
                return false;
            // Ratio 1 is the actual size, the same state that the 1 key leads to.
            if (medium == Medium::ZoomedPicture)
                h.eval("pictureView.zoomTo(1)");
            break;
        case Medium::Video:
            h.backend.changeItem({{"hasMedia", true}, {"isPicture", false}, {"hasVideo", true},
                                   {"duration", 60000}, {"seekable", true}});
            break;
        case Medium::Song:
            // Differs from the video only in hasVideo and in its length, so a different outcome
            // for the two comes from one of these.
            h.backend.changeItem({{"hasMedia", true}, {"isPicture", false}, {"hasVideo", false},
                                   {"duration", 180000}, {"seekable", true}});
            break;
        case Medium::Nothing:
            // The playlist set above stays, so the keys that walk through it can be tried with
            // nothing open.
            h.backend.changeItem({{"hasMedia", false}});
            break;
        }
        // Has to come last: loading and the changes above cause calls of their own, which would
        // otherwise show up in actions().
        h.backend.clearCalls();
        return true;
    }

    // The tests rely on the key being handled before this returns. They check plain properties
    // right after it and wait only for fades, created items and changes of the window itself.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
    }
    void key(char key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
    }
    // The expression sees ids such as win, pictureView and help. It may also assign:
    // eval("win.gridShown = true") is how a test reaches a state without sending a key.
    QVariant eval(const QString &expression) { return h.eval(expression); }
};

// Searches below the popup's content item only. The item comes out of the QVariant as a plain
// QObject pointer, and the cast makes it an item, or null if it is none; callers verify what they
// get.
QQuickItem *inHelp(Window &w, const QString &objectName)
{
    return WindowHarness::findIn(qobject_cast<QQuickItem *>(w.eval("help.contentItem").value<QObject *>()),
                                 objectName);
}

// One flat colour compresses well, so even a very large picture gives a small file.
QByteArray jpeg(QSize size)
{
    return imageBytes(solidImage(size, Qt::darkCyan), "JPG", 90);
}

} // namespace

// Qt Test runs this once, before the first test. If a check in here fails, none of the tests run,
// since they would have no picture to open.
void TestWindowKeys::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture = m_dir.filePath(QStringLiteral("large.jpg"));
    QFile file(m_picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes reach the disk at the latest when file goes out of scope below, which is before
    // any test reads it.
    file.write(jpeg({4000, 3000}));
}

// Crosses 24 keys with four media into 96 rows. The zoomed picture is left out because the arrows
// mean something else there; arrowsPanAZoomedPicture() covers it.
void TestWindowKeys::keyPerMedium_data()
{
    QTest::addColumn<Medium>("medium");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("check"); // a window expression that must then be true

    // Video and song both read the playable column, so a key that treats the two differently would
    // need a column of its own.
    const struct
    {
        const char *name;
        Medium medium;
    } media[] = {{"picture", Medium::Picture}, {"video", Medium::Video}, {"song", Medium::Song},
                 {"nothing", Medium::Nothing}};
    const struct
    {
        const char *name;
        int key;
        // An empty list demands that the key causes no call at all. With nothing open, seeking and
        // volume keys still reach the backend, while Space, R and M do not.
        QStringList picture, playable, nothing;
        // Only pictures have a check, because their zoom keys change the view and leave no call to
        // compare. Plus has to give 1.25 times the fitted ratio, within a small tolerance as the
        // product is not exact in floating point. Minus has to stay at the fit, the lowest zoom.
        const char *pictureCheck;
    } keys[] = {
        {"Left", Qt::Key_Left, {"previous()"}, {"seekBy(-5000)"}, {"seekBy(-5000)"}, ""},
        {"Right", Qt::Key_Right, {"next()"}, {"seekBy(5000)"}, {"seekBy(5000)"}, ""},
        {"Up", Qt::Key_Up, {}, {"changeVolume(0.05)"}, {"changeVolume(0.05)"}, ""},
        {"Down", Qt::Key_Down, {}, {"changeVolume(-0.05)"}, {"changeVolume(-0.05)"}, ""},
        {"5", Qt::Key_5, {}, {"seekFraction(0.5)"}, {"seekFraction(0.5)"}, "pictureView.fitted"},
        {"9", Qt::Key_9, {}, {"seekFraction(0.9)"}, {"seekFraction(0.9)"}, "pictureView.fitted"},
        {"0", Qt::Key_0, {}, {"seekFraction(0)"}, {"seekFraction(0)"}, "pictureView.fitted"},
        {"1", Qt::Key_1, {}, {"seekFraction(0.1)"}, {"seekFraction(0.1)"}, "pictureView.ratio === 1"},
        {"Home", Qt::Key_Home, {"go(0)"}, {"startOver()"}, {"startOver()"}, ""},
        {"End", Qt::Key_End, {"go(2)"}, {}, {}, ""},
        {"R", Qt::Key_R, {"rotate(90)"}, {"toggleLoop()"}, {}, ""},
        {"Space", Qt::Key_Space, {}, {"togglePlay()"}, {}, ""},
        {"PgDown", Qt::Key_PageDown, {"next()"}, {"jumpChapter(1)"}, {"jumpChapter(1)"}, ""},
        {"N", Qt::Key_N, {"next()"}, {"next()"}, {"next()"}, ""},
        {"P", Qt::Key_P, {"previous()"}, {"previous()"}, {"previous()"}, ""},
        {"Plus", Qt::Key_Plus, {}, {}, {}, "Math.abs(pictureView.ratio - 1.25 * pictureView.fitRatio) < 1e-9"},
        {"Minus", Qt::Key_Minus, {}, {}, {}, "pictureView.fitted"},
        {"M", Qt::Key_M, {}, {"toggleMute()"}, {}, ""},
        {"BracketRight", Qt::Key_BracketRight, {}, {"changeRate(0.25)"}, {}, ""},
        {"Backspace", Qt::Key_Backspace, {}, {"resetRate()"}, {}, ""},
        {"Period", Qt::Key_Period, {}, {"stepFrame(1)"}, {}, ""},
        {"C", Qt::Key_C, {}, {"cycleSubtitles()"}, {}, ""},
        {"A", Qt::Key_A, {}, {"cycleAudio()"}, {}, ""},
        {"Delete", Qt::Key_Delete, {"trash()"}, {"trash()"}, {}, ""},
    };
    for (const auto &key : keys) {
        for (const auto &medium : media) {
            const bool picture = medium.medium == Medium::Picture;
            const QStringList expected = picture ? key.picture
                                         : medium.medium == Medium::Nothing ? key.nothing
                                                                            : key.playable;
            // The name joins both loops: "Home on song" is the row that expects startOver(), "Home
            // on picture" the one that expects go(0).
            QTest::addRow("%s on %s", key.name, medium.name)
                << medium.medium << key.key << expected << QString::fromLatin1(picture ? key.pictureCheck : "");
        }
    }
}

// A new window for every row keeps the zoom or the rotation left by one key from colouring the
// result of the next.
void TestWindowKeys::keyPerMedium()
{
    QFETCH(Medium, medium);
    QFETCH(int, key);
    QFETCH(QStringList, expected);
    QFETCH(QString, check);

    Window w;
    QVERIFY(w.start(m_picture, medium));
    w.key(Qt::Key(key));
    QCOMPARE(actions(w.h.backend), expected);
    // The message prints the expression, since a bare "false" would not tell which state was
    // missed.
    if (!check.isEmpty())
        QVERIFY2(w.eval(check).toBool(), qPrintable(check));
}

// On a zoomed picture the arrows move the view instead of changing the file. The empty call list
// after the four steps proves the second half: neither previous() nor next() was asked for.
void TestWindowKeys::arrowsPanAZoomedPicture()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::ZoomedPicture));
    // Guards the steps below: a picture that fits the window would fail them for a different
    // reason.
    QVERIFY(w.eval("pictureView.pannable").toBool());
    // 15 % of the window's smaller side.
    const double distance = w.eval("0.15 * Math.min(win.width, win.height)").toDouble();
    // Above 40, so that these steps measure the 15 % rule and not the minimum tried at the end. A
    // smaller side of 540, for instance, would give 81.
    QVERIFY(distance > 40);
    // x and y are the position expected after each key, counted from the start and not from the
    // step before. Right undoes Left and Down undoes Up, so the last step is back at (0, 0).
    const struct
    {
        Qt::Key key;
        double x, y;
    } steps[] = {{Qt::Key_Left, distance, 0}, {Qt::Key_Up, distance, distance},
                 {Qt::Key_Right, 0, distance}, {Qt::Key_Down, 0, 0}};
    for (const auto &step : steps) {
        w.key(step.key);
        QCOMPARE(w.eval("pictureView.panX").toDouble(), step.x);
        QCOMPARE(w.eval("pictureView.panY").toDouble(), step.y);
    }
    QCOMPARE(actions(w.h.backend), QStringList());

    // A small window still moves by at least 40 pixels.
    w.window->resize(320, 200);
    // 15 % of 200 is 30, which is under the minimum, so one key moves by 40. The pan was brought
    // back to 0 above, so panX equals that single step. The resize is waited for because the
    // platform may apply it later.
    QTRY_COMPARE(w.window->height(), 200);
    w.key(Qt::Key_Left);
    QCOMPARE(w.eval("pictureView.panX").toDouble(), 40.0);
}

// Pausing an animation lives in the view, so no backend call is expected in either half. While the
// backend does not report animated, Space has to leave the flag alone; otherwise a picture could
// start out paused once it turned out to be animated.
void TestWindowKeys::spacePausesOnlyAnAnimation()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Picture));
    w.key(Qt::Key_Space);
    QVERIFY(!w.eval("pictureView.paused").toBool());

    w.h.backend.setProperty("animated", true);
    w.key(Qt::Key_Space);
    QVERIFY(w.eval("pictureView.paused").toBool());
    w.key(Qt::Key_Space);
    QVERIFY(!w.eval("pictureView.paused").toBool());
    QCOMPARE(actions(w.h.backend), QStringList());
}

// Going on takes both conditions at once, an ended file and a next one. The other two rows each
// drop one of them and have to stay silent.
void TestWindowKeys::returnGoesOnOnlyAfterTheEnd_data()
{
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QString>("nextName");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("ended with a next file") << true << "b.mkv" << QStringList{"next()", "next()"};
    QTest::newRow("still playing") << false << "b.mkv" << QStringList();
    QTest::newRow("end of the last file") << true << "" << QStringList();
}

void TestWindowKeys::returnGoesOnOnlyAfterTheEnd()
{
    QFETCH(bool, ended);
    QFETCH(QString, nextName);
    QFETCH(QStringList, expected);

    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    w.h.backend.setProperty("ended", ended);
    w.h.backend.setProperty("nextName", nextName);
    // Return is the key of the main block and Enter that of the keypad, so one row expects two
    // calls. ended stays true in the stub after the first next(), which lets the second key act as
    // well.
    w.key(Qt::Key_Return);
    w.key(Qt::Key_Enter);
    QCOMPARE(actions(w.h.backend), expected);
}

// Escape works in stages, one per press: the controls first, then full screen. overlayShown is a
// plain property and is checked at once, while full screen is awaited because the platform reports
// the change later.
void TestWindowKeys::escapeHidesTheControlsThenLeavesFullScreen()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    w.window->showFullScreen();
    QTRY_VERIFY(w.eval("win.fullscreen").toBool());
    // Precondition for the first stage: with the controls already hidden, the first Escape would
    // leave full screen at once.
    QVERIFY(w.eval("win.overlayShown").toBool());

    w.key(Qt::Key_Escape);
    QVERIFY(!w.eval("win.overlayShown").toBool());
    QVERIFY(w.eval("win.fullscreen").toBool());
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(!w.eval("win.fullscreen").toBool());
    // With both stages done a further Escape has to change nothing, and above all not toggle the
    // controls back on.
    w.key(Qt::Key_Escape);
    QVERIFY(!w.eval("win.overlayShown").toBool());
    QVERIFY(!w.eval("win.fullscreen").toBool());

    w.key(Qt::Key_Tab);
    QVERIFY(w.eval("win.overlayShown").toBool());
    w.key(Qt::Key_F);
    QTRY_VERIFY(w.eval("win.fullscreen").toBool());
}

// Opening, zooming and hiding are tried in one run because each part starts from the size and
// state that the one before left behind.
void TestWindowKeys::gridShowsPausedAndItsTilesZoom()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    // The engine takes ownership of an image provider, so it is not deleted here. It is registered
    // before the grid opens, since a request to an unknown provider fails.
    auto *thumbnails = new StubThumbnails;
    w.h.engine().addImageProvider(QStringLiteral("thumbnail"), thumbnails);
    // Gives the grid something to pause: opening it has to cause exactly one togglePlay() below.
    w.h.backend.setProperty("playing", true);

    // Tile zoom keys act only on a shown grid.
    w.key(Qt::Key_Plus, Qt::ControlModifier);
    // 240 is the size at the start, so the key above had no effect.
    QCOMPARE(w.eval("win.gridTileSize").toDouble(), 240.0);

    w.key(Qt::Key_M, Qt::ControlModifier);
    QVERIFY(w.eval("win.gridShown").toBool());
    QCOMPARE(actions(w.h.backend), QStringList{"togglePlay()"});
    QTRY_VERIFY(w.h.find(QStringLiteral("grid")));
    // The tile keys below go to whatever holds the focus, so the grid has to have it before the
    // first one is sent.
    QTRY_VERIFY(w.h.find(QStringLiteral("grid"))->hasActiveFocus());

    QList<double> sizes;
    for (int i = 0; i < 6; ++i) {
        // Plus and Equal share one physical key on common layouts, where Plus needs Shift, so both
        // have to enlarge.
        w.key(i % 2 ? Qt::Key_Equal : Qt::Key_Plus, Qt::ControlModifier);
        sizes << w.eval("win.gridTileSize").toDouble();
    }
    // Each step multiplies by 1.25 and rounds: 240, 300, 375, 468.75 to 469, 586.25 to 586. The
    // next would be 732.5 and is held at the limit of 720, where the sixth press stays.
    QCOMPARE(sizes, (QList<double>{300, 375, 469, 586, 720, 720}));
    QCOMPARE(w.h.find(QStringLiteral("grid"))->property("tileSize").toDouble(), 720.0);
    // Back to the starting size, so that the steps down are counted from 240 as well.
    w.eval("win.gridTileSize = 240");
    sizes.clear();
    for (int i = 0; i < 5; ++i) {
        w.key(i % 2 ? Qt::Key_Underscore : Qt::Key_Minus, Qt::ControlModifier);
        sizes << w.eval("win.gridTileSize").toDouble();
    }
    // Each step divides by 1.25 and rounds: 192, 153.6 to 154, 123.2 to 123. The next would be
    // 98.4 and is held at the lower limit of 120.
    QCOMPARE(sizes, (QList<double>{192, 154, 123, 120, 120}));

    // Hiding the grid leaves what was playing paused; the size stays.
    w.h.backend.setProperty("playing", false);
    // playing was set by hand to what the togglePlay() above leads to. Without clearing the log,
    // that earlier call would hide whether closing the grid makes another.
    w.h.backend.clearCalls();
    w.key(Qt::Key_M, Qt::ControlModifier);
    QVERIFY(!w.eval("win.gridShown").toBool());
    QCOMPARE(actions(w.h.backend), QStringList());
    w.key(Qt::Key_M, Qt::ControlModifier);
    QTRY_VERIFY(w.h.find(QStringLiteral("grid")));
    // The size is kept in the window and not in the grid, so a grid shown again takes up the 120
    // at which the shrinking stopped.
    QCOMPARE(w.h.find(QStringLiteral("grid"))->property("tileSize").toDouble(), 120.0);

    // Nothing to show in an empty playlist.
    w.key(Qt::Key_M, Qt::ControlModifier);
    // The playlist is emptied while the grid is hidden, so the next Ctrl+M is a request to open it
    // and has to be ignored.
    w.h.backend.setProperty("playlistCount", 0);
    w.key(Qt::Key_M, Qt::ControlModifier);
    QVERIFY(!w.eval("win.gridShown").toBool());
}

// opensNew is what go() will answer. False means that the picked file is the one already open
// behind the grid: it was paused for the grid and has to be resumed, unless it is playing already,
// where a toggle would stop it.
void TestWindowKeys::pickingFromTheGrid_data()
{
    QTest::addColumn<bool>("opensNew");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("another file") << true << false << QStringList{"go(2)"};
    QTest::newRow("the paused file behind") << false << false << QStringList{"go(2)", "togglePlay()"};
    QTest::newRow("the playing file behind") << false << true << QStringList{"go(2)"};
}

void TestWindowKeys::pickingFromTheGrid()
{
    QFETCH(bool, opensNew);
    QFETCH(bool, playing);
    QFETCH(QStringList, expected);

    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    w.h.engine().addImageProvider(QStringLiteral("thumbnail"), new StubThumbnails);
    // The window decides by the return value of go(), so the stub has to know its answer before
    // the tile is picked.
    w.h.backend.setAnswer(QStringLiteral("go"), opensNew);
    w.eval("win.gridShown = true");
    QTRY_VERIFY(w.h.find(QStringLiteral("grid")));
    // Set only after the grid is up: opening it over a playing file would add a togglePlay() of
    // its own. The log is cleared for the same reason.
    w.h.backend.setProperty("playing", playing);
    w.h.backend.clearCalls();
    // The grid starts on the current file, index 1, so one step to the right picks index 2. Every
    // row therefore expects go(2), and only the answer to it differs.
    w.key(Qt::Key_Right);
    w.key(Qt::Key_Return);
    QVERIFY(!w.eval("win.gridShown").toBool());
    QCOMPARE(actions(w.h.backend), expected);

    // Escape closes it without a call.
    w.eval("win.gridShown = true");
    QTRY_VERIFY(w.h.find(QStringLiteral("grid")));
    w.h.backend.clearCalls();
    w.key(Qt::Key_Escape);
    QVERIFY(!w.eval("win.gridShown").toBool());
    QVERIFY(w.eval("win.overlayShown").toBool()); // the grid took the key
    QCOMPARE(actions(w.h.backend), QStringList());
}

// While the grid is shown, keys meant for the player behind it have to do nothing, but keys that
// concern the window as a whole still work.
void TestWindowKeys::gridTakesThePlayerKeys()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    w.h.engine().addImageProvider(QStringLiteral("thumbnail"), new StubThumbnails);
    w.eval("win.gridShown = true");
    QTRY_VERIFY(w.h.find(QStringLiteral("grid")));
    w.h.backend.clearCalls();
    // Delete matters most here: it would put the file behind the grid in the Trash, which need not
    // be the tile in focus.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_5, Qt::Key_R, Qt::Key_M, Qt::Key_Delete, Qt::Key_Tab})
        w.key(key);
    QCOMPARE(actions(w.h.backend), QStringList());
    // Tab would have hidden the controls, so their being shown proves that the grid kept that key
    // too. No backend call would have told.
    QVERIFY(w.eval("win.overlayShown").toBool());

    w.key(Qt::Key_O, Qt::ControlModifier);
    w.key(Qt::Key_F);
    QCOMPARE(actions(w.h.backend), QStringList{"openDialog()"});
    QTRY_VERIFY(w.eval("win.fullscreen").toBool());
}

void TestWindowKeys::clicks_data()
{
    QTest::addColumn<Medium>("medium");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("fullscreen");

    QTest::newRow("one on a video") << Medium::Video << 1 << QStringList{"togglePlay()"} << false;
    // The first click toggles before anyone can know that a second will follow. The second toggles
    // back, so the two calls cancel out and play goes on in full screen.
    QTest::newRow("double on a video keeps it playing")
        << Medium::Video << 2 << QStringList{"togglePlay()", "togglePlay()"} << true;
    QTest::newRow("one on a picture") << Medium::Picture << 1 << QStringList() << false;
    QTest::newRow("double on a picture") << Medium::Picture << 2 << QStringList() << true;
    QTest::newRow("one on the empty window") << Medium::Nothing << 1 << QStringList{"openDialog()"} << false;
}

void TestWindowKeys::clicks()
{
    QFETCH(Medium, medium);
    QFETCH(int, clicks);
    QFETCH(QStringList, expected);
    QFETCH(bool, fullscreen);

    Window w;
    QVERIFY(w.start(m_picture, medium));
    // With the controls hidden, the click falls on the medium and cannot land on a button.
    w.eval("win.overlayShown = false");
    // Any point well inside the window would do.
    const QPoint centre(480, 270);
    // mouseDClick() sends both presses and releases of the pair, so handlers for a single click
    // run as well; the two togglePlay() calls come from that.
    if (clicks == 2)
        QTest::mouseDClick(w.window, Qt::LeftButton, Qt::NoModifier, centre);
    else
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, centre);
    QTRY_COMPARE(actions(w.h.backend), expected);
    QTRY_COMPARE(w.eval("win.fullscreen").toBool(), fullscreen);
}

// A usual notch is 120 units and changes the volume by 0.05. Smaller turns count in proportion, so
// -60 gives -0.025, and an angle of 0 gives no call.
void TestWindowKeys::wheelChangesTheVolumeOfASong()
{
    // The pixel delta is left null, so the angle is the only measure of the turn. sendEvent()
    // delivers the event before it returns, which lets the calls be compared without waiting.
    const auto wheel = [](QQuickWindow *window, int angle) {
        const QPointF at(480, 270);
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window, &event);
    };
    {
        // Each part has a scope of its own, so the first window is gone before the second one asks
        // to be activated.
        Window w;
        QVERIFY(w.start(m_picture, Medium::Song));
        w.eval("win.overlayShown = false");
        wheel(w.window, 120);
        wheel(w.window, -60);
        wheel(w.window, 0);
        QCOMPARE(actions(w.h.backend), (QStringList{"changeVolume(0.05)", "changeVolume(-0.025)"}));
        // The level display comes up although the controls are hidden.
        QVERIFY(w.h.find(QStringLiteral("levelOsd"))->property("shown").toBool());
        QCOMPARE(w.h.find(QStringLiteral("levelCaption"))->property("text").toString(), QStringLiteral("Volume"));
    }
    {
        Window w;
        QVERIFY(w.start(m_picture, Medium::Nothing));
        wheel(w.window, 120);
        // With nothing open the wheel does nothing, unlike the Up and Down keys, which still
        // change the volume then.
        QCOMPARE(actions(w.h.backend), QStringList());
    }
}

// The pointer is hidden only if it has rested for about a second, the controls are hidden, a
// medium is open and the grid is not shown. The parts below change one of these at a time.
// win.still tells of the rest alone, so it can be true while the pointer stays visible.
void TestWindowKeys::pointerHidesWhenStill()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    // The shape the window really shows, not what some handler would like.
    const auto shape = [&] { return w.window->cursor().shape(); };

    w.eval("win.overlayShown = false");
    QElapsedTimer moved;
    // Started before the moves, so the time measured can come out too long but never too short for
    // the lower bound below.
    moved.start();
    QTest::mouseMove(w.window, QPoint(400, 200));
    // Two different points make sure of at least one real movement, wherever the pointer was
    // before.
    QTest::mouseMove(w.window, QPoint(402, 200));
    QVERIFY(!w.eval("win.still").toBool());
    QCOMPARE(shape(), Qt::ArrowCursor);
    // Hidden while the pointer rests: no movement comes to apply it.
    QTRY_COMPARE_WITH_TIMEOUT(shape(), Qt::BlankCursor, 5000);
    // 950 ms is a full second less those 5 %.
    QVERIFY(moved.elapsed() >= 950); // a coarse timer may fire up to 5 % early
    QVERIFY(w.eval("win.still").toBool());

    QTest::mouseMove(w.window, QPoint(410, 200));
    QVERIFY(!w.eval("win.still").toBool());
    QCOMPARE(shape(), Qt::ArrowCursor);

    // With the controls shown it never hides.
    w.eval("win.overlayShown = true");
    // The rest has to be noticed first. Checking the arrow earlier would prove nothing, because
    // the pointer is not due to hide yet.
    QTRY_VERIFY_WITH_TIMEOUT(w.eval("win.still").toBool(), 5000);
    QCOMPARE(shape(), Qt::ArrowCursor);

    // Nothing open: a pointing hand, at once.
    w.h.backend.changeItem({{"hasMedia", false}});
    // No mouse move comes in between: the shape has to follow the open medium by itself. The hand
    // fits what a click does then, which is to open the file dialog.
    QCOMPARE(shape(), Qt::PointingHandCursor);
    w.h.backend.changeItem({{"hasMedia", true}, {"hasVideo", true}});
    QCOMPARE(shape(), Qt::ArrowCursor);

    // Over the grid neither, with the controls hidden.
    w.eval("win.overlayShown = false");
    w.eval("win.gridShown = true");
    QTest::mouseMove(w.window, QPoint(420, 200));
    // The move above makes still false again, so this waits for a new rest over the grid and does
    // not accept the old one.
    QTRY_VERIFY_WITH_TIMEOUT(w.eval("win.still").toBool(), 5000);
    QCOMPARE(shape(), Qt::ArrowCursor);
}

// Shift turns the rotate(90) of the plain key into its opposite.
void TestWindowKeys::shiftRTurnsLeft()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Picture));
    w.key(Qt::Key_R, Qt::ShiftModifier);
    QCOMPARE(actions(w.h.backend), QStringList{"rotate(-90)"});
}

// The help is as wide as the texts it shows now: after a language with
// longer texts, shorter ones narrow it again.
void TestWindowKeys::helpFitsItsTexts()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    // Wide enough that the texts and not the window limit the help. In a narrow window its width
    // could be the same in both languages.
    w.window->resize(1900, 1000);
    QTRY_COMPARE(w.window->width(), 1900);
    w.key(Qt::Key_F1);
    QTRY_VERIFY(w.eval("help.opened").toBool());
    // The implicit width is 0 until the rows have been laid out, and a measure taken then would be
    // useless for the comparison.
    QTRY_VERIFY(w.eval("help.contentItem.implicitWidth").toDouble() > 0);
    const double english = w.eval("help.width").toDouble();
    const double widest = w.eval("help.contentItem.implicitWidth").toDouble();
    QVERIFY(w.h.setLanguage(QStringLiteral("de")));
    // Asks for a difference only. Without this wait the test could switch back before the layout
    // had followed the German texts, and would then pass without having tried anything.
    QTRY_VERIFY(w.eval("help.width").toDouble() != english);
    QVERIFY(w.h.setLanguage(QStringLiteral("en")));
    // The contents narrow first and the popup takes its width from them, so they are awaited
    // before the popup is compared.
    QTRY_COMPARE(w.eval("help.contentItem.implicitWidth").toDouble(), widest);
    QCOMPARE(w.eval("help.width").toDouble(), english);
}

void TestWindowKeys::dropsOpenUrlsOnly()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Nothing));
    // Plays a whole drag, because Qt Quick finds its target while the drag enters and moves; a
    // drop on its own would reach no drop area. Returns whether the drop was accepted. The events
    // only borrow the data, which stays with the caller.
    const auto drop = [&](QMimeData *data) {
        const QPoint at(480, 270);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(w.window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(w.window, &move);
        QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(w.window, &dropped);
        return dropped.isAccepted();
    };

    QMimeData text;
    text.setText(QStringLiteral("some words"));
    // Both halves count: the drop has to be refused, and the backend must not hear of it.
    QVERIFY(!drop(&text));
    QCOMPARE(actions(w.h.backend), QStringList());

    QMimeData files;
    // A local path with a space and a remote URL. Both have to arrive unchanged and in this order,
    // in a single call and not one per file.
    const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/m/a b.jpg")),
                           QUrl(QStringLiteral("https://example.org/x.mkv"))};
    files.setUrls(urls);
    QVERIFY(drop(&files));
    const QList<QVariantList> opened = w.h.backend.callsTo(QStringLiteral("openUrls"));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().value<QList<QUrl>>(), urls);
}

// The open help keeps the player's keys to itself, while the keys that concern it, which are the
// question mark, F1 and Escape, still close it.
void TestWindowKeys::helpHoldsTheKeys()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    QQuickItem *help = w.h.find(QStringLiteral("help"));
    // A popup need not be among the items that find() searches, so being known to the window by
    // its id is enough.
    QVERIFY(help || w.eval("help !== null").toBool());
    const auto opened = [&] { return w.eval("help.opened").toBool(); };
    // Closed once its closing fade is over: until then it still holds the keys.
    const auto closed = [&] { return !w.eval("help.visible").toBool(); };

    w.key(Qt::Key_Question);
    QTRY_VERIFY(opened());
    w.key(Qt::Key_Space);
    w.key(Qt::Key_Left);
    w.key(Qt::Key_I);
    QCOMPARE(actions(w.h.backend), QStringList());
    QVERIFY(!w.eval("infoCard.opened").toBool());
    w.key(Qt::Key_Question);
    QTRY_VERIFY(closed());

    w.key(Qt::Key_F1);
    QTRY_VERIFY(opened());
    w.key(Qt::Key_F1);
    QTRY_VERIFY(closed());

    w.key(Qt::Key_F1);
    QTRY_VERIFY(opened());
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(closed());
    QVERIFY(w.eval("win.overlayShown").toBool()); // the popup took Escape

    // The popup fits the window, with 20 pixels to spare on each side.
    w.key(Qt::Key_F1);
    QTRY_VERIFY(opened());
    QVERIFY(w.eval("help.height <= win.height - 40 && help.width <= win.width - 40").toBool());
    QCOMPARE(w.eval("help.padding").toDouble(), 24.0);
}

// The section of the medium shown comes first, the other kind second, and the keys for any file
// close the list.
void TestWindowKeys::helpListsTheMediumShownFirst_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QStringList>("sections");

    QTest::newRow("picture") << true << QStringList{"Pictures", "Videos and music", "Any file"};
    QTest::newRow("video") << false << QStringList{"Videos and music", "Pictures", "Any file"};
}

void TestWindowKeys::helpListsTheMediumShownFirst()
{
    QFETCH(bool, picture);
    QFETCH(QStringList, sections);

    Window w;
    QVERIFY(w.start(m_picture, picture ? Medium::Picture : Medium::Video));
    // The list is a property of the popup and can be read before the help has been opened.
    const QVariantList rows = w.eval("help.shortcutList").toList();
    QStringList headers;
    QHash<QString, QStringList> rowsOf; // "keys|action" per section
    QString section;
    // The rows form one flat list. A header has no keys and carries its section's title as its
    // action, and the rows after it belong to that section until the next header.
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        if (row.value("header").toBool()) {
            QCOMPARE(row.value("keys").toString(), QString());
            section = row.value("action").toString();
            headers << section;
        } else {
            rowsOf[section] << row.value("keys").toString() + QLatin1Char('|') + row.value("action").toString();
        }
    }
    QCOMPARE(headers, sections);
    // Whole lists are compared, so order and wording count: a shortcut that is added, moved or
    // reworded in the help has to be changed here too.
    QCOMPARE(rowsOf.value("Pictures"), (QStringList{
        "← →|Previous or next file", "Home  End|First or last file", "+  −|Zoom in or out",
        "0|Fit to the window", "1|Actual size", "← → ↑ ↓|Move around, zoomed in",
        "R  Shift+R|Turn right or left", "Space|Pause or play an animation", "Ctrl+P|Print",
        "E|Edit in Quindle"}));
    QCOMPARE(rowsOf.value("Videos and music"), (QStringList{
        "Space|Play or pause", "← →|Back or forward 5 seconds", "Shift+← →|Back or forward 1 second",
        "0 – 9|Jump to that tenth of the way", "Home|Back to the start", ",  .|Step one frame back or forward",
        "PgUp  PgDn|Previous or next chapter", "[  ]|Slower or faster", "Backspace|Normal speed",
        "↑ ↓|Louder or quieter", "M|Mute", "R|Loop, or stop looping", "C|Next subtitles, or off",
        "A|Next audio track", "Ctrl+S|Save the frame", "E|Trim in Brasky"}));
    QCOMPARE(rowsOf.value("Any file"), (QStringList{
        "N  P|Next or previous file", "Ctrl+M|Every file in the folder", "Ctrl++  Ctrl+−|Bigger or smaller tiles",
        "Tab|Show or hide the controls", "F|Fullscreen", "I|What's in the file",
        "Ctrl+C|Copy the picture or the frame", "Delete|Move to the Trash", "Ctrl+Z|Bring back from the Trash",
        "Ctrl+O|Open files", "?|Show or hide the shortcuts", "Q|Quit"}));
    // The exact characters: arrows U+2190 to U+2193, minus U+2212, dash U+2013.
    QVERIFY(rowsOf.value("Pictures").at(5).startsWith(QStringLiteral("\u2190 \u2192 \u2191 \u2193|")));
    // Written as escapes because a hyphen in place of the minus sign could hardly be told apart by
    // eye in the lists above. Positions count from 0 within a section.
    QVERIFY(rowsOf.value("Pictures").at(2).startsWith(QStringLiteral("+  \u2212|")));
    QVERIFY(rowsOf.value("Videos and music").at(3).startsWith(QStringLiteral("0 \u2013 9|")));

    // The rows follow the medium while the help is open.
    w.key(Qt::Key_F1);
    QTRY_VERIFY(w.eval("help.opened").toBool());
    w.h.backend.changeItem({{"isPicture", !picture}});
    // Flipping isPicture moves the second section to the top, so row 0 now has to be the header
    // that came second before.
    QCOMPARE(w.eval("help.shortcutList[0].action").toString(), sections.at(1));

    // A header spans both columns in capitals; keys are bold monospace.
    QQuickItem *header = inHelp(w, QStringLiteral("helpHeader"));
    QVERIFY(header);
    // The capitals come from the font. The text itself keeps its normal case, which is why the
    // lists above compare with "Pictures".
    QCOMPARE(header->property("font").value<QFont>().capitalization(), QFont::AllUppercase);
    QQuickItem *keys = inHelp(w, QStringLiteral("helpKeys"));
    QVERIFY(keys);
    QCOMPARE(keys->property("font").value<QFont>().family(), QStringLiteral("monospace"));
    QVERIFY(keys->property("font").value<QFont>().bold());
}

namespace {

// Translates every text, so that what stays as it was is seen not to be.
class MarkingTranslator : public QTranslator
{
public:
    // Context, disambiguation and plural number are ignored, so "Quit" becomes «Quit» wherever it
    // is translated.
    QString translate(const char *, const char *source, const char *, int) const override
    {
        return QStringLiteral("«") + QString::fromUtf8(source) + QStringLiteral("»");
    }
    // The base class calls itself empty as long as no file has been loaded, and installing an
    // empty translator does not announce a change of language.
    bool isEmpty() const override { return false; }
};

} // namespace

// Every text that passes through translation gets a mark. The marks then have to be on each action
// and on none of the key texts.
void TestWindowKeys::helpKeyTextsAreNotTranslated()
{
    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Installing a translator does not refresh QML bindings by itself; retranslate() evaluates
    // them again.
    w.h.engine().retranslate();
    const QVariantList rows = w.eval("help.shortcutList").toList();
    // Removed before the checks, because a failed QVERIFY leaves the function at once and would
    // skip this clean-up.
    QCoreApplication::removeTranslator(&translator);
    w.h.engine().retranslate();

    // There are three headers, so more than three rows means that real shortcuts are among them.
    // This also keeps the loop from passing on an empty list.
    QVERIFY(rows.size() > 3);
    QCOMPARE(rows.first().toMap().value("action").toString(), QStringLiteral("«Videos and music»"));
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        QVERIFY(row.value("action").toString().startsWith(QStringLiteral("«")));
        QVERIFY2(!row.value("keys").toString().contains(QStringLiteral("«")), qPrintable(row.value("keys").toString()));
    }
}

// The two rows with the help open matter because it holds back other keys; quitting has to get
// through all the same.
void TestWindowKeys::quitKeysCloseTheWindow_data()
{
    QTest::addColumn<bool>("helpOpen");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("Q") << false << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Q") << false << int(Qt::ControlModifier);
    QTest::newRow("Q with the help open") << true << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Q with the help open") << true << int(Qt::ControlModifier);
}

void TestWindowKeys::quitKeysCloseTheWindow()
{
    QFETCH(bool, helpOpen);
    QFETCH(int, modifiers);

    Window w;
    QVERIFY(w.start(m_picture, Medium::Video));
    if (helpOpen) {
        w.key(Qt::Key_F1);
        QTRY_VERIFY(w.eval("help.opened").toBool());
    }
    w.key(Qt::Key_Q, Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!w.window->isVisible());
    // Exactly one close(), so neither the key nor the closing of the window may report it a second
    // time.
    QCOMPARE(actions(w.h.backend), QStringList{"close()"});
}

// The moc output is included below because the class with Q_OBJECT is defined in a source file,
// and the generated code has to see that definition.
PELMORA_WINDOW_TEST_MAIN(TestWindowKeys)

#include "tst_windowkeys.moc"
