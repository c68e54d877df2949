/*
 * Tests the stored pictures of a video (poster, ten-frame filmstrip, preview atlas): their paths,
 * their reuse and the pruning of old ones. Tests that build pictures use a TestHome and a
 * freshCopy() of a clip, so that a strip left in memory by an earlier test cannot answer for them.
 * Many put a fake ffmpeg on the PATH that records its runs; an unchanged count after a repeated
 * call shows that no new work was done. The count of saves between prunes carries over from test
 * to test, so none may assume where it stands.
 */
#include "cancelflag.h"
#include "fakepath.h"
#include "fakeprogram.h"
#include "ffmpeglog.h"
#include "filekey.h"
#include "files.h"
#include "filmstrip.h"
#include "fixtures.h"
#include "images.h"
#include "previewcache.h"
#include "previews.h"
#include "testhome.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <utime.h>

namespace {

// A small clip of the given length with a key frame every second; small so
// that long ones are made quickly.
QString clip(double seconds)
{
    return testVideo(seconds, QStringLiteral("160x120"), 10);
}

// Sets access and modification time together. utimbuf holds whole seconds, so the stored time can
// lie up to a second before the given one.
void setTimes(const QString &path, const QDateTime &time)
{
    utimbuf times{};
    times.actime = times.modtime = time.toSecsSinceEpoch();
    ::utime(QFile::encodeName(path).constData(), &times);
}

// Cuts frame i, 0 to 9, out of a strip. In a strip 3200 wide a frame is 320 wide, so frame 3
// starts at x = 960.
QImage cell(const QImage &strip, int i)
{
    const int width = strip.width() / 10;
    return strip.copy(i * width, 0, width, strip.height());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase() first; a slot
// ending in _data supplies the rows for the slot it is named after.
class TestPreviewCache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Made before any test puts its logging ffmpeg on the PATH.
        QVERIFY(!clip(2).isEmpty());
        QVERIFY(!clip(5).isEmpty());
        QVERIFY(!clip(60).isEmpty());
        QVERIFY(!clip(60.5).isEmpty());
        QVERIFY(!clip(100).isEmpty());
    }

    void cacheNames()
    {
        TestHome home;
        const QString video = clip(2);
        const QString folder = home.cacheHome() + QStringLiteral("/pelmora/previews");
        QCOMPARE(frames::cacheDir(), folder);
        const QString key = fileKey(video);
        QCOMPARE(frames::atlasPathFor(video), folder + '/' + key + ".jpg");
        QCOMPARE(frames::cachePathFor(video, frames::stripSuffix), folder + '/' + key + ".strip.jpg");
        QCOMPARE(frames::cachePathFor(video, frames::posterSuffix), folder + '/' + key + ".poster.jpg");
        // Without a file there is no key, and the path is empty rather than a folder with a bare
        // ending.
        QVERIFY(frames::atlasPathFor(home.path() + "/missing.mp4").isEmpty());
        QVERIFY(frames::cachePathFor(home.path() + "/missing.mp4", frames::posterSuffix).isEmpty());
    }

    // Reading a cached picture moves its modification time to now, which spares it from pruning. A
    // file that does not decode keeps its old time and stays among the first to go.
    void loadTouchedRefreshesOnlyReadableFiles()
    {
        TestHome home;
        QImage image(32, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString good = frames::cacheDir() + "/good.jpg";
        QVERIFY(frames::saveCacheJpeg(image, good, 85, false));
        QCOMPARE(QImage(good).size(), QSize(32, 16));

        const QString bad = frames::cacheDir() + "/bad.jpg";
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();

        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        setTimes(good, old);
        setTimes(bad, old);
        QCOMPARE(frames::loadTouched(good).size(), QSize(32, 16));
        QVERIFY(QFileInfo(good).lastModified() > old.addDays(2));
        QVERIFY(frames::loadTouched(bad).isNull());
        QVERIFY(QFileInfo(bad).lastModified() < old.addSecs(1));
    }

    // A folder cannot be made below a plain file, so the save has to report false.
    void saveFailsWithoutFolder()
    {
        TestHome home;
        // A plain file where the cache folder's parent should be.
        QFile blocker(home.cacheHome() + "/pelmora");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(!frames::saveCacheJpeg(image, frames::cacheDir() + "/x.jpg", 85, true));
    }

    // Pruning goes by modification time, oldest first, and stops once the .jpg files fit the
    // limit. old0 is the oldest by date, but loadTouched() makes it recent, so old1 and old2 go in
    // its place.
    void pruneKeepsWhatWasJustRead()
    {
        TestHome home;
        const QString folder = frames::cacheDir();
        QVERIFY(QDir().mkpath(folder));
        constexpr qint64 mib = 1024 * 1024;
        const QDateTime now = QDateTime::currentDateTime();
        // Ten files of 30 MiB each (sparse), oldest first; the oldest holds
        // a real picture and is read just before the save.
        for (int i = 0; i < 10; ++i) {
            QFile file(folder + QStringLiteral("/old%1.jpg").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (i == 0)
                file.write(imageBytes(solidImage(QSize(64, 48), Qt::darkCyan), "JPG"));
            // This pads the file with zeros. The picture in old0 still decodes, as its JPEG data
            // ends before the padding.
            QVERIFY(file.resize(30 * mib));
            file.close();
            setTimes(file.fileName(), now.addSecs(-3600 * (10 - i)));
        }
        // Not a cache file: neither counted nor removed.
        QFile other(folder + "/notes.txt");
        // Counted, these 100 MiB would raise the total to 400 and cost more pictures; if it could
        // be removed, a file thirty days old would be the first to go.
        QVERIFY(other.open(QIODevice::WriteOnly));
        QVERIFY(other.resize(100 * mib));
        other.close();
        setTimes(other.fileName(), now.addDays(-30));

        QVERIFY(!frames::loadTouched(folder + "/old0.jpg").isNull());
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::green);
        QVERIFY(frames::saveCacheJpeg(image, folder + "/new.jpg", 80, true));

        // 300 MiB and a little: removing the two oldest unread ones brings
        // it to 240 MiB and a little, within 256 MiB.
        QVERIFY(QFileInfo::exists(folder + "/old0.jpg"));
        QVERIFY(!QFileInfo::exists(folder + "/old1.jpg"));
        QVERIFY(!QFileInfo::exists(folder + "/old2.jpg"));
        for (int i = 3; i < 10; ++i)
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/old%1.jpg").arg(i)));
        QVERIFY(QFileInfo::exists(folder + "/new.jpg"));
        QVERIFY(QFileInfo::exists(folder + "/notes.txt"));

        // Already within the limit: nothing goes.
        frames::pruneCache(folder, frames::cacheByteLimit);
        // Eight old files, old0 and old3 to old9, plus new.jpg.
        QCOMPARE(QDir(folder).entryList({"*.jpg"}, QDir::Files).size(), 9);
        frames::pruneCache(folder, 0);
        QVERIFY(QDir(folder).entryList({"*.jpg"}, QDir::Files).isEmpty());
    }

    // The count behind the cadence is shared by the whole process, so this looks at 64 saves
    // together and does not ask which of them prunes. If earlier saves left the count at 10, the
    // prunes fall on saves 22 and 54.
    void unforcedSavesPruneOnceInThirtyTwo()
    {
        TestHome home;
        const QString folder = frames::cacheDir();
        QVERIFY(QDir().mkpath(folder));
        const QString victim = folder + "/victim.jpg";
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::gray);
        // Whatever saves came before, any 64 unforced saves in a row hold
        // exactly two prunes; an over-full folder shows each one.
        int prunes = 0;
        for (int i = 0; i < 64; ++i) {
            if (!QFileInfo::exists(victim)) {
                QFile file(victim);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // Over the limit by itself, so a prune has to act. Being a day old it goes before
                // the fresh saved.jpg, and its removal alone brings the folder back within the
                // limit.
                QVERIFY(file.resize(frames::cacheByteLimit + 1));
                file.close();
                setTimes(victim, QDateTime::currentDateTime().addDays(-1));
            }
            QVERIFY(frames::saveCacheJpeg(image, folder + "/saved.jpg", 80, false));
            if (!QFileInfo::exists(victim))
                ++prunes;
        }
        QCOMPARE(prunes, 2);
        QVERIFY(QFileInfo::exists(folder + "/saved.jpg"));
    }

    // Only the atlas's save prunes at once; posters and strips leave it to
    // the cadence of unforced saves.
    void onlyTheAtlasForcesAPrune()
    {
        TestHome home;
        const QString folder = frames::cacheDir();
        QVERIFY(QDir().mkpath(folder));
        const QString victim = folder + "/victim.jpg";
        const auto overfill = [&] {
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(frames::cacheByteLimit + 1));
            file.close();
            setTimes(victim, QDateTime::currentDateTime().addDays(-1));
        };
        // Unforced saves until one prunes: the next 31 will not.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::gray);
        overfill();
        // Thirty-two unforced saves in a row hold one prune, so the loop ends with the count just
        // restarted, wherever it stood. The poster and strip below add two saves, well short of
        // the next prune.
        for (int i = 0; i < 32 && QFileInfo::exists(victim); ++i)
            QVERIFY(frames::saveCacheJpeg(image, folder + "/saved.jpg", 80, false));
        QVERIFY(!QFileInfo::exists(victim));

        overfill();
        const QString video = freshCopy(clip(2), home.path());
        QVERIFY(!frames::poster(video, nullptr).isNull());
        QVERIFY(!frames::makeFilmstrip(video, nullptr).isNull());
        QVERIFY(QFileInfo::exists(victim));
        frames::Previews previews;
        QSignalSpy ready(&previews, &frames::Previews::ready);
        previews.start(video, 2.0, QSize(320, 240));
        // The atlas's prune must be done before ready is announced, since the check follows at
        // once.
        QVERIFY(ready.wait(60000));
        QVERIFY(!QFileInfo::exists(victim));
    }

    // Strips kept in memory cost their bytes, up to 64 MiB in all: of four
    // strips of 18 MB the first made has left memory, the last has not.
    void stripMemoryIsBounded()
    {
        TestHome home;
        // This local does not hide the namespace of the same name: before :: the compiler looks up
        // only namespaces and types, so frames::makeFilmstrip() still resolves.
        QTemporaryDir frames;
        const QString frame = frames.filePath(QStringLiteral("frame.png"));
        QVERIFY(writeFile(frame, imageBytes(solidImage({640, 720}, Qt::darkCyan), "PNG")));
        FakePath fake;
        FakeProgram ffmpeg(fake, QStringLiteral("ffmpeg"));
        ffmpeg.then("cat '" + QFile::encodeName(frame) + "'");
        QStringList videos;
        for (int i = 0; i < 4; ++i) {
            // clip() is called with the fake already in place; it works because initTestCase()
            // made this clip before.
            videos << freshCopy(clip(2), home.path());
            // The fake ignores the scale asked for, so ten frames of 640 x 720 take 18,432,000
            // bytes. Three strips make 55,296,000 and fit in 64 MiB (67,108,864); the fourth
            // brings the total to 73,728,000, so one has to leave.
            QCOMPARE(frames::makeFilmstrip(videos.last(), nullptr).sizeInBytes(), qsizetype(6400) * 720 * 4);
        }
        QCOMPARE(ffmpeg.runs().size(), 40);
        // Without their files, only what memory holds comes back without ffmpeg.
        for (const QString &video : videos)
            QVERIFY(QFile::remove(frames::cachePathFor(video, frames::stripSuffix)));
        // The last strip is asked for first, because rebuilding the first one adds another 18 MB
        // and could push this one out.
        QVERIFY(!frames::makeFilmstrip(videos.last(), nullptr).isNull());
        QCOMPARE(ffmpeg.runs().size(), 40);
        QVERIFY(!frames::makeFilmstrip(videos.first(), nullptr).isNull());
        QCOMPARE(ffmpeg.runs().size(), 50);
    }

    // Callers working on the same cache file get the same mutex, so they can take turns building
    // it. A poster and a strip have different paths and do not block each other.
    void fileLockIsSharedWhileHeld()
    {
        // Holding this pointer keeps the mutex alive; the locks asked for in the loop are dropped
        // at once and may be swept.
        const std::shared_ptr<QMutex> first = frames::fileLock("/cache/a.poster.jpg");
        QCOMPARE(frames::fileLock("/cache/a.poster.jpg"), first);
        QVERIFY(frames::fileLock("/cache/a.strip.jpg") != first);
        // Past the sweep threshold the registry still hands out the held one.
        for (int i = 0; i < 600; ++i)
            frames::fileLock(QStringLiteral("/cache/other%1.jpg").arg(i));
        QCOMPARE(frames::fileLock("/cache/a.poster.jpg"), first);
    }

    // The poster is taken at 3 s. A 2 s clip has no frame there, so a second run takes one at 0.
    // Scaling 160 x 120 to a width of 640 gives a height of 480.
    void posterOfShortVideoFromStart()
    {
        TestHome home;
        const QString video = freshCopy(clip(2), home.path());
        FakePath fake;
        FfmpegLog log(fake);
        const QImage poster = frames::poster(video, nullptr);
        QCOMPARE(poster.width(), 640);
        QCOMPARE(poster.height(), 480);
        // The list is not in the order of the runs: the one at 3 s came first, as the next check
        // shows.
        QCOMPARE(log.seekTimes(), QStringList({"0", "3"}));
        QVERIFY(log.commandLines().first().contains("-ss 3 -i"));
        QVERIFY(log.commandLines().first().endsWith("-vf scale=640:-2 -f image2pipe -c:v png -"));
        QVERIFY(QFileInfo::exists(frames::cachePathFor(video, frames::posterSuffix)));

        // From now on it comes from the cache.
        QCOMPARE(frames::poster(video, nullptr).size(), QSize(640, 480));
        QCOMPARE(log.commandLines().size(), 2);
    }

    void relativePathReachesFfmpegAsAFile()
    {
        // ffmpeg would read "name:rest" as a protocol; a relative name must
        // reach it anchored to the current folder.
        TestHome home;
        const QString video = freshCopy(clip(2), home.path());
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(home.path()));
        FakePath fake;
        FfmpegLog log(fake);
        const QImage poster = frames::poster(QFileInfo(video).fileName(), nullptr);
        // The current folder belongs to the whole process, so it is put back before any check that
        // could end the test early.
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(!poster.isNull());
        QVERIFY2(log.commandLines().first().contains(QStringLiteral(" -i ") + video + QLatin1Char(' ')),
                 qPrintable(log.commandLines().first()));
    }

    // A 5 s clip has a frame at 3 s, so one run is enough for a poster and a second run could come
    // only from the other thread. The thread that comes later has to be served by the first one's
    // work.
    void posterMadeOnceForTwoThreads()
    {
        TestHome home;
        const QString video = freshCopy(clip(5), home.path());
        FakePath fake;
        FfmpegLog log(fake);
        QFuture<QImage> first = QtConcurrent::run([&] { return frames::poster(video, nullptr); });
        QFuture<QImage> second = QtConcurrent::run([&] { return frames::poster(video, nullptr); });
        QCOMPARE(first.result().width(), 640);
        QCOMPARE(second.result().width(), 640);
        QCOMPARE(log.commandLines().size(), 1);
    }

    // A file at the cache path does not count as a poster until it decodes. The file itself must
    // be good afterwards too, or later calls would build it again.
    void unreadablePosterFileIsMadeAgain()
    {
        TestHome home;
        const QString video = freshCopy(clip(5), home.path());
        const QString path = frames::cachePathFor(video, frames::posterSuffix);
        QVERIFY(QDir().mkpath(frames::cacheDir()));
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("garbage");
        broken.close();
        QCOMPARE(frames::poster(video, nullptr).width(), 640);
        QCOMPARE(QImage(path).width(), 640);
    }

    // The poster is tried twice, at 3 s and at 0, then the failure is recorded under its cache
    // path. The second call sees that record and starts nothing.
    void failedPosterIsNotTriedAgain()
    {
        TestHome home;
        const QString video = freshCopy(clip(5), home.path());
        FakePath fake;
        FfmpegLog log(fake, "exit 1");
        QVERIFY(frames::poster(video, nullptr).isNull());
        QCOMPARE(log.commandLines().size(), 2);
        QVERIFY(frames::isFailed(frames::cachePathFor(video, frames::posterSuffix)));
        QVERIFY(frames::poster(video, nullptr).isNull());
        QCOMPARE(log.commandLines().size(), 2);
        QVERIFY(!QFileInfo::exists(frames::cachePathFor(video, frames::posterSuffix)));
    }

    // A picture that cannot be stored still reaches the caller. The failure is not put down to the
    // video: the poster is not marked as failed and the strip does not count as settled.
    void failedSaveStillGivesPictures()
    {
        TestHome home;
        const QString video = freshCopy(clip(5), home.path());
        // A plain file where the cache folder's parent should be.
        QFile blocker(home.cacheHome() + "/pelmora");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FakePath fake;
        FfmpegLog log(fake);
        QCOMPARE(frames::poster(video, nullptr).width(), 640);
        const QImage strip = frames::makeFilmstrip(video, nullptr);
        QCOMPARE(strip.size(), QSize(3200, 240));
        // One run for the poster and ten for the strip.
        QCOMPARE(log.commandLines().size(), 11);
        // The strip is kept in memory all the same; with no file behind it a
        // later process starts over.
        QCOMPARE(frames::makeFilmstrip(video, nullptr), strip);
        QCOMPARE(log.commandLines().size(), 11);
        QVERIFY(!frames::filmstripSettled(video));
        QVERIFY(!frames::isFailed(frames::cachePathFor(video, frames::posterSuffix)));
    }

    // A missing video has an empty cache path. No failure may be recorded under it, since all
    // missing videos would share that record. The strip counts as settled because there is nothing
    // to try.
    void missingVideo()
    {
        TestHome home;
        FakePath fake;
        FfmpegLog log(fake);
        const QString video = home.path() + "/gone.mp4";
        QVERIFY(frames::poster(video, nullptr).isNull());
        QVERIFY(frames::makeFilmstrip(video, nullptr).isNull());
        QVERIFY(frames::filmstripSettled(video));
        QVERIFY(!frames::isFailed(QString()));
        QVERIFY(log.commandLines().isEmpty());
    }

    // Frame i is taken at the middle of its tenth of the video, (i + 0.5) * seconds / 10, written
    // with three decimals. For 60.5 s a tenth is 6.05, so frame 0 is at 3.025 and frame 1 at
    // 9.075. Only above 60 s is decoding limited to key frames.
    void stripTimes_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("keyFramesOnly");
        QTest::addColumn<QStringList>("times");
        QTest::newRow("100 s") << 100.0 << true
                               << QStringList{"5.000", "15.000", "25.000", "35.000", "45.000",
                                              "55.000", "65.000", "75.000", "85.000", "95.000"};
        QTest::newRow("60 s is short") << 60.0 << false
                                       << QStringList{"3.000", "9.000", "15.000", "21.000", "27.000",
                                                      "33.000", "39.000", "45.000", "51.000",
                                                      "57.000"};
        QTest::newRow("60.5 s is long") << 60.5 << true
                                        << QStringList{"3.025", "9.075", "15.125", "21.175", "27.225",
                                                       "33.275", "39.325", "45.375", "51.425",
                                                       "57.475"};
    }

    void stripTimes()
    {
        QFETCH(double, seconds);
        QFETCH(bool, keyFramesOnly);
        QFETCH(QStringList, times);
        TestHome home;
        const QString video = freshCopy(clip(seconds), home.path());
        FakePath fake;
        FfmpegLog log(fake);
        QVERIFY(!frames::filmstripSettled(video));
        const QImage strip = frames::makeFilmstrip(video, nullptr);
        QCOMPARE(strip.size(), QSize(3200, 240));
        QCOMPARE(log.seekTimes(), times);
        for (const QString &run : log.commandLines()) {
            // Comparing with the flag works both ways: a short video whose run starts with the
            // key-frame options fails as well.
            QCOMPARE(run.startsWith("-nostdin -v error -skip_frame nokey -noaccurate_seek -ss "),
                     keyFramesOnly);
            QVERIFY(run.endsWith("-map 0:V:0 -frames:v 1 -vf scale=320:-2 -f image2pipe -c:v png -"));
        }
        QVERIFY(frames::filmstripSettled(video));
        QCOMPARE(QImage(frames::cachePathFor(video, frames::stripSuffix)).size(), strip.size());

        // Frames come from memory now; indexes out of range build nothing.
        QCOMPARE(frames::filmstripFrame(video, 3, nullptr), cell(strip, 3));
        QVERIFY(frames::filmstripFrame(video, 10, nullptr).isNull());
        QVERIFY(frames::filmstripFrame(video, -1, nullptr).isNull());
        QCOMPARE(log.commandLines().size(), 10);
    }

    // Frames 0, 1 and 5 fail. A gap takes the good frame before it, so 5 repeats 4; 0 and 1 have
    // none before them and take 2.
    void stripFillsGapsFromNeighbours()
    {
        TestHome home;
        const QString video = freshCopy(clip(100), home.path());
        FakePath fake;
        // The script pads the arguments with spaces so that the pattern for 5.000 cannot match
        // inside 55.000. Seeks not listed go on to the real ffmpeg.
        FfmpegLog log(fake, "case \" $* \" in\n"
                            "*\" -ss 5.000 \"*|*\" -ss 15.000 \"*|*\" -ss 55.000 \"*) exit 1;;\n"
                            "esac\n"
                            "exec \"$real\" \"$@\"");
        const QImage strip = frames::makeFilmstrip(video, nullptr);
        QVERIFY(!strip.isNull());
        QCOMPARE(cell(strip, 0), cell(strip, 2));
        QCOMPARE(cell(strip, 1), cell(strip, 2));
        QCOMPARE(cell(strip, 5), cell(strip, 4));
        QVERIFY(cell(strip, 3) != cell(strip, 4));
        QVERIFY(cell(strip, 6) != cell(strip, 5));
        QVERIFY(QFileInfo::exists(frames::cachePathFor(video, frames::stripSuffix)));
    }

    // A strip needs at least one good frame to fill the others from. With none, the failure is
    // remembered after ten runs, so the next call starts nothing.
    void stripWithoutFramesFails()
    {
        TestHome home;
        const QString video = freshCopy(clip(5), home.path());
        FakePath fake;
        FfmpegLog log(fake, "exit 1");
        QVERIFY(frames::makeFilmstrip(video, nullptr).isNull());
        QCOMPARE(log.commandLines().size(), 10);
        QVERIFY(frames::filmstripSettled(video));
        QVERIFY(frames::makeFilmstrip(video, nullptr).isNull());
        QCOMPARE(log.commandLines().size(), 10);
    }

    void cancelledBuildRecordsNothing_data()
    {
        QTest::addColumn<bool>("strip");
        QTest::newRow("poster") << false;
        QTest::newRow("strip") << true;
    }

    // A cancelled build returns a null image like a failed one, but must leave neither a failure
    // record nor a file, or the picture would be refused from then on.
    void cancelledBuildRecordsNothing()
    {
        QFETCH(bool, strip);
        TestHome home;
        const QString video = freshCopy(clip(5), home.path());
        const QString path = frames::cachePathFor(video, strip ? frames::stripSuffix : frames::posterSuffix);
        CancelFlag flag = makeCancelFlag();
        {
            // The block ends the fake's life before the builds at the end, which need the real
            // ffmpeg.
            FakePath fake;
            // exec puts sleep in place of the shell, so killing the process ends the sleep itself.
            FfmpegLog log(fake, "exec sleep 30");
            QFuture<QImage> build = QtConcurrent::run([&] {
                return strip ? frames::makeFilmstrip(video, flag.get()) : frames::poster(video, flag.get());
            });
            // Raising the flag before a run has started would not show that a running ffmpeg is
            // killed.
            QTRY_VERIFY_WITH_TIMEOUT(!log.commandLines().isEmpty(), 20000);
            QElapsedTimer clock;
            clock.start();
            flag->store(true);
            QVERIFY(build.result().isNull());
            // Well before the fake's 30 s: the runs were killed, not waited for.
            QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
            // The poster's second try is not made once the flag is up.
            if (!strip)
                QCOMPARE(log.commandLines().size(), 1);
        }
        QVERIFY(!frames::isFailed(path));
        QVERIFY(!QFileInfo::exists(path));
        // A later request with a fresh flag starts over and succeeds.
        if (strip) {
            QVERIFY(!frames::filmstripSettled(video));
            QVERIFY(!frames::makeFilmstrip(video, nullptr).isNull());
        } else {
            QVERIFY(!frames::poster(video, nullptr).isNull());
        }
    }
};

QTEST_GUILESS_MAIN(TestPreviewCache)
#include "tst_previewcache.moc"
