#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "playerctl.h"
#include "pointershape.h"
#include "screenpixels.h"
#include "xvfbdisplay.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QColor blue(0x28, 0x50, 0xd0);
const QColor red(0xd0, 0x30, 0x20);
const QColor green(0x30, 0xb0, 0x50);
const QColor yellow(0xf0, 0xe0, 0x20);
const QColor cyan(0x20, 0xc0, 0xc0);
const QColor orange(0xf0, 0x80, 0x20);
const QColor magenta(0xc0, 0x20, 0xc0);
const QColor videoBlue(0x20, 0x40, 0xe0);

int luminance(QRgb p)
{
    return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}

// Runs of columns in the row that are clearly darker than the row's middle.
QList<QPair<int, int>> darkRuns(const QImage &image, int y)
{
    const int reference = luminance(image.pixel(image.width() / 2, y));
    QList<QPair<int, int>> runs;
    for (int x = image.width() / 5; x < image.width() * 95 / 100; ++x) {
        if (luminance(image.pixel(x, y)) > reference - 20)
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// The row of the expanded timeline whose only marks are the two chapter
// ticks at a third and two thirds of the track; -1 when there is none.
int tickRow(const QImage &window)
{
    for (int y = window.height() - 1; y > window.height() / 2; --y) {
        const QList<QPair<int, int>> runs = darkRuns(window, y);
        if (runs.size() != 2)
            continue;
        const int first = (runs[0].first + runs[0].second) / 2;
        const int second = (runs[1].first + runs[1].second) / 2;
        const int w = window.width();
        if (runs[0].second - runs[0].first < 4 && runs[1].second - runs[1].first < 4
            && first > w * 30 / 100 && first < w * 40 / 100 && second > w * 60 / 100 && second < w * 70 / 100
            && qAbs((w - 1 - second) - first) < 4)
            return y;
    }
    return -1;
}

} // namespace

// The real program under a private X server, driven with xdotool as a person
// would: real decoding, real thumbnails and previews, checked by colours and
// regions of screenshots.
class ScreensTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<XvfbDisplay> m_display;
    std::unique_ptr<PointerShape> m_pointer;
    QProcess m_program;
    QString m_window;

    void start(const QStringList &arguments, const QStringList &launcher = {},
               QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display->name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(channels);
        if (launcher.isEmpty())
            m_program.start(QStringLiteral(PELMORA_BIN), arguments);
        else
            m_program.start(launcher.first(), launcher.mid(1) + QStringList{QStringLiteral(PELMORA_BIN)} + arguments);
        QVERIFY(m_program.waitForStarted());
        // QTRY evaluates its condition again after it held, and a search can
        // miss the window while Qt's other X windows come and go; the first
        // find is kept.
        m_window.clear();
        const auto found = [this] {
            if (m_window.isEmpty())
                m_window = m_display->windowOf(m_program.processId());
            return !m_window.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(found(), 20000);
    }

    void stop()
    {
        m_program.terminate();
        if (!m_program.waitForFinished(10000)) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    QString xdotool(const QStringList &arguments) const { return m_display->xdotool(arguments); }

    void keys(const QStringList &names) const
    {
        // Focus is asked again each time: a window just mapped may not take it.
        xdotool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window, QStringLiteral("key"),
                            QStringLiteral("--delay"), QStringLiteral("80")}
                + names);
    }

    // The program's window's place on the screen (no window manager: it
    // sits where its geometry says).
    QRect geometry() const
    {
        return m_display->geometryOf(m_window);
    }

    // The program's window as it shows now.
    QImage window() const { return m_display->grab().copy(geometry()); }

    // Moves the pointer to that point of the window with a real movement,
    // as a hand on the mouse would, arriving from a few pixels away.
    void pointAt(int x, int y) const
    {
        for (int dx : {-4, 0})
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(x + dx),
                     QString::number(y)});
    }

    QString pointer() const { return m_pointer->now(); }

private slots:
    void initTestCase()
    {
        m_display = std::make_unique<XvfbDisplay>();
        QVERIFY2(m_display->isRunning(), "Xvfb did not start");
        m_pointer = std::make_unique<PointerShape>(m_display->name());
    }

    void cleanupTestCase() { m_pointer.reset(); }

    void cleanup() { stop(); }

    // A clip blue for 75 s and red after, chapters at 0, 40 and 80 s, and a
    // subtitle file beside it. The blue lasts far longer than the test, so the
    // paused frame is blue even when the pause came late on a loaded machine.
    void videoShowsSubtitleTicksAndPreview()
    {
        const QString chapters = m_dir.filePath(QStringLiteral("chapters.txt"));
        QVERIFY(writeFile(chapters, ";FFMETADATA1\n"
                                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=40000\ntitle=Opening\n"
                                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=40000\nEND=80000\ntitle=Middle\n"
                                    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=80000\nEND=120000\ntitle=Closing\n"));
        const QString clip = fixture(QStringLiteral("halves.mkv"),
                                     {"-f", "lavfi", "-i", "color=c=0x2850d0:s=640x360:r=25:d=75", "-f", "lavfi",
                                      "-i", "color=c=0xd03020:s=640x360:r=25:d=45", "-i", chapters,
                                      "-filter_complex", "[0][1]concat=n=2:v=1[v]", "-map", "[v]", "-map_chapters",
                                      "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "25"});
        QVERIFY(!clip.isEmpty());
        QVERIFY(writeFile(QFileInfo(clip).path() + QStringLiteral("/halves.srt"),
                          "1\n00:00:00,000 --> 00:02:00,000\nHELLO THERE\n"));

        start({clip});
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(window(), blue) > 20000, 30000);
        keys({QStringLiteral("space")});
        keys({QStringLiteral("c")});

        // The subtitle line in white on its dark band, between the title and
        // the controls, over a frame that stayed still.
        const auto middle = [](const QImage &image) {
            return QRect(0, image.height() / 4, image.width(), image.height() * 5 / 8 - image.height() / 4);
        };
        QImage shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = window(), pixelsNear(shown, Qt::white, middle(shown), 40) > 200), 20000);
        QVERIFY(pixelsNear(shown, blue, middle(shown)) > 20000);
        QCOMPARE(pixelsNear(shown, red), 0);

        // The overlay, shown from the start, with its timeline's ticks at the 40 s and 80 s chapters and
        // none for the one at the start.
        int row = -1;
        QTRY_VERIFY_WITH_TIMEOUT((row = tickRow(window())) >= 0, 10000);

        // Pointing at three quarters of the timeline shows a tile cut from the
        // real atlas: red, a frame of the second half, while the paused frame
        // is blue. The atlas is made a few seconds after the clip is ready.
        shown = window();
        const int x = shown.width() * 3 / 4;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(x - 20),
                 QString::number(row)});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(x),
                 QString::number(row)});
        QTRY_VERIFY_WITH_TIMEOUT((shown = window(), pixelsNear(shown, red, QRect(0, 0, shown.width(), row)) > 1000),
                                 60000);
        // The tile sits above the timeline, over the pointer: the red is one
        // solid block there and nowhere else. Text drawn over the video may
        // have a reddish fringe, so single pixels are not counted.
        QRect tile;
        for (int y = 0; y < shown.height(); y += 2)
            for (int x = 0; x < shown.width(); x += 2)
                if (pixelsNear(shown, red, QRect(x, y, 2, 2)) == 4)
                    tile |= QRect(x, y, 2, 2);
        QVERIFY(!tile.isEmpty());
        QVERIFY2(tile.bottom() < row, qPrintable(QStringLiteral("tile bottom %1, timeline %2").arg(tile.bottom()).arg(row)));
        QVERIFY2(tile.left() <= x && tile.right() >= x,
                 qPrintable(QStringLiteral("tile %1..%2, pointer %3").arg(tile.left()).arg(tile.right()).arg(x)));
        QVERIFY(pixelsNear(shown, red, tile) > tile.width() * tile.height() * 8 / 10);
        QVERIFY(pixelsNear(shown, blue, middle(shown)) > 10000);
    }

    // On a machine whose two cores are taken by busy loops, a pause pressed
    // as soon as the clip plays stops the picture, every time.
    void pauseHoldsOnABusyMachine()
    {
        const QString clip = fixture(QStringLiteral("moving.mkv"),
                                     {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=120", "-c:v", "libx264",
                                      "-pix_fmt", "yuv420p", "-g", "25"});
        QVERIFY(!clip.isEmpty());
        const int last = std::max(2, QThread::idealThreadCount()) - 1;
        const QString cores = QStringLiteral("%1,%2").arg(last - 1).arg(last);
        std::vector<std::unique_ptr<QProcess>> loops;
        for (int i = 0; i < 2; ++i) {
            loops.push_back(std::make_unique<QProcess>());
            loops.back()->start(QStringLiteral("taskset"), {QStringLiteral("-c"), cores, QStringLiteral("sh"),
                                                            QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            QVERIFY(loops.back()->waitForStarted());
        }
        const auto stopLoops = qScopeGuard([&] {
            for (const auto &loop : loops) {
                loop->kill();
                loop->waitForFinished(5000);
            }
        });
        const auto still = [this] {
            const QImage shown = window();
            // The middle of the picture, clear of the title, the controls and
            // the corner display.
            return shown.copy(shown.width() / 4, shown.height() / 4, shown.width() / 2, shown.height() / 4);
        };
        for (int run = 0; run < 10; ++run) {
            start({clip}, {QStringLiteral("taskset"), QStringLiteral("-c"), cores});
            // The window takes keys once the player is up; a space that
            // arrives before is lost and the clip would play to its end.
            QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 120000);
            keys({QStringLiteral("space")});
            QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Paused"), 30000);
            // Two screenshots five seconds apart are the same, soon after the
            // pause; a picture that plays on never stays the same that long.
            QImage before = still();
            QElapsedTimer sameFor;
            sameFor.start();
            const auto heldFiveSeconds = [&] {
                const QImage now = still();
                if (now != before) {
                    before = now;
                    sameFor.restart();
                }
                return sameFor.elapsed() >= 5000;
            };
            // The budget is for a sanitizer build sharing its two cores with
            // the loops; the pause itself ends within a few seconds.
            QTRY_VERIFY2_WITH_TIMEOUT(heldFiveSeconds(), qPrintable(QStringLiteral("run %1").arg(run)), 120000);
            stop();
        }
    }

    // A folder of every kind: the grid with real thumbnails, a picture picked
    // with the pointer and zoomed with keys, and the help.
    void folderGridPictureAndHelp()
    {
        const QString folder = m_dir.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(folder));
        const auto make = [&](const QString &name, const QStringList &args) {
            QProcess ffmpeg;
            ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
            ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                               QStringLiteral("-y")}
                                                       + args + QStringList{folder + QLatin1Char('/') + name});
            return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
        };
        QVERIFY(make(QStringLiteral("a.jpg"), {"-f", "lavfi", "-i",
                                               "color=c=0x30b050:s=800x600,drawbox=x=350:y=250:w=100:h=100:"
                                               "c=0xf0e020:t=fill",
                                               "-frames:v", "1"}));
        QVERIFY(make(QStringLiteral("b.gif"), {"-f", "lavfi", "-i", "color=c=0x20c0c0:s=200x150:r=5:d=1"}));
        QImage transparent(300, 300, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        QPainter(&transparent).fillRect(100, 100, 100, 100, orange);
        QVERIFY(transparent.save(folder + QStringLiteral("/c.png")));
        QVERIFY(writeFile(folder + QStringLiteral("/d.svg"),
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">"
                          "<circle cx=\"100\" cy=\"100\" r=\"90\" fill=\"#c020c0\"/></svg>"));
        QVERIFY(make(QStringLiteral("e.mkv"), {"-f", "lavfi", "-i", "color=c=0x2040e0:s=320x240:r=25:d=3", "-c:v",
                                               "libx264", "-pix_fmt", "yuv420p"}));
        QVERIFY(make(QStringLiteral("f.ogg"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=3"}));

        start({folder});
        QImage shown;
        const auto thumbnailsShown = [&] {
            shown = window();
            for (const QColor &colour : {green, cyan, orange, magenta, videoBlue}) {
                if (pixelsNear(shown, colour) < 2000)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(thumbnailsShown(), 30000);

        // A click on the first tile picks it: the picture fitted, its yellow
        // square small in the green.
        const QRect greenTile = [&] {
            QRect area;
            for (int y = 0; y < shown.height(); y += 4)
                for (int x = 0; x < shown.width(); x += 4)
                    if (pixelsNear(shown, green, QRect(x, y, 1, 1)) == 1)
                        area |= QRect(x, y, 1, 1);
            return area;
        }();
        QVERIFY(!greenTile.isEmpty());
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                 QString::number(greenTile.center().x()), QString::number(greenTile.top() + 10)});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT((shown = window(), pixelsNear(shown, green) > 100000
                                                        && pixelsNear(shown, magenta) == 0),
                                 20000);
        int fitted = 0;
        QTRY_VERIFY((fitted = pixelsNear(window(), yellow)) > 2000);

        // Six steps of zoom about the middle make the square about 14 times
        // the area.
        keys(QStringList(6, QStringLiteral("plus")));
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(window(), yellow) > 8 * fitted, 10000);

        // The help covers the middle with its dark panel of key names drawn
        // in the accent colour.
        const int darkBefore = pixelsNear(window(), QColor(0x14, 0x14, 0x14), QRect(), 12);
        keys({QStringLiteral("F1")});
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(window(), QColor(0x14, 0x14, 0x14), QRect(), 12) > darkBefore + 50000,
                                 10000);
    }

    // The real pointer as the X server shows it: a hand over the empty
    // window, over a control and over the timeline; an arrow over playing
    // video while the controls show; blank once it rests with the controls
    // hidden, and the arrow again at the first movement.
    void pointerPointsAtTheEmptyWindow()
    {
        start({});
        const QRect area = geometry();
        pointAt(area.width() / 2, area.height() / 3);
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QStringLiteral("hand"), 30000);
    }

    void pointerHidesAndPoints()
    {
        const QString clip = fixture(QStringLiteral("blue.mkv"),
                                     {"-f", "lavfi", "-i", "color=c=0x2850d0:size=640x360:rate=25", "-t", "120",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p"});
        QVERIFY(!clip.isEmpty());
        start({clip});
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(window(), blue) > 20000, 30000);
        const QRect area = geometry();
        const int w = area.width();
        const int h = area.height();

        // The controls show from the start: an arrow over the video, which
        // does not hide while they show.
        pointAt(w / 2, h / 3);
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QStringLiteral("arrow"), 30000);
        QTest::qWait(1500);
        QCOMPARE(pointer(), QStringLiteral("arrow"));
        // The play control leads the bottom row; the timeline lies above it.
        pointAt(22 + 23, h - 22 - 23);
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QStringLiteral("hand"), 30000);
        pointAt(w / 2, h - 22 - 46 - 12 - 12);
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QStringLiteral("hand"), 30000);

        // Controls hidden with the pointer resting over the video: it hides;
        // one movement brings it back.
        pointAt(w / 2, h / 3);
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QStringLiteral("arrow"), 30000);
        keys({QStringLiteral("Tab")});
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QStringLiteral("blank"), 30000);
        pointAt(w / 2 + 10, h / 3);
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QStringLiteral("arrow"), 30000);

        // The thin timeline along the bottom edge is a hand too.
        pointAt(w / 2, h - 15);
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QStringLiteral("hand"), 30000);

        // Over the grid the resting pointer stays, controls hidden or not.
        pointAt(w / 2, h / 3);
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QStringLiteral("arrow"), 30000);
        keys({QStringLiteral("ctrl+m")});
        QTest::qWait(1500);
        QCOMPARE(pointer(), QStringLiteral("arrow"));
    }

    // Stepping from a drawing to a raster picture changes the mipmaps of
    // the element that shows it, never of one that holds no picture.
    void drawingThenPictureWithoutTextureWarnings()
    {
        const QString folder = m_dir.filePath(QStringLiteral("steps"));
        QVERIFY(QDir().mkpath(folder));
        const QString drawing = folder + QStringLiteral("/a.svg");
        QVERIFY(writeFile(drawing, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\">"
                                   "<rect width=\"800\" height=\"600\" fill=\"#c020c0\"/></svg>"));
        QImage raster(800, 600, QImage::Format_RGB32);
        raster.fill(green);
        const QString picture = folder + QStringLiteral("/b.png");
        QVERIFY(raster.save(picture));

        start({drawing, picture}, {}, QProcess::SeparateChannels);
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(window(), magenta) > 20000, 30000);
        keys({QStringLiteral("Right")});
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(window(), green) > 20000, 30000);
        // A few more frames of the raster picture.
        keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(window(), green) > 20000, 30000);
        const QByteArray errors = m_program.readAllStandardError();
        QVERIFY2(!errors.contains("Mipmap settings changed"), errors.constData());
    }
};

PELMORA_GUI_TEST_MAIN(ScreensTest)
#include "tst_screens.moc"
