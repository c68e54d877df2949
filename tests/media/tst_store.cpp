/*
 * Exercises a JSON store that keeps playback positions under per-file keys in "files" and settings
 * in "preferences". Each test function or data row starts from a fresh path set by init(), writes
 * through the store's functions, then reads back either through them or from the raw bytes. Free
 * helpers build stores by hand, so that a test can start from contents the store would not have
 * written itself. Locking, crash and concurrency tests run a separate helper program, since a lock
 * or a sudden death has to belong to another process to be real. Those tests also measure elapsed
 * time, as a dropped write is told by its wait and by an unchanged file.
 */
#include "files.h"
#include "statelocation.h"
#include "store.h"
#include "storewriter.h"
#include "testhome.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>

#include <limits>
#include <memory>
#include <vector>

namespace {

// Puts a store in place without taking the lock or pruning. Tests call it before the store's
// folder exists, so they count on writeFile to make that folder. A failing QVERIFY returns from
// this helper alone; the calling test runs on until its own next check.
void writeStore(const QString &path, const QJsonObject &root)
{
    QVERIFY(writeFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact)));
}

// A missing store, a missing "files" member and an empty one all come back as an empty object, so
// a test that must tell them apart has to look at the file itself.
QJsonObject filesOf(const QString &storePath)
{
    return readStore(storePath).value(QLatin1String("files")).toObject();
}

// Positions are in milliseconds, "at" is in whole seconds since the epoch. Mixing the two up would
// make an entry look far newer or older to the pruning.
QJsonObject entry(qint64 position, qint64 at)
{
    return QJsonObject{{QStringLiteral("position"), position}, {QStringLiteral("at"), at}};
}

// Many entries named k000, k001, ... all written at the same time.
QJsonObject manyEntries(int count, qint64 at)
{
    QJsonObject files;
    // Padding to three digits makes the order of the keys equal the order of the numbers (k099
    // before k100), which the pruning rows rely on. It holds for up to 1000 entries.
    for (int i = 0; i < count; ++i)
        files.insert(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), entry(1000, at));
    return files;
}

// Another process that holds the store's lock until it is released.
class LockHolder
{
public:
    // mode "hold" locks as a writer does; "hold-unnamed" only makes and locks
    // the file, as a writer does just before naming itself in it.
    explicit LockHolder(const QString &lockPath, const QString &mode = QStringLiteral("hold"))
    {
        // The constructor cannot fail a test by itself. It blocks until the helper reports, for at
        // most 30 s, and leaves the outcome in locked(), which a test has to check before it
        // relies on the lock.
        m_process.start(storeWriter(), {mode, lockPath});
        m_locked = m_process.waitForReadyRead(30000)
            && m_process.readAllStandardOutput().startsWith("locked");
    }
    // Closing the helper's standard input is its cue to finish, so the normal path lets it end by
    // itself; the kill is for a helper that has not ended after 10 s. The last wait collects the
    // killed process before m_process is destroyed.
    ~LockHolder()
    {
        // A test may already have killed the helper through process(), and then there is nothing
        // left to end.
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool locked() const { return m_locked; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    // Stays false when the helper does not start, stays silent too long or prints something else
    // first.
    bool m_locked = false;
};

} // namespace

// Qt Test runs each private slot as a test, except init() and the slots ending in _data, which
// fill the rows for the test of the same name. One object serves the whole run, so the members
// carry over from test to test unless init() resets them.
class TestStore : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and removed with the object. What one test leaves here is still there
    // for the next, hence the numbered names in init().
    QTemporaryDir m_dir;
    QString m_store;
    QString m_media;

    // Moves the modification time back from now, leaving the content alone: ReadWrite does not
    // truncate, and setFileTime needs an open file. The same mode would create a missing file, so
    // the path should exist beforehand.
    void setAge(const QString &path, qint64 secondsAgo)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                                 QFileDevice::FileModificationTime));
    }

private slots:
    // Qt Test calls this before each test function and also before each data row, so rows of one
    // test do not see each other's stores.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Each test gets a store that does not exist yet, in a folder that
        // does not exist yet, and one media file.
        static int round = 0;
        // Static, so the count goes on through the run: the first call uses state1 and media1.mkv,
        // the next state2 and media2.mkv.
        ++round;
        m_store = m_dir.path() + QStringLiteral("/state%1/pelmora/positions.json").arg(round);
        m_media = m_dir.path() + QStringLiteral("/media%1.mkv").arg(round);
        QVERIFY(writeFile(m_media, "not really a video"));
    }

    // An empty state home stands for an unset variable, and HOME in the expected path is replaced
    // by the test's home folder, which is known only at run time. The trailing slash in "/state/"
    // checks that joining does not double it.
    void pathOfStore_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("override wins") << "/x/y.json" << "/state" << "/x/y.json";
        QTest::newRow("state home") << "" << "/state/" << "/state/pelmora/positions.json";
        QTest::newRow("state home unset") << "" << "" << "HOME/.local/state/pelmora/positions.json";
        QTest::newRow("relative state home ignored")
            << "" << "relative/state" << "HOME/.local/state/pelmora/positions.json";
    }

    void pathOfStore()
    {
        QFETCH(QString, override);
        QFETCH(QString, stateHome);
        QFETCH(QString, expected);
        TestHome home;
        if (stateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", stateHome.toUtf8());
        expected.replace(QLatin1String("HOME"), home.path());
        QCOMPARE(positionsPath(override), expected);
        // Leaving the argument out has to mean the same as a null override, so both fall through
        // to the environment.
        QCOMPARE(positionsPath(), positionsPath(QString()));
    }

    // Stored keys and cache names depend on the exact digest: the first half
    // of SHA-256 over "path\nsize\nmtime in ms", worked out apart from the code
    // for one fixed file.
    void keyIsFixed()
    {
        // The path is part of the digest, so this one test cannot use the temporary folder, whose
        // name differs from run to run.
        const QString path = QStringLiteral("/tmp/pelmora-filekey.mkv");
        QVERIFY(writeFile(path, "twelve bytes"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The time ends in 678 ms, so a key made from whole seconds would not match. Giving it in
        // UTC keeps the machine's time zone out of the result.
        QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(1704164645678, QTimeZone::utc()),
                                 QFileDevice::FileModificationTime));
        file.close();
        const QString key = fileKey(path);
        // Removed before the comparison, because a failing QCOMPARE returns at once and would
        // leave the file behind in /tmp.
        QFile::remove(path);
        QCOMPARE(key, QStringLiteral("ffd5f065268cae390f05cdc66f6e489a"));
    }

    void keyOfFile()
    {
        const QString expected = fileKey(m_media);
        // Half of a SHA-256 digest is 16 bytes, which makes 32 hexadecimal digits.
        QCOMPARE(expected.size(), 32);

        // The same file named relatively has the same key.
        const QString oldCurrent = QDir::currentPath();
        // The current folder belongs to the whole process, so it is put back before the comparison
        // that could leave the function early.
        QDir::setCurrent(m_dir.path());
        const QString relative = fileKey(QFileInfo(m_media).fileName());
        QDir::setCurrent(oldCurrent);
        QCOMPARE(relative, expected);

        // A null key is how callers learn that there is no file to make a key for; an empty path
        // is treated the same way.
        QVERIFY(fileKey(m_dir.path() + QStringLiteral("/missing.mkv")).isNull());
        QVERIFY(fileKey(QString()).isNull());

        // A changed size or time is another version of the file.
        setAge(m_media, 60);
        // The size is still 18 bytes here, so the time alone has to change the key.
        const QString older = fileKey(m_media);
        QVERIFY(older != expected);
        QVERIFY(writeFile(m_media, "longer than it was before"));
        setAge(m_media, 60);
        QVERIFY(fileKey(m_media) != older);
    }

    // Where a medium is left decides whether it is kept: the entry stored
    // beforehand stays replaced by the new position or is removed.
    void rememberRule_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<bool>("kept");
        // Milliseconds, like the positions. A medium is kept from a length of 300000 on, if the
        // position is above zero and below 95 % of the length: for 600000 the limit is 570000,
        // which itself no longer counts as kept.
        const qint64 tenMinutes = 600000;
        QTest::newRow("two minutes into ten") << qint64(120000) << tenMinutes << true;
        QTest::newRow("exactly 95 %") << qint64(570000) << tenMinutes << false;
        QTest::newRow("just before 95 %") << qint64(569999) << tenMinutes << true;
        QTest::newRow("past the end") << qint64(700000) << tenMinutes << false;
        QTest::newRow("at the start") << qint64(0) << tenMinutes << false;
        QTest::newRow("before the start") << qint64(-5) << tenMinutes << false;
        QTest::newRow("just under five minutes") << qint64(100000) << qint64(299999) << false;
        QTest::newRow("exactly five minutes") << qint64(100000) << qint64(300000) << true;
        // 95 % of 301001 is 285950.95, cut to 285950. That position is already at the limit and is
        // dropped, while 285949 in the next row is kept.
        QTest::newRow("95 % of an odd length, rounded down") << qint64(285950) << qint64(301001) << false;
        QTest::newRow("just under it") << qint64(285949) << qint64(301001) << true;
        QTest::newRow("no duration") << qint64(1000) << qint64(0) << false;
        QTest::newRow("negative duration") << qint64(1000) << qint64(-1) << false;
        // Multiplying this duration by 95 before dividing would overflow qint64, so the limit has
        // to be worked out another way for the row to pass.
        QTest::newRow("huge duration")
            << qint64(1000) << std::numeric_limits<qint64>::max() << true;
    }

    void rememberRule()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(bool, kept);
        // storePosition takes a ready key and applies no rule about where the medium was left, so
        // it can plant an entry for any row. 42 differs from every kept position below, so an
        // entry that was not replaced would show.
        storePosition(m_store, fileKey(m_media), 42);
        QCOMPARE(loadPosition(m_store, m_media), qint64(42));

        const qint64 before = QDateTime::currentSecsSinceEpoch();
        rememberPosition(m_store, m_media, position, duration);
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        // -1 is the answer for "no position". The check of the keys below adds that the entry
        // itself is gone, not merely unreadable.
        QCOMPARE(loadPosition(m_store, m_media), kept ? position : qint64(-1));
        const QJsonObject files = filesOf(m_store);
        QCOMPARE(files.contains(fileKey(m_media)), kept);
        if (kept) {
            const qint64 at = files.value(fileKey(m_media)).toObject().value(QLatin1String("at")).toInteger();
            // The stored time has whole seconds, so it may equal either bound when the write falls
            // within the same second.
            QVERIFY(at >= before && at <= after);
        }
    }

    // A new position replaces the entry whole: nothing of the old one stays.
    void storeReplacesTheEntry()
    {
        // The extra "note" member is there to show a merge: if the new values were inserted into
        // the old object, it would survive. The second entry checks that its neighbours are left
        // as they were.
        writeStore(m_store, {{QStringLiteral("files"),
                              QJsonObject{{QStringLiteral("k"), QJsonObject{{QStringLiteral("position"), 5},
                                                                           {QStringLiteral("at"), 1},
                                                                           {QStringLiteral("note"), "old"}}},
                                          {QStringLiteral("other"), entry(9, 2)}}}});
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        storePosition(m_store, QStringLiteral("k"), 7000);
        const QJsonObject files = filesOf(m_store);
        const QJsonObject stored = files.value(QLatin1String("k")).toObject();
        // QJsonObject returns its keys sorted, hence "at" before "position".
        QCOMPARE(stored.keys(), QStringList({"at", "position"}));
        QCOMPARE(stored.value(QLatin1String("position")).toInteger(), 7000);
        QVERIFY(stored.value(QLatin1String("at")).toInteger() >= before);
        QCOMPARE(files.value(QLatin1String("other")).toObject(), entry(9, 2));
    }

    void rememberOfMissingFileWritesNothing()
    {
        // Two minutes into ten would be kept for an existing file, so it is the missing file that
        // stops the write. It has to stop before the folder is made.
        rememberPosition(m_store, m_dir.path() + QStringLiteral("/gone.mkv"), 120000, 600000);
        QVERIFY(!QFileInfo::exists(QFileInfo(m_store).path()));
    }

    void changedFileHasNoPosition()
    {
        rememberPosition(m_store, m_media, 120000, 600000);
        QCOMPARE(loadPosition(m_store, m_media), qint64(120000));
        // The modification time is part of the key, so the entry written above no longer belongs
        // to the file as it is now.
        setAge(m_media, 3600);
        QCOMPARE(loadPosition(m_store, m_media), qint64(-1));
    }

    void unusablePositions_data()
    {
        QTest::addColumn<QJsonValue>("position");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("whole number") << QJsonValue(125000) << qint64(125000);
        // 2 to the power of 40 is 1099511627776, which a 32-bit read would cut off.
        QTest::newRow("beyond 32 bits") << QJsonValue(qint64(1) << 40) << (qint64(1) << 40);
        QTest::newRow("fraction") << QJsonValue(12.5) << qint64(-1);
        QTest::newRow("string") << QJsonValue(QStringLiteral("12")) << qint64(-1);
        QTest::newRow("null") << QJsonValue() << qint64(-1);
        // Undefined cannot be stored in JSON; the test takes it to mean that the member is left
        // out altogether, unlike the null in the row before.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(-1);
    }

    void unusablePositions()
    {
        QFETCH(QJsonValue, position);
        QFETCH(qint64, expected);
        QJsonObject item{{QStringLiteral("at"), 1}};
        if (!position.isUndefined())
            item.insert(QLatin1String("position"), position);
        writeStore(m_store, {{QStringLiteral("files"), QJsonObject{{fileKey(m_media), item}}}});
        QCOMPARE(loadPosition(m_store, m_media), expected);
    }

    void unreadableStores_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("{\"files\": {");
        QTest::newRow("an array") << QByteArray("[1, 2]");
        QTest::newRow("empty") << QByteArray();
        // This one parses as an object, so the readers have to check the type of each member as
        // well as that of the root.
        QTest::newRow("files not an object") << QByteArray("{\"files\": [1], \"preferences\": 3}");
    }

    void unreadableStores()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeFile(m_store, bytes));
        QCOMPARE(loadPosition(m_store, m_media), qint64(-1));
        QCOMPARE(loadPreferences(m_store), QJsonObject());
        // The next write starts over on an empty root.
        storePosition(m_store, QStringLiteral("k"), 7);
        QCOMPARE(filesOf(m_store).keys(), QStringList{QStringLiteral("k")});
        // Here the path names a folder, which cannot be read as a file and has to give an empty
        // store like the other cases.
        QCOMPARE(readStore(m_dir.path()), QJsonObject());
    }

    void writesAreCompactAndKeepUnknownMembers()
    {
        // A member the store does not know, with a nested array of mixed types, has to pass
        // through four different writes unchanged.
        const QJsonObject extra{{QStringLiteral("list"), QJsonArray{1, QStringLiteral("two")}}};
        writeStore(m_store, {{QStringLiteral("future"), extra},
                             {QStringLiteral("files"), QJsonObject{{QStringLiteral("old"), entry(5, 1)}}}});
        rememberPosition(m_store, m_media, 120000, 600000);
        savePreferences(m_store, {{QStringLiteral("volume"), 0.5}});
        // Undoes the rememberPosition above, so that "old" is the one entry left. Forgetting must
        // take away the medium's own entry and no other.
        forgetPosition(m_store, m_media);
        savePreference(m_store, QStringLiteral("muted"), true);

        const QByteArray bytes = readFile(m_store);
        const QJsonObject root = QJsonDocument::fromJson(bytes).object();
        // Parsing and writing again has to give the very same bytes, which shows that the file was
        // compact, with no line break at its end.
        QCOMPARE(bytes, QJsonDocument(root).toJson(QJsonDocument::Compact));
        QCOMPARE(root.value(QLatin1String("future")).toObject(), extra);
        QCOMPARE(root.value(QLatin1String("files")).toObject().keys(), QStringList{QStringLiteral("old")});
        QCOMPARE(root.value(QLatin1String("preferences")).toObject(),
                 (QJsonObject{{QStringLiteral("volume"), 0.5}, {QStringLiteral("muted"), true}}));
        // The lock file is to be gone once a write is done, not just unlocked.
        QVERIFY(!QFileInfo::exists(m_store + QStringLiteral(".lock")));
    }

    void preferencesMerge()
    {
        // The two calls share only "volume": the later value wins there, while the languages from
        // both calls are kept. The false set afterwards has to be stored as a value and not taken
        // for "nothing set".
        savePreferences(m_store, {{QStringLiteral("volume"), 0.8}, {QStringLiteral("audioLanguage"), "fr"}});
        savePreferences(m_store, {{QStringLiteral("volume"), 0.3}, {QStringLiteral("subtitleLanguage"), "de"}});
        savePreference(m_store, QStringLiteral("muted"), false);
        QCOMPARE(loadPreferences(m_store),
                 (QJsonObject{{QStringLiteral("volume"), 0.3},
                              {QStringLiteral("audioLanguage"), "fr"},
                              {QStringLiteral("subtitleLanguage"), "de"},
                              {QStringLiteral("muted"), false}}));
        QCOMPARE(filesOf(m_store), QJsonObject());
    }

    void nothingToWriteCreatesNothing()
    {
        const QString folder = QFileInfo(m_store).path();
        forgetPosition(m_store, m_media);
        savePreferences(m_store, QJsonObject());
        // An undefined value counts as nothing to write, just like the empty object in the line
        // before.
        savePreference(m_store, QStringLiteral("volume"), QJsonValue(QJsonValue::Undefined));
        QVERIFY(!QFileInfo::exists(folder));

        // Forgetting an unknown file also leaves an existing store untouched.
        QVERIFY(writeFile(m_store, "{\"files\":{}, \"kept\": \"as written\"}"));
        // The blank after the comma makes the text differ from compact JSON, so a needless rewrite
        // would change the bytes. The unchanged time also rules out a rewrite with the same bytes.
        const QDateTime written = QFileInfo(m_store).lastModified();
        forgetPosition(m_store, m_media);
        QCOMPARE(readFile(m_store), QByteArray("{\"files\":{}, \"kept\": \"as written\"}"));
        QCOMPARE(QFileInfo(m_store).lastModified(), written);
        QVERIFY(!QFileInfo::exists(m_store + QStringLiteral(".lock")));
    }

    void storeThatCannotBeMade()
    {
        // A file where the store's folder should be.
        QVERIFY(writeFile(m_dir.path() + QStringLiteral("/blocker"), "x"));
        // The parent of the store's folder is a plain file, so the folder cannot be made. Both
        // writes have to give up quietly and leave that file as it is.
        const QString store = m_dir.path() + QStringLiteral("/blocker/pelmora/positions.json");
        storePosition(store, QStringLiteral("k"), 1);
        savePreference(store, QStringLiteral("volume"), 1);
        QCOMPARE(readStore(store), QJsonObject());
        QCOMPARE(readFile(m_dir.path() + QStringLiteral("/blocker")), QByteArray("x"));
    }

    // Which entries a write leaves when "files" is over the limit.
    void pruning_data()
    {
        QTest::addColumn<QJsonObject>("files");
        QTest::addColumn<bool>("preferencesOnly");
        QTest::addColumn<QStringList>("removed");

        // The limit is 500 entries, and unless preferencesOnly is set the write adds one for the
        // media file. k200 and k300 replace entries made by manyEntries, so the count goes from
        // 500 to 501 and one must go; both have time 50, and the smaller key decides.
        QJsonObject twoOld = manyEntries(500, 2000);
        twoOld.insert(QStringLiteral("k300"), entry(1, 50));
        twoOld.insert(QStringLiteral("k200"), entry(1, 50));
        QTest::newRow("oldest, first key among equals")
            << twoOld << false << QStringList{QStringLiteral("k200")};

        // 498 and 2 make 500, and the write makes 501. "Zed" goes before "apple" because capitals
        // sort ahead of small letters; a comparison that ignored case would remove "apple".
        QJsonObject mixedCase = manyEntries(498, 2000);
        mixedCase.insert(QStringLiteral("apple"), entry(1, 7));
        mixedCase.insert(QStringLiteral("Zed"), entry(1, 7));
        QTest::newRow("keys compare case-sensitively")
            << mixedCase << false << QStringList{QStringLiteral("Zed")};

        // The key sorts last on purpose, so that it is the missing time and not the order of the
        // keys that picks this entry.
        QJsonObject noTime = manyEntries(499, 2000);
        noTime.insert(QStringLiteral("zz-no-at"), QJsonObject{{QStringLiteral("position"), 5}});
        QTest::newRow("an entry without a time goes first")
            << noTime << false << QStringList{QStringLiteral("zz-no-at")};

        // A preferences write adds no entry, so the store starts with 501, one over the limit.
        // k100 with time 10 is older than k400 with time 20.
        QJsonObject older = manyEntries(501, 2000);
        older.insert(QStringLiteral("k100"), entry(1, 10));
        older.insert(QStringLiteral("k400"), entry(1, 20));
        QTest::newRow("a preferences write prunes too")
            << older << true << QStringList{QStringLiteral("k100")};

        // 503 entries and the new one make 504, so four go. Times 1 to 4 run against the order of
        // the keys, so that removing by key alone would take the wrong ones.
        QJsonObject farOver = manyEntries(503, 2000);
        farOver.insert(QStringLiteral("k502"), entry(1, 1));
        farOver.insert(QStringLiteral("k501"), entry(1, 2));
        farOver.insert(QStringLiteral("k500"), entry(1, 3));
        farOver.insert(QStringLiteral("k000"), entry(1, 4));
        QTest::newRow("several over")
            << farOver << false
            << QStringList{QStringLiteral("k502"), QStringLiteral("k501"), QStringLiteral("k500"),
                           QStringLiteral("k000")};

        // 499 and the new entry make exactly 500, which is still allowed.
        QTest::newRow("at the limit nothing goes") << manyEntries(499, 2000) << false << QStringList();
    }

    void pruning()
    {
        QFETCH(QJsonObject, files);
        QFETCH(bool, preferencesOnly);
        QFETCH(QStringList, removed);
        writeStore(m_store, {{QStringLiteral("files"), files}});
        if (preferencesOnly)
            savePreference(m_store, QStringLiteral("volume"), 1);
        else
            rememberPosition(m_store, m_media, 120000, 600000);

        const QJsonObject after = filesOf(m_store);
        // With 503 entries and a position write this is min(500, 504) = 500; with 499 it is
        // min(500, 500), so nothing is lost.
        QCOMPARE(after.size(), qMin(500, int(files.size() + (preferencesOnly ? 0 : 1))));
        // The entry just written carries the current time and is the newest, so it must not fall
        // to the pruning it caused.
        if (!preferencesOnly)
            QVERIFY(after.contains(fileKey(m_media)));
        QStringList gone;
        for (const QString &key : files.keys())
            if (!after.contains(key))
                gone.append(key);
        // The rows list the keys by age, while gone follows the sorted order of keys(), so the two
        // can be compared only after sorting.
        removed.sort();
        QCOMPARE(gone, removed);
    }

    void lockHeldElsewhereDropsTheWrite()
    {
        storePosition(m_store, QStringLiteral("k"), 1);
        const QByteArray before = readFile(m_store);
        // Taken after the first write, which needs the lock itself. The holder keeps it to the end
        // of the test, so both writes below run into it.
        LockHolder holder(m_store + QStringLiteral(".lock"));
        QVERIFY(holder.locked());

        QElapsedTimer timer;
        timer.start();
        storePosition(m_store, QStringLiteral("other"), 2);
        const qint64 waited = timer.elapsed();
        // A writer waits for close to two seconds before it drops the write; 1900 ms leaves room
        // for coarse timers. The unchanged bytes show that it gave up and did not write without
        // the lock.
        QVERIFY2(waited >= 1900, QByteArray::number(waited).constData());
        QCOMPARE(readFile(m_store), before);

        timer.restart();
        // Preferences go through the same lock as positions and have to wait and give up in the
        // same way.
        savePreference(m_store, QStringLiteral("volume"), 1);
        QVERIFY(timer.elapsed() >= 1900);
        QCOMPARE(readFile(m_store), before);
    }

    void staleLocksAreTakenOver()
    {
        const QString lockPath = m_store + QStringLiteral(".lock");
        // The lock file is made here before the store has written anything, and QLockFile does not
        // create missing folders.
        QDir().mkpath(QFileInfo(m_store).path());
        {
            // Left behind by a writer that died.
            LockHolder holder(lockPath);
            QVERIFY(holder.locked());
            // Killed outright, the helper has no chance to remove its lock file, which is what a
            // crash leaves. Its destructor then finds the process ended and does nothing.
            holder.process().kill();
            QVERIFY(holder.process().waitForFinished(10000));
        }
        QVERIFY(QFileInfo::exists(lockPath));
        // Younger than the stale time, yet taken over, since it names a
        // process that is gone: were it waited out, the write would drop.
        storePosition(m_store, QStringLiteral("k"), 1);
        QCOMPARE(filesOf(m_store).keys(), QStringList{QStringLiteral("k")});
        QElapsedTimer timer;

        // A lock file in our own name, so naming a live process, that no one
        // holds open: only its age can tell that it was left behind.
        QFile::remove(lockPath);
        QByteArray ours;
        {
            // Unlocking removes the file, so its content is read while the lock is held and
            // written back afterwards as a plain file that nobody has locked.
            QLockFile lock(lockPath);
            QVERIFY(lock.tryLock(0));
            ours = readFile(lockPath);
        }
        QVERIFY(writeFile(lockPath, ours));
        // While younger than the stale time it is respected like any lock.
        setAge(lockPath, 1);
        timer.start();
        storePosition(m_store, QStringLiteral("k2"), 2);
        // The file is about 1 s old when the wait starts and about 3 s old when it ends, and is
        // still respected. The stale time thus lies above that, and below the 10 s set further
        // down.
        QVERIFY(timer.elapsed() >= 1900);
        QCOMPARE(filesOf(m_store).keys(), QStringList{QStringLiteral("k")});
        // Older than that it is taken over.
        setAge(lockPath, 10);
        storePosition(m_store, QStringLiteral("k2"), 2);
        QCOMPARE(filesOf(m_store).size(), 2);
    }

    // A writer killed between making the lock file and naming itself in it
    // leaves an empty lock; once older than a write takes it is taken over,
    // long before the stale time.
    void unnamedLockOfKilledWriterIsTakenOver()
    {
        const QString lockPath = m_store + QStringLiteral(".lock");
        QDir().mkpath(QFileInfo(m_store).path());
        QProcess writer;
        writer.start(storeWriter(), {QStringLiteral("die-unnamed"), lockPath});
        QVERIFY(writer.waitForFinished(30000));
        // Together with the size of 0 below, this makes sure the helper really died in the moment
        // between making the lock and naming itself; otherwise the test would pass without testing
        // that case.
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QCOMPARE(QFileInfo(lockPath).size(), 0);
        QElapsedTimer timer;
        timer.start();
        storePosition(m_store, QStringLiteral("k"), 1);
        QCOMPARE(filesOf(m_store).keys(), QStringList{QStringLiteral("k")});
        // Not before it had stayed empty for longer than a write takes.
        QVERIFY2(timer.elapsed() >= 900, QByteArray::number(timer.elapsed()).constData());
        QVERIFY(!QFileInfo::exists(lockPath));
        // A further write shows that the takeover left no lock behind that would hold up the next
        // one.
        storePosition(m_store, QStringLiteral("k2"), 2);
        QCOMPARE(filesOf(m_store).size(), 2);
    }

    // An empty lock file that a live process holds is a writer about to name
    // itself, however old the file looks: it keeps its lock.
    void unnamedLockOfLiveWriterIsKept()
    {
        const QString lockPath = m_store + QStringLiteral(".lock");
        QDir().mkpath(QFileInfo(m_store).path());
        LockHolder holder(lockPath, QStringLiteral("hold-unnamed"));
        QVERIFY(holder.locked());
        // Ten seconds is the age at which a lock nobody holds is taken over in
        // staleLocksAreTakenOver, so here it can only be the live holder that keeps it.
        setAge(lockPath, 10);
        storePosition(m_store, QStringLiteral("k"), 1);
        // The write was dropped before it made the store, and the lock file is still in its place.
        QVERIFY(!QFileInfo::exists(m_store));
        QVERIFY(QFileInfo::exists(lockPath));
    }

    // A writer killed halfway through replacing the store leaves its
    // temporary file; the next write removes it, and nothing else.
    void temporaryOfKilledWriterIsRemoved()
    {
        storePosition(m_store, QStringLiteral("k"), 1);
        const QString folder = QFileInfo(m_store).path();
        // Two near misses for the cleanup: one has the store's name but a short ending, the other
        // a six-character ending but another file's name. Both have to survive.
        QVERIFY(writeFile(folder + QStringLiteral("/positions.json.old"), "kept"));
        QVERIFY(writeFile(folder + QStringLiteral("/other.json.abc123"), "kept"));
        QProcess writer;
        writer.start(storeWriter(), {QStringLiteral("die-saving"), m_store});
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        // The pattern needs a dot after "positions.json", so the store itself is not counted.
        const QStringList left = QDir(folder).entryList({QStringLiteral("positions.json.*")}, QDir::Files);
        QCOMPARE(left.size(), 2); // the old one and the killed writer's
        storePosition(m_store, QStringLiteral("k2"), 2);
        QCOMPARE(filesOf(m_store).size(), 2);
        // Listing the whole folder also shows that no lock file stayed behind. QDir sorts by name
        // by default, which the expected order follows.
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 QStringList({"other.json.abc123", "positions.json", "positions.json.old"}));
    }

    void processesWritingAtOnceLoseNothing()
    {
        // 250 entries in all, well below the limit of 500, so pruning cannot be the reason when
        // one is missing. Raising either number has to keep the product under that limit.
        const int writers = 5, perWriter = 50;
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int w = 0; w < writers; ++w) {
            auto process = std::make_unique<QProcess>();
            // Messages on the helper's error output show up in the test's own, while its standard
            // output is kept back for the "gave up" count read at the end.
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(storeWriter(), {QStringLiteral("store"), m_store,
                                           m_dir.path() + QStringLiteral("/writer%1").arg(w),
                                           QString::number(perWriter)});
            QVERIFY(process->waitForStarted(30000));
            processes.push_back(std::move(process));
        }

        // Read as a viewer would, without the lock, while they write.
        int reads = 0, seen = 0;
        QElapsedTimer timer;
        timer.start();
        // True while at least one writer has not ended. The state it reads is brought up to date
        // by the event loop, which the qWait in the loop below keeps turning; without that the
        // loop could run until its time limit.
        auto running = [&] {
            for (const auto &process : processes)
                if (process->state() != QProcess::NotRunning)
                    return true;
            return false;
        };
        while (running() && timer.elapsed() < 300000) {
            QTest::qWait(1);
            QFile file(m_store);
            // Until the first write is finished there is no store to open, which is no failure.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            // Each read has to find a whole document. A store written in place would now and then
            // show up here empty or cut off.
            QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(),
                     qPrintable(error.errorString()));
            ++reads;
            seen = qMax(seen, int(document.object().value(QLatin1String("files")).toObject().size()));
        }
        // A writer retries a write that gave up after the whole lock wait
        // (the store's design on a busy machine) and fails with 4 when an
        // entry it wrote was gone at once: a lost update.
        int gaveUp = 0;
        for (const auto &process : processes) {
            // The loop above also ends after 300 s, and a writer still running then fails here.
            QCOMPARE(process->state(), QProcess::NotRunning);
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            // Checked ahead of the general exit code so that a lost entry is reported by name and
            // not just as a number.
            QVERIFY2(process->exitCode() != 4, "an entry was lost right after it was written");
            QCOMPARE(process->exitCode(), 0);
            const QByteArray output = process->readAllStandardOutput();
            const qsizetype at = output.indexOf("gave up ");
            // "gave up " is 8 characters long, so for "gave up 3" the text from at + 8 on is "3".
            // Without the phrase indexOf gives -1 and nothing is added.
            if (at >= 0)
                gaveUp += output.mid(at + 8).trimmed().toInt();
        }
        // Without a single read, the checks inside the loop would have passed without looking at
        // anything.
        QVERIFY(reads > 0);

        const QJsonObject files = filesOf(m_store);
        QCOMPARE(files.size(), writers * perWriter);
        for (int w = 0; w < writers; ++w)
            for (int i = 0; i < perWriter; ++i) {
                // Each clip has its own position, i + 1, so an entry stored under the wrong key
                // shows up as a wrong number, while the count above finds missing ones.
                // loadPosition makes the key from the file, so the writers' clips must still exist
                // here.
                const QString path = m_dir.path() + QStringLiteral("/writer%1/clip-%2.mkv").arg(w).arg(i);
                QCOMPARE(loadPosition(m_store, path), qint64(i + 1));
            }
        qInfo("%d reads saw up to %d entries; %d writes gave up on the lock and were tried again",
              reads, seen, gaveUp);
    }
};

// Provides main() with a QCoreApplication, which gives the process handling its event loop and
// needs no display. The moc file is included below because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
