/*
 * Runs the media grid in a window of its own, with a stub backend for the playlist and a thumbnail
 * provider that records what is asked of it. load() publishes the playlist and then builds the
 * view, so a test starts with a grid that is laid out in an active window; cleanup() takes that
 * view down again. The tests send key and mouse events and read the outcome from the inner view's
 * currentIndex, from the picked and closed signals, or from the recorded ids, sizes and times. The
 * prefix of an id tells a flip-book frame from a still thumbnail.
 */
#include "qmlview.h"
#include "windowharness.h"
#include "stubbackend.h"
#include "stubthumbnails.h"
#include "theme.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// One fixed stamp for every path, so the tests can work out each id in advance.
constexpr qint64 stamp = 1700000000000;

// The grid as the window holds it, with window shortcuts around it that
// record what reaches them and a handler behind it that records clicks.
const QByteArray host = R"(
Item {
    id: host
    anchors.fill: parent
    property var fired: []
    property int clicksBehind: 0
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: host.clicksBehind++
    }
    MediaGrid {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        focus: true
        backend: stub
    }
    Shortcut { sequences: ["Space"]; onActivated: host.fired = host.fired.concat(["Space"]) }
    Shortcut { sequences: ["5"]; onActivated: host.fired = host.fired.concat(["5"]) }
    Shortcut { sequences: ["X"]; onActivated: host.fired = host.fired.concat(["X"]) }
    Shortcut { sequences: ["Ctrl+O"]; onActivated: host.fired = host.fired.concat(["Ctrl+O"]) }
    Shortcut { sequences: ["F"]; onActivated: host.fired = host.fired.concat(["F"]) }
    Shortcut { sequences: ["Q"]; onActivated: host.fired = host.fired.concat(["Q"]) }
}
)";

// Stands in for the backend's kindOf and goes by the suffix alone; whatever is neither .mkv nor
// .mp3 counts as a picture.
QString kindByName(const QString &path)
{
    if (path.endsWith(QLatin1String(".mkv")))
        return QStringLiteral("video");
    if (path.endsWith(QLatin1String(".mp3")))
        return QStringLiteral("audio");
    return QStringLiteral("picture");
}

// Builds the id a still thumbnail is asked with. The slashes of the path are escaped, so the first
// plain slash ends the stamp: /music/cover.jpg becomes 1700000000000/%2Fmusic%2Fcover.jpg. It
// matches a recorded id only for paths whose other characters need no escape, as Qt Quick undoes
// some of them on the way.
QString idOf(const QString &path)
{
    return QString::number(stamp) + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

// Numbers are padded to three digits, p000 to p199 for 200 files, so the paths differ and sort in
// playlist order. The files don't exist; the stubs answer for them.
QStringList files(int count, const QString &suffix = QStringLiteral(".jpg"))
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/media/pictures/p%1").arg(i, 3, 10, QLatin1Char('0')) + suffix;
    return paths;
}

} // namespace

class MediaGridTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void thumbnailsAskedAtTheDecodeSize();
    void songTileShowsItsNameAndAsksNothing();
    void startsCentredOnTheCurrentFile();
    void keys();
    void keysThatPassThrough();
    void tapsPickAndClicksStayInTheGrid();
    void pointerPicksWithoutStealingTheKeyPick();
    void flipBookAfterARest();
    void crossingVideosStartsNoFlipBook();

private:
    // The default width of 1008 leaves 1000 for the view, which makes four columns; the index
    // arithmetic in the tests depends on that.
    void load(const QStringList &playlist, int current, QSize size = QSize(1008, 800));
    QQuickItem *gridView() const { return findItem(*m_view, QStringLiteral("gridView")); }
    // May be null: the view creates items just for the part in or near sight. Tests therefore wait
    // for a tile before they use one that may not be there yet.
    QQuickItem *tile(int index) const;
    QPoint centreOf(int index) const;
    int current() const { return gridView()->property("currentIndex").toInt(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_view->window(), key, modifiers);
    }

    StubBackend m_backend;
    Theme m_theme;
    StubThumbnails *m_thumbnails = nullptr; // owned by the view's engine
    // Declared last and so destroyed first, while the backend and the theme its QML refers to
    // still exist.
    std::unique_ptr<QmlView> m_view;
};

void MediaGridTest::init()
{
    // The backend outlives the single test, so calls recorded earlier have to go before a test
    // counts its own.
    m_backend.clearCalls();
    m_backend.setAnswers(QStringLiteral("kindOf"), [](const QVariantList &args) {
        return QVariant(kindByName(args.value(0).toString()));
    });
    // The stamp is given as text, the form in which it appears in the ids.
    m_backend.setAnswer(QStringLiteral("fileStamp"), QString::number(stamp));
}

void MediaGridTest::cleanup()
{
    // Destroying the view takes its engine and the provider along, so the plain pointer must be
    // cleared too or it would dangle.
    m_view.reset();
    m_thumbnails = nullptr;
}

void MediaGridTest::load(const QStringList &playlist, int current, QSize size)
{
    // The playlist is set before the view exists, so the grid is created with the right files and
    // current index and doesn't have to catch up.
    m_backend.setProperty("playlist", playlist);
    m_backend.setProperty("playlistCount", playlist.size());
    m_backend.setProperty("playlistIndex", current);
    // A new provider for each view, since the engine of the previous one owned and deleted the
    // last.
    m_thumbnails = new StubThumbnails;
    QmlSetup setup;
    setup.context = {{QStringLiteral("stub"), QVariant::fromValue<QObject *>(&m_backend)},
                     {QStringLiteral("theme"), QVariant::fromValue<QObject *>(&m_theme)}};
    setup.providers = {{QStringLiteral("thumbnail"), m_thumbnails}};
    m_view = showQmlItem(host, size, setup);
    QVERIFY(m_view);
    // Key events and shortcuts work only in an active window. Without this wait the first key of a
    // test could be lost.
    m_view->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_view->window()));
    // Until the layout has run the view has no width, and columns and tile positions would be
    // worthless.
    QTRY_VERIFY(gridView()->width() > 0);
}

QQuickItem *MediaGridTest::tile(int index) const
{
    QQuickItem *view = gridView();
    QQuickItem *found = nullptr;
    // itemAtIndex belongs to the QML type and has no public C++ header, so it is called by name.
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
    return found;
}

QPoint MediaGridTest::centreOf(int index) const
{
    QQuickItem *item = tile(index);
    Q_ASSERT(item);
    // The item fills a whole cell, including the gap of 8 to the right and below. In a cell 250
    // wide the tile takes 242, and 250 / 2 - 4 = 121 is its middle.
    const QPointF local(item->width() / 2 - 4, item->height() / 2 - 4); // the tile, not the gap
    return item->mapToScene(local).toPoint();
}

void MediaGridTest::layout_data()
{
    QTest::addColumn<qreal>("tileSize");
    QTest::addColumn<int>("viewWidth");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSizeF>("tile");
    QTest::addColumn<QSize>("decode");

    // Columns are the whole number of tileSize + 8 that fit, and the cells then share out the
    // width: 1000 / 248 gives 4 columns of 250, so tiles are 242 wide and 181.5, rounded to 182,
    // high. The decode width is the tile's rounded up to a multiple of 80, with a height of three
    // quarters: 242 becomes 320x240.
    QTest::newRow("240 in 1000") << 240.0 << 1000 << 4 << QSizeF(242, 182) << QSize(320, 240);
    // 1000 / 128 gives 7 columns. 1000 / 7 is cut to 142, so the tile is 134 wide and the few
    // pixels left over stay empty.
    QTest::newRow("smallest tiles") << 120.0 << 1000 << 7 << QSizeF(134, 101) << QSize(160, 120);
    QTest::newRow("largest tiles") << 720.0 << 1000 << 1 << QSizeF(992, 744) << QSize(1040, 780);
    // Not even one tile of 240 fits, but there is still one column, and the tile shrinks to 192.
    QTest::newRow("narrower than one tile") << 240.0 << 200 << 1 << QSizeF(192, 144) << QSize(240, 180);
    // Two columns need 2 x 248 = 496. At 495 a single tile takes the whole width; one pixel more,
    // in the next row, makes two.
    QTest::newRow("just under two tiles") << 240.0 << 495 << 1 << QSizeF(487, 365) << QSize(560, 420);
    // A tile of exactly 240 is already a multiple of 80, so it is decoded at its own size and not
    // one step up.
    QTest::newRow("exactly two tiles") << 240.0 << 496 << 2 << QSizeF(240, 180) << QSize(240, 180);
}

void MediaGridTest::layout()
{
    QFETCH(qreal, tileSize);
    QFETCH(int, viewWidth);
    QFETCH(int, columns);
    QFETCH(QSizeF, tile);
    QFETCH(QSize, decode);

    // The view has a margin of 8 on the left and none on the right.
    load(files(30), 0, QSize(viewWidth + 8, 800));
    QQuickItem *grid = findItem(*m_view, QStringLiteral("grid"));
    grid->setProperty("tileSize", tileSize);
    QQuickItem *view = gridView();
    QCOMPARE(view->width(), qreal(viewWidth));
    QCOMPARE(view->position(), QPointF(8, 8));
    QCOMPARE(view->height(), 800.0 - 16);
    QCOMPARE(view->property("columns").toInt(), columns);
    QCOMPARE(view->property("cellWidth").toReal(), tile.width() + 8);
    QCOMPARE(view->property("cellHeight").toReal(), tile.height() + 8);
    // The local variable tile from QFETCH hides the method of the same name, hence this->.
    QTRY_VERIFY(this->tile(0));
    auto *thumbnail = this->tile(0)->findChild<QQuickItem *>(QStringLiteral("gridThumbnail"));
    QVERIFY(thumbnail);
    QCOMPARE(thumbnail->size(), tile);
    QCOMPARE(thumbnail->property("sourceSize").toSize(), decode);
}

void MediaGridTest::thumbnailsAskedAtTheDecodeSize()
{
    // The names hold characters that mean something in a URL: # starts a fragment, ? a query and %
    // an escape. Left unescaped they would cut the id short or garble it.
    const QStringList playlist{QStringLiteral("/media/a b/x#1.jpg"), QStringLiteral("/media/clip 100%.mkv"),
                               QStringLiteral("/media/ü/ö?.png")};
    load(playlist, 0);
    QTRY_COMPARE(m_thumbnails->requests().size(), 3);
    // Qt Quick hands the provider the id with harmless escapes such as %20
    // undone; the provider decodes the rest.
    QStringList paths;
    for (const QString &id : m_thumbnails->ids()) {
        QCOMPARE(id.section(QLatin1Char('/'), 0, 0), QString::number(stamp));
        // Everything after the first slash is the path. Its own slashes are still escaped, so they
        // don't get in the way of the split.
        paths << QUrl::fromPercentEncoding(id.section(QLatin1Char('/'), 1).toUtf8());
    }
    // The order in which requests arrive isn't fixed, so both lists are sorted before they are
    // compared.
    paths.sort();
    QStringList expected = playlist;
    expected.sort();
    QCOMPARE(paths, expected);
    // arg() fills only the lowest marker, %1, so %2F and %23 survive as they are. A second arg()
    // on this string would replace the %2.
    QVERIFY(m_thumbnails->ids().contains(QStringLiteral("%1/%2Fmedia%2Fa b%2Fx%231.jpg").arg(stamp)));
    for (const StubThumbnails::Request &request : m_thumbnails->requests())
        QCOMPARE(request.size, QSize(320, 240));
    // The stamp is asked for each path, so an edited file gets a new id.
    QCOMPARE(m_backend.callsTo(QStringLiteral("fileStamp")).size(), 3);
}

void MediaGridTest::songTileShowsItsNameAndAsksNothing()
{
    // The markup has no closing tags on purpose: a slash would end the folder part there, and the
    // name shown would begin after it.
    const QStringList playlist{QStringLiteral("/music/<b>loud & <i>clear<br><img src=x>.mp3"),
                               QStringLiteral("/music/cover.jpg")};
    load(playlist, 1);
    QTRY_COMPARE(m_thumbnails->requests().size(), 1);
    QCOMPARE(m_thumbnails->ids(), QStringList{idOf(playlist[1])}); // plain characters only

    auto *name = tile(0)->findChild<QQuickItem *>(QStringLiteral("gridSongName"));
    QVERIFY(name && name->isVisible());
    QCOMPARE(name->property("text").toString(), QStringLiteral("<b>loud & <i>clear<br><img src=x>.mp3"));
    QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
    // Both kinds of tile contain both items, so what counts is which one is visible.
    QVERIFY(!tile(0)->findChild<QQuickItem *>(QStringLiteral("gridThumbnail"))->isVisible());
    QVERIFY(!tile(1)->findChild<QQuickItem *>(QStringLiteral("gridSongName"))->isVisible());
}

void MediaGridTest::startsCentredOnTheCurrentFile()
{
    // With four columns file 120 is in row 30, at 30 x 190 = 5700 in a view 784 high, so it is out
    // of sight unless the view starts scrolled.
    load(files(200), 120);
    QCOMPARE(current(), 120);
    QTRY_VERIFY(tile(120));
    const QRectF shown(QPointF(0, 0), gridView()->size());
    const QRectF placed = tile(120)->mapRectToItem(gridView(), tile(120)->boundingRect());
    QVERIFY2(shown.contains(placed), "the current tile is out of view");
    // Exact centring isn't required; the tile's middle may be up to one tile height from the
    // middle of the view.
    QVERIFY(std::abs(placed.center().y() - shown.center().y()) <= placed.height());
}

void MediaGridTest::keys()
{
    load(files(40), 5);
    // These signals are declared in QML and have no C++ member to point to, so the spies need the
    // string form.
    QSignalSpy picked(findItem(*m_view, QStringLiteral("grid")), SIGNAL(picked(int)));
    QSignalSpy closed(findItem(*m_view, QStringLiteral("grid")), SIGNAL(closed()));

    key(Qt::Key_Right);
    QCOMPARE(current(), 6);
    // Down adds a full row of four, 6 to 10, and Up takes it away again, 9 to 5.
    key(Qt::Key_Down); // four columns
    QCOMPARE(current(), 10);
    key(Qt::Key_Left);
    QCOMPARE(current(), 9);
    key(Qt::Key_Up);
    QCOMPARE(current(), 5);

    const qreal top = gridView()->property("contentY").toReal();
    key(Qt::Key_End);
    QCOMPARE(current(), 39);
    // The keys scroll just enough to bring their pick into view.
    QTRY_VERIFY(gridView()->property("contentY").toReal() > top);
    const QRectF placed = tile(39)->mapRectToItem(gridView(), tile(39)->boundingRect());
    QVERIFY(QRectF(QPointF(0, 0), gridView()->size()).contains(placed));
    key(Qt::Key_Home);
    QCOMPARE(current(), 0);
    // The top is originY and not necessarily 0, since a grid view may move its origin as it
    // creates and drops items.
    QTRY_COMPARE(gridView()->property("contentY").toReal(), gridView()->property("originY").toReal());

    key(Qt::Key_Right);
    // Return and the keypad's Enter are different keys, and each must pick the current file, here
    // index 1.
    key(Qt::Key_Return);
    key(Qt::Key_Enter);
    QCOMPARE(picked.size(), 2);
    QCOMPARE(picked.at(0).at(0).toInt(), 1);
    QCOMPARE(picked.at(1).at(0).toInt(), 1);
    QCOMPARE(closed.size(), 0);
    key(Qt::Key_Escape);
    QCOMPARE(closed.size(), 1);
}

void MediaGridTest::keysThatPassThrough()
{
    load(files(10), 0);
    QObject *root = m_view->rootObject();
    // All three have a shortcut in the host, so an empty list shows that the grid kept them to
    // itself. An unmoved current index shows that it did nothing else with them.
    key(Qt::Key_Space);
    key(Qt::Key_5);
    key(Qt::Key_X);
    QCOMPARE(root->property("fired").toStringList(), QStringList());
    QCOMPARE(current(), 0);

    // These belong to the window and must get past the grid while it has the focus, once each and
    // in this order.
    key(Qt::Key_O, Qt::ControlModifier);
    key(Qt::Key_F);
    key(Qt::Key_Q);
    QCOMPARE(root->property("fired").toStringList(), (QStringList{"Ctrl+O", "F", "Q"}));
}

void MediaGridTest::tapsPickAndClicksStayInTheGrid()
{
    load(files(3), 0, QSize(1008, 800));
    QSignalSpy picked(findItem(*m_view, QStringLiteral("grid")), SIGNAL(picked(int)));
    QTRY_VERIFY(tile(2));
    QTest::mouseClick(m_view->window(), Qt::LeftButton, Qt::NoModifier, centreOf(2));
    QTRY_COMPARE(picked.size(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 2);

    // Below the only row of tiles, nothing is there but the grid's black.
    QTest::mouseClick(m_view->window(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 700));
    QTest::mouseClick(m_view->window(), Qt::RightButton, Qt::NoModifier, QPoint(500, 700));
    QCOMPARE(picked.size(), 1);
    // Covers the click on the tile as well as the two on the empty area: none may reach what lies
    // behind the grid.
    QCOMPARE(m_view->rootObject()->property("clicksBehind").toInt(), 0);
}

void MediaGridTest::pointerPicksWithoutStealingTheKeyPick()
{
    load(files(60), 0);
    QTRY_VERIFY(tile(5));
    // The same point of the window is used throughout. What lies under it changes as the content
    // scrolls.
    const QPoint rest = centreOf(5);
    QTest::mouseMove(m_view->window(), rest);
    QTRY_COMPARE(current(), 5);

    key(Qt::Key_Right);
    QCOMPARE(current(), 6);
    // Tiles scrolling under the resting pointer are reported as hovered; the
    // pick made with the keys stays.
    QQuickItem *view = gridView();
    // Set up before the scroll, so the frame that follows it can't be missed.
    QSignalSpy frames(m_view->window(), &QQuickWindow::frameSwapped);
    view->setProperty("contentY", view->property("cellHeight").toReal() * 2);
    // Moved items are hovered again as the next frame is prepared; whether the
    // key's highlight gets a frame of its own is up to timing, so one is all
    // that can be waited for.
    QTRY_VERIFY(frames.size() >= 1);
    QTest::mouseMove(m_view->window(), rest); // the same place again
    QCoreApplication::processEvents();
    QCOMPARE(current(), 6);

    // A real movement picks what is under the pointer, scrolled content and all.
    QTest::mouseMove(m_view->window(), rest + QPoint(1, 1));
    // Tile 5 was under the pointer. Two rows of scrolling put 5 + 2 x 4 = 13 there, and one pixel
    // of movement doesn't leave that tile.
    QTRY_COMPARE(current(), 13); // two rows of four further down

    // A pick with the pointer does not scroll, even for a tile half in view.
    const qreal before = view->property("contentY").toReal();
    const qreal cell = view->property("cellHeight").toReal();
    const QPoint low(rest.x(), int(view->y() + view->height() - cell / 4));
    QTest::mouseMove(m_view->window(), low);
    QTRY_VERIFY(current() != 13);
    QCOMPARE(view->property("contentY").toReal(), before);
}

void MediaGridTest::flipBookAfterARest()
{
    QStringList playlist = files(4);
    playlist[2] = QStringLiteral("/media/videos/clip.mkv");
    load(playlist, 0);
    // All stills are in before the pointer moves, so what comes later belongs to the flip-book.
    QTRY_COMPARE(m_thumbnails->requests().size(), 4);

    // Read before the move, on the clock that also stamps the requests, so the measured rest can't
    // come out shorter than the real one.
    const qint64 rested = m_thumbnails->elapsed();
    QTest::mouseMove(m_view->window(), centreOf(2));
    QTRY_COMPARE(current(), 2);
    // The tenth frame has number 9. With 300 ms of rest and nine steps of 400 it is due after
    // about 3.9 seconds, well within the limit.
    QTRY_VERIFY_WITH_TIMEOUT(m_thumbnails->ids().contains(QStringLiteral("frame/9/") + idOf(playlist[2])), 15000);

    QList<StubThumbnails::Request> frames;
    for (const StubThumbnails::Request &request : m_thumbnails->requests())
        if (request.id.startsWith(QLatin1String("frame/")))
            frames << request;
    // Exactly ten at this point means that no frame was asked for twice or left out; the loop
    // below checks their order.
    QCOMPARE(frames.size(), 10);
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY2(frames.first().atMs - rested >= 285, "the flip-book started before the rest");
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames[i].id, QStringLiteral("frame/%1/").arg(i) + idOf(playlist[2]));
        QCOMPARE(frames[i].size, QSize(320, 240));
        if (i > 0)
            QVERIFY2(frames[i].atMs - frames[i - 1].atMs >= 380, qPrintable(QStringLiteral("frame %1").arg(i)));
    }
    auto *preview = tile(2)->findChild<QQuickItem *>(QStringLiteral("gridPreview"));
    QVERIFY(preview && preview->isVisible());
    // After the tenth frame it starts again from the first.
    QTRY_COMPARE_WITH_TIMEOUT(preview->property("frame").toInt(), 0, 5000);

    // Leaving the tile drops the preview.
    QTest::mouseMove(m_view->window(), centreOf(1));
    QTRY_COMPARE(current(), 1);
    // The preview must be gone from the tile, not merely hidden. Its removal may take a turn of
    // the event loop, hence the wait.
    QTRY_VERIFY(!tile(2)->findChild<QQuickItem *>(QStringLiteral("gridPreview")));
}

void MediaGridTest::crossingVideosStartsNoFlipBook()
{
    QStringList playlist;
    for (int i = 0; i < 4; ++i)
        playlist << QStringLiteral("/media/videos/clip%1.mkv").arg(i);
    playlist[0] = QStringLiteral("/media/pictures/still.jpg"); // the first pick wants no preview
    load(playlist, 0);
    QTRY_COMPARE(m_thumbnails->requests().size(), 4);
    // Drops the stills, so the first id to appear afterwards is what the rest led to.
    m_thumbnails->clear();

    // The keys pick too; every pick restarts the rest.
    QTest::mouseMove(m_view->window(), centreOf(1));
    QTest::mouseMove(m_view->window(), centreOf(2));
    // The key moves on from file 2 to file 3 while the pointer still rests on 2, so the flip-book
    // has to follow the current pick and not the pointer.
    key(Qt::Key_Right);
    QCOMPARE(current(), 3);
    // The first request is enough: had the rest counted from an earlier pick, its id would name
    // clip1 or clip2 and fail below.
    QTRY_VERIFY_WITH_TIMEOUT(!m_thumbnails->ids().isEmpty(), 5000);
    for (const QString &id : m_thumbnails->ids())
        QVERIFY2(id.endsWith(idOf(playlist[3])), qPrintable(id));
}

PELMORA_WINDOW_TEST_MAIN(MediaGridTest)

#include "tst_mediagrid.moc"
