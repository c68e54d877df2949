/*
 * Drives a Backend through opening, reloading, turning and failing pictures, using small files
 * written into a temporary folder. A new backend is made before each test row and destroyed after
 * it, while the folder lasts for the whole run, so a test that reuses a name such as edit.png
 * overwrites the earlier file. Picture facts are read on Qt's global thread pool and come back
 * through the event loop, which is why results are awaited and why some tests hold or drain the
 * pool to fix the order of events. A signal spy made after show() leaves out the signals of the
 * opening itself.
 */
#include "backend.h"
#include "exifwriter.h"
#include "files.h"
#include "fixtures.h"
#include "guitestmain.h"
#include "imagelimit.h"
#include "images.h"
#include "playerbackend.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Encodes a one-colour picture in memory. The image has an alpha channel, so a colour with alpha
// below 255 gives a transparent PNG. Tests give successive versions of a file different sizes, so
// that the size read back tells which version was taken in.
QByteArray imageBytes(QSize size, const char *format, QColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Holds every thread of Qt's global pool until released, so that work
// started meanwhile waits in its queue.
class PoolGate
{
public:
    // The thread count is read once and kept, because the same number of permits has to be handed
    // out again on release.
    PoolGate() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i) {
            QThreadPool::globalInstance()->start([state = m_state] {
                state->started.release();
                state->open.acquire();
            });
        }
        // Blocks until all the holding tasks are running. Without this wait a thread could still
        // be free, and a read started straight after construction might run at once instead of
        // queueing.
        m_state->started.acquire(m_threads);
    }
    ~PoolGate() { release(); }
    PoolGate(const PoolGate &) = delete;
    PoolGate &operator=(const PoolGate &) = delete;

    void release()
    {
        // Makes a second call do nothing, so an early release followed by the destructor hands out
        // the permits once.
        if (!m_released)
            m_state->open.release(m_threads);
        m_released = true;
    }

private:
    // Shared with the held threads, which may still be on their way out
    // of the wait when the gate goes.
    struct State
    {
        QSemaphore started;
        QSemaphore open;
    };
    const int m_threads;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    bool m_released = false;
};

// The rectangle covers 50x30 of the 120x80 canvas. The rest stays unpainted, which is why the
// drawing counts as transparent.
const QByteArray svgText = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\">"
                           "<rect width=\"50\" height=\"30\" fill=\"red\"/></svg>\n";

} // namespace

class BackendPictureTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    PlayerBackend m_backend;

    Backend &backend() { return *m_backend.backend; }
    // Returns the path of the written file. A name used before is written over, which is how a
    // test recreates a file.
    QString write(const QString &name, const QByteArray &bytes) { return writeIn(m_dir, name, bytes); }

    // Shows one picture and waits until its facts are read.
    void show(const QString &path)
    {
        // The first entry is the one shown. The wait ends on a source or on an error, so broken
        // files can be shown too; on a timeout the macro leaves only this helper, and the calling
        // test carries on to its own checks.
        backend().open({path, path});
        QTRY_VERIFY(!backend().pictureSource().isEmpty() || !backend().error().isEmpty());
    }

private slots:
    void init() { m_backend.make(); }
    void cleanup()
    {
        // Events still queued when the backend goes are handled here, so that they cannot reach
        // into the next test.
        m_backend.reset();
        QCoreApplication::processEvents();
    }

    void facts_data();
    void facts();
    void garbageIsAFormatError();
    void animationWithinBounds_data();
    void animationWithinBounds();
    void staleReadIsDropped();
    void reloadsOnceForQuickWrites();
    void olderReloadIsDropped();
    void renamedSaveStaysWatched();
    void recreatedLaterStaysWatched();
    void fixedFileClearsTheError();
    void rotate_data();
    void rotate();
    void rotateOnlyTurnsPictures();
    void pictureFailed();
};

void BackendPictureTest::facts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<bool>("vector");
    const QByteArray jpeg = imageBytes(QSize(400, 300), "JPEG");
    QTest::newRow("jpeg") << "plain.jpg" << jpeg << QSize(400, 300) << false << false << false;
    // EXIF orientation 6 asks for a quarter turn, so the stored 400x300 must be reported as
    // 300x400: the size is the one seen, not the one encoded.
    QTest::newRow("jpeg turned by EXIF")
        << "turned.jpg" << insertAfterStart(jpeg, orientationSegment(6)) << QSize(300, 400) << false
        << false << false;
    QTest::newRow("transparent png") << "alpha.png"
                                     << imageBytes(QSize(32, 24), "PNG", QColor(255, 0, 0, 128))
                                     << QSize(32, 24) << false << true << false;
    QTest::newRow("svg") << "drawing.svg" << svgText << QSize(120, 80) << false << true << true;
}

void BackendPictureTest::facts()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(bool, animated);
    QFETCH(bool, transparent);
    QFETCH(bool, vector);
    // Connected before the opening, unlike the spies of the other tests, because the signal
    // counted here belongs to the opening.
    QSignalSpy cleared(&backend(), &Backend::pictureCleared);
    show(write(name, bytes));
    QVERIFY(backend().error().isEmpty());
    QVERIFY(backend().isPicture());
    QCOMPARE(backend().pictureSize(), size);
    QCOMPARE(backend().animated(), animated);
    QCOMPARE(backend().transparent(), transparent);
    QCOMPARE(backend().vector(), vector);
    // A first load has a plain file URL. Only reloads add a fragment, r1 for the first and r2 for
    // the second.
    QCOMPARE(backend().pictureSource(), QUrl::fromLocalFile(m_dir.filePath(name)));
    QCOMPARE(cleared.size(), 1);
    // Pictures never need the player.
    QVERIFY(!backend().playerReady());
}

void BackendPictureTest::garbageIsAFormatError()
{
    show(write(QStringLiteral("x.jpg"), "not a picture at all"));
    QCOMPARE(backend().error(), QStringLiteral("Its format isn't one Pelmora can show."));
    QVERIFY(backend().pictureSource().isEmpty());
    // An item that cannot be decoded still counts as a picture, so the failure is reported in a
    // picture's terms.
    QVERIFY(backend().isPicture());
}

void BackendPictureTest::animationWithinBounds_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<QString>("error");
    QTest::newRow("ordinary animation") << QSize(40, 30) << 12 << true << QString();
    // At four bytes a pixel one such frame takes 64 MB and 300 of them about 19 GB, so the first
    // frame is shown as a still. The ordinary animation above needs 4,800 bytes a frame, under 58
    // kB in all. In the row below a single frame would already take 324 MB.
    QTest::newRow("too many frames: the first") << QSize(4000, 4000) << 300 << false << QString();
    QTest::newRow("huge frames: an error") << QSize(9000, 9000) << 30 << false
                                           << QStringLiteral("This picture could not be shown.");
}

// A player keeps every frame it decodes: what could not be kept whole is
// never handed to it.
void BackendPictureTest::animationWithinBounds()
{
    QFETCH(QSize, frame);
    QFETCH(int, frames);
    QFETCH(bool, animated);
    QFETCH(QString, error);
    imagelimit::raiseForLargePhotos(); // as the program does
    show(write(QStringLiteral("moving.gif"), gifOfTinyFrames(frame, frames)));
    QCOMPARE(backend().error(), error);
    QCOMPARE(backend().property("animated").toBool(), animated);
    // The size is known even where the picture ends in an error, so it is compared in all three
    // rows.
    QCOMPARE(backend().property("pictureSize").toSize(), frame);
    QCOMPARE(backend().pictureSource().isEmpty(), !error.isEmpty());
}

void BackendPictureTest::staleReadIsDropped()
{
    const QString photo = write(QStringLiteral("photo.png"), imageBytes(QSize(40, 30), "PNG"));
    backend().open({photo, photo});
    QThreadPool::globalInstance()->waitForDone();  // its read is posted, not yet delivered
    // The finished read of the photo is still waiting in the event queue when the item changes.
    // The events processed next deliver it, and taking it in would give the size 40x30 instead of
    // the invalid -1x-1.
    backend().open({m_dir.filePath(QStringLiteral("missing.png")), photo});
    QCoreApplication::processEvents();
    QCOMPARE(backend().pictureSize(), QSize(-1, -1));
    QCOMPARE(backend().error(), QStringLiteral("missing.png doesn't exist."));
}

// An editor's quick writes give one reload. That each change starts the
// countdown afresh is the picture watch's own rule, which
// PictureWatchTest::quickWritesGiveOneReload holds with a countdown long
// enough to see.
void BackendPictureTest::reloadsOnceForQuickWrites()
{
    const QString path = write(QStringLiteral("edit.png"), imageBytes(QSize(40, 30), "PNG"));
    show(path);
    QSignalSpy changed(&backend(), &Backend::pictureChanged);
    writeFile(path, imageBytes(QSize(41, 30), "PNG"));
    writeFile(path, imageBytes(QSize(42, 30), "PNG"));
    QTRY_COMPARE_WITH_TIMEOUT(backend().pictureSize(), QSize(42, 30), 15000);
    // The fragment counts reloads, so r1 after two writes means that they were joined into one.
    QCOMPARE(backend().pictureSource().fragment(), QStringLiteral("r1"));
    // One reload: announced once at the reload and once with the new facts.
    QCOMPARE(changed.size(), 2);

    writeFile(path, imageBytes(QSize(43, 30), "PNG"));
    QTRY_COMPARE(backend().pictureSize(), QSize(43, 30));
    QCOMPARE(backend().pictureSource().fragment(), QStringLiteral("r2"));
}

// A save during an older reload's read starts a new reload; the older read,
// delivered after it, is not taken in.
void BackendPictureTest::olderReloadIsDropped()
{
    const QString path = write(QStringLiteral("edit.png"), imageBytes(QSize(40, 30), "PNG"));
    show(path);
    QSignalSpy taken(&backend(), &Backend::metadataChanged);  // once for each read taken in
    {
        PoolGate gate;  // the reads wait until both reloads have started
        writeFile(path, imageBytes(QSize(41, 30), "PNG"));
        // The source changes when a reload starts, not when its read ends, so it can be awaited
        // while the pool is held.
        QTRY_COMPARE(backend().pictureSource().fragment(), QStringLiteral("r1"));
        writeFile(path, imageBytes(QSize(42, 30), "PNG"));
        QTRY_COMPARE(backend().pictureSource().fragment(), QStringLiteral("r2"));
        // No read has run yet, so the facts are still those of the first opening.
        QCOMPARE(backend().pictureSize(), QSize(40, 30));
    }
    QTRY_COMPARE(backend().pictureSize(), QSize(42, 30));
    // The newer size may arrive while the older read is still under way. Draining the pool and
    // then the event queue gives that read its chance to be taken in wrongly, which would make the
    // count 2.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(taken.size(), 1);
}

void BackendPictureTest::renamedSaveStaysWatched()
{
    const QString path = write(QStringLiteral("saved.png"), imageBytes(QSize(40, 30), "PNG"));
    show(path);
    // Two rounds are needed: a watch tied to the replaced file could notice the first rename and
    // then miss the second.
    for (int width : {50, 60}) {
        // How editors save: a new file beside, renamed over the old one.
        const QString temporary = write(QStringLiteral(".saved.png.tmp"),
                                        imageBytes(QSize(width, 30), "PNG"));
        // The POSIX call replaces an existing target in one step, whereas QFile::rename refuses to
        // overwrite.
        QVERIFY(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
        QTRY_COMPARE(backend().pictureSize(), QSize(width, 30));
    }
    QCOMPARE(backend().pictureSource().fragment(), QStringLiteral("r2"));
}

void BackendPictureTest::recreatedLaterStaysWatched()
{
    const QString path = write(QStringLiteral("redo.png"), imageBytes(QSize(40, 30), "PNG"));
    show(path);
    QVERIFY(QFile::remove(path));
    // Longer than the reload delay: the reload finds no file and gives up.
    QTest::qWait(700);
    write(QStringLiteral("redo.png"), imageBytes(QSize(70, 30), "PNG"));
    QTRY_COMPARE(backend().pictureSize(), QSize(70, 30));
    // The write before this one shows that the new file was noticed; this one shows that it is
    // being watched again.
    writeFile(path, imageBytes(QSize(80, 30), "PNG"));
    QTRY_COMPARE(backend().pictureSize(), QSize(80, 30));
}

void BackendPictureTest::fixedFileClearsTheError()
{
    const QString path = write(QStringLiteral("broken.png"), "garbage");
    show(path);
    QCOMPARE(backend().error(), QStringLiteral("Its format isn't one Pelmora can show."));
    // Connected once the first error stands, so the single signal expected is the one for its
    // clearing.
    QSignalSpy errors(&backend(), &Backend::errorChanged);
    writeFile(path, imageBytes(QSize(40, 30), "PNG"));
    QTRY_VERIFY(backend().error().isEmpty());
    QCOMPARE(backend().pictureSize(), QSize(40, 30));
    QCOMPARE(backend().pictureSource().fragment(), QStringLiteral("r1"));
    QCOMPARE(errors.size(), 1);
}

void BackendPictureTest::rotate_data()
{
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<QList<int>>("results");
    QTest::newRow("four quarter turns") << QList<int>{90, 90, 90, 90} << QList<int>{90, 180, 270, 0};
    QTest::newRow("back from upright") << QList<int>{-90} << QList<int>{270};
    QTest::newRow("there and back") << QList<int>{90, -90, -90} << QList<int>{90, 0, 270};
    // Angles are kept from 0 up to 359: 450 becomes 90, and 90 - 810 = -720 becomes 0.
    QTest::newRow("beyond a full turn") << QList<int>{450, -810} << QList<int>{90, 0};
}

void BackendPictureTest::rotate()
{
    QFETCH(QList<int>, turns);
    QFETCH(QList<int>, results);
    show(write(QStringLiteral("turn.png"), imageBytes(QSize(40, 30), "PNG")));
    QSignalSpy rotated(&backend(), &Backend::rotationChanged);
    for (int i = 0; i < turns.size(); ++i) {
        backend().rotate(turns[i]);
        QCOMPARE(backend().rotation(), results[i]);
    }
    // Each turn announces itself once. This is compared before the next opening, whose own reset
    // might add to the count.
    QCOMPARE(rotated.size(), turns.size());
    // The next item starts upright.
    backend().open({m_dir.filePath(QStringLiteral("turn.png"))});
    QCOMPARE(backend().rotation(), 0);
}

// Turning a video is ignored silently: the angle stays 0 and no signal is sent.
void BackendPictureTest::rotateOnlyTurnsPictures()
{
    backend().open({write(QStringLiteral("clip.mkv"), "x")});
    QSignalSpy rotated(&backend(), &Backend::rotationChanged);
    backend().rotate(90);
    QCOMPARE(backend().rotation(), 0);
    QCOMPARE(rotated.size(), 0);
}

void BackendPictureTest::pictureFailed()
{
    show(write(QStringLiteral("fine.png"), imageBytes(QSize(40, 30), "PNG")));
    // On a picture that is showing, a reported failure sets the general error and takes the source
    // away.
    backend().pictureFailed();
    QCOMPARE(backend().error(), QStringLiteral("This picture could not be shown."));
    QVERIFY(backend().pictureSource().isEmpty());

    show(write(QStringLiteral("bad.png"), "garbage"));
    QSignalSpy errors(&backend(), &Backend::errorChanged);
    // Here the more exact format error already stands. The later report must neither replace it
    // nor signal again.
    backend().pictureFailed();
    QCOMPARE(backend().error(), QStringLiteral("Its format isn't one Pelmora can show."));
    QCOMPARE(errors.size(), 0);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
PELMORA_GUI_TEST_MAIN(BackendPictureTest)
#include "tst_backendpicture.moc"
