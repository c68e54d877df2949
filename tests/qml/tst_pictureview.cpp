/*
 * Drives a PictureView item in a real window and checks how it fits, zooms, pans, decodes and
 * fails pictures. initTestCase() writes the sample files and opens the single view that the tests
 * share, so init() restores the window size before a test and cleanup() empties the view after it.
 * A typical test loads a picture with show(), acts on it through call() or synthetic wheel, touch
 * and mouse events, and compares the properties read with prop() and real(). The expected numbers
 * follow from a 1000 x 800 view on a 1920 x 1050 screen at a pixel ratio of 2.
 */
#include "exifwriter.h"
#include "files.h"
#include "fixtures.h"
#include "imagelimit.h"
#include "images.h"
#include "qmlview.h"
#include "windowharness.h"

#include <QImage>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The tests have this size worked into their numbers: the centre (500, 400), the fit of 0.25 for
// 4000 x 3000 and the overflows. Changing it means working those out again.
constexpr QSize viewSize(1000, 800);

QByteArray jpeg(QSize size, Qt::GlobalColor color = Qt::darkCyan)
{
    return imageBytes(solidImage(size, color), "JPG", 90);
}

// A square drawing. One arg() call fills each %1, so the single number sets the sides of both the
// document and the rectangle that covers it.
QByteArray svg(int side)
{
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%1'>"
                          "<rect width='%1' height='%1' fill='teal'/></svg>")
        .arg(side)
        .toUtf8();
}

// A small JPEG whose frame header claims the given size: readers learn the
// size, and refuse to allocate for it, before they look at any pixel.
QByteArray jpegClaiming(QSize size)
{
    // The header is taken from a real encoder and only the size in it is changed, so the file is
    // still recognised as a JPEG and gets as far as the size check.
    QByteArray bytes = jpeg({16, 16});
    // The length is given because the bytes are a marker and not text. After the two marker bytes
    // come a two-byte length and one byte of precision, which puts the height at offset 5 and the
    // width at offset 7.
    const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    Q_ASSERT(sof > 0);
    // Both sides are 16-bit numbers, high byte first: 30000 is 0x7530 and is stored as 0x75, 0x30.
    // A side above 65535 would lose its upper bits.
    bytes[sof + 5] = char(size.height() >> 8);
    bytes[sof + 6] = char(size.height() & 0xFF);
    bytes[sof + 7] = char(size.width() >> 8);
    bytes[sof + 8] = char(size.width() & 0xFF);
    return bytes;
}

// Fine detail in every direction, so that a picture drawn a pixel off or
// through a coarser texture does not come out the same.
QImage detailedImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // Red changes with the column, green with the row and blue with both, so a shift along either
    // axis changes the colours. The pixel at x 1, y 2 gets red 7, green 26 and blue (1 ^ 2) * 5 =
    // 15. The cast of the line to QRgb relies on the 32-bit format chosen above.
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7) & 255, (y * 13) & 255, ((x ^ y) * 5) & 255);
    }
    return image;
}

} // namespace

// Runs a function on a signal that only the meta-object system knows by name.
class Callback : public QObject
{
    Q_OBJECT

public:
    // Has no parent, so its owner decides how long it lives. Destroying it ends its connections,
    // and a local one therefore has to be declared after whatever its function captures by
    // reference.
    explicit Callback(std::function<void()> function) : m_function(std::move(function)) {}

public slots:
    // Has to be a slot without arguments, as the string-based connect looks it up by the text
    // "call()".
    void call() { m_function(); }

private:
    std::function<void()> m_function;
};

class PictureViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once and init() and cleanup() around each test, or around each
    // row where a slot of the same name ending in _data supplies rows. If a check in
    // initTestCase() fails, no test runs.
    void initTestCase();
    void init();
    void cleanup();

    void fit_data();
    void fit();
    void zoomLimits();
    void wheel_data();
    void wheel();
    void wheelZoomsAboutThePointer();
    void pinchStartsFromTheShownRatio();
    void panFollowsEachSideAlone();
    void zoomKeepsThePointUnderThePointer_data();
    void zoomKeepsThePointUnderThePointer();
    void panStaysWithinTheOverflow();
    void dragPansOnlyWhenLarger();
    void nextPictureReplacesTheLastOnlyWhenReady();
    void exifOrientationGivesTheUprightSize();
    void largePhotoShowsAScreenfulFirst_data();
    void largePhotoShowsAScreenfulFirst();
    void fullDecodeDrawsAsWithoutAPreview();
    void drawingDecodeSize_data();
    void drawingDecodeSize();
    void checkerboardOnceReady();
    void animationPausesInPlace();
    void failsOnlyWhatCannotDecode_data();
    void failsOnlyWhatCannotDecode();

private:
    // Properties are reached by name at run time, so a misspelt one still compiles: reading it
    // gives an invalid QVariant, which turns into 0, false or null. A comparison with 0 or false
    // would then pass for the wrong reason.
    QVariant prop(const char *name) const { return m_root->property(name); }
    double real(const char *name) const { return prop(name).toDouble(); }
    // The item that draws the current picture: a still or, for an animation, the movie. The
    // pointer can be null while nothing is ready, so check "ready" before using it.
    QObject *shown() const { return prop("shown").value<QObject *>(); }
    void call(const char *function, QVariant a = {}, QVariant b = {}, QVariant c = {});
    // Sets the flags first, as the window's bindings do, then the source,
    // and waits until that picture is on screen.
    bool show(const QString &path, bool animated = false, bool vector = false, QSize vectorSize = {});
    QString file(const QString &name) const { return m_dir.filePath(name); }
    void sendWheel(QPointF at, int angle);

    // Declared before m_view and so destroyed after it: the view is gone before the directory with
    // its pictures is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<QmlView> m_view;
    QQuickItem *m_root = nullptr;
};

void PictureViewTest::initTestCase()
{
    imagelimit::raiseForLargePhotos(); // as the program does before any picture loads
    writeIn(m_dir, QStringLiteral("large.jpg"), jpeg({4000, 3000}));
    writeIn(m_dir, QStringLiteral("other.jpg"), jpeg({3000, 2000}, Qt::darkRed));
    writeIn(m_dir, QStringLiteral("small.jpg"), jpeg({400, 300}));
    // Orientation 6 means that the stored pixels need a quarter turn to stand upright, so this
    // file of 4000 x 3000 pixels counts as 3000 x 4000.
    writeIn(m_dir, QStringLiteral("largeTurned.jpg"),
            insertAfterStart(jpeg({4000, 3000}), orientationSegment(6)));
    writeIn(m_dir, QStringLiteral("detailed.jpg"), imageBytes(detailedImage({3000, 2400}), "JPG", 95));
    writeIn(m_dir, QStringLiteral("turned.jpg"),
            insertAfterStart(jpeg({400, 300}), orientationSegment(6)));
    writeIn(m_dir, QStringLiteral("drawing100.svg"), svg(100));
    writeIn(m_dir, QStringLiteral("drawing1000.svg"), svg(1000));
    writeIn(m_dir, QStringLiteral("broken.png"), QByteArray("this is not a picture"));
    writeIn(m_dir, QStringLiteral("broken.gif"), QByteArray("this is not an animation"));
    writeIn(m_dir, QStringLiteral("tooLarge.jpg"), jpegClaiming({30000, 30000}));
    QImage clear(200, 100, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    writeIn(m_dir, QStringLiteral("clear.png"), imageBytes(clear, "PNG"));

    // One view serves the whole run. What a test changes on it stays until init() or cleanup()
    // puts it back, so a test that sets a further property needs a matching line in cleanup().
    m_view = showQmlItem("PictureView { anchors.fill: parent }", viewSize);
    QVERIFY(m_view);
    m_root = m_view->rootObject();
    QVERIFY(QTest::qWaitForWindowExposed(m_view->window()));
    // The decode sizes expected further down are in device pixels and hold only at this ratio, so
    // a platform that ignores the requested scale is stopped here and not in a dozen puzzling
    // comparisons.
    QCOMPARE(m_view->window()->screen()->devicePixelRatio(), 2.0);
}

void PictureViewTest::init()
{
    // The pan tests leave the window larger. A resize reaches the item only through the event
    // loop, so its size is waited for before a test relies on it.
    m_view->window()->resize(viewSize);
    QTRY_COMPARE(m_root->size(), QSizeF(viewSize));
}

void PictureViewTest::cleanup()
{
    // The source goes first, so that the flags below change with no picture loaded and cannot
    // start another decode. The vectorSize is missing from the list because show() sets it on each
    // call.
    m_root->setProperty("source", QUrl());
    m_root->setProperty("animated", false);
    m_root->setProperty("vector", false);
    m_root->setProperty("transparent", false);
    m_root->setProperty("paused", false);
    m_root->setProperty("turn", 0);
    m_root->setProperty("statedSize", QSizeF());
    call("reset");
}

// Runs a function of the view with up to three arguments and drops its result. The checks inside
// return from this helper only: a failure marks the test as failed, but the caller carries on with
// its next line.
void PictureViewTest::call(const char *function, QVariant a, QVariant b, QVariant c)
{
    // QML functions take exactly their declared arguments; the ones not
    // given arrive as undefined, as when QML calls zoomTo(1).
    const QMetaObject *meta = m_root->metaObject();
    // The search starts at methodOffset(), so it sees what the view's own type adds and not
    // inherited methods of the same name. The first match wins, and -1 is left when there is none.
    int method = -1;
    for (int i = meta->methodOffset(); i < meta->methodCount() && method < 0; ++i)
        if (meta->method(i).name() == function)
            method = i;
    QVERIFY2(method >= 0, function);
    const QVariant args[] = {a, b, c};
    // Both arrays hold three entries, so a function called through here may declare three
    // parameters at most. The generic arguments only point into args, which therefore has to live
    // until invoke() has returned.
    QGenericArgument generic[3];
    for (int i = 0; i < meta->method(method).parameterCount(); ++i)
        generic[i] = Q_ARG(QVariant, args[i]);
    QVERIFY2(meta->method(method).invoke(m_root, generic[0], generic[1], generic[2]), function);
}

bool PictureViewTest::show(const QString &path, bool animated, bool vector, QSize vectorSize)
{
    const QUrl url = QUrl::fromLocalFile(path);
    m_root->setProperty("animated", animated);
    m_root->setProperty("vector", vector);
    m_root->setProperty("vectorSize", vectorSize);
    // Has to come after the flags, as it is the source that starts the load. The wait below
    // compares the source as well as "ready", because "ready" stays true for the previous picture
    // while the next one decodes. The "ready" check also comes first so that shown() is not used
    // while it may be null.
    m_root->setProperty("source", url);
    // A 96-megapixel decode under a sanitizer on a busy two-core machine
    // takes most of a minute.
    return QTest::qWaitFor([&] { return prop("ready").toBool() && shown()->property("source").toUrl() == url; },
                           60000);
}

void PictureViewTest::sendWheel(QPointF at, int angle)
{
    // Carries an angle but no pixel distance, as a plain mouse wheel does; 120 units make one
    // notch. sendEvent() delivers it before returning, so callers can read the new ratio at once.
    QWheelEvent event(at, m_view->window()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(m_view->window(), &event);
}

void PictureViewTest::fit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("turn");
    QTest::addColumn<double>("fit");
    QTest::addColumn<QSizeF>("turned");

    // The fit is the smallest of 1, view width / picture width and view height / picture height,
    // with the picture's sides swapped for a quarter turn. For 4000 x 3000 that is min(1, 0.25,
    // 0.267) = 0.25; turned by 90 it is min(1, 0.333, 0.2) = 0.2.
    QTest::newRow("large shrinks to fit") << "large.jpg" << 0 << 0.25 << QSizeF(4000, 3000);
    QTest::newRow("small is never enlarged") << "small.jpg" << 0 << 1.0 << QSizeF(400, 300);
    QTest::newRow("quarter turn right") << "large.jpg" << 90 << 0.2 << QSizeF(3000, 4000);
    QTest::newRow("quarter turn left") << "large.jpg" << -90 << 0.2 << QSizeF(3000, 4000);
    QTest::newRow("half turn") << "large.jpg" << 180 << 0.25 << QSizeF(4000, 3000);
    QTest::newRow("three quarter turn") << "large.jpg" << 270 << 0.2 << QSizeF(3000, 4000);
}

void PictureViewTest::fit()
{
    QFETCH(QString, name);
    QFETCH(int, turn);
    QFETCH(double, fit);
    QFETCH(QSizeF, turned);

    m_root->setProperty("turn", turn);
    QVERIFY(show(file(name)));
    QCOMPARE(real("fitRatio"), fit);
    QCOMPARE(real("ratio"), fit);
    QVERIFY(prop("fitted").toBool());
    QCOMPARE(QSizeF(real("turnedWidth"), real("turnedHeight")), turned);
    QVERIFY(!prop("pannable").toBool());

    // The frame keeps the upright sides and turns about its centre.
    QQuickItem *frame = findItem(*m_view, QStringLiteral("pictureFrame"));
    QVERIFY(frame);
    // For the large picture turned by 90 the frame is 800 x 600 before rotation and covers 600 x
    // 800 of the view after it. Sizing the frame by the turned sides would swap them twice.
    QCOMPARE(frame->size(), QSizeF(real("naturalWidth") * fit, real("naturalHeight") * fit));
    QCOMPARE(frame->rotation(), double(turn));
    QCOMPARE(frame->mapRectToItem(m_root, frame->boundingRect()).center(), QPointF(500, 400));
}

void PictureViewTest::zoomLimits()
{
    QVERIFY(show(file(QStringLiteral("large.jpg"))));

    // The ratio is held between the fit and 32. A request at or below the lower end does not just
    // stop there but returns to the fitted state, which "zoom" reports as 0 while "ratio" still
    // gives the real 0.25.
    call("zoomTo", 40);
    QCOMPARE(real("ratio"), 32.0);

    call("zoomTo", 0.1);
    QVERIFY(prop("fitted").toBool());
    QCOMPARE(real("zoom"), 0.0);

    call("zoomTo", 0.2505); // within a hair of the fit: fitted again
    QVERIFY(prop("fitted").toBool());

    call("actualSize");
    QCOMPARE(real("ratio"), 1.0);
    QVERIFY(!prop("fitted").toBool());

    // 1.0 * 0.2 asks for 0.2, which is under the fit of 0.25.
    call("zoomBy", 0.2); // below the fit stops there
    QVERIFY(prop("fitted").toBool());
    QCOMPARE(real("ratio"), 0.25);

    call("zoomTo", 3);
    call("reset");
    QVERIFY(prop("fitted").toBool());
    QCOMPARE(real("panX"), 0.0);
    QCOMPARE(real("panY"), 0.0);

    // A picture smaller than the view is already at its own size.
    QVERIFY(show(file(QStringLiteral("small.jpg"))));
    // The fit of this picture is 1.0, the same as its actual size, so the view counts as fitted
    // here, unlike with the large picture above.
    call("actualSize");
    QCOMPARE(real("ratio"), 1.0);
    QVERIFY(prop("fitted").toBool());
}

void PictureViewTest::wheel_data()
{
    QTest::addColumn<int>("angle");
    QTest::addColumn<double>("ratio");

    // The factor is 1.25 to the power of angle / 120, which lets the small steps of a touchpad add
    // up to whole notches. One notch gives 0.3125, two give 0.390625 and half a notch about
    // 0.2795; a notch out would give 0.2 and is held at the fit.
    QTest::newRow("one notch in") << 120 << 0.25 * 1.25;
    QTest::newRow("two notches in") << 240 << 0.25 * 1.25 * 1.25;
    QTest::newRow("half a notch from a touchpad") << 60 << 0.25 * std::sqrt(1.25);
    QTest::newRow("a notch out stays fitted") << -120 << 0.25;
    QTest::newRow("a sideways scroll does nothing") << 0 << 0.25;
}

void PictureViewTest::wheel()
{
    QFETCH(int, angle);
    QFETCH(double, ratio);

    QVERIFY(show(file(QStringLiteral("large.jpg"))));
    sendWheel(QPointF(500, 400), angle);
    QCOMPARE(real("ratio"), ratio);
    QCOMPARE(prop("fitted").toBool(), ratio == 0.25);
}

void PictureViewTest::wheelZoomsAboutThePointer()
{
    QVERIFY(show(file(QStringLiteral("large.jpg"))));
    // Undoes the view's mapping: from a point in the window to the offset from the picture's
    // centre, in picture pixels. At the fit with no pan, (150, 620) gives (-1400, 880). At the
    // ratio 0.390625 the same spot stays there only if the pan becomes (196.875, -123.75), which
    // is inside the overflow of (281.25, 185.9375).
    const auto pictureAt = [&](QPointF p) {
        return QPointF((p.x() - 500 - real("panX")) / real("ratio"), (p.y() - 400 - real("panY")) / real("ratio"));
    };
    const QPointF pointer(150, 620);
    const QPointF before = pictureAt(pointer);
    sendWheel(pointer, 240);
    QCOMPARE(real("ratio"), 0.25 * 1.25 * 1.25);
    const QPointF after = pictureAt(pointer);
    QVERIFY2(std::abs(after.x() - before.x()) < 1e-6 && std::abs(after.y() - before.y()) < 1e-6,
             "the wheel moved the picture under the pointer");
}

// A pinch scales the ratio shown when it began, not the picture's own size.
void PictureViewTest::pinchStartsFromTheShownRatio()
{
    QVERIFY(show(file(QStringLiteral("large.jpg"))));
    // The test owns the device Qt registers for it.
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice *screen = device.get();
    QQuickWindow *window = m_view->window();
    QTest::touchEvent(window, screen).press(0, QPoint(450, 400)).press(1, QPoint(550, 400));
    // Each finger moves 5 pixels a step, taking the distance from 100 to 200. Small steps let the
    // pinch be recognised on the way, as with real fingers. A pinch that began from the picture's
    // own size, 1.0, would end above the upper bound of 0.5.
    for (int step = 1; step <= 10; ++step) {
        QTest::touchEvent(window, screen)
            .move(0, QPoint(450 - 5 * step, 400))
            .move(1, QPoint(550 + 5 * step, 400));
    }
    // The fingers end twice as far apart as they began, and the pinch takes
    // hold only after they moved a little: from the fitted 0.25 the picture
    // grows, but by less than twice.
    QTRY_VERIFY2(real("ratio") > 0.25 + 1e-6 && real("ratio") <= 0.5 + 1e-9, qPrintable(QString::number(real("ratio"))));
    QTest::touchEvent(window, screen).release(0, QPoint(400, 400)).release(1, QPoint(600, 400));
}

// Each side's pan is held within its own overflow when only that side's
// overflow shrinks.
void PictureViewTest::panFollowsEachSideAlone()
{
    QVERIFY(show(file(QStringLiteral("large.jpg"))));
    call("zoomTo", 0.5);
    // Far more than there is room for, so both pans end at their limits. At 0.5 the picture
    // measures 2000 x 1500 and overflows a 1000 x 800 view by 500 and 350 on each side.
    call("panBy", 1e6, 1e6);
    QCOMPARE(real("panX"), real("overflowX"));
    // Only the width grows: (2000 - 1800) / 2 leaves 100 across, while the overflow down the page
    // stays at 350. The ratio stays 0.5, since the fit is still below that at both of the sizes
    // used here.
    m_view->window()->resize(1800, viewSize.height());
    QTRY_COMPARE(m_root->width(), 1800.0);
    QCOMPARE(real("overflowX"), 100.0);
    QCOMPARE(real("panX"), 100.0);
    const double overflowY = real("overflowY");
    QCOMPARE(real("panY"), overflowY);
    m_view->window()->resize(1800, 1400);
    QTRY_COMPARE(m_root->height(), 1400.0);
    QCOMPARE(real("overflowY"), 50.0);
    QCOMPARE(real("panY"), 50.0);
    QCOMPARE(real("panX"), 100.0);
}

void PictureViewTest::zoomKeepsThePointUnderThePointer_data()
{
    QTest::addColumn<QPointF>("first");
    QTest::addColumn<double>("target");
    QTest::addColumn<QPointF>("second");
    QTest::addColumn<double>("factor");

    // The pointers lie over the fitted picture, which spans y 25 to 775, and the ratios stay
    // between 0.25 and 32. Otherwise the pan or the ratio would be held at a limit and the point
    // could not stay in place. The second step starts from an already panned view, and in the
    // lower left row it zooms out.
    QTest::newRow("centre") << QPointF(500, 400) << 2.0 << QPointF(500, 400) << 1.25;
    QTest::newRow("lower left") << QPointF(120, 650) << 1.5 << QPointF(300, 200) << 0.8;
    QTest::newRow("upper right") << QPointF(900, 100) << 4.0 << QPointF(640, 480) << 3.0;
}

void PictureViewTest::zoomKeepsThePointUnderThePointer()
{
    QFETCH(QPointF, first);
    QFETCH(double, target);
    QFETCH(QPointF, second);
    QFETCH(double, factor);

    QVERIFY(show(file(QStringLiteral("large.jpg"))));
    const auto pictureAt = [&](QPointF p) {
        return QPointF((p.x() - 500 - real("panX")) / real("ratio"), (p.y() - 400 - real("panY")) / real("ratio"));
    };
    const auto near = [](QPointF a, QPointF b) {
        return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
    };

    QPointF before = pictureAt(first);
    call("zoomTo", target, first.x(), first.y());
    QCOMPARE(real("ratio"), target);
    QVERIFY2(near(pictureAt(first), before), "zoomTo moved the picture under the pointer");

    before = pictureAt(second);
    call("zoomBy", factor, second.x(), second.y());
    QCOMPARE(real("ratio"), target * factor);
    QVERIFY2(near(pictureAt(second), before), "zoomBy moved the picture under the pointer");
}

void PictureViewTest::panStaysWithinTheOverflow()
{
    QVERIFY(show(file(QStringLiteral("large.jpg"))));
    const auto within = [&] {
        return std::abs(real("panX")) <= real("overflowX") + 1e-9 && std::abs(real("panY")) <= real("overflowY") + 1e-9;
    };

    // The corner lies 25 pixels above the fitted picture. Keeping that spot still would take a
    // vertical pan of 2800, but the overflow is (6000 - 800) / 2 = 2600, so the limit has to win
    // over the pointer.
    call("zoomTo", 2, 0, 0);
    QVERIFY(within());
    QVERIFY(prop("pannable").toBool());
    QCOMPARE(real("overflowX"), (8000 - 1000) / 2.0);

    call("panBy", 1e6, -1e6);
    QCOMPARE(real("panX"), real("overflowX"));
    QCOMPARE(real("panY"), -real("overflowY"));

    // Zooming out step by step pulls the pan in with the shrinking overflow.
    for (int i = 0; i < 12; ++i) {
        call("zoomBy", 0.8, 990, 10);
        QVERIFY2(within(), qPrintable(QStringLiteral("after zoom step %1").arg(i)));
    }
    QVERIFY(prop("fitted").toBool());
    QCOMPARE(real("panX"), 0.0);
    QCOMPARE(real("panY"), 0.0);

    // A larger window shrinks the overflow under a zoomed picture.
    call("zoomTo", 0.5);
    call("panBy", 1e6, 1e6);
    m_view->window()->resize(1800, 1400);
    QTRY_COMPARE(m_root->width(), 1800.0);
    QCOMPARE(real("overflowX"), 100.0);
    QCOMPARE(real("overflowY"), 50.0);
    QCOMPARE(real("panX"), 100.0);
    QCOMPARE(real("panY"), 50.0);
    // Now the view is larger than the 2000 x 1500 picture on both sides, so there is no overflow
    // left and nothing to pan.
    m_view->window()->resize(2200, 1600);
    QTRY_COMPARE(m_root->width(), 2200.0);
    QCOMPARE(real("panX"), 0.0);
    QCOMPARE(real("panY"), 0.0);
    QVERIFY(!prop("pannable").toBool());
}

void PictureViewTest::dragPansOnlyWhenLarger()
{
    QVERIFY(show(file(QStringLiteral("large.jpg"))));
    // Moves in ten steps, since a drag is recognised from movement with the button held and not
    // from a single jump to the end.
    const auto drag = [&](QPoint from, QPoint by) {
        QTest::mousePress(m_view->window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(m_view->window(), from + by * step / 10);
        QTest::mouseRelease(m_view->window(), Qt::LeftButton, Qt::NoModifier, from + by);
    };

    drag(QPoint(500, 400), QPoint(200, 100));
    QCOMPARE(real("panX"), 0.0);
    QCOMPARE(real("panY"), 0.0);

    call("actualSize");
    drag(QPoint(500, 400), QPoint(200, 100));
    QCOMPARE(real("panX"), 200.0);
    QCOMPARE(real("panY"), 100.0);

    // At actual size the overflow is (4000 - 1000) / 2 = 1500 across and (3000 - 800) / 2 = 1100
    // down. The pan stands at (1400, 1000) after this line, so the next drag has only 100 left to
    // go each way.
    call("panBy", 1200, 900);
    drag(QPoint(100, 100), QPoint(800, 600)); // held at the edge
    QCOMPARE(real("panX"), real("overflowX"));
    QCOMPARE(real("panY"), real("overflowY"));
}

void PictureViewTest::nextPictureReplacesTheLastOnlyWhenReady()
{
    QVERIFY(show(file(QStringLiteral("large.jpg"))));
    QQuickItem *still = findItem(*m_view, QStringLiteral("pictureStill"));
    QVERIFY(still);
    // The still holds two images that take turns: one shows the current picture while the other
    // loads the next. Exactly one of them may be visible at a time.
    auto *a = still->findChild<QQuickItem *>(QStringLiteral("heldFirst"));
    auto *b = still->findChild<QQuickItem *>(QStringLiteral("heldSecond"));
    QVERIFY(a && b);

    const QUrl next = QUrl::fromLocalFile(file(QStringLiteral("other.jpg")));
    // No event loop runs between this line and the checks below it, so they see the view before
    // the new picture can arrive.
    m_root->setProperty("source", next);
    // The last picture stays on screen, at its own size, while the next decodes.
    QVERIFY(prop("ready").toBool());
    QCOMPARE(real("naturalWidth"), 4000.0);
    QCOMPARE(int(a->isVisible()) + int(b->isVisible()), 1);
    QTRY_COMPARE(real("naturalWidth"), 3000.0);
    QCOMPARE(real("naturalHeight"), 2000.0);
    QCOMPARE(shown()->property("source").toUrl(), next);
    QCOMPARE(int(a->isVisible()) + int(b->isVisible()), 1);
    // The picture it replaced is let go rather than kept decoded behind it.
    QCOMPARE(a->property("source").toUrl().isEmpty() + b->property("source").toUrl().isEmpty(), 1);

    m_root->setProperty("source", QUrl());
    QVERIFY(!prop("ready").toBool());
    QVERIFY(a->property("source").toUrl().isEmpty() && b->property("source").toUrl().isEmpty());
}

void PictureViewTest::exifOrientationGivesTheUprightSize()
{
    QVERIFY(show(file(QStringLiteral("turned.jpg"))));
    QCOMPARE(QSizeF(real("naturalWidth"), real("naturalHeight")), QSizeF(300, 400));
}

void PictureViewTest::largePhotoShowsAScreenfulFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("stated");
    QTest::addColumn<QSize>("preview"); // decoded first; empty when decoded once

    // The screen is 1920 x 1050 at a pixel ratio of 2: 4000 x 3000 fits at
    // 0.35 and 3000 x 4000 at 0.2625, the scale coming out the same however
    // the file is turned, and decodes in device pixels.
    QTest::newRow("landscape photo") << "large.jpg" << QSize(4000, 3000) << QSize(2800, 2100);
    QTest::newRow("photo turned by its file") << "largeTurned.jpg" << QSize(3000, 4000) << QSize(1575, 2100);
    QTest::newRow("photo within the screen") << "small.jpg" << QSize(400, 300) << QSize();
}

void PictureViewTest::largePhotoShowsAScreenfulFirst()
{
    QFETCH(QString, name);
    QFETCH(QSize, stated);
    QFETCH(QSize, preview);

    QObject *still = findItem(*m_view, QStringLiteral("pictureStill"));
    QVERIFY(still);
    struct Shown {
        QSize decoded;
        bool mipmap;
        QSizeF natural;
    };
    QList<Shown> fronts;
    // Notes each image as it comes to the front. The preview may be replaced before a polling test
    // looks, so it has to be caught on the signal itself. An image that is not loaded is skipped,
    // as it has no decoded size to note.
    const auto record = [&] {
        QObject *front = still->property("front").value<QObject *>();
        if (front->property("status").toInt() != 1) // Image.Ready
            return;
        fronts.append({QSize(front->property("implicitWidth").toInt(), front->property("implicitHeight").toInt()),
                       front->property("mipmap").toBool(), QSizeF(real("naturalWidth"), real("naturalHeight"))});
    };
    Callback onFront{record};
    // A string-based connect finds a wrong name only at run time and then returns false, hence the
    // check.
    QVERIFY(connect(still, SIGNAL(frontChanged()), &onFront, SLOT(call())));

    // Set before the source, because the view needs the size when the load starts in order to
    // choose a preview.
    m_root->setProperty("statedSize", QSizeF(stated));
    QVERIFY(show(file(name)));
    // Ends on the full decode with mipmaps, as a picture decoded at once does.
    QTRY_VERIFY_WITH_TIMEOUT(!fronts.isEmpty() && fronts.last().mipmap, 20000);
    QCOMPARE(fronts.last().decoded, stated);
    QCOMPARE(shown()->property("sourceSize").toSize(), QSize(0, 0));
    if (preview.isEmpty()) {
        QCOMPARE(fronts.size(), 1);
    } else {
        QCOMPARE(fronts.size(), 2);
        QCOMPARE(fronts.first().decoded, preview);
        QVERIFY(!fronts.first().mipmap); // a screenful is never mipmapped
    }
    // The zoom works on the picture's own size throughout.
    for (const Shown &front : fronts)
        QCOMPARE(front.natural, QSizeF(stated));
    QCOMPARE(real("fitRatio"), std::min({1.0, 1000.0 / stated.width(), 800.0 / stated.height()}));
}

void PictureViewTest::fullDecodeDrawsAsWithoutAPreview()
{
    const QUrl url = QUrl::fromLocalFile(file(QStringLiteral("detailed.jpg")));
    // Loads the picture anew, waits for the full decode and returns what the window draws, or a
    // null image when a wait runs out. The source is emptied first because setting the same
    // address again would be no change, and the second run would start no load.
    const auto drawn = [&](QSizeF stated) {
        m_root->setProperty("source", QUrl());
        m_root->setProperty("statedSize", stated);
        if (!show(url.toLocalFile()))
            return QImage();
        QObject *still = findItem(*m_view, QStringLiteral("pictureStill"));
        if (!QTest::qWaitFor([&] { return !still->property("front").value<QObject *>()->property("preview").toBool()
                                          && still->property("status").toInt() == 1; }, 20000))
            return QImage();
        // At actual size and off centre, a texture left over from the preview or a shifted
        // position shows up in the grabbed pixels; at the fit, scaling down could hide it.
        call("actualSize");
        call("panBy", 321, 123);
        return m_view->window()->grabWindow();
    };
    const QImage once = drawn(QSizeF());
    // On this screen 3000 x 2400 fits at 0.4375, or 2625 x 2100 device pixels. That is less than
    // the file holds, so stating the size brings in a preview, while the run without a stated size
    // decodes once.
    const QImage previewed = drawn(QSizeF(3000, 2400));
    QVERIFY(!once.isNull() && !previewed.isNull());
    QCOMPARE(previewed, once);
}

void PictureViewTest::drawingDecodeSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("fitted");
    QTest::addColumn<int>("zoomed");

    // At a pixel ratio of 2 the longer side stops at 8192 / 2 logical pixels.
    QTest::newRow("small drawing follows the zoom") << "drawing100.svg" << 100 << 100 << 3200;
    QTest::newRow("large drawing is held to the bound") << "drawing1000.svg" << 1000 << 800 << 4096;
}

void PictureViewTest::drawingDecodeSize()
{
    QFETCH(QString, name);
    QFETCH(int, side);
    QFETCH(int, fitted);
    QFETCH(int, zoomed);

    QVERIFY(show(file(name), false, true, QSize(side, side)));
    QCOMPARE(prop("decodeSize").toSizeF(), QSizeF(fitted, fitted));
    QCOMPARE(shown()->property("sourceSize").toSize(), QSize(fitted, fitted));

    call("zoomTo", 32);
    QCOMPARE(prop("decodeSize").toSizeF(), QSizeF(zoomed, zoomed));
    // The wanted size is known at once, but the sharper drawing arrives later, hence the wait. The
    // natural width checked next has to stay as it was, or each new decode would change the zoom
    // that asked for it.
    QTRY_COMPARE_WITH_TIMEOUT(shown()->property("sourceSize").toSize(), QSize(zoomed, zoomed), 20000);
    QCOMPARE(real("naturalWidth"), double(side));
    QVERIFY(prop("ready").toBool());
    // Mipmaps are for rasters only: a drawing is drawn again at the new size.
    QVERIFY(!shown()->property("mipmap").toBool());
}

void PictureViewTest::checkerboardOnceReady()
{
    QQuickItem *checker = findItem(*m_view, QStringLiteral("pictureChecker"));
    QVERIFY(checker);
    m_root->setProperty("transparent", true);
    QVERIFY(!checker->isVisible()); // nothing ready yet
    QVERIFY(show(file(QStringLiteral("clear.png"))));
    QVERIFY(checker->isVisible());
    // The pattern covers the picture as shown, 200 x 100 at a ratio of 1, and not the whole view.
    QCOMPARE(checker->size(), QSizeF(200, 100));
    m_root->setProperty("transparent", false);
    QVERIFY(!checker->isVisible());
}

void PictureViewTest::animationPausesInPlace()
{
    // 20 frames a second for 2 seconds, so a new frame is due every 50 milliseconds. An empty path
    // means that the file could not be made.
    const QString gif = fixture(QStringLiteral("moving.gif"),
                                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("testsrc=size=64x48:rate=20:duration=2")});
    QVERIFY(!gif.isEmpty());
    QVERIFY(show(gif, true));
    QObject *movie = shown();
    QCOMPARE(movie->objectName(), QStringLiteral("pictureMovie"));
    QCOMPARE(QSizeF(real("naturalWidth"), real("naturalHeight")), QSizeF(64, 48));
    QSignalSpy frames(movie, SIGNAL(frameChanged()));
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 0, 5000);

    m_root->setProperty("paused", true);
    const int frame = movie->property("currentFrame").toInt();
    QVERIFY(movie->property("playing").toBool()); // paused, not stopped
    // Drops the frames counted before the pause. No events are handled between pausing and this
    // line, so the frame number read above is still the current one.
    frames.clear();
    QVERIFY(!frames.wait(400)); // 8 frames' time without a step
    QCOMPARE(movie->property("currentFrame").toInt(), frame);

    m_root->setProperty("paused", false);
    QVERIFY(frames.wait(5000));
}

void PictureViewTest::failsOnlyWhatCannotDecode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("shows");

    // The allocation limit raised in initTestCase() has to sit between the last two rows: it must
    // admit 12000 x 8000, or 96 megapixels, and still refuse 30000 x 30000, or 900.
    QTest::newRow("not a picture") << "broken.png" << false << false;
    QTest::newRow("not an animation") << "broken.gif" << true << false;
    QTest::newRow("900 megapixels stays beyond the bound") << "tooLarge.jpg" << false << false;
    QTest::newRow("96 megapixel photo shows") << "huge.jpg" << false << true;
}

void PictureViewTest::failsOnlyWhatCannotDecode()
{
    QFETCH(QString, name);
    QFETCH(bool, animated);
    QFETCH(bool, shows);

    QString path = file(name);
    // Made only for the row that needs it, unlike the small files that initTestCase() writes for
    // the whole run.
    if (name == QLatin1String("huge.jpg")) {
        path = fixture(name, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("color=c=teal:s=12000x8000"), QStringLiteral("-frames:v"),
                              QStringLiteral("1")});
        QVERIFY(!path.isEmpty());
    }
    // Created before the source is set, so that a failure reported straight away is counted too.
    QSignalSpy failed(m_root, SIGNAL(failed()));
    if (shows) {
        QVERIFY(show(path, animated));
        QCOMPARE(QSizeF(real("naturalWidth"), real("naturalHeight")), QSizeF(12000, 8000));
        QCOMPARE(failed.count(), 0);
        return;
    }
    // Sets the properties directly, as show() waits for a picture that never becomes ready here
    // and would use up its whole minute. Exactly one failure is expected for one source.
    m_root->setProperty("animated", animated);
    m_root->setProperty("source", QUrl::fromLocalFile(path));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
    QVERIFY(!prop("ready").toBool());
}

// The screen size and pixel ratio given here are what the preview and drawing sizes above are
// worked out from, so a change to either means new numbers in those rows.
PELMORA_WINDOW_TEST_MAIN_SCALED(PictureViewTest, QSize(1920, 1050), 2)

#include "tst_pictureview.moc"
