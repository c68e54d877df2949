/*
 * Tests how frames::Previews turns a video into an atlas of tiles and announces it. start() works
 * out the layout from the duration and size it is given, then either announces a stored atlas at
 * once or leaves the build to a job on the global thread pool, which saves the file and posts a
 * call back. A later start(), a cancel() or destruction must silence the earlier job. To look
 * between these steps, tests let the job end with waitForJobs() and deliver its call separately
 * with processEvents().
 */
#include "fakepath.h"
#include "fakeprogram.h"
#include "ffmpeglog.h"
#include "files.h"
#include "fixtures.h"
#include "images.h"
#include "previewcache.h"
#include "previews.h"
#include "processes.h"
#include "testhome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <utime.h>

namespace {

// Lets every atlas job end without running the event loop, so that a call
// the job posted is still waiting afterwards.
void waitForJobs()
{
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace

class TestPreviews : public QObject
{
    Q_OBJECT

private slots:
    // If the clip cannot be made, Qt Test runs none of the tests below, so they use it without
    // checking.
    void initTestCase() { QVERIFY(!testVideo(10).isEmpty()); }

    // The rows pin down these rules: one tile for every two full seconds, at least 1 and at most
    // 100; up to ten columns; tiles 192 wide, with an even height in the video's proportions held
    // between 54 and 384; the interval is the duration divided by the count.
    void layout_data()
    {
        QTest::addColumn<double>("duration");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<double>("interval");
        QTest::newRow("1 s") << 1.0 << QSize(1920, 1080) << 1 << 1 << QSize(192, 108) << 1.0;
        QTest::newRow("under 2 s") << 0.4 << QSize(1920, 1080) << 1 << 1 << QSize(192, 108) << 0.4;
        QTest::newRow("7 s") << 7.0 << QSize(640, 480) << 3 << 3 << QSize(192, 144) << 7.0 / 3;
        QTest::newRow("two hours") << 7200.0 << QSize(1920, 1080) << 100 << 10 << QSize(192, 108)
                                   << 72.0;
        // Two-second steps would give 101 tiles; the cap of 100 stretches the step to 2.02 s.
        QTest::newRow("just past 100 tiles") << 202.0 << QSize(1920, 1080) << 100 << 10
                                             << QSize(192, 108) << 2.02;
        // 192 * 1920 / 1080 is 341.3, brought down to the even 340.
        QTest::newRow("portrait") << 60.0 << QSize(1080, 1920) << 30 << 10 << QSize(192, 340) << 2.0;
        QTest::newRow("wide") << 60.0 << QSize(3840, 1080) << 30 << 10 << QSize(192, 54) << 2.0;
        // In proportion the height would be 10; the lower bound makes it 54.
        QTest::newRow("very wide") << 60.0 << QSize(3840, 200) << 30 << 10 << QSize(192, 54) << 2.0;
        QTest::newRow("tall") << 60.0 << QSize(1080, 4000) << 30 << 10 << QSize(192, 384) << 2.0;
        QTest::newRow("odd height made even") << 60.0 << QSize(1920, 1090) << 30 << 10
                                              << QSize(192, 108) << 2.0;
        // With nothing to build, the count is 0 but columns stays 10, and the tile size is a
        // default QSize(), which is invalid rather than 0 x 0.
        QTest::newRow("no duration") << 0.0 << QSize(1920, 1080) << 0 << 10 << QSize() << 0.0;
        QTest::newRow("negative duration") << -5.0 << QSize(1920, 1080) << 0 << 10 << QSize() << 0.0;
        QTest::newRow("no width") << 60.0 << QSize(0, 1080) << 0 << 10 << QSize() << 0.0;
        QTest::newRow("no height") << 60.0 << QSize(1920, 0) << 0 << 10 << QSize() << 0.0;
    }

    void layout()
    {
        QFETCH(double, duration);
        QFETCH(QSize, video);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(QSize, tile);
        QFETCH(double, interval);
        const frames::PreviewLayout layout = frames::previewLayoutFor(duration, video);
        QCOMPARE(layout.count, count);
        QCOMPARE(layout.columns, columns);
        QCOMPARE(layout.tileSize, tile);
        QCOMPARE(layout.interval, interval);
    }

    void buildsAtlas()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(10), home.path());
        FakePath fake;
        FfmpegLog log(fake);
        frames::Previews previews;
        QSignalSpy ready(&previews, &frames::Previews::ready);
        previews.start(video, 10.0, QSize(320, 240));
        // The build is left to a job, so nothing is announced until wait() runs the event loop.
        QVERIFY(ready.isEmpty());
        QVERIFY(ready.wait(60000));
        QCOMPARE(ready.size(), 1);
        const QString path = ready.first().at(0).toString();
        const auto layout = ready.first().at(1).value<frames::PreviewLayout>();
        QCOMPARE(path, frames::atlasPathFor(video));
        QCOMPARE(layout.count, 5);
        QCOMPARE(layout.columns, 5);
        QCOMPARE(layout.tileSize, QSize(192, 144));
        QCOMPARE(QImage(path).size(), QSize(960, 144));

        // The first three tiles decide before the other two are asked for.
        const QStringList runs = log.commandLines();
        QCOMPARE(runs.size(), 5);
        // The first three runs may be logged in any order, so the pattern accepts 1, 3 or 5 s for
        // each of them.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(runs.at(i).contains(QRegularExpression(" -ss [135]\\.000 ")), qPrintable(runs.at(i)));
        QCOMPARE(log.seekTimes(), QStringList({"1.000", "3.000", "5.000", "7.000", "9.000"}));
        QVERIFY(runs.first().startsWith("-nostdin -v error -skip_frame nokey -ss "));
        QVERIFY(runs.first().endsWith(" -map 0:V:0 -frames:v 1 -vf "
                                      "scale=192:144:force_original_aspect_ratio=decrease "
                                      "-f image2pipe -c:v bmp -"));

        // A second start finds it in the cache: no ffmpeg, announced at once.
        previews.start(video, 10.0, QSize(320, 240));
        // The event loop has not run since the call, so this signal was emitted inside start().
        QCOMPARE(ready.size(), 2);
        QCOMPARE(log.commandLines().size(), 5);
    }

    // Every tile lands in its own cell, row by row, centred; a tile that
    // could not be taken and the cells past the last tile stay black.
    void atlasPlacesEachTile()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(10), home.path());
        // The clip lasts 10 s, but the layout follows the duration passed to start(), and the fake
        // answers seeks past the clip's end.
        const double duration = 24; // twelve tiles: a full row of ten and two more
        const frames::PreviewLayout layout = frames::previewLayoutFor(duration, QSize(320, 240));
        QCOMPARE(layout.count, 12);
        QCOMPARE(layout.columns, 10);
        QCOMPARE(layout.tileSize, QSize(192, 144));
        const int missing = 3;
        // Twelve hues 30 degrees apart, so a tile in the wrong cell shows up as a wrong colour.
        const auto colourOf = [](int i) { return QColor::fromHsv(i * 30, 255, 255); };
        QTemporaryDir tiles;
        for (int i = 0; i < layout.count; ++i) {
            if (i == missing)
                continue;
            // The file name has to match the seek argument to the character. With an interval of 2
            // s, tile 0 is at 1.000 and tile 11 at 23.000.
            const QString seek = QString::number((i + 0.5) * layout.interval, 'f', 3);
            QVERIFY(writeFile(tiles.filePath(QStringLiteral("tile-%1.bmp").arg(seek)),
                              imageBytes(solidImage({100, 60}, colourOf(i)), "BMP")));
        }
        FakePath fake;
        FakeProgram ffmpeg(fake, QStringLiteral("ffmpeg"));
        // Answers each seek with its tile, and a missing tile with nothing.
        ffmpeg.then("ss=; prev=; for a in \"$@\"; do [ \"$prev\" = -ss ] && ss=$a; prev=$a; done\n"
                    "f='" + QFile::encodeName(tiles.path()) + "'/tile-$ss.bmp\n"
                    "[ -f \"$f\" ] && cat \"$f\"");
        frames::Previews previews;
        QSignalSpy ready(&previews, &frames::Previews::ready);
        previews.start(video, duration, QSize(320, 240));
        QVERIFY(ready.wait(60000));
        const QImage atlas(ready.first().at(0).toString());
        QCOMPARE(atlas.size(), QSize(10 * 192, 2 * 144));
        // The atlas is a JPEG, whose compression shifts colours a little, so exact comparison
        // could fail.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48
                && std::abs(a.blue() - b.blue()) < 48;
        };
        // Two rows of ten: cells 12 to 19 lie past the last tile and must be black like cell 3.
        // Cell 11 starts at x = 192, y = 144.
        for (int cell = 0; cell < 20; ++cell) {
            const QPoint origin((cell % 10) * 192, (cell / 10) * 144);
            const QColor centre(atlas.pixel(origin + QPoint(96, 72)));
            const QColor expected = cell < layout.count && cell != missing ? colourOf(cell) : QColor(Qt::black);
            QVERIFY2(near(centre, expected),
                     qPrintable(QStringLiteral("cell %1 is %2, not %3").arg(cell).arg(centre.name(), expected.name())));
            // Centred: the 100 x 60 tile leaves a black margin of 46 by 42.
            for (const QPoint margin : {QPoint(20, 20), QPoint(171, 123), QPoint(96, 20), QPoint(20, 72)}) {
                // The tile covers x 46 to 145 and y 42 to 101 of its cell. The points lie towards
                // two opposite corners, above it and left of it, so a tile stretched to fill the
                // cell or put in its top left corner is caught.
                const QColor edge(atlas.pixel(origin + margin));
                QVERIFY2(near(edge, Qt::black), qPrintable(QStringLiteral("cell %1 at %2,%3 is %4")
                                                               .arg(cell)
                                                               .arg(margin.x())
                                                               .arg(margin.y())
                                                               .arg(edge.name())));
            }
        }
    }

    void cachedAtlasAnnouncedDuringStart()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(10), home.path());
        const QString path = frames::atlasPathFor(video);
        QVERIFY(QDir().mkpath(frames::cacheDir()));
        // An empty file is enough: start() announces an atlas that exists without decoding it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        utimbuf old{};
        // A day old, so that the check below can tell that start() renewed the time, which keeps
        // an atlas in use from being among the first pruned.
        old.actime = old.modtime = QDateTime::currentSecsSinceEpoch() - 86400;
        ::utime(QFile::encodeName(path).constData(), &old);

        FakePath fake;
        FfmpegLog log(fake);
        frames::Previews previews;
        QSignalSpy ready(&previews, &frames::Previews::ready);
        previews.start(video, 10.0, QSize(320, 240));
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.first().at(0).toString(), path);
        QCOMPARE(ready.first().at(1).value<frames::PreviewLayout>().count, 5);
        QVERIFY(QFileInfo(path).lastModified().toSecsSinceEpoch() > old.modtime + 3600);
        // Had start() also set off a job, this would let it reach ffmpeg before the log is
        // checked.
        waitForJobs();
        QVERIFY(log.commandLines().isEmpty());
    }

    void nothingToBuild()
    {
        TestHome home;
        frames::Previews previews;
        QSignalSpy ready(&previews, &frames::Previews::ready);
        previews.start(testVideo(10), 0.0, QSize(320, 240));
        previews.start(testVideo(10), 10.0, QSize(320, 0));
        previews.start(home.path() + "/missing.mp4", 10.0, QSize(320, 240));
        // This counts busy threads in the pool shared by the whole process, so a job left running
        // by an earlier test would make it fail too.
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QCoreApplication::processEvents();
        QVERIFY(ready.isEmpty());
    }

    // When none of the first three tiles can be had, the job stops there: three runs instead of
    // five, no file and no signal.
    void noFirstTilesNoAtlas()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(10), home.path());
        FakePath fake;
        FfmpegLog log(fake, "exit 1");
        frames::Previews previews;
        QSignalSpy ready(&previews, &frames::Previews::ready);
        previews.start(video, 10.0, QSize(320, 240));
        waitForJobs();
        QCoreApplication::processEvents();
        QVERIFY(ready.isEmpty());
        QCOMPARE(log.commandLines().size(), 3);
        QVERIFY(!QFileInfo::exists(frames::atlasPathFor(video)));
    }

    void secondStartSilencesFirst()
    {
        TestHome home;
        const QString first = freshCopy(testVideo(10), home.path());
        const QString second = freshCopy(testVideo(10), home.path());
        frames::Previews previews;
        QSignalSpy ready(&previews, &frames::Previews::ready);
        previews.start(first, 10.0, QSize(320, 240));
        previews.start(second, 10.0, QSize(320, 240));
        QVERIFY(ready.wait(60000));
        // wait() returns at the first signal. Letting all jobs end and delivering their calls
        // gives a wrong announcement of the first video the chance to show.
        waitForJobs();
        QCoreApplication::processEvents();
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.first().at(0).toString(), frames::atlasPathFor(second));
        QVERIFY(!QFileInfo::exists(frames::atlasPathFor(first)));
    }

    void finishedJobOfOldGenerationIsDropped()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(10), home.path());
        frames::Previews previews;
        QSignalSpy ready(&previews, &frames::Previews::ready);
        previews.start(video, 10.0, QSize(320, 240));
        waitForJobs();
        // The job has saved its atlas and posted its call; a cancel now
        // must keep that call from announcing it.
        QVERIFY(QFileInfo::exists(frames::atlasPathFor(video)));
        previews.cancel();
        // Without this the posted call would stay undelivered, and the check would pass even if
        // cancel() did nothing.
        QCoreApplication::processEvents();
        QVERIFY(ready.isEmpty());
    }

    void destroyedMidJobIsNeverCalledBack()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(10), home.path());
        FakePath fake;
        // Slow tiles, so that the job is surely still at its first ones when
        // it is dropped; left alone it would finish them and the rest.
        FfmpegLog log(fake, "sleep 3\n" + FakeProgram::runReal);
        int announced = 0;
        auto *previews = new frames::Previews;
        connect(previews, &frames::Previews::ready, this, [&] { ++announced; });
        previews->start(video, 10.0, QSize(320, 240));
        // A run in the log shows that the job is at work, so the delete falls in the middle of it.
        QTRY_VERIFY_WITH_TIMEOUT(!log.runs().isEmpty(), 20000);
        delete previews;
        waitForJobs();
        QCoreApplication::processEvents();
        QCOMPARE(announced, 0);
        // Dropping the job stops it: the first tiles are killed, the last
        // two never asked for, and no atlas is written.
        const QList<FakeProgram::Run> runs = log.runs();
        // Fewer than three are possible, since the delete may come before all the first tiles have
        // started.
        QVERIFY2(runs.size() <= 3, qPrintable(log.commandLines().join('\n')));
        for (const FakeProgram::Run &run : runs)
            QVERIFY(processGone(run.pid));
        QVERIFY(!QFileInfo::exists(frames::atlasPathFor(video)));
    }

    // Here the job ends normally and its atlas stays on disk; only the posted call has to be
    // dropped with the object, or it would reach a destroyed one.
    void destroyedAfterJobPostedIsNeverCalledBack()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(10), home.path());
        int announced = 0;
        auto *previews = new frames::Previews;
        connect(previews, &frames::Previews::ready, this, [&] { ++announced; });
        previews->start(video, 10.0, QSize(320, 240));
        waitForJobs();
        QVERIFY(QFileInfo::exists(frames::atlasPathFor(video)));
        delete previews;
        QCoreApplication::processEvents();
        QCOMPARE(announced, 0);
    }
};

// Sets up a QCoreApplication, which is enough for QImage, threads and queued calls; a QPixmap
// would need a QGuiApplication.
QTEST_GUILESS_MAIN(TestPreviews)
#include "tst_previews.moc"
