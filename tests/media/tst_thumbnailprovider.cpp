/*
 * Checks thumbnails on three levels: parsing of request ids, making an image directly with
 * thumbnailImage, and requests that run in the thread pool of a ThumbnailProvider. The pool tests
 * build ids with idFor, wait for the answers and unwrap them with imageOf. PoolGate stalls the
 * pool where a request must still be queued while the test acts on it. Responses are declared
 * before their provider throughout, because the provider waits for its running requests when it is
 * destroyed and they must still exist then.
 */
#include "exifwriter.h"
#include "fakepath.h"
#include "ffmpeglog.h"
#include "files.h"
#include "fixtures.h"
#include "filmstrip.h"
#include "guitestmain.h"
#include "images.h"
#include "previewcache.h"
#include "testhome.h"
#include "thumbnailprovider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QQuickTextureFactory>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <memory>

namespace {

// Builds the id that parseThumbnailId takes apart: idFor("/v.mkv", 3) gives
// frame/3/1700000000000/%2Fv.mkv. The slashes of the path are encoded too, and a negative frame
// leaves out the prefix and so asks for the picture itself.
QString idFor(const QString &path, int frame = -1)
{
    const QString id = QStringLiteral("1700000000000/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
    return frame < 0 ? id : QStringLiteral("frame/%1/").arg(frame) + id;
}

QImage imageOf(QQuickImageResponse *response)
{
    // textureFactory() hands over a new object that the caller must delete. It may be null, which
    // becomes a null image here.
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    return factory ? factory->image() : QImage();
}

// Holds every thread of a provider's pool with poster requests that wait on
// a file lock the test holds, so that the next request queues and can be
// watched (or cancelled) before it starts.
class PoolGate
{
public:
    // The held responses go into responses, which must outlive the
    // provider: it waits for them when it is destroyed.
    PoolGate(ThumbnailProvider &provider, const TestHome &home,
             std::vector<std::unique_ptr<QQuickImageResponse>> &responses)
    {
        const QString video = freshCopy(testVideo(2), home.path());
        // A cached poster and strip: once let through, the requests neither
        // run ffmpeg nor start strips.
        QDir().mkpath(frames::cacheDir());
        // Both files are written before the lock is taken and the requests go out, so every held
        // request finds them complete.
        writeFile(frames::cachePathFor(video, frames::posterSuffix), imageBytes(solidImage({64, 48}, Qt::red), "JPG", 90));
        writeFile(frames::cachePathFor(video, frames::stripSuffix), imageBytes(solidImage({320, 24}, Qt::red), "JPG", 90));
        lock = frames::fileLock(frames::cachePathFor(video, frames::posterSuffix));
        // Must be held before the first request goes out, or a worker could finish its request and
        // be free again.
        lock->lock();
        // There must be at least as many requests as the pool has threads, since a single free one
        // would start the next request at once.
        const int threads = std::max(4, QThread::idealThreadCount());
        for (int i = 0; i < threads; ++i)
            responses.emplace_back(provider.requestImageResponse(idFor(video), QSize()));
    }
    // Also covers a check that fails before release() is called. The gate is declared after the
    // provider and so goes first, which frees the workers before the provider waits for them.
    ~PoolGate() { release(); }

    void release()
    {
        // Makes a second call harmless: the destructor runs after an explicit release(), and
        // unlocking a mutex that is not locked is undefined.
        if (locked)
            lock->unlock();
        locked = false;
    }

private:
    // The same mutex that frames::fileLock gives for this poster's path, kept alive here for as
    // long as the gate exists.
    std::shared_ptr<QMutex> lock;
    bool locked = true;
};

} // namespace

class TestThumbnailProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure in initTestCase skips all tests, so a video that could not be made is reported
        // once, here.
        QVERIFY(!testVideo(2).isEmpty());
        QVERIFY(!testVideo(5).isEmpty());
        song = fixture(QStringLiteral("song.mp3"),
                       {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"});
        QVERIFY(!song.isEmpty());
        const QString folder = fixtureFolder();
        large = folder + "/large.jpg";
        QVERIFY(writeFile(large, imageBytes(solidImage({4000, 3000}, Qt::darkGreen), "JPG", 90)));
        turned = folder + "/turned.jpg";
        // Orientation 6 means a quarter turn: the pixels are stored as 4000 x 3000 but shown as
        // 3000 x 4000.
        QVERIFY(writeFile(turned, insertAfterStart(imageBytes(solidImage({4000, 3000}, Qt::darkGreen), "JPG", 90),
                                                   orientationSegment(6))));
        small = folder + "/small.png";
        QImage smallImage(200, 100, QImage::Format_RGB32);
        smallImage.fill(Qt::yellow);
        QVERIFY(smallImage.save(small));
    }

    void ids_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("frame");
        QTest::newRow("picture") << "1700000000000/%2Fhome%2Fa%2Fb.jpg" << "/home/a/b.jpg" << -1;
        QTest::newRow("strip frame") << "frame/3/1700000000000/%2Fhome%2Fa%2Fv.mkv" << "/home/a/v.mkv" << 3;
        // A frame number that cannot be read becomes 0 and not -1, so the request still counts as
        // one for a strip frame.
        QTest::newRow("frame not a number") << "frame/x/17/%2Fhome%2Fa%2Fv.mkv" << "/home/a/v.mkv" << 0;
        // The number is above 2147483647, the largest int, and is treated like an unreadable one.
        QTest::newRow("frame too large for int") << "frame/99999999999/17/%2Fv.mkv" << "/v.mkv" << 0;
        QTest::newRow("frame 10 parsed as given") << "frame/10/17/%2Fv.mkv" << "/v.mkv" << 10;
        QTest::newRow("no slash") << "1700000000000" << "" << -1;
        QTest::newRow("empty") << "" << "" << -1;
        QTest::newRow("frame without path") << "frame/3" << "" << 3;
        // Everything after the first slash is the path, further slashes included. The first one is
        // the separator, so the result here is relative.
        QTest::newRow("unencoded slashes kept") << "17/home/a/b.jpg" << "home/a/b.jpg" << -1;
        QTest::newRow("utf-8 and space") << "17/%2Ftmp%2F%C3%A9t%C3%A9%20x.jpg" << "/tmp/été x.jpg" << -1;
        // "Frame" is taken for the leading number and dropped, and the rest, decoded, is the path.
        QTest::newRow("prefix is case-sensitive") << "Frame/3/17/%2Fv.mkv" << "3/17//v.mkv" << -1;
    }

    void ids()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(int, frame);
        const ThumbnailRequest request = parseThumbnailId(id);
        QCOMPARE(request.path, path);
        QCOMPARE(request.frameIndex, frame);
    }

    void pictureSizes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("same shape") << "large" << QSize(320, 240) << QSize(320, 240);
        // The picture is scaled to cover the box, not to fit inside it: at height 320 the width is
        // 4000 * 320 / 3000 = 426.7, rounded to 427.
        QTest::newRow("square box is covered") << "large" << QSize(320, 320) << QSize(427, 320);
        // Decoded at 427 x 320 as stored, then turned upright.
        QTest::newRow("quarter turn") << "turned" << QSize(320, 240) << QSize(320, 427);
        QTest::newRow("never enlarged") << "small" << QSize(320, 240) << QSize(200, 100);
        QTest::newRow("no size asked") << "large" << QSize() << QSize(4000, 3000);
        // A box with one side at 0 counts as no size, so the picture comes at full size.
        QTest::newRow("only a width asked") << "large" << QSize(320, 0) << QSize(4000, 3000);
    }

    void pictureSizes()
    {
        QFETCH(QString, file);
        QFETCH(QSize, requested);
        QFETCH(QSize, shown);
        // The table holds short names because the paths are members set in initTestCase.
        const QString path = file == "large" ? large : file == "turned" ? turned : small;
        QCOMPARE(thumbnailImage({path, -1}, requested, makeCancelFlag()).size(), shown);
    }

    // A song, a text file, an empty path and a missing file all give a null image, which is how
    // thumbnailImage says that there is no picture.
    void nothingForSongsAndUnknownFiles()
    {
        TestHome home;
        const QString text = home.path() + "/notes.txt";
        QVERIFY(writeFile(text, "text"));
        QVERIFY(thumbnailImage({song, -1}, QSize(320, 240), makeCancelFlag()).isNull());
        QVERIFY(thumbnailImage({text, -1}, QSize(320, 240), makeCancelFlag()).isNull());
        QVERIFY(thumbnailImage({QString(), -1}, QSize(320, 240), makeCancelFlag()).isNull());
        QVERIFY(thumbnailImage({home.path() + "/missing.jpg", -1}, QSize(320, 240), makeCancelFlag()).isNull());
    }

    void stripFrames()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(5), home.path());
        FakePath fake;
        FfmpegLog log(fake);
        // Frames run from 0 to 9. Index 10 is refused before any work, as the empty log shows.
        QVERIFY(thumbnailImage({video, 10}, QSize(), makeCancelFlag()).isNull());
        QVERIFY(log.commandLines().isEmpty());
        const QImage frame = thumbnailImage({video, 9}, QSize(), makeCancelFlag());
        QCOMPARE(frame.size(), QSize(320, 240));
        // Asking for a single frame makes the whole strip, one ffmpeg run for each of its ten
        // frames. This relies on a fresh copy of the video, for which no strip exists yet.
        QCOMPARE(log.commandLines().size(), 10);
    }

    void requestsThroughThePool()
    {
        TestHome home;
        // Both lists come before the provider, so that an early return also destroys them after
        // it.
        std::vector<std::unique_ptr<QQuickImageResponse>> held;
        std::vector<std::unique_ptr<QQuickImageResponse>> responses;
        auto provider = std::make_unique<ThumbnailProvider>();
        PoolGate gate(*provider, home, held);
        // Queued behind the gate, so that their ends cannot be missed.
        responses.emplace_back(provider->requestImageResponse(idFor(large), QSize(320, 240)));
        responses.emplace_back(provider->requestImageResponse(idFor(song), QSize(320, 240)));
        responses.emplace_back(provider->requestImageResponse(idFor(large), QSize(320, 240)));
        responses.emplace_back(provider->requestImageResponse("17", QSize(320, 240)));
        // The gate is still closed, so both requests are cancelled while they wait in the queue
        // and not halfway through.
        responses.back()->cancel();
        responses.at(2)->cancel();
        int finished = 0;
        // The queued connection delivers the signal in the test's own thread, so the plain int
        // needs no lock even if a worker emits it.
        for (const auto &response : responses)
            connect(response.get(), &QQuickImageResponse::finished, this, [&] { ++finished; },
                    Qt::QueuedConnection);
        gate.release();
        // Cancelled requests and those without a picture must finish as well, or whoever waits for
        // them would wait forever.
        QTRY_COMPARE_WITH_TIMEOUT(finished, 4, 20000);
        QCOMPARE(imageOf(responses.at(0).get()).size(), QSize(320, 240));
        QVERIFY(imageOf(responses.at(1).get()).isNull());
        QVERIFY(imageOf(responses.at(2).get()).isNull());
        QVERIFY(imageOf(responses.at(3).get()).isNull());
        // No picture is an ordinary answer and not an error, also for a cancelled request.
        for (const auto &response : responses)
            QVERIFY(response->errorString().isEmpty());
        provider.reset();
    }

    void posterStartsStripInBackground()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(5), home.path());
        std::unique_ptr<QQuickImageResponse> response;
        auto provider = std::make_unique<ThumbnailProvider>();
        // Asks for the poster alone, so a strip that appears later was started by the provider
        // itself.
        response.reset(provider->requestImageResponse(idFor(video), QSize(320, 240)));
        const QString strip = frames::cachePathFor(video, frames::stripSuffix);
        // The strip's ten ffmpeg runs go at niceness 10, behind everything
        // else a busy machine runs, each with its own time-out: wait until
        // the strip is settled, made or given up, for as long as the runs
        // themselves may take, then ask which.
        QTRY_VERIFY_WITH_TIMEOUT(frames::filmstripSettled(video), 240000);
        QVERIFY(QFileInfo::exists(strip));
        QVERIFY(QFileInfo::exists(frames::cachePathFor(video, frames::posterSuffix)));
        // Waits for the request to end, so the response holds its image by the next line.
        provider.reset();
        // The poster comes at its own width of 640: the requested 320 x 240 does not shrink it.
        QCOMPARE(imageOf(response.get()).width(), 640);
    }

    void destroyedWhileFfmpegRuns()
    {
        TestHome home;
        const QString video = freshCopy(testVideo(5), home.path());
        FakePath fake;
        // exec puts sleep in the place of the shell, so killing the process ends the sleep too and
        // leaves no child behind.
        FfmpegLog log(fake, "exec sleep 30");
        std::vector<std::unique_ptr<QQuickImageResponse>> responses;
        auto provider = std::make_unique<ThumbnailProvider>();
        responses.emplace_back(provider->requestImageResponse(idFor(video), QSize(320, 240)));
        // Frame 4 needs the strip, so the provider has work for both a poster and a strip when it
        // is destroyed.
        responses.emplace_back(provider->requestImageResponse(idFor(video, 4), QSize(320, 240)));
        // Waits for two logged runs, so that the provider is destroyed with ffmpeg under way and
        // not with requests that have yet to start.
        QTRY_VERIFY_WITH_TIMEOUT(log.commandLines().size() >= 2, 20000);
        QElapsedTimer clock;
        clock.start();
        provider.reset();
        // The fake ffmpeg sleeps 30 s; going well before that shows that the
        // provider killed it rather than waited. Killing and reaping takes
        // up to a second each, more on a busy machine.
        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        // Nothing was recorded: a later provider tries again.
        QVERIFY(!frames::isFailed(frames::cachePathFor(video, frames::posterSuffix)));
        QVERIFY(!frames::filmstripSettled(video));
    }

private:
    // These paths are set once by initTestCase and just read by the tests.
    QString song;
    QString large;
    QString turned;
    QString small;
};

PELMORA_GUI_TEST_MAIN(TestThumbnailProvider)
#include "tst_thumbnailprovider.moc"
