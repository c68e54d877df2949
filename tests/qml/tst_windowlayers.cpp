/*
 * Sets backend properties and emits its signals on a loaded window, then finds items by object
 * name and checks what they show, where they sit and how long they stay. Data tables describe a
 * state as a map of property names and values, which the test writes to the backend one by one.
 * Timed behaviour is measured with a clock started before the trigger, and the lower limits allow
 * for timers that fire early. Where a player or a compositor would act, the test does it: it
 * pushes frames into the video sink and resizes the window.
 */
#include "stubthumbnails.h"
#include "windowharness.h"


#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QQmlProperty>
#include <QSignalSpy>

// What the window shows: the media layers, the two displays, the subtitles
// and the info card.
class TestWindowLayers : public QObject
{
    Q_OBJECT

private slots:
    void clock_data();
    void clock();

    void layerPerState_data();
    void layerPerState();
    void videoOutputHandsItsSinkOverAndBack();
    void pictureWaitsForItsDecodeAndShape();
    void eachPictureIsDecodedOnce();
    void controlsExistOnlyWhileShown();
    void controlsWaitForTheFirstMediumToShow_data();
    void controlsWaitForTheFirstMediumToShow();
    void controlsWaitAtMostASecond();
    void bottomEdgeTimeline();
    void errorHeadline_data();
    void errorHeadline();
    void songWithoutCover();
    void songClearOfTheControls_data();
    void songClearOfTheControls();

    void levelTexts_data();
    void levelTexts();
    void newerMessageRestartsItsTime();

    void cornerStatus_data();
    void cornerStatus();
    void cornerStaysOnlyWhilePausedOrLoading_data();
    void cornerStaysOnlyWhilePausedOrLoading();

    void subtitlesClearTheControls_data();
    void subtitlesClearTheControls();

    void infoCardHighlightsTheCurrentChapter();
    void textFromFilesIsNeverMarkup();
    void rightToLeftMirrorsAllButTime();
    void textsFollowTheLanguage();
};

namespace {

// Visible, counting a fading display once it has begun to show.
bool shows(WindowHarness &h, const char *objectName)
{
    QQuickItem *item = h.find(QString::fromLatin1(objectName));
    return item && item->isVisible();
}

// Records every URL the engine resolves for loading.
class UrlLog : public QQmlAbstractUrlInterceptor
{
public:
    // Handing the URL back unchanged keeps loading as it would be without the log.
    QUrl intercept(const QUrl &url, DataType) override
    {
        urls.append(url);
        return url;
    }
    QList<QUrl> urls;
};

} // namespace

void TestWindowLayers::clock_data()
{
    // Times are doubles because that is how numbers arrive in JavaScript.
    QTest::addColumn<double>("ms");
    QTest::addColumn<QString>("expected");

    QTest::newRow("negative") << -5.0 << "00:00";
    QTest::newRow("zero") << 0.0 << "00:00";
    // Part seconds are cut off, not rounded: 59999 ms is 00:59 and not 01:00.
    QTest::newRow("just under a minute") << 59999.0 << "00:59";
    QTest::newRow("two minutes three") << 123000.0 << "02:03";
    // 3723000 ms is 3600000 + 120000 + 3000. Hours appear only from the first full hour and
    // without a leading zero, while minutes and seconds keep two digits.
    QTest::newRow("an hour and more") << 3723000.0 << "1:02:03";
    QTest::newRow("twelve hours") << 43200000.0 << "12:00:00";
}

void TestWindowLayers::clock()
{
    QFETCH(double, ms);
    QFETCH(QString, expected);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Format.js is a script for QML, so a small object wraps its function to make it callable from
    // C++. The qrc URL given with the source is the base for resolving imports.
    component.setData("import QtQml\nimport \"qrc:/Format.js\" as Format\n"
                      "QtObject { function clock(ms) { return Format.clock(ms) } }",
                      QUrl(QStringLiteral("qrc:/FormatProbe.qml")));
    // Declared after the engine and the component, so it is destroyed before them.
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    QVariant text;
    // A QML function without declared types takes and returns QVariant. The argument types must
    // say so, or the call finds no match.
    QMetaObject::invokeMethod(probe.get(), "clock", Q_RETURN_ARG(QVariant, text), Q_ARG(QVariant, ms));
    QCOMPARE(text.toString(), expected);
}

void TestWindowLayers::layerPerState_data()
{
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<bool>("opening");
    QTest::addColumn<QStringList>("shown");

    const QVariantMap picture{{"hasMedia", true}, {"isPicture", true}};
    // The map is changed between rows. Each row stores its own copy, so the later inserts don't
    // reach the rows already added.
    QVariantMap song{{"hasMedia", true}, {"duration", 180000}};
    QTest::newRow("nothing open") << QVariantMap() << false << QStringList{"emptyView"};
    QTest::newRow("opening files") << QVariantMap() << true << QStringList();
    QTest::newRow("picture") << picture << false << QStringList{"pictureView"};
    QVariantMap failed = picture;
    failed.insert("error", "This picture could not be shown.");
    QTest::newRow("picture that failed") << failed << false << QStringList{"errorView"};
    QTest::newRow("song") << song << false << QStringList{"songView"};
    // While a file without video is still loading, no layer shows at all. The song view waits
    // until loading is over.
    song.insert("loading", true);
    QTest::newRow("song still loading") << song << false << QStringList();
    song.insert("loading", false);
    song.insert("error", "This file could not be played.");
    QTest::newRow("song that failed") << song << false << QStringList{"errorView"};
    // A video has none of the four layers, as its picture comes from the video output below them.
    QTest::newRow("video") << QVariantMap{{"hasMedia", true}, {"hasVideo", true}} << false << QStringList();
}

void TestWindowLayers::layerPerState()
{
    QFETCH(QVariantMap, state);
    QFETCH(bool, opening);
    QFETCH(QStringList, shown);

    WindowHarness h;
    // opening belongs to the window and not to the backend, so it is passed in with the load.
    QVERIFY(h.load({{"opening", opening}}));
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        h.backend.setProperty(it.key().toUtf8().constData(), it.value());
    // Checks all four layers in each state, which also catches two of them showing at once.
    for (const char *layer : {"emptyView", "pictureView", "songView", "errorView"})
        QCOMPARE(shows(h, layer), shown.contains(QLatin1String(layer)));
}

void TestWindowLayers::videoOutputHandsItsSinkOverAndBack()
{
    WindowHarness h;
    QVERIFY(h.load());
    // No player, no multimedia: the output is made with the player.
    QVERIFY(!h.find("video"));
    h.backend.setProperty("playerReady", true);
    // Looked up straight after playerReady changes: the output is created within the property
    // change, not from the event loop.
    QQuickItem *video = h.find("video");
    QVERIFY(video);
    const QList<QVariantList> handed = h.backend.callsTo("setVideoSink");
    QCOMPARE(handed.size(), 1);
    QVERIFY(handed.first().first().value<QObject *>());
    // The sink handed over must be the one the output draws from, or the player's frames would
    // never appear.
    QCOMPARE(handed.first().first().value<QObject *>(), video->property("videoSink").value<QObject *>());

    // Kept while a picture shows, only hidden.
    h.backend.setProperty("hasMedia", true);
    h.backend.setProperty("isPicture", true);
    QVERIFY(!video->isVisible());
    h.backend.setProperty("isPicture", false);
    QVERIFY(video->isVisible());
    QCOMPARE(h.find("video"), video);

    // The frame of the last video goes with it.
    emit h.backend.pictureCleared();
    QCOMPARE(video->opacity(), 0.0);

    // The backend outlives the window. On its way out the window therefore hands over a null sink,
    // so that the backend isn't left with a pointer to a destroyed one.
    h.unload();
    const QList<QVariantList> all = h.backend.callsTo("setVideoSink");
    QCOMPARE(all.size(), 2);
    QVERIFY(!all.last().first().value<QObject *>());
}

void TestWindowLayers::pictureWaitsForItsDecodeAndShape()
{
    QTemporaryDir dir;
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString first = dir.filePath(QStringLiteral("first.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    QVERIFY(image.save(first));
    image.fill(Qt::blue);
    QVERIFY(image.save(second));

    WindowHarness h;
    // Makes the window wait for a resize after its request. That opens a gap between decoded and
    // shaped, which the test can look into.
    h.backend.setAnswer("reshapeWindow", true);
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *view = h.find("pictureView");
    QQuickItem *decoder = h.find("nextPicture");
    h.backend.setProperty("hasMedia", true);
    h.backend.setProperty("isPicture", true);
    // Set before the source, so the shape is known by the time the decode finishes.
    h.backend.setProperty("pictureSize", QSize(64, 48));
    h.backend.setProperty("pictureSource", QUrl::fromLocalFile(first));
    QCOMPARE(decoder->property("source").toUrl(), QUrl::fromLocalFile(first));
    // The window asks for the picture's shape once it is decoded, and the
    // view takes it only once the shape has arrived.
    QTRY_VERIFY(h.eval(QStringLiteral("win.reshaping")).toBool());
    QCOMPARE(view->property("source").toUrl(), QUrl());
    // 64 x 48 is below the minimum, so the shape the window waits for is 320 x 200. This resize
    // stands for the compositor's answer.
    window->resize(320, 200);
    QTRY_COMPARE(view->property("source").toUrl(), QUrl::fromLocalFile(first));

    // The next picture: the last one stays until the next is decoded.
    h.backend.setProperty("pictureSource", QUrl::fromLocalFile(second));
    // The second picture has the same shape, so no resize is needed and the decode alone holds it
    // back. Until then the first stays, and no empty view flashes between the two.
    QCOMPARE(view->property("source").toUrl(), QUrl::fromLocalFile(first));
    QTRY_COMPARE(view->property("source").toUrl(), QUrl::fromLocalFile(second));

    // A drawing is not decoded ahead; a video in between releases the decoder.
    h.backend.setProperty("vector", true);
    // The decoder must let go of its source here, or it would keep the last picture in memory
    // while a drawing shows.
    QCOMPARE(decoder->property("source").toUrl(), QUrl());
    h.backend.setProperty("isPicture", false);
    QCOMPARE(view->property("source").toUrl(), QUrl());
}

void TestWindowLayers::eachPictureIsDecodedOnce()
{
    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Stands in for the image source and notes the id of each request, which is the part of the
    // URL after the provider's name.
    auto *pictures = new StubThumbnails; // the engine owns it
    h.engine().addImageProvider(QStringLiteral("counting"), pictures);
    QQuickItem *view = h.find("pictureView");
    h.backend.setProperty("hasMedia", true);
    h.backend.setProperty("isPicture", true);
    h.backend.setProperty("pictureSize", QSize(64, 48));
    for (const char *name : {"image://counting/first", "image://counting/second"}) {
        const QUrl source(QString::fromLatin1(name));
        h.backend.setProperty("pictureSource", source);
        QTRY_COMPARE(view->property("source").toUrl(), source);
        // Waits until the view has its image ready. If the view had asked for a decode of its own,
        // that request would be in the list by then.
        QTRY_VERIFY(view->property("ready").toBool());
    }
    // The view takes each picture from the decode made out of sight.
    QCOMPARE(pictures->ids(), (QStringList{"first", "second"}));
}

void TestWindowLayers::controlsExistOnlyWhileShown()
{
    WindowHarness h;
    QVERIFY(h.load());
    QQuickItem *loader = h.find("overlay");
    // The loader's item is null while the controls don't exist, which is a stronger check than
    // asking whether they are visible.
    QVERIFY(!loader->property("item").value<QObject *>());
    h.backend.setProperty("hasMedia", true);
    QVERIFY(loader->property("item").value<QObject *>());
    // Hiding the controls destroys them, so nothing may hold on to an item inside the overlay
    // across this change.
    QQmlProperty::write(h.window(), "overlayShown", false);
    QVERIFY(!loader->property("item").value<QObject *>());
}

// A video counts as shown with its first frame and a song once it has loaded. A picture or an
// error doesn't wait, so its controls are there as soon as hasMedia is set.
void TestWindowLayers::controlsWaitForTheFirstMediumToShow_data()
{
    QTest::addColumn<QString>("medium");
    QTest::newRow("video: its first frame") << "video";
    QTest::newRow("song: loaded") << "song";
    QTest::newRow("picture") << "picture";
    QTest::newRow("error") << "error";
}

// The first medium's controls are built once it shows, never beside the
// player's start; later media find them there.
void TestWindowLayers::controlsWaitForTheFirstMediumToShow()
{
    QFETCH(QString, medium);
    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Only what the medium does can end the wait here.
    QCOMPARE(h.eval(QStringLiteral("controlsGate.wait.interval = 3600000")).toInt(), 3600000);
    QQuickItem *loader = h.find("overlay");
    // Reads the loader anew at each call, because the item changes from null to an object during
    // the test.
    const auto built = [loader] { return loader->property("item").value<QObject *>() != nullptr; };
    h.backend.setProperty("playerReady", true);
    h.backend.setProperty("loading", true);
    h.backend.setProperty("hasVideo", medium == QLatin1String("video"));
    h.backend.setProperty("isPicture", medium == QLatin1String("picture"));
    if (medium == QLatin1String("error"))
        h.backend.setProperty("error", QStringLiteral("The file is missing."));
    // Set last, after the kind of medium and the loading state. It starts the decision, which must
    // not be made on half the state.
    h.backend.setProperty("hasMedia", true);
    if (medium == QLatin1String("picture") || medium == QLatin1String("error")) {
        QVERIFY(built());
        return;
    }
    QVERIFY(!built());
    h.backend.setProperty("loading", false);
    if (medium == QLatin1String("video")) {
        // Loaded is not shown: the frame is still to come, however many
        // frames the window draws meanwhile.
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        // Several real frames go by. Controls tied to the window's next drawn frame, rather than
        // to the video's, would have been built by now.
        for (int i = 0; i < 3; ++i) {
            window->update();
            QVERIFY(swapped.wait());
        }
        QVERIFY(!built());
        auto *sink = h.find("video")->property("videoSink").value<QVideoSink *>();
        QVERIFY(sink);
        // There is no player behind the stub, so the frame is put into the sink by hand, the way a
        // player delivers it.
        sink->setVideoFrame(QVideoFrame(QVideoFrameFormat(QSize(64, 48), QVideoFrameFormat::Format_BGRA8888)));
    }
    QTRY_VERIFY(built());

    // The next medium is loading under controls already built.
    h.backend.setProperty("loading", true);
    h.backend.setProperty("hasVideo", true);
    // A new medium must not start the wait again. The controls stay although a video is loading
    // and has no frame yet.
    emit h.backend.mediaChanged();
    QVERIFY(built());
}

// A first frame that never comes keeps the controls away for a second only.
void TestWindowLayers::controlsWaitAtMostASecond()
{
    WindowHarness h;
    QVERIFY(h.load());
    QQuickItem *loader = h.find("overlay");
    h.backend.setProperty("playerReady", true);
    h.backend.setProperty("loading", true);
    h.backend.setProperty("hasVideo", true);
    QElapsedTimer clock;
    clock.start();
    // Starts the wait. The clock is already running, so the measured time covers all of it.
    h.backend.setProperty("hasMedia", true);
    QVERIFY(!loader->property("item").value<QObject *>());
    QTRY_VERIFY_WITH_TIMEOUT(loader->property("item").value<QObject *>(), 10000);
    // No allowance is made for an early timer here: the gate has to hold for the full second.
    QVERIFY(clock.elapsed() >= 1000);
}

void TestWindowLayers::bottomEdgeTimeline()
{
    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    h.backend.setProperty("duration", 600000);
    h.backend.setProperty("seekable", true);
    h.backend.setProperty("hasMedia", true);
    QQuickItem *edge = h.find("bottomEdge");
    QQuickItem *line = h.find("progressLine");
    // The strip takes the place of the controls' timeline, so the two are never up together: it is
    // hidden with the controls shown and appears once they go.
    QVERIFY(!edge->isVisible());
    QQmlProperty::write(window, "overlayShown", false);
    QVERIFY(edge->isVisible());
    QCOMPARE(line->height(), 3.0);
    // Compared with the window's present width and not with a number, because opening a medium may
    // reshape the window.
    QCOMPARE(line->width(), double(window->width()));

    // Grown while the pointer is over the strip.
    QTest::mouseMove(window, QPoint(window->width() / 2, window->height() - 20));
    QTRY_VERIFY(line->property("expanded").toBool());
    QCOMPARE(line->height(), 28.0);
    // The grown line is 32 px narrower than the window: 488 px in a window 520 px wide.
    QCOMPARE(line->width(), window->width() - 32.0);
    QTest::mouseMove(window, QPoint(window->width() / 2, window->height() / 2));
    QTRY_VERIFY(!line->property("expanded").toBool());

    // Full screen draws only the grown one; a picture has none.
    window->showFullScreen();
    QTRY_VERIFY(h.eval(QStringLiteral("win.fullscreen")).toBool());
    // Only the line goes here. The strip itself stays in place, so that moving the pointer there
    // can still bring up the grown line; for a picture the strip goes as well.
    QVERIFY(!line->isVisible());
    h.backend.setProperty("isPicture", true);
    QVERIFY(!edge->isVisible());
}

void TestWindowLayers::errorHeadline_data()
{
    QTest::addColumn<bool>("isPicture");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("headline");

    QTest::newRow("video") << false << "clip.mkv" << "Can't play clip.mkv";
    QTest::newRow("picture") << true << "pic.png" << "Can't show pic.png";
    // A file name may contain %1 itself. It must come through unchanged, and not be taken for a
    // place to fill in when the sentence is put together.
    QTest::newRow("name with a place holder") << true << "100% %1.png" << "Can't show 100% %1.png";
}

void TestWindowLayers::errorHeadline()
{
    QFETCH(bool, isPicture);
    QFETCH(QString, fileName);
    QFETCH(QString, headline);

    WindowHarness h;
    QVERIFY(h.load());
    const QString reason = fileName + QStringLiteral(" doesn't exist.");
    h.backend.setProperty("isPicture", isPicture);
    h.backend.setProperty("fileName", fileName);
    h.backend.setProperty("error", reason);
    h.backend.setProperty("hasMedia", true);
    // The headline is built from the file name and the kind of medium, while the reason below it
    // is the backend's text word for word.
    QVERIFY(shows(h, "errorView"));
    QCOMPARE(h.find("errorHeadline")->property("text").toString(), headline);
    QCOMPARE(h.find("error")->property("text").toString(), reason);
}

void TestWindowLayers::songWithoutCover()
{
    WindowHarness h;
    QVERIFY(h.load());
    h.backend.setProperty("title", QStringLiteral("song.mp3"));
    h.backend.setProperty("duration", 180000);
    h.backend.setProperty("hasMedia", true);
    QVERIFY(shows(h, "songView"));
    QVERIFY(shows(h, "musicIcon"));
    // The icon and the cover share one role, so exactly one of them shows. With no cover art set
    // it is the icon.
    QVERIFY(!shows(h, "cover"));
    QCOMPARE(h.find("musicIcon")->property("color").value<QColor>(), QColor("#6a6a70"));
    QCOMPARE(h.find("songTitle")->property("text").toString(), QStringLiteral("song.mp3"));
    // An empty artist hides the line instead of leaving a gap, and setting one later brings it
    // back while the song is open.
    QVERIFY(!shows(h, "songArtist"));

    h.backend.setProperty("artist", QStringLiteral("Someone"));
    QVERIFY(shows(h, "songArtist"));
}

// The four rows cover the window a song normally gets, with and without cover, one smaller than
// that, and one much wider than it is high.
void TestWindowLayers::songClearOfTheControls_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("cover");
    QTest::newRow("the song window, a cover") << QSize(520, 520) << true;
    QTest::newRow("the song window, no cover") << QSize(520, 520) << false;
    QTest::newRow("a small window") << QSize(400, 400) << true;
    QTest::newRow("a wide window") << QSize(1280, 720) << true;
}

// With the controls shown, neither the timeline nor a control lies over the
// song's cover, title or artist.
void TestWindowLayers::songClearOfTheControls()
{
    QFETCH(QSize, size);
    QFETCH(bool, cover);

    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    if (cover) {
        // The cover is made in memory and passed as a data URL, so the test needs no file for it.
        QImage art(300, 300, QImage::Format_RGB32);
        art.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        art.save(&buffer, "PNG");
        h.backend.setProperty("coverArt", QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    }
    h.backend.setProperty("title", QStringLiteral("A Song Title"));
    h.backend.setProperty("artist", QStringLiteral("Some Artist"));
    h.backend.setProperty("duration", 180000);
    h.backend.setProperty("seekable", true);
    h.backend.setProperty("playlistCount", 3);
    h.backend.setProperty("hasMedia", true);
    QVERIFY(shows(h, "songView"));
    // The window takes the song's square; the test's size wins after that.
    window->resize(size);
    // The sizes inside the window follow a moment after the window itself. Comparing positions
    // before both the content and the overlay have settled would measure an old layout.
    QTRY_COMPARE(h.find("content")->size(), QSizeF(size));
    QQuickItem *overlay = h.find("overlay")->property("item").value<QQuickItem *>();
    QVERIFY(overlay);
    QTRY_COMPARE(overlay->size(), QSizeF(size));
    // The items have different parents, so their rectangles can be compared only in the scene's
    // coordinates.
    const auto rect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };

    QList<QQuickItem *> song{h.find("songTitle"), h.find("songArtist")};
    song.append(h.find(cover ? "cover" : "musicIcon"));
    // dragArea is added separately because the part that takes the pointer can reach beyond the
    // timeline's own rectangle.
    QList<QQuickItem *> controls{h.find("timeline"), WindowHarness::findIn(h.find("timeline"), "dragArea")};
    for (const char *row : {"topRow", "mediaRow"}) {
        QQuickItem *rowItem = WindowHarness::findIn(overlay, row);
        QVERIFY2(rowItem, row);
        for (QQuickItem *child : rowItem->childItems()) {
            // Spacers and other unnamed children aren't controls, and hidden ones cover nothing.
            // The overlay's title is text, so it is left out too.
            if (child->isVisible() && !child->objectName().isEmpty() && child->objectName() != "overlayTitle")
                controls.append(child);
        }
    }
    for (QQuickItem *item : std::as_const(song)) {
        QVERIFY2(item->isVisible(), qPrintable(item->objectName()));
        // An empty rectangle intersects nothing, so an item with no height would pass the check
        // below without proving anything.
        QVERIFY2(rect(item).height() > 0, qPrintable(item->objectName()));
        for (QQuickItem *control : std::as_const(controls)) {
            QVERIFY2(!rect(item).intersects(rect(control)),
                     qPrintable(QStringLiteral("%1 under %2: %3,%4 %5x%6 / %7,%8 %9x%10").arg(item->objectName(), control->objectName()).arg(rect(item).x()).arg(rect(item).y()).arg(rect(item).width()).arg(rect(item).height()).arg(rect(control).x()).arg(rect(control).y()).arg(rect(control).width()).arg(rect(control).height())));
        }
    }
}

void TestWindowLayers::levelTexts_data()
{
    QTest::addColumn<bool>("speed");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");

    QTest::newRow("volume 150 %") << false << 1.5 << false << "150%" << "Volume";
    // 0.456 is 45.6 %, which rounds to 46%. Volume may go above 100, as the row before shows.
    QTest::newRow("volume rounds") << false << 0.456 << false << "46%" << "Volume";
    QTest::newRow("muted, whatever the volume") << false << 1.5 << true << "Muted" << "Volume";
    QTest::newRow("rate 1.25") << true << 1.25 << false << "1.25×" << "Speed";
    // A whole rate has no decimals and any other has two: 2.0 gives 2×, 1.5 gives 1.50×. 1.1 has
    // no exact binary form and still has to come out as 1.10×.
    QTest::newRow("rate 2, whole") << true << 2.0 << false << "2×" << "Speed";
    QTest::newRow("rate 1.5, two decimals") << true << 1.5 << false << "1.50×" << "Speed";
    QTest::newRow("rate 0.25") << true << 0.25 << false << "0.25×" << "Speed";
    QTest::newRow("rate 1.1 is not whole") << true << 1.1 << false << "1.10×" << "Speed";
}

void TestWindowLayers::levelTexts()
{
    QFETCH(bool, speed);
    QFETCH(double, value);
    QFETCH(bool, muted);
    QFETCH(QString, text);
    QFETCH(QString, caption);

    WindowHarness h;
    QVERIFY(h.load());
    h.backend.setProperty(speed ? "rate" : "volume", value);
    h.backend.setProperty("muted", muted);
    // The argument chooses what is shown, true for the speed and false for the volume.
    h.call("showLevel", {speed});
    QTRY_VERIFY(shows(h, "levelValue"));
    // Level and message share one display, so the value must not appear together with a message.
    QVERIFY(!shows(h, "levelMessage"));
    QCOMPARE(h.find("levelValue")->property("text").toString(), text);
    QCOMPARE(h.find("levelCaption")->property("text").toString(), caption);
}

void TestWindowLayers::newerMessageRestartsItsTime()
{
    WindowHarness h;
    QVERIFY(h.load());
    QQuickItem *level = h.find("levelOsd");
    emit h.backend.notice(QStringLiteral("Copied the picture."));
    QVERIFY(level->property("shown").toBool());
    QTRY_VERIFY(shows(h, "levelMessage"));
    QVERIFY(!shows(h, "levelValue"));

    // Lets about half of the first message's 2 s pass, so that a restarted timer and one that
    // merely ran on end at clearly different times.
    QTest::qWait(1000);
    QElapsedTimer sinceNewer;
    sinceNewer.start();
    emit h.backend.notice(QStringLiteral("Saved the frame."));
    // The text changes at once, with no pause between the two messages.
    QCOMPARE(h.find("levelMessage")->property("text").toString(), QStringLiteral("Saved the frame."));
    QTRY_VERIFY_WITH_TIMEOUT(!level->property("shown").toBool(), 10000);
    // Had the first message's time gone on, it would have hidden about a
    // second after the newer one.
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY(sinceNewer.elapsed() >= 1900);

    // A level replaces a message.
    emit h.backend.notice(QStringLiteral("Saved the frame."));
    h.call("showLevel", {false});
    QVERIFY(shows(h, "levelValue"));
    QVERIFY(!shows(h, "levelMessage"));
}

void TestWindowLayers::cornerStatus_data()
{
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("status");

    const QVariantMap picture{{"hasMedia", true}, {"isPicture", true}, {"fileName", "pic.png"}};
    QVariantMap fifth = picture;
    // The index counts from 0, so 4 is shown as 5 of 12.
    fifth.insert("playlistIndex", 4);
    fifth.insert("playlistCount", 12);
    QTest::newRow("5th of 12 at twice its pixels") << fifth << 2.0 << "5 of 12  ·  200%";
    // A zoom of 0 means fitted to the window and adds no percentage. Other values are factors: 2.0
    // is 200%, 0.5 is 50%.
    QTest::newRow("5th of 12, fitted") << fifth << 0.0 << "5 of 12";
    QTest::newRow("alone, zoomed") << picture << 0.5 << "50%";
    QTest::newRow("alone and fitted: nothing") << picture << 0.0 << "";
    // 3720000 ms is 62 minutes, shown as 1:02:00. The position stays at 03:05, without an hour of
    // its own.
    QTest::newRow("62-minute video at 3:05")
        << QVariantMap{{"hasMedia", true}, {"duration", 3720000}, {"position", 185000}} << 0.0 << "03:05 / 1:02:00";
    // Until the duration is known, the position stands alone, without a slash or a zero after it.
    QTest::newRow("no duration yet") << QVariantMap{{"hasMedia", true}, {"position", 5000}} << 0.0 << "00:05";
}

void TestWindowLayers::cornerStatus()
{
    QFETCH(QVariantMap, state);
    QFETCH(double, zoom);
    QFETCH(QString, status);

    WindowHarness h;
    QVERIFY(h.load());
    // The corner display is the one for a window without controls, so those are put away first.
    QQmlProperty::write(h.window(), "overlayShown", false);
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        h.backend.setProperty(it.key().toUtf8().constData(), it.value());
    h.find("pictureView")->setProperty("zoom", zoom);
    h.call("poke");
    QTRY_VERIFY(shows(h, "cornerOsd"));
    QCOMPARE(h.find("cornerStatus")->property("text").toString(), status);
    // With nothing to say the status item is hidden, not just empty. The corner as a whole still
    // shows.
    QCOMPARE(shows(h, "cornerStatus"), !status.isEmpty());
    // Rows without a file name expect an empty text, which is what a missing key in the map
    // converts to.
    QCOMPARE(h.find("cornerName")->property("text").toString(), state.value("fileName").toString());
}

void TestWindowLayers::cornerStaysOnlyWhilePausedOrLoading_data()
{
    QTest::addColumn<QVariantMap>("state");
    QTest::addColumn<bool>("stays");

    const QVariantMap video{{"hasMedia", true}, {"hasVideo", true}, {"duration", 60000}};
    QVariantMap playing = video;
    playing.insert("playing", true);
    QTest::newRow("playing video") << playing << false;
    QTest::newRow("paused video") << video << true;
    // Playing and loading at the same time: loading alone is enough to keep the corner up.
    playing.insert("loading", true);
    QTest::newRow("loading video") << playing << true;
    QTest::newRow("picture") << QVariantMap{{"hasMedia", true}, {"isPicture", true}} << false;
}

void TestWindowLayers::cornerStaysOnlyWhilePausedOrLoading()
{
    QFETCH(QVariantMap, state);
    QFETCH(bool, stays);

    WindowHarness h;
    QVERIFY(h.load());
    QQmlProperty::write(h.window(), "overlayShown", false);
    for (auto it = state.cbegin(); it != state.cend(); ++it)
        h.backend.setProperty(it.key().toUtf8().constData(), it.value());
    QElapsedTimer clock;
    clock.start();
    h.call("poke");
    // A timer is not an item, so find, which gives items, can't return it.
    QObject *timer = h.findObject("cornerTimer");
    QVERIFY(timer);
    QTRY_VERIFY_WITH_TIMEOUT(!timer->property("running").toBool(), 10000);
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY(clock.elapsed() >= 1900);
    // Reads the wish to show and not the visibility, which would lag behind while the display
    // fades out.
    QCOMPARE(h.find("cornerOsd")->property("shown").toBool(), stays);
}

void TestWindowLayers::subtitlesClearTheControls_data()
{
    QTest::addColumn<QSize>("video");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<double>("bottomAboveWindowBottom");

    // A 1000 x 500 window: a 2:1 video fills it, a 4:1 one leaves 125 px of
    // black above and below, a 5:1 one 150 px.
    QTest::newRow("video to the bottom, controls shown") << QSize(2000, 1000) << true << 140 + 0.06 * 500;
    QTest::newRow("video to the bottom, controls hidden") << QSize(2000, 1000) << false << 0.06 * 500;
    // The picture is 250 px high and the bar 125 px, less than the controls need, so 140 counts:
    // 140 + 15 = 155. In the next row the bar of 150 px is the larger one: 150 + 12 = 162.
    QTest::newRow("125 px below, controls shown") << QSize(4000, 1000) << true << 140 + 0.06 * 250;
    QTest::newRow("150 px below, controls shown") << QSize(5000, 1000) << true << 150 + 0.06 * 200;
}

void TestWindowLayers::subtitlesClearTheControls()
{
    QFETCH(QSize, video);
    QFETCH(bool, overlay);
    QFETCH(double, bottomAboveWindowBottom);

    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->resize(1000, 500);
    QQmlProperty::write(window, "overlayShown", overlay);
    h.backend.setProperty("playerReady", true);
    h.backend.setProperty("hasVideo", true);
    h.backend.setProperty("hasMedia", true);
    h.backend.setProperty("subtitleText", QStringLiteral("A line"));
    QQuickItem *output = h.find("video");
    QVERIFY(output);
    auto *sink = output->property("videoSink").value<QVideoSink *>();
    QVERIFY(sink);
    // A frame of that size places the picture as decoding would.
    sink->setVideoFrame(QVideoFrame(QVideoFrameFormat(video, QVideoFrameFormat::Format_BGRA8888)));
    QCoreApplication::processEvents();
    // The output knows where the picture lies only after it has taken in the frame, and the
    // subtitle's place depends on that.
    QTRY_COMPARE(output->property("contentRect").toRectF().width(), 1000.0);

    QQuickItem *subtitle = h.find("subtitle");
    QVERIFY(subtitle->isVisible());
    // The text may take up 90 % of the picture's width, 900 of 1000 px.
    QCOMPARE(subtitle->width(), 900.0);
    const double bottom = subtitle->y() + subtitle->height();
    // Measured from the window's bottom edge, 500 px down. Half a pixel is allowed for rounding in
    // the text layout.
    QVERIFY2(qAbs(500 - bottom - bottomAboveWindowBottom) < 0.5,
             qPrintable(QStringLiteral("bottom at %1").arg(500 - bottom)));
}

void TestWindowLayers::infoCardHighlightsTheCurrentChapter()
{
    WindowHarness h;
    QVERIFY(h.load());
    h.backend.setProperty("info", QVariantList{QVariantMap{{"label", "Container"}, {"value", "Matroska"}}});
    // Two chapters share a title on purpose. The current chapter is known by its title alone, so
    // both are highlighted.
    h.backend.setProperty("chapters", QVariantList{QVariantMap{{"start", 0}, {"title", "Intro"}},
                                                   QVariantMap{{"start", 60000}, {"title", "Middle"}},
                                                   QVariantMap{{"start", 120000}, {"title", "Middle"}}});
    h.backend.setProperty("chapterTitle", QStringLiteral("Middle"));
    h.backend.setProperty("hasMedia", true);
    h.eval(QStringLiteral("infoCard.open()"));
    QTRY_VERIFY(h.eval(QStringLiteral("infoCard.opened")).toBool());

    const QColor accent = h.theme.property("accent").value<QColor>();
    const QColor foreground = h.theme.property("foreground").value<QColor>();
    QStringList highlighted;
    QStringList plain;
    // A title in neither colour lands in neither list, so the comparisons below would notice it
    // missing.
    for (QQuickItem *title : h.findAll(QStringLiteral("chapterTitle"))) {
        const QString text = title->property("text").toString();
        if (title->property("color").value<QColor>() == accent)
            highlighted.append(text);
        else if (title->property("color").value<QColor>() == foreground)
            plain.append(text);
    }
    QCOMPARE(highlighted, (QStringList{"Middle", "Middle"}));
    QCOMPARE(plain, QStringList{"Intro"});
    QCOMPARE(h.find("infoValue")->property("text").toString(), QStringLiteral("Matroska"));

    // It has its own key to close.
    QTest::keyClick(h.window(), Qt::Key_I);
    // The card may fade out, so the test waits until it is no longer visible rather than checking
    // right after the key.
    QTRY_VERIFY(!h.eval(QStringLiteral("infoCard.visible")).toBool());
}

void TestWindowLayers::textFromFilesIsNeverMarkup()
{
    // If a text took this as markup, it would try to load the picture, and the URL would turn up
    // in the log.
    const QString image = QStringLiteral("<img src=\"http://127.0.0.1:9/leak.png\">");
    const QString bold = QStringLiteral("<b>x</b>");
    // Declared before the harness, so it is destroyed after the engine that calls it.
    UrlLog log;
    WindowHarness h;
    // Installed before the load, so that the URLs of the window's own start are recorded too.
    h.engine().addUrlInterceptor(&log);
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Every text that shows something markup-like must show it as it is.
    int checked = 0;
    // Goes through the visible text items and checks those whose text contains a tag's opening
    // character. A failed check leaves only this lambda, but it is still recorded against the
    // test.
    const auto audit = [&] {
        // Drawing the window first brings items and texts up to date with the properties just set.
        QVERIFY(!window->grabWindow().isNull());
        for (QQuickItem *text : h.items()) {
            // The check goes by class name, which needs no private Qt header.
            if (!text->inherits("QQuickText") || !text->isVisible())
                continue;
            const QString shown = text->property("text").toString();
            if (!shown.contains(QLatin1Char('<')))
                continue;
            // The count proves that texts were really looked at. If nothing suitable were visible,
            // the loop would pass without checking a thing.
            ++checked;
            QVERIFY2(text->property("textFormat").toInt() == Qt::PlainText, qPrintable(shown));
        }
    };

    // The markup goes into every property here that carries text, so that one pass reaches many
    // places in the window.
    h.backend.setProperty("playerReady", true);
    h.backend.setProperty("fileName", bold + QStringLiteral(".mkv"));
    h.backend.setProperty("title", image + bold);
    h.backend.setProperty("artist", image);
    h.backend.setProperty("duration", 600000);
    h.backend.setProperty("seekable", true);
    h.backend.setProperty("subtitleText", image);
    h.backend.setProperty("subtitleChoices", 1);
    h.backend.setProperty("subtitleLabel", bold);
    h.backend.setProperty("audioTracks", 2);
    h.backend.setProperty("audioLabel", image);
    h.backend.setProperty("chapters", QVariantList{QVariantMap{{"start", 1000}, {"title", image}}});
    h.backend.setProperty("chapterTitle", image);
    h.backend.setProperty("info", QVariantList{QVariantMap{{"label", bold}, {"value", image}}});
    h.backend.setProperty("hasMedia", true);
    window->resize(1000, 700);

    // Song view, subtitles and the overlay with its track labels.
    audit();
    // An exact number also fails when a text that should be visible is missing, or when a new one
    // appears that this test doesn't know about.
    QCOMPARE(checked, 6);

    h.eval(QStringLiteral("infoCard.open()"));
    QTRY_VERIFY(h.eval(QStringLiteral("infoCard.opened")).toBool());
    checked = 0;
    audit();
    // The card adds at least three: the label, the value and the chapter's title. Texts behind it
    // may count as well, so this is only a lower limit.
    QVERIFY(checked >= 3);
    h.eval(QStringLiteral("infoCard.close()"));
    QTRY_VERIFY(!h.eval(QStringLiteral("infoCard.visible")).toBool());

    // The preview label under the pointer names the chapter.
    QQuickItem *timeline = h.find("timeline");
    // The middle of the timeline is 300000 ms of 600000, well after the only chapter starts at
    // 1000 ms, so the preview has a chapter to name.
    QTest::mouseMove(window, timeline->mapToScene(QPointF(timeline->width() / 2, 18)).toPoint());
    QQuickItem *label = WindowHarness::findIn(timeline, QStringLiteral("previewLabel"));
    QTRY_VERIFY(label->isVisible());
    QVERIFY(label->property("text").toString().contains(image));
    checked = 0;
    audit();
    // The six texts from before and the preview label.
    QCOMPARE(checked, 7);

    // The corner's name, an error's headline and reason, a notice.
    QQmlProperty::write(window, "overlayShown", false);
    // With the controls away the corner can show the file name. The error then replaces the song
    // view, so the set of visible texts is a different one.
    h.call("poke");
    h.backend.setProperty("error", image);
    emit h.backend.notice(image);
    QTRY_VERIFY(shows(h, "cornerOsd"));
    QTRY_VERIFY(shows(h, "levelMessage"));
    checked = 0;
    audit();
    QCOMPARE(checked, 5);

    // Comes last, so that the log covers all the states gone through above.
    for (const QUrl &url : std::as_const(log.urls))
        QVERIFY2(!url.toString().contains(QLatin1String("leak")), qPrintable(url.toString()));
}

void TestWindowLayers::rightToLeftMirrorsAllButTime()
{
    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The language changes after the window is built, so the mirroring has to work on a layout
    // that already exists.
    QVERIFY(h.setLanguage(QStringLiteral("ar")));
    QVERIFY(h.eval(QStringLiteral("win.rightToLeft")).toBool());
    h.backend.setProperty("duration", 600000);
    h.backend.setProperty("position", 150000);
    h.backend.setProperty("seekable", true);
    h.backend.setProperty("hasMedia", true);

    // The play control leads from the right; the time still runs left to right.
    QQuickItem *play = h.find("playButton");
    QQuickItem *full = WindowHarness::findIn(h.find("mediaRow"), QStringLiteral("fullButton"));
    // Mirroring moves items, but an item's own origin stays at its top left. The two positions can
    // therefore be compared directly: in a left-to-right layout play would have the smaller x.
    QVERIFY(play->mapToScene(QPointF()).x() > full->mapToScene(QPointF()).x());
    QQuickItem *played = WindowHarness::findIn(h.find("timeline"), QStringLiteral("played"));
    // The played part starts at the timeline's left edge. At 150000 of 600000 ms it covers a
    // quarter, so a mirrored one would start three quarters of the way along.
    QCOMPARE(played->mapToScene(QPointF()).x(), h.find("timeline")->mapToScene(QPointF()).x());

    // The corner sits 20 px from the right edge.
    QQmlProperty::write(window, "overlayShown", false);
    h.call("poke");
    QQuickItem *corner = h.find("cornerOsd");
    QCOMPARE(corner->x() + corner->width(), window->width() - 20.0);
    // Switching back must undo the mirroring in the same window, and it leaves English in place
    // for the tests that follow.
    QVERIFY(h.setLanguage(QStringLiteral("en")));
    QVERIFY(!h.eval(QStringLiteral("win.rightToLeft")).toBool());
    QCOMPARE(corner->x(), 20.0);
}

void TestWindowLayers::textsFollowTheLanguage()
{
    WindowHarness h;
    QQuickWindow *window = h.load();
    QCOMPARE(window->title(), QStringLiteral("Media Viewer"));
    QVERIFY(h.setLanguage(QStringLiteral("de")));
    QCOMPARE(window->title(), QStringLiteral("Medienbetrachter"));

    h.backend.setProperty("rate", 1.5);
    // 1233 is shown as 1234, counted from 1, and is long enough to need a thousands separator.
    h.backend.setProperty("playlistIndex", 1233);
    h.backend.setProperty("playlistCount", 5000);
    h.backend.setProperty("hasMedia", true);
    h.backend.setProperty("isPicture", true);
    h.call("showLevel", {true});
    // The decimal sign comes from the language as well, not just the words: a comma here, and a
    // dot between thousands below.
    QCOMPARE(h.find("levelValue")->property("text").toString(), QStringLiteral("1,50×"));
    QCOMPARE(h.find("levelCaption")->property("text").toString(), QStringLiteral("Geschwindigkeit"));
    QCOMPARE(h.call("pictureStatus").toString(), QStringLiteral("1.234 von 5.000"));
    // The rest of the tests run in English.
    QVERIFY(h.setLanguage(QStringLiteral("en")));
    // showLevel isn't called again, so the caption on display has to change by itself along with
    // the language.
    QCOMPARE(h.find("levelCaption")->property("text").toString(), QStringLiteral("Speed"));
}

// The class is declared in this source file, so the .moc include has to follow it. Without that
// the meta-object code for Q_OBJECT would be missing at link time.
PELMORA_WINDOW_TEST_MAIN(TestWindowLayers)
#include "tst_windowlayers.moc"
