/*
 * Feeds PreviewSchedule with prepared facts and checks when its countdown runs, when a build
 * starts and what comes back. make() ties a schedule to the fixture: one callback counts the read
 * in m_reads and returns m_facts, the other appends the finished layout to m_ready. A test sends
 * events such as mediumReady(), waits for counting() to turn false, and then reads from pending()
 * and m_reads how the attempt went. Builds run on the global thread pool, so cleanup() drains it
 * before the temporary home is removed.
 */
#include "fixtures.h"
#include "previewschedule.h"
#include "testhome.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

constexpr int delayMs = 20;
// An upper limit only: the waits that use it return as soon as the layout arrives.
constexpr int buildWaitMs = 30000;

// Searches all subfolders, so the tests need not know how the cache is laid out. A folder that
// does not exist counts as 0.
int atlasFiles(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

} // namespace

// When a medium's seek-preview atlas is built, and that it is called off
// with the schedule: facts are handed in as the Backend would, the atlas is
// built by ffmpeg from generated clips.
class PreviewScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void offScheduleDoesNothing();
    void buildsOnlyWithWhatItNeeds_data();
    void buildsOnlyWithWhatItNeeds();
    void readyStartsTheCountdownOnce();
    void openedPausedWaitsForPlay_data();
    void openedPausedWaitsForPlay();
    void changedFactsTryAgain();
    void atlasArrives();
    void goingCallsTheBuildOff();

private:
    PreviewSchedule make(bool openedPaused = false);

    std::unique_ptr<TestHome> m_home;
    PreviewSchedule::Facts m_facts;
    // How often a schedule has asked for the facts, which equals the number of countdowns that ran
    // out.
    int m_reads = 0;
    QList<frames::PreviewLayout> m_ready;
};

void PreviewScheduleTest::init()
{
    m_home = std::make_unique<TestHome>();
    m_facts = {};
    m_reads = 0;
    m_ready.clear();
}

void PreviewScheduleTest::cleanup()
{
    // The order matters: workers finish first, then the results they queued are delivered, and
    // only then does the folder they write to go away.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    m_home.reset();
}

// The callbacks capture this fixture and write to its members. The tests keep their schedules as
// locals, so these are gone before cleanup() runs.
PreviewSchedule PreviewScheduleTest::make(bool openedPaused)
{
    return PreviewSchedule(
        delayMs, openedPaused,
        [this] {
            ++m_reads;
            return m_facts;
        },
        [this](const QString &, const frames::PreviewLayout &layout) { m_ready << layout; });
}

void PreviewScheduleTest::offScheduleDoesNothing()
{
    // A default-constructed schedule is given no delay and no callbacks, so each event has to be
    // ignored without calling back.
    PreviewSchedule off;
    off.mediumReady();
    off.playing();
    off.factsChanged();
    QVERIFY(!off.pending());
    QVERIFY(!off.counting());
}

// The first row has every fact in place; each other row names the single fact that the test then
// spoils, so a failure points at one condition.
void PreviewScheduleTest::buildsOnlyWithWhatItNeeds_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("builds");
    QTest::newRow("everything") << "" << true;
    QTest::newRow("no local file") << "path" << false;
    QTest::newRow("not seekable") << "seekable" << false;
    QTest::newRow("no video") << "hasVideo" << false;
    QTest::newRow("no duration") << "duration" << false;
    QTest::newRow("no size") << "size" << false;
    QTest::newRow("no height") << "height" << false;
}

void PreviewScheduleTest::buildsOnlyWithWhatItNeeds()
{
    QFETCH(QString, missing);
    QFETCH(bool, builds);
    const QString clip = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 5), m_home->path());
    QVERIFY(!clip.isEmpty());
    m_facts = {clip, true, true, 2000, QSize(64, 48)};
    if (missing == QLatin1String("path"))
        m_facts.path.clear();
    else if (missing == QLatin1String("seekable"))
        m_facts.seekable = false;
    else if (missing == QLatin1String("hasVideo"))
        m_facts.hasVideo = false;
    else if (missing == QLatin1String("duration"))
        m_facts.durationMs = 0;
    else if (missing == QLatin1String("size"))
        m_facts.videoSize = QSize(-1, -1);
    else if (missing == QLatin1String("height"))
        m_facts.videoSize = QSize(64, 0);
    // The rule is checked on its own first, then again through a whole countdown below.
    QCOMPARE(PreviewSchedule::canBuild(m_facts), builds);

    PreviewSchedule schedule = make();
    schedule.mediumReady();
    QVERIFY(schedule.pending());
    QVERIFY(schedule.counting());
    QCOMPARE(m_reads, 0);  // the facts are read when the delay has run out
    QTRY_VERIFY(!schedule.counting());
    QCOMPARE(m_reads, 1);
    // A build that cannot start stays due for the next change of facts.
    QCOMPARE(schedule.pending(), !builds);
    if (builds)
        QTRY_COMPARE_WITH_TIMEOUT(m_ready.size(), 1, buildWaitMs);
}

// m_facts stays empty here, so the attempt cannot build and remains due. Even then a repeated
// mediumReady() must not start a new countdown; that is left to factsChanged().
void PreviewScheduleTest::readyStartsTheCountdownOnce()
{
    PreviewSchedule schedule = make();
    QVERIFY(!schedule.pending());
    schedule.factsChanged();  // nothing due yet
    QVERIFY(!schedule.counting());
    schedule.mediumReady();
    QTRY_VERIFY(!schedule.counting());
    QCOMPARE(m_reads, 1);
    // A second ready status of the same medium is no news.
    schedule.mediumReady();
    QVERIFY(!schedule.counting());
}

void PreviewScheduleTest::openedPausedWaitsForPlay_data()
{
    QTest::addColumn<bool>("playFirst");
    QTest::newRow("ready, then played") << false;
    QTest::newRow("played, then ready") << true;
}

// A medium opened paused needs both a ready status and a play, in either order. Until the second
// of them comes, nothing is due.
void PreviewScheduleTest::openedPausedWaitsForPlay()
{
    QFETCH(bool, playFirst);
    PreviewSchedule schedule = make(true);
    if (playFirst) {
        schedule.playing();
        QVERIFY(!schedule.pending());
        schedule.mediumReady();
    } else {
        schedule.mediumReady();
        QVERIFY(!schedule.pending());
        QVERIFY(!schedule.counting());
        // A change of facts must not get round the wait for play.
        schedule.factsChanged();
        QVERIFY(!schedule.counting());
        schedule.playing();
    }
    QVERIFY(schedule.pending());
    QVERIFY(schedule.counting());
    // Later plays start nothing more.
    QTRY_VERIFY(!schedule.counting());
    // The facts are empty, so the attempt before this did not build, and still a further play does
    // not retry it.
    schedule.playing();
    QVERIFY(!schedule.counting());
}

void PreviewScheduleTest::changedFactsTryAgain()
{
    const QString clip = freshCopy(testVideo(2.0, QStringLiteral("64x48"), 5), m_home->path());
    QVERIFY(!clip.isEmpty());
    // QSize() is -1 by -1, so the first countdown ends without a build. The size set below makes
    // the second one succeed, which gives the two reads.
    m_facts = {clip, true, true, 2000, QSize()};
    PreviewSchedule schedule = make();
    schedule.mediumReady();
    QTRY_VERIFY(!schedule.counting());
    QVERIFY(schedule.pending());
    m_facts.videoSize = QSize(64, 48);
    schedule.factsChanged();
    QVERIFY(schedule.counting());
    QTRY_VERIFY(!schedule.counting());
    QCOMPARE(m_reads, 2);
    QVERIFY(!schedule.pending());
    QTRY_COMPARE_WITH_TIMEOUT(m_ready.size(), 1, buildWaitMs);
    // Once built, changes start nothing.
    schedule.factsChanged();
    QVERIFY(!schedule.counting());
}

void PreviewScheduleTest::atlasArrives()
{
    const QString clip = freshCopy(testVideo(6.0, QStringLiteral("160x120"), 25), m_home->path());
    QVERIFY(!clip.isEmpty());
    m_facts = {clip, true, true, 6000, QSize(160, 120)};
    PreviewSchedule schedule = make();
    schedule.mediumReady();
    QTRY_COMPARE_WITH_TIMEOUT(m_ready.size(), 1, buildWaitMs);
    QVERIFY(m_ready.first().count > 0);
    QVERIFY(m_ready.first().interval > 0);
    // One medium yields exactly one picture file in the cache, however many previews it holds.
    QCOMPARE(atlasFiles(m_home->cacheHome()), 1);
}

void PreviewScheduleTest::goingCallsTheBuildOff()
{
    const QString clip = freshCopy(testVideo(6.0, QStringLiteral("160x120"), 25), m_home->path());
    QVERIFY(!clip.isEmpty());
    m_facts = {clip, true, true, 6000, QSize(160, 120)};
    {
        // The inner block sets the moment of destruction: the build is called off when moved goes
        // out of scope at its end.
        PreviewSchedule schedule = make();
        schedule.mediumReady();
        QTRY_VERIFY(!schedule.pending());  // the build has started
        // A new medium replaces the schedule; moving keeps the build.
        PreviewSchedule moved = std::move(schedule);
        QVERIFY(!moved.pending());
        // The build now belongs to moved, so replacing the emptied schedule does not touch it.
        schedule = PreviewSchedule();
    }
    // Gives a build that was not called off every chance to finish and deliver, so that the empty
    // m_ready below means something.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_ready.isEmpty());
    QCOMPARE(atlasFiles(m_home->cacheHome()), 0);
}

QTEST_GUILESS_MAIN(PreviewScheduleTest)
#include "tst_previewschedule.moc"
