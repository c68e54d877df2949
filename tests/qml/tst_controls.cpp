/*
 * Loads the real window in a WindowHarness, sets properties on its backend, and checks what the
 * overlay shows, where it lies and which backend calls a click or drag leads to. Nearly every test
 * goes through showMedium, which returns once the overlay is opaque, and then finds items by
 * object name. Each test row builds its own harness, so recorded calls and properties do not carry
 * over. The one thing shared is the atlas image, which initTestCase writes and previewTile reads.
 * Sizes follow from the window's width: at 1000 the timeline is 956 wide, and the pointer
 * positions are fractions of that.
 */
#include "windowharness.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QTemporaryDir>

// The controls overlay and the timeline.
class TestControls : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests. A test with a matching _data slot runs once for
    // each row that slot adds, and fetches the columns by name and type.
    void initTestCase();
    void mediaRowFollowsTheWidth_data();
    void mediaRowFollowsTheWidth();
    void pictureRow_data();
    void pictureRow();
    void controlsFitTheWidth_data();
    void controlsFitTheWidth();
    void scaleControl();
    void topRow_data();
    void topRow();
    void titleIsCutOnlyWhenItDoesNotFit_data();
    void titleIsCutOnlyWhenItDoesNotFit();

    void dragSeeksOnceOnRelease();
    void cancelledDragSeeksNothing();
    void unusableTimelineOffersNothing();
    void previewTile_data();
    void previewTile();
    void previewWithoutTiles();
    void chapterTicks();

    void volumeSlider();
    void rateCycle_data();
    void rateCycle();
    void controlButton_data();
    void controlButton();
    void buttonsCallTheBackend_data();
    void buttonsCallTheBackend();
    void tooltipAfterHover();

private:
    // Holds the atlas and removes it from disk when the test object goes, so it has to outlive
    // every window that loads the image.
    QTemporaryDir m_dir;
    // Path of the atlas, empty until initTestCase has saved it.
    QString m_atlas;
};

namespace {

// A window of that width showing a medium with its overlay.
QQuickWindow *showMedium(WindowHarness &h, int width, const QVariantMap &state)
{
    // Gives null when the window does not load, is not exposed or its overlay never fades in, so
    // callers check the result before using it.
    QQuickWindow *window = h.load();
    if (!window || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    // The new size reaches the items later, so tests that depend on it wait for the overlay's or
    // the timeline's width first.
    window->resize(width, 600);
    // The state goes in before hasMedia, so that what appears with the medium finds its values
    // already set.
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        h.backend.setProperty(it.key().toUtf8().constData(), it.value());
    h.backend.setProperty("hasMedia", true);
    // Once faded in.
    QObject *overlay = h.find("overlay")->property("item").value<QObject *>();
    // Clicks and grabbed pixels need the finished overlay. The wait ends only at full opacity and
    // gives up after Qt Test's default timeout.
    if (!overlay || !QTest::qWaitFor([overlay] { return overlay->property("opacity").toDouble() == 1.0; }))
        return nullptr;
    return window;
}

QStringList shownIn(QQuickItem *row, const QStringList &names)
{
    // The result keeps the order of the names asked for, not the order on screen. Tests that
    // compare without sorting rely on this. A name that is not found counts as hidden.
    QStringList shown;
    for (const QString &name : names) {
        QQuickItem *item = WindowHarness::findIn(row, name);
        // isVisible is also false when a parent is hidden, so a control in a hidden row is not
        // listed.
        if (item && item->isVisible())
            shown.append(name);
    }
    return shown;
}

// Every shown control of the overlay's rows, by object name.
QList<QQuickItem *> shownControls(QQuickItem *overlay)
{
    QList<QQuickItem *> shown;
    for (const char *row : {"topRow", "pictureRow", "mediaRow"}) {
        QQuickItem *item = WindowHarness::findIn(overlay, row);
        if (!item || !item->isVisible())
            continue;
        // Only direct children are looked at, and those without an object name are passed over, so
        // outOfPlace says nothing about them.
        for (QQuickItem *child : item->childItems()) {
            if (child->isVisible() && !child->objectName().isEmpty())
                shown.append(child);
        }
    }
    return shown;
}

// Each shown control lies inside the window less its margin of 22, and no
// two of one row overlap.
QString outOfPlace(QQuickWindow *window, QQuickItem *overlay)
{
    // In a window of 320 x 600 this leaves 22 to 298 across and 22 to 578 down.
    const QRectF inside = QRectF(0, 0, window->width(), window->height()).adjusted(22, 22, -22, -22);
    const QList<QQuickItem *> shown = shownControls(overlay);
    for (QQuickItem *item : shown) {
        const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Layouts may place items at fractions of a pixel, hence the slack of half a pixel. A
        // width below 1 means that the control was squeezed to nothing, which would otherwise pass
        // as lying inside.
        if (rect.left() < inside.left() - 0.5 || rect.right() > inside.right() + 0.5 || rect.top() < inside.top() - 0.5
            || rect.bottom() > inside.bottom() + 0.5 || rect.width() < 1)
            return QStringLiteral("%1 at %2..%3 of %4").arg(item->objectName()).arg(rect.left()).arg(rect.right())
                .arg(window->width());
        for (QQuickItem *other : shown) {
            // Controls are compared only with those of the same parent, so two different rows are
            // never measured against each other.
            if (other == item || other->parentItem() != item->parentItem())
                continue;
            const QRectF otherRect = other->mapRectToScene(QRectF(0, 0, other->width(), other->height()));
            // Rectangles that do not meet give an empty one of width 0. Neighbours may share up to
            // half a pixel through rounding.
            if (rect.intersected(otherRect).width() > 0.5)
                return QStringLiteral("%1 overlaps %2").arg(item->objectName(), other->objectName());
        }
    }
    // An empty string means that all is in place. Otherwise the text names the first control found
    // wrong, so a failed comparison prints the reason.
    return QString();
}

QPoint at(QQuickItem *item, double x, double y)
{
    // Scene coordinates are what the mouse functions of Qt Test take for a window. toPoint rounds
    // to whole pixels, so a test that expects an exact fraction has to pick a position that is
    // whole already.
    return item->mapToScene(QPointF(x, y)).toPoint();
}

// Ten minutes in milliseconds, second of three in the playlist, with subtitles and two audio
// tracks: each media control has a reason to show, and tests change single entries to take a
// reason away.
const QVariantMap video{{"hasVideo", true}, {"duration", 600000}, {"seekable", true},
                        {"playlistCount", 3}, {"playlistIndex", 1}, {"subtitleChoices", 1},
                        {"audioTracks", 2}, {"audioLabel", "English"}};

// A control missing from this list would go unnoticed by mediaRowFollowsTheWidth, whether it shows
// or not.
const QStringList mediaControls{"previousButton", "playButton", "nextButton", "backButton",
                                "forwardButton", "muteButton", "volumeSlider", "timeText",
                                "loopButton", "rateButton", "subtitlesButton", "audioButton",
                                "gridButton", "fullButton"};

} // namespace

QRgb tileColour(int tile)
{
    // For tiles 0 to 99 red runs from 0 to 198 and green from 255 down to 57, so no two tiles
    // share a colour and one pixel tells which tile is shown. Tile 75 is (150, 105, 128).
    return qRgb(tile * 2, 255 - tile * 2, 128);
}

void TestControls::initTestCase()
{
    // An atlas of 100 tiles of 16 x 9 in 10 columns, each tile one colour.
    QVERIFY(m_dir.isValid());
    QImage atlas(160, 90, QImage::Format_RGB32);
    for (int tile = 0; tile < 100; ++tile) {
        // Tiles run along the rows. Tile 75 is in column 5 of row 7, so it fills x 80 to 95 and y
        // 63 to 71.
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 16; ++x)
                atlas.setPixel(tile % 10 * 16 + x, tile / 10 * 9 + y, tileColour(tile));
        }
    }
    // The suffix picks the format, and PNG keeps colours exactly. A lossy format would break the
    // exact pixel comparison in previewTile.
    m_atlas = m_dir.filePath(QStringLiteral("atlas.png"));
    QVERIFY(atlas.save(m_atlas));
}

void TestControls::mediaRowFollowsTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<QStringList>("shown");

    // What is left below 720. The wider lists are built on top of this one, so a control added
    // here is expected at all the widths that use them.
    const QStringList narrow{"previousButton", "playButton", "nextButton", "muteButton", "timeText",
                             "gridButton", "fullButton"};
    const QStringList medium = narrow + QStringList{"backButton", "forwardButton", "loopButton",
                                                    "rateButton", "subtitlesButton"};
    // The set of controls changes at 720 and at 900. The rows test the last width before each
    // change and the first one after it.
    QTest::newRow("719") << 719 << video << narrow;
    // Looping, or a rate other than 1, brings its button back into the narrow row, so that a
    // setting that is on can be seen and turned off.
    QVariantMap looping = video;
    looping.insert("looping", true);
    QTest::newRow("719, looping") << 719 << looping << narrow + QStringList{"loopButton"};
    QVariantMap faster = video;
    faster.insert("rate", 1.25);
    QTest::newRow("719, faster") << 719 << faster << narrow + QStringList{"rateButton"};
    QTest::newRow("720") << 720 << video << medium;
    QTest::newRow("899") << 899 << video << medium;
    QTest::newRow("900") << 900 << video << medium + QStringList{"volumeSlider", "audioButton"};
    QVariantMap oneTrack = video;
    // The audio button needs a choice of tracks as well as the width: with one track it stays away
    // even at 900.
    oneTrack.insert("audioTracks", 1);
    QTest::newRow("900, one audio track") << 900 << oneTrack << medium + QStringList{"volumeSlider"};
    // Each entry takes away its own controls: one item in the playlist drops previous, next and
    // grid, no seeking drops back and forward, and no subtitle choices drop the subtitles button.
    // The two audio tracks remain, and so does their button.
    QVariantMap alone = video;
    alone.insert("playlistCount", 1);
    alone.insert("seekable", false);
    alone.insert("subtitleChoices", 0);
    QTest::newRow("900, alone, not seekable, no subtitles")
        << 900 << alone
        << QStringList{"playButton", "muteButton", "volumeSlider", "timeText", "loopButton", "rateButton",
                       "audioButton", "fullButton"};
}

void TestControls::mediaRowFollowsTheWidth()
{
    QFETCH(int, width);
    QFETCH(QVariantMap, state);
    QFETCH(QStringList, shown);

    WindowHarness h;
    QVERIFY(showMedium(h, width, state));
    QQuickItem *overlay = h.find("overlay");
    // The row picks its controls by width, so looking before the resize has arrived would test the
    // window's first size.
    QTRY_COMPARE(overlay->width(), double(width));
    QQuickItem *row = h.find("mediaRow");
    QVERIFY(row->isVisible());
    QVERIFY(!h.find("pictureRow")->isVisible());
    // The expected lists are put together from groups and so are in no order of the row. Sorting
    // both sides compares them as sets.
    QStringList expected = shown;
    expected.sort();
    QStringList actual = shownIn(row, mediaControls);
    actual.sort();
    QCOMPARE(actual, expected);
}

void TestControls::pictureRow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("shown");

    // Turn and trash need a width of 720; the zoom controls and full screen stay below that.
    QTest::newRow("one picture, narrow") << 719 << 1
                                         << QStringList{"zoomOutButton", "scaleButton", "zoomInButton", "fullButton"};
    QTest::newRow("one picture") << 720 << 1
                                 << QStringList{"zoomOutButton", "scaleButton", "zoomInButton", "turnButton",
                                                "trashButton", "fullButton"};
    // More than one picture adds previous, the position, next and the grid. The names must stand
    // in the order of the list in pictureRow, as that test does not sort.
    QTest::newRow("a folder of them") << 720 << 5
                                      << QStringList{"previousButton", "positionText", "nextButton", "zoomOutButton",
                                                     "scaleButton", "zoomInButton", "turnButton", "trashButton",
                                                     "gridButton", "fullButton"};
}

void TestControls::pictureRow()
{
    QFETCH(int, width);
    QFETCH(int, count);
    QFETCH(QStringList, shown);

    WindowHarness h;
    QVERIFY(showMedium(h, width, {{"isPicture", true}, {"playlistCount", count}, {"playlistIndex", 1}}));
    QTRY_COMPARE(h.find("overlay")->width(), double(width));
    QQuickItem *row = h.find("pictureRow");
    QVERIFY(row->isVisible());
    // A picture swaps the media row for its own and has no timeline, so a control name found in
    // both rows must be looked up inside the right one.
    QVERIFY(!h.find("mediaRow")->isVisible());
    QVERIFY(!h.find("timeline")->isVisible());
    const QStringList all{"previousButton", "positionText", "nextButton", "zoomOutButton", "scaleButton",
                          "zoomInButton", "turnButton", "trashButton", "gridButton", "fullButton"};
    QCOMPARE(shownIn(row, all), shown);
    // The index counts from 0, so index 1 reads as 2. The expected text has the 5 of the folder
    // row written in, so a row with another count above 1 would need another text.
    if (count > 1)
        QCOMPARE(WindowHarness::findIn(row, "positionText")->property("text").toString(), QStringLiteral("2 of 5"));
}

void TestControls::controlsFitTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("picture");

    // Both sides of the changes at 720 and 900, the narrowest window and some ordinary widths,
    // each for a video and for a picture: 16 rows in all.
    for (int width : {320, 360, 719, 720, 899, 900, 960, 1920}) {
        QTest::addRow("video at %d", width) << width << false;
        QTest::addRow("picture at %d", width) << width << true;
    }
}

// The busiest controls at every width from the narrowest window up: what
// shows lies inside the window, play, the time and full screen always show,
// and the time is never cut.
void TestControls::controlsFitTheWidth()
{
    QFETCH(int, width);
    QFETCH(bool, picture);

    QVariantMap state;
    if (picture) {
        state = {{"isPicture", true}, {"playlistCount", 12}, {"playlistIndex", 10}, {"canEdit", true},
                 {"title", "a picture with a long name taken on a long summer day.jpg"}};
    } else {
        state = video;
        // 3723000 ms are 3600 + 120 + 3 seconds, shown as 1:02:03, and 3599000 ms are one second
        // short of an hour, shown as 59:59. The long labels and title ask for as much room as they
        // can.
        state.insert("duration", 3723000);
        state.insert("position", 3599000);
        state.insert("rate", 1.5);
        state.insert("looping", true);
        state.insert("canEdit", true);
        state.insert("subtitleLabel", "English · Forced · SubRip");
        state.insert("audioLabel", "Deutsch · 5.1 · Director's commentary");
        state.insert("title", "A film with a title far longer than any window is wide at its narrowest");
    }
    WindowHarness h;
    QQuickWindow *window = showMedium(h, width, state);
    QVERIFY(window);
    QQuickItem *overlay = h.find("overlay");
    QTRY_COMPARE(overlay->width(), double(width));
    // The item inside the overlay is searched rather than the overlay itself, since the rows and
    // the title belong to it.
    QQuickItem *content = overlay->property("item").value<QQuickItem *>();
    QVERIFY(content);
    // Retried, because the layout may need another pass after the width has changed. On failure
    // the message names the control and its place.
    QTRY_COMPARE(outOfPlace(window, content), QString());

    QStringList always{"fullButton"};
    always += picture ? QStringList{"scaleButton"} : QStringList{"playButton", "timeText"};
    QQuickItem *row = h.find(picture ? "pictureRow" : "mediaRow");
    // This holds because shownIn keeps the order of the names given: equal lists mean that none of
    // them is hidden.
    QCOMPARE(shownIn(row, always), always);
    if (!picture) {
        QQuickItem *time = WindowHarness::findIn(row, "timeText");
        QCOMPARE(time->property("text").toString(), QStringLiteral("59:59  /  1:02:03"));
        // implicitWidth is what the whole text needs. An item narrower than that would cut it,
        // apart from half a pixel of rounding.
        QVERIFY2(time->width() >= time->implicitWidth() - 0.5,
                 qPrintable(QStringLiteral("%1 < %2").arg(time->width()).arg(time->implicitWidth())));
        // A rate that is on stays as long as anything below full screen does.
        QVERIFY(WindowHarness::findIn(row, "rateButton")->isVisible() || width < 720);
    }
    // The title gives way to the buttons beside it (their overlap is
    // checked above), cut rather than hidden.
    QQuickItem *title = WindowHarness::findIn(content, "overlayTitle");
    QVERIFY(title->isVisible());
    // Being visible is not enough, as a title squeezed to a few pixels would be visible too.
    QVERIFY(title->width() > 40);
}

void TestControls::scaleControl()
{
    WindowHarness h;
    QVERIFY(showMedium(h, 1000, {{"isPicture", true}}));
    QQuickItem *scale = WindowHarness::findIn(h.find("pictureRow"), "scaleButton");
    // The view starts at zoom 0, which stands for fitted and is shown as a word. Other values are
    // shown in percent, so 1.5 reads 150%.
    QCOMPARE(scale->property("text").toString(), QStringLiteral("Fit"));
    QQuickItem *view = h.find("pictureView");
    view->setProperty("zoom", 1.5);
    QCOMPARE(scale->property("text").toString(), QStringLiteral("150%"));
    // Clicking it fits the picture again; clicking it fitted shows the picture's own pixels.
    QTest::mouseClick(h.window(), Qt::LeftButton, {}, at(scale, scale->width() / 2, scale->height() / 2));
    // Back to the value for fitted, not to a factor computed from the picture's size.
    QCOMPARE(view->property("zoom").toDouble(), 0.0);
}

void TestControls::topRow_data()
{
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("copyLabel");
    QTest::addColumn<QString>("editIcon");

    QTest::newRow("picture that can be edited")
        << QVariantMap{{"isPicture", true}, {"canEdit", true}} << QStringList{"copyButton", "editButton", "keysButton"}
        << "Copy picture" << "edit";
    QTest::newRow("video that can be edited")
        << QVariantMap{{"hasVideo", true}, {"canEdit", true}} << QStringList{"copyButton", "editButton", "keysButton"}
        << "Copy frame" << "scissors";
    QTest::newRow("video, no editor") << QVariantMap{{"hasVideo", true}} << QStringList{"copyButton", "keysButton"}
                                      << "Copy frame" << "scissors";
    // A song has neither a picture nor a video frame, so copy and edit stay hidden even though
    // canEdit is set. The label and icon columns still apply, as the test reads them from the
    // hidden buttons.
    QTest::newRow("song") << QVariantMap{{"canEdit", true}} << QStringList{"keysButton"} << "Copy frame" << "scissors";
}

void TestControls::topRow()
{
    QFETCH(QVariantMap, state);
    QFETCH(QStringList, shown);
    QFETCH(QString, copyLabel);
    QFETCH(QString, editIcon);

    WindowHarness h;
    QVERIFY(showMedium(h, 1000, state));
    QQuickItem *overlay = h.find("overlay");
    // Compared without sorting, so the rows list their buttons in this order.
    QCOMPARE(shownIn(overlay, {"copyButton", "editButton", "keysButton"}), shown);
    QCOMPARE(h.find("copyButton")->property("label").toString(), copyLabel);
    QCOMPARE(h.find("editButton")->property("icon").toString(), editIcon);
}

void TestControls::titleIsCutOnlyWhenItDoesNotFit_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("cut");

    // Texts are rarely a whole number of pixels wide; these differ in length
    // so that at least one is not.
    for (const char *title : {"clip.mp4", "Holiday at the lake.mkv", "Interview, part 2 of 3"})
        QTest::newRow(title) << 1280 << title << false;
    // The only row where the title has to be cut, which shows that the property can turn true at
    // all.
    QTest::newRow("longer than a narrow window")
        << 400 << "A film with a title far longer than any window is wide at its narrowest" << true;
}

void TestControls::titleIsCutOnlyWhenItDoesNotFit()
{
    QFETCH(int, width);
    QFETCH(QString, title);
    QFETCH(bool, cut);

    WindowHarness h;
    QVERIFY(showMedium(h, width, {{"hasVideo", true}, {"title", title}}));
    QQuickItem *text = h.find("overlayTitle");
    QVERIFY(text);
    // The text property keeps the full title even when less of it is drawn, so cutting is checked
    // through truncated instead.
    QCOMPARE(text->property("text").toString(), title);
    QTRY_COMPARE(text->property("truncated").toBool(), cut);
    // At least 140 pixels of the window stay free of the title: in a window of 400 it may be 260
    // wide at most.
    QVERIFY2(text->width() <= width - 140,
             qPrintable(QStringLiteral("%1 wide in a window of %2").arg(text->width()).arg(width)));
}

void TestControls::dragSeeksOnceOnRelease()
{
    WindowHarness h;
    QQuickWindow *window = showMedium(h, 1000, video);
    QVERIFY(window);
    QQuickItem *timeline = h.find("timeline");
    // The window's 1000 less a margin of 22 on both sides. Pressing before this width is reached
    // would give other fractions.
    QTRY_COMPARE(timeline->width(), 956.0);
    const double y = timeline->height() - 12;

    // A quarter of 956 is 239, and a half and three quarters are 478 and 717. All are whole
    // pixels, so rounding in at() does not shift the fractions expected below.
    QTest::mousePress(window, Qt::LeftButton, {}, at(timeline, 0.25 * 956, y));
    QCOMPARE(timeline->property("dragFraction").toDouble(), 0.25);
    QTest::mouseMove(window, at(timeline, 0.5 * 956, y));
    QTest::mouseMove(window, at(timeline, 0.75 * 956, y));
    QCOMPARE(timeline->property("dragFraction").toDouble(), 0.75);
    // While dragging, the shown position follows the pointer, although the backend's position has
    // not changed.
    QCOMPARE(timeline->property("shownFraction").toDouble(), 0.75);
    // The player is not moved while dragging.
    QVERIFY(h.backend.callsTo("seekFraction").isEmpty());
    QVERIFY(h.backend.callsTo("seek").isEmpty());

    QTest::mouseRelease(window, Qt::LeftButton, {}, at(timeline, 0.75 * 956, y));
    const QList<QVariantList> seeks = h.backend.callsTo("seekFraction");
    // One call for the whole drag, with the place of the release. The press and the two moves
    // leave no call of their own.
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.first().first().toDouble(), 0.75);
    // -1 stands for no drag. It cannot be taken for a position, as those run from 0 to 1.
    QCOMPARE(timeline->property("dragFraction").toDouble(), -1.0);
}

void TestControls::cancelledDragSeeksNothing()
{
    WindowHarness h;
    QQuickWindow *window = showMedium(h, 1000, video);
    QVERIFY(window);
    QQuickItem *timeline = h.find("timeline");
    QTRY_COMPARE(timeline->width(), 956.0);
    const double y = timeline->height() - 12;

    QTest::mousePress(window, Qt::LeftButton, {}, at(timeline, 0.25 * 956, y));
    QTest::mouseMove(window, at(timeline, 0.5 * 956, y));
    // Something else takes the pointer away mid-drag.
    WindowHarness::findIn(timeline, "dragArea")->ungrabMouse();
    // Losing the pointer ends the drag at once, without waiting for a release.
    QCOMPARE(timeline->property("dragFraction").toDouble(), -1.0);
    // The button comes up later all the same. That release belongs to no drag any more and must
    // not seek.
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(timeline, 0.75 * 956, y));
    QVERIFY(h.backend.callsTo("seekFraction").isEmpty());
}

void TestControls::unusableTimelineOffersNothing()
{
    WindowHarness h;
    QVariantMap state = video;
    state.insert("seekable", false);
    QQuickWindow *window = showMedium(h, 1000, state);
    QVERIFY(window);
    QQuickItem *timeline = h.find("timeline");
    QVERIFY(!timeline->property("usable").toBool());
    // The track is hidden, but the timeline item still has its place, so the pointer can be sent
    // to where the track would be.
    QVERIFY(!WindowHarness::findIn(timeline, "track")->isVisible());
    // 478 is the middle of 956, a spot that would show a preview and seek if the medium were
    // seekable.
    const QPoint point = at(timeline, 478, timeline->height() - 12);
    QTest::mouseMove(window, point);
    QCOMPARE(timeline->property("hoverFraction").toDouble(), -1.0);
    QVERIFY(!WindowHarness::findIn(timeline, "preview")->isVisible());
    // Hovering and clicking are tried separately, since each could reach the timeline by its own
    // way.
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
    QCOMPARE(timeline->property("dragFraction").toDouble(), -1.0);
    QVERIFY(h.backend.callsTo("seekFraction").isEmpty());
}

void TestControls::previewTile_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("tile");
    QTest::addColumn<QString>("label");

    // Three quarters of 600 s are 450 s, and at one tile every 6 s that is tile 75. The second
    // chapter starts at 300 s, so its title is added.
    QTest::newRow("7:30 of 10:00") << 0.75 << 75 << "07:30  ·  Second half";
    // The first chapter starts only at 1000 ms, so the start lies in no chapter and the label is
    // the time alone.
    QTest::newRow("the start") << 0.0 << 0 << "00:00";
    // 600 s / 6 s would be tile 100, one past the last, so the number is held at 99.
    QTest::newRow("the very end: the last tile") << 1.0 << 99 << "10:00  ·  Second half";
}

void TestControls::previewTile()
{
    QFETCH(double, fraction);
    QFETCH(int, tile);
    QFETCH(QString, label);

    WindowHarness h;
    QVariantMap state = video;
    // 100 tiles at 6 seconds cover the 10 minutes exactly. The interval is in seconds, while the
    // chapters' starts and the duration are in milliseconds.
    state.insert("previewCount", 100);
    state.insert("previewColumns", 10);
    state.insert("previewInterval", 6.0);
    state.insert("previewTileSize", QSize(16, 9));
    state.insert("previewSource", QUrl::fromLocalFile(m_atlas));
    state.insert("chapters", QVariantList{QVariantMap{{"start", 1000}, {"title", "First half"}},
                                          QVariantMap{{"start", 300000}, {"title", "Second half"}}});
    QQuickWindow *window = showMedium(h, 1000, state);
    QVERIFY(window);
    QQuickItem *timeline = h.find("timeline");
    QTRY_COMPARE(timeline->width(), 956.0);
    QQuickItem *preview = WindowHarness::findIn(timeline, "preview");
    QVERIFY(!preview->isVisible());

    // Pressed, the preview follows the drag; the very end is reached by
    // dragging past it.
    const double y = timeline->height() - 12;
    QTest::mousePress(window, Qt::LeftButton, {}, at(timeline, 0.5 * 956, y));
    // For the end the pointer goes to 971 of 956, which is still inside the window, and the
    // fraction must be held at 1.
    QTest::mouseMove(window, at(timeline, fraction * 956 + (fraction == 1.0 ? 15 : 0), y));
    QTRY_VERIFY(preview->isVisible());
    QCOMPARE(preview->property("tile").toInt(), tile);
    QCOMPARE(preview->property("column").toInt(), tile % 10);
    QCOMPARE(preview->property("row").toInt(), tile / 10);
    QQuickItem *atlas = WindowHarness::findIn(preview, "atlas");
    // The whole atlas is moved behind the frame so that the wanted tile lies in it: for tile 75 it
    // is shifted by -80 and -63.
    QCOMPARE(atlas->x(), -16.0 * (tile % 10));
    QCOMPARE(atlas->y(), -9.0 * (tile / 10));
    // What shows is that tile, framed.
    QQuickItem *frame = WindowHarness::findIn(preview, "previewTile");
    // The tile's 16 x 9 and a border of 2 on each side. The point (10, 6) used below is therefore
    // well inside the tile, clear of the border.
    QCOMPARE(frame->size(), QSizeF(20, 13));
    // 1 is Image.Ready. Grabbing the window before the atlas has loaded would find no tile colour.
    QTRY_COMPARE(atlas->property("status").toInt(), 1);
    const QImage shot = window->grabWindow();
    // The image is read at window coordinates, so this needs one image pixel for each unit of the
    // window.
    QCOMPARE(shot.pixel(at(frame, 10, 6)), tileColour(tile));
    QCOMPARE(WindowHarness::findIn(preview, "previewLabel")->property("text").toString(), label);
    // Kept inside the timeline.
    QVERIFY(preview->x() >= 0);
    // A preview centred on the pointer would stick out at both ends of the timeline. The rows for
    // the start and the very end put this to the test.
    QVERIFY(preview->x() + preview->width() <= timeline->width());
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(timeline, 0.5 * 956, y));
}

void TestControls::previewWithoutTiles()
{
    WindowHarness h;
    QQuickWindow *window = showMedium(h, 1000, video);
    QVERIFY(window);
    QQuickItem *timeline = h.find("timeline");
    QTRY_COMPARE(timeline->width(), 956.0);
    // No button is pressed here: hovering alone brings up the preview, while previewTile reaches
    // it by dragging.
    QTest::mouseMove(window, at(timeline, 0.75 * 956, timeline->height() - 12));
    QQuickItem *preview = WindowHarness::findIn(timeline, "preview");
    QTRY_VERIFY(preview->isVisible());
    // -1 stands for no tile. The preview then shows its label without a picture, and without a
    // chapter title, as this state has no chapters.
    QCOMPARE(preview->property("tile").toInt(), -1);
    QVERIFY(!WindowHarness::findIn(preview, "previewTile")->isVisible());
    QCOMPARE(WindowHarness::findIn(preview, "previewLabel")->property("text").toString(), QStringLiteral("07:30"));
}

void TestControls::chapterTicks()
{
    WindowHarness h;
    QVariantMap state = video;
    state.insert("chapters", QVariantList{QVariantMap{{"start", 0}, {"title", "Start"}},
                                          QVariantMap{{"start", 150000}, {"title", "Quarter"}},
                                          QVariantMap{{"start", 300000}, {"title", "Half"}}});
    QQuickWindow *window = showMedium(h, 1000, state);
    QVERIFY(window);
    QQuickItem *timeline = h.find("timeline");
    QTRY_COMPARE(timeline->width(), 956.0);
    // A tick begins one pixel to the left of its time: 150000 of 600000 ms is a quarter, 239 of
    // 956, which gives 238, and the half gives 477. The list keeps the order in which the items
    // are found.
    QList<double> ticks;
    for (QQuickItem *item : h.findAll("chapterTick")) {
        // Only ticks inside the timeline count, and hidden ones are left out.
        if (item->isVisible() && timeline->isAncestorOf(item))
            ticks.append(item->x());
    }
    // No tick for a chapter at the start.
    QCOMPARE(ticks, (QList<double>{956 * 0.25 - 1, 956 * 0.5 - 1}));
}

void TestControls::volumeSlider()
{
    WindowHarness h;
    // Set before the window loads. The slider's 90 pixels then stand for 0 to 1.5, so 60 pixels
    // are a volume of 1.
    h.backend.setMaxVolume(1.5);
    QQuickWindow *window = showMedium(h, 1000, video);
    QVERIFY(window);
    QQuickItem *slider = h.find("volumeSlider");
    QTRY_VERIFY(slider->isVisible());
    QCOMPARE(slider->width(), 90.0);
    QQuickItem *fill = WindowHarness::findIn(slider, "volumeFill");
    QQuickItem *mark = WindowHarness::findIn(slider, "boostMark");
    QCOMPARE(fill->width(), 60.0);
    QVERIFY(mark->isVisible());
    // The mark sits at normal volume, where boosting begins, and starts one pixel to the left of
    // that place.
    QCOMPARE(mark->x() + 1, 60.0);

    h.backend.setProperty("muted", true);
    // Muting empties the fill, but must not set the volume: the count of setVolume calls below
    // would be off.
    QCOMPARE(fill->width(), 0.0);
    h.backend.setProperty("muted", false);

    // Pressing at the right end, and dragging past it, gives the most.
    const double y = slider->height() / 2;
    QTest::mousePress(window, Qt::LeftButton, {}, at(slider, 45, y));
    // 200 lies far past the slider's 90 pixels, so the value has to be held at the maximum.
    QTest::mouseMove(window, at(slider, 200, y));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(slider, 200, y));
    const QList<QVariantList> set = h.backend.callsTo("setVolume");
    // Unlike the timeline, the slider acts during the drag. The press at 45 gives 45 / 90 * 1.5 =
    // 0.75, the move gives 1.5, and the release adds no call.
    QCOMPARE(set.size(), 2);
    QCOMPARE(set.at(0).first().toDouble(), 0.75);
    QCOMPARE(set.at(1).first().toDouble(), 1.5);
    // The drag kept the pointer: the window's own handlers saw no click.
    QVERIFY(h.backend.callsTo("togglePlay").isEmpty());
}

void TestControls::rateCycle_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("next");

    // Steps of 0.25 up to 2. The text drops the decimals of a whole rate and shows two for the
    // others, as in 1.50×.
    QTest::newRow("1") << 1.0 << "1×" << 1.25;
    QTest::newRow("1.25") << 1.25 << "1.25×" << 1.5;
    QTest::newRow("1.5") << 1.5 << "1.50×" << 1.75;
    QTest::newRow("1.75") << 1.75 << "1.75×" << 2.0;
    // From 2 upwards the next click returns to normal speed, also from a rate such as 3 that
    // clicking cannot reach.
    QTest::newRow("2 back to 1") << 2.0 << "2×" << 1.0;
    QTest::newRow("3 back to 1") << 3.0 << "3×" << 1.0;
    QTest::newRow("slower than normal") << 0.5 << "0.50×" << 0.75;
}

void TestControls::rateCycle()
{
    QFETCH(double, rate);
    QFETCH(QString, text);
    QFETCH(double, next);

    WindowHarness h;
    QVariantMap state = video;
    state.insert("rate", rate);
    QQuickWindow *window = showMedium(h, 1000, state);
    QVERIFY(window);
    QQuickItem *button = h.find("rateButton");
    QTRY_VERIFY(button->isVisible());
    QCOMPARE(button->property("text").toString(), text);
    QTest::mouseClick(window, Qt::LeftButton, {}, at(button, button->width() / 2, button->height() / 2));
    const QList<QVariantList> changes = h.backend.callsTo("changeRate");
    QCOMPARE(changes.size(), 1);
    // changeRate is given a difference, not the new rate: from 2 back to 1 the argument is -1, and
    // from 1 to 1.25 it is 0.25.
    QCOMPARE(rate + changes.first().first().toDouble(), next);
}

void TestControls::controlButton_data()
{
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("iconSize");
    // Either a colour starting with # or the name of a property of the theme, which the test looks
    // up.
    QTest::addColumn<QString>("iconColour");
    QTest::addColumn<QString>("accessibleName");

    QTest::newRow("icon only") << QVariantMap{{"icon", "loop"}} << QSize(36, 36) << 18 << "#e6e6ea" << "";
    QTest::newRow("primary") << QVariantMap{{"icon", "play"}, {"primary", true}} << QSize(46, 46) << 20
                             << "accentForeground" << "";
    QTest::newRow("subtle") << QVariantMap{{"icon", "help"}, {"subtle", true}, {"label", "Help"}} << QSize(36, 36)
                            << 18 << "#9a9aa0" << "Help";
    QTest::newRow("checked") << QVariantMap{{"icon", "loop"}, {"checked", true}} << QSize(36, 36) << 18 << "accent"
                             << "";
    // A width of -1 means that it depends on the text and is compared with the content instead.
    // The text also serves as the accessible name when there is no label.
    QTest::newRow("labelled") << QVariantMap{{"icon", "subs"}, {"text", "English"}} << QSize(-1, 30) << 14
                              << "#e6e6ea" << "English";
}

void TestControls::controlButton()
{
    QFETCH(QVariantMap, properties);
    QFETCH(QSize, size);
    QFETCH(int, iconSize);
    QFETCH(QString, iconColour);
    QFETCH(QString, accessibleName);

    WindowHarness h;
    // The button is made on its own, with the harness lending only its engine and theme. The
    // harness is declared first and so is destroyed last, after the button and the component that
    // use its engine.
    QQmlComponent component(&h.engine(), QUrl(QStringLiteral("qrc:/ControlButton.qml")));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
    // If the component fails to load, made is null and so is the cast, and the check below prints
    // the component's error.
    auto *button = qobject_cast<QQuickItem *>(made.get());
    QVERIFY2(button, qPrintable(component.errorString()));
    QQuickItem *icon = WindowHarness::findIn(button, "buttonIcon");
    QCOMPARE(button->height(), double(size.height()));
    // The content's width plus 20 is expected of a button with text, so the test does not depend
    // on the font.
    if (size.width() > 0)
        QCOMPARE(button->width(), double(size.width()));
    else
        QCOMPARE(button->width(), button->childItems().first()->width() + 20);
    QCOMPARE(icon->property("size").toInt(), iconSize);
    const QColor expected = iconColour.startsWith('#') ? QColor(iconColour) : h.theme.property(iconColour.toUtf8()).value<QColor>();
    QCOMPARE(icon->property("color").value<QColor>(), expected);
    // Only the primary button is filled; the others let the overlay show through.
    QCOMPARE(button->property("color").value<QColor>(),
             properties.value("primary").toBool() ? h.theme.accent() : QColor(Qt::transparent));
    // Accessible is an attached property, so its name can be resolved only in a QML context that
    // imports it. That is why the button's own context is passed.
    QCOMPARE(QQmlProperty::read(button, "Accessible.name", qmlContext(button)).toString(), accessibleName);
}

void TestControls::buttonsCallTheBackend_data()
{
    // Names such as previousButton and nextButton are used in both the media and the picture row,
    // so the search has to start from the right one.
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QVariant>("argument");

    QTest::newRow("play") << "mediaRow" << "playButton" << "togglePlay" << QVariant();
    // Back and forward share one call and differ in the sign of the milliseconds. An invalid
    // QVariant in the last column means that no argument is checked.
    QTest::newRow("back") << "mediaRow" << "backButton" << "seekBy" << QVariant(-5000);
    QTest::newRow("forward") << "mediaRow" << "forwardButton" << "seekBy" << QVariant(5000);
    QTest::newRow("mute") << "mediaRow" << "muteButton" << "toggleMute" << QVariant();
    QTest::newRow("loop") << "mediaRow" << "loopButton" << "toggleLoop" << QVariant();
    QTest::newRow("subtitles") << "mediaRow" << "subtitlesButton" << "cycleSubtitles" << QVariant();
    QTest::newRow("audio") << "mediaRow" << "audioButton" << "cycleAudio" << QVariant();
    QTest::newRow("previous") << "mediaRow" << "previousButton" << "previous" << QVariant();
    QTest::newRow("next") << "mediaRow" << "nextButton" << "next" << QVariant();
    QTest::newRow("copy") << "overlay" << "copyButton" << "copy" << QVariant();
    QTest::newRow("edit") << "overlay" << "editButton" << "edit" << QVariant();
}

void TestControls::buttonsCallTheBackend()
{
    QFETCH(QString, row);
    QFETCH(QString, button);
    QFETCH(QString, call);
    QFETCH(QVariant, argument);

    WindowHarness h;
    QVariantMap state = video;
    state.insert("canEdit", true);
    // 1000 is above 900, where the audio button appears, and the state gives each button of the
    // table its reason to show.
    QQuickWindow *window = showMedium(h, 1000, state);
    QVERIFY(window);
    QQuickItem *control = WindowHarness::findIn(h.find(row), button);
    QTRY_VERIFY(control->isVisible());
    QTest::mouseClick(window, Qt::LeftButton, {}, at(control, control->width() / 2, control->height() / 2));
    const QList<QVariantList> calls = h.backend.callsTo(call);
    // Exactly one call: a click that also reached the window's own handlers could toggle play
    // twice.
    QCOMPARE(calls.size(), 1);
    if (argument.isValid())
        QCOMPARE(calls.first().first().toLongLong(), argument.toLongLong());
}

void TestControls::tooltipAfterHover()
{
    WindowHarness h;
    QQuickWindow *window = showMedium(h, 960, {{"isPicture", true}});
    QVERIFY(window);
    QQuickItem *keys = h.find("keysButton");
    QTRY_VERIFY(keys->isVisible());
    // The window's one tooltip, made the first time a control asks for it.
    const auto tip = [&h]() -> QObject * {
        // Searched anew on each call, since the tip may not exist yet. The item on screen is only
        // the popup's visual part, and its QObject parent is the tooltip with the text.
        for (QQuickItem *item : h.items())
            if (item->parent() && item->parent()->inherits("QQuickToolTip"))
                return item->parent();
        return nullptr;
    };

    // A control with a label shows it and its key after a while of hovering.
    QTest::mouseMove(window, at(keys, keys->width() / 2, keys->height() / 2));
    // Straight after the pointer arrives nothing may show yet, whether the tip has not been made
    // or is still hidden.
    QVERIFY(!tip() || !tip()->property("visible").toBool());
    QTRY_VERIFY(tip() && tip()->property("visible").toBool());
    // Kept for the last check, which then does not have to find the tip among the window's items
    // after it has closed.
    QObject *shown = tip();
    QCOMPARE(shown->property("text").toString(), QStringLiteral("Show or hide the shortcuts   ?"));

    // Leaving it hides the tip.
    QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
    QTRY_VERIFY(!shown->property("visible").toBool());
}

// The class is declared in a .cpp file, so its moc output is included below. Without it the
// meta-object that Q_OBJECT declares would be undefined.
PELMORA_WINDOW_TEST_MAIN(TestControls)
#include "tst_controls.moc"
