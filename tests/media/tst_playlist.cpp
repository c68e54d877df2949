/*
 * Tests which files end up in a playlist and in what order. sortNaturally is tested on plain lists
 * under several locales. folderSiblings, for the company of one opened file, and folderMedia, for
 * a whole folder, run on real folders filled with empty files, so names alone have to settle the
 * choice. Sorting follows the process-wide default locale, which is why it is set before the first
 * test and put back after each one.
 */
#include "playlist.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Makes empty files (and folders for names ending in "/") below root.
void makeFiles(const QString &root, const QStringList &names)
{
    for (const QString &name : names) {
        if (name.endsWith(QLatin1Char('/'))) {
            // A QVERIFY in here leaves only this helper: the failure is recorded, but the calling
            // slot goes on. A folder has to be listed before the files in it, since open() creates
            // no folders.
            QVERIFY(QDir(root).mkpath(name));
            continue;
        }
        QFile file(root + QLatin1Char('/') + name);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
    }
}

// Keeps the order of the names, because the comparisons that use it check the order as well.
QStringList under(const QString &root, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << root + QLatin1Char('/') + name;
    return paths;
}

} // namespace

class TestPlaylist : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once by initTestCase() and shared by the slots. siblings() and mixedFolder() expect
    // exact lists, so a media file added to it changes their results.
    QString m_mix;

    // A folder of every kind: pictures, a video, songs, a text file, a hidden
    // picture, a link to a picture, a broken link and a sub-folder with media.
    const QStringList mixFiles{QStringLiteral("a1.jpg"),      QStringLiteral("a10.jpg"),
                               QStringLiteral("a2.png"),      QStringLiteral("clip.mp4"),
                               QStringLiteral("song1.mp3"),   QStringLiteral("Song2.flac"),
                               QStringLiteral("notes.txt"),   QStringLiteral(".hidden.jpg"),
                               QStringLiteral("sub/"),        QStringLiteral("sub/inner.jpg"),
                               QStringLiteral("sub/deep.mp4")};

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_mix = m_dir.filePath(QStringLiteral("mix"));
        QVERIFY(QDir().mkpath(m_mix));
        makeFiles(m_mix, mixFiles);
        // link.jpg leads to a real picture and has to be listed like one; broken.jpg leads nowhere
        // and must not turn up in any list.
        QVERIFY(QFile::link(m_mix + QStringLiteral("/a1.jpg"), m_mix + QStringLiteral("/link.jpg")));
        QVERIFY(QFile::link(m_mix + QStringLiteral("/nowhere.jpg"), m_mix + QStringLiteral("/broken.jpg")));
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }

    // Runs after every row, even a failed one, so a locale set by one test does not reach the
    // next.
    void cleanup() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("input");
        QTest::addColumn<QStringList>("expected");

        // Each case is written once and crossed with three locales below: 10 cases give 30 rows.
        struct Case
        {
            const char *name;
            QStringList input, expected;
        };
        // The file name is compared first, and the whole path only breaks ties. "A.jpg" and
        // "a.jpg" tie when case is ignored, and the path then decides by character code, with A
        // (65) before a (97). The result therefore does not depend on the order of the input.
        const QList<Case> cases{
            {"numbers by value",
             {"/p/img2.jpg", "/p/img10.jpg", "/p/img1.jpg"},
             {"/p/img1.jpg", "/p/img2.jpg", "/p/img10.jpg"}},
            {"case ignored with numbers",
             {"/m/track 10.flac", "/m/Track 9.flac"},
             {"/m/Track 9.flac", "/m/track 10.flac"}},
            {"case ignored", {"/p/B.jpg", "/p/a.jpg"}, {"/p/a.jpg", "/p/B.jpg"}},
            {"case tie by whole path", {"/p/a.jpg", "/p/A.jpg"}, {"/p/A.jpg", "/p/a.jpg"}},
            {"same name in two folders", {"/q/a.jpg", "/p/a.jpg"}, {"/p/a.jpg", "/q/a.jpg"}},
            {"folders play no part", {"/a/b.jpg", "/z/a.jpg"}, {"/z/a.jpg", "/a/b.jpg"}},
            {"bare names", {"b10", "b9", "a"}, {"a", "b9", "b10"}},
            {"not byte order",
             {"/p/Zebra.png", "/p/img10.png", "/p/apple.png", "/p/img9.png"},
             {"/p/apple.png", "/p/img9.png", "/p/img10.png", "/p/Zebra.png"}},
            {"one path", {"/p/x.jpg"}, {"/p/x.jpg"}},
            {"empty", {}, {}},
        };
        // Plain comparison by character code would put Zebra before apple and img10 before img9.
        // The C rows expect the natural order all the same.
        for (const char *locale : {"en_US", "de_DE", "C"}) {
            for (const Case &c : cases)
                QTest::addRow("%s, %s", locale, c.name) << QString::fromLatin1(locale) << c.input << c.expected;
        }
    }

    void naturalOrder()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        QLocale::setDefault(locale == QLatin1String("C") ? QLocale::c() : QLocale(locale));
        sortNaturally(input);
        QCOMPARE(input, expected);
    }

    void languageDecidesCollation()
    {
        // Swedish puts ä after z, German files it with a; the default locale
        // is read at every call.
        QStringList names{QStringLiteral("/p/zebra.jpg"), QStringLiteral("/p/\u00e4pple.jpg")};
        QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
        sortNaturally(names);
        QCOMPARE(names, (QStringList{QStringLiteral("/p/zebra.jpg"), QStringLiteral("/p/\u00e4pple.jpg")}));
        // The list is still in Swedish order here, so a collator kept from the first call would
        // leave it as it is and fail.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        sortNaturally(names);
        QCOMPARE(names, (QStringList{QStringLiteral("/p/\u00e4pple.jpg"), QStringLiteral("/p/zebra.jpg")}));
    }

    void siblings_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("picture: pictures and videos")
            << "a2.png" << QStringList{"a1.jpg", "a2.png", "a10.jpg", "clip.mp4", "link.jpg"};
        QTest::newRow("song: songs and videos") << "song1.mp3" << QStringList{"clip.mp4", "song1.mp3", "Song2.flac"};
        QTest::newRow("video: everything")
            << "clip.mp4"
            << QStringList{"a1.jpg", "a2.png", "a10.jpg", "clip.mp4", "link.jpg", "song1.mp3", "Song2.flac"};
        // A hidden file is left out when the folder is listed, so the opened path has to be added
        // and then sorted in with the rest.
        QTest::newRow("hidden picture joins its own list")
            << ".hidden.jpg" << QStringList{".hidden.jpg", "a1.jpg", "a2.png", "a10.jpg", "clip.mp4", "link.jpg"};
        QTest::newRow("text file: every medium plus itself")
            << "notes.txt"
            << QStringList{"a1.jpg", "a2.png", "a10.jpg", "clip.mp4", "link.jpg", "notes.txt", "song1.mp3",
                           "Song2.flac"};
        // Nothing by this name exists in the folder. Its kind comes from the extension, and it
        // still takes its sorted place between clip.mp4 and link.jpg.
        QTest::newRow("missing picture still listed")
            << "gone.jpg" << QStringList{"a1.jpg", "a2.png", "a10.jpg", "clip.mp4", "gone.jpg", "link.jpg"};
    }

    void siblings()
    {
        QFETCH(QString, opened);
        QFETCH(QStringList, expected);
        QCOMPARE(folderSiblings(m_mix + QLatin1Char('/') + opened), under(m_mix, expected));
    }

    void siblingsOfRelativePathAreAbsolute()
    {
        const QString old = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_mix));
        const QStringList list = folderSiblings(QStringLiteral("song1.mp3"));
        // The working directory belongs to the whole process. It is restored before the
        // comparison, because a failing QCOMPARE leaves the function at once.
        QVERIFY(QDir::setCurrent(old));
        QCOMPARE(list, under(m_mix, {"clip.mp4", "song1.mp3", "Song2.flac"}));
    }

    void siblingsInUnreadableFolder()
    {
        // The parent folder does not exist, so there is nothing to list and the opened path
        // remains as the only entry.
        const QString missing = m_dir.filePath(QStringLiteral("absent/x.jpg"));
        QCOMPARE(folderSiblings(missing), QStringList{missing});
    }

    void folder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");

        QStringList many;
        QStringList manyExpected;
        // p1 to p10 are already in natural order; by character code p10 would follow p1.
        for (int i = 1; i <= 10; ++i)
            many << QStringLiteral("p%1.jpg").arg(i);
        many << "s1.mp3" << "s2.ogg" << "s3.flac" << "v1.mkv" << "v2.webm";
        manyExpected = many.mid(0, 10);
        manyExpected << "v1.mkv" << "v2.webm";
        // Ten pictures beat three songs. Videos count for neither side and go with the winner.
        QTest::newRow("pictures outnumber songs") << many << manyExpected;

        // Two pictures against two songs, with the video and the text file left out of the count.
        QTest::newRow("tie takes songs")
            << QStringList{"b.jpg", "d.png", "a.mp3", "c.wav", "e.mp4", "readme.txt"}
            << QStringList{"a.mp3", "c.wav", "e.mp4"};
        QTest::newRow("videos fall among the songs by name")
            << QStringList{"b.mp3", "c.mkv", "a.flac", "x.jpg"} << QStringList{"a.flac", "b.mp3", "c.mkv"};
        QTest::newRow("only videos") << QStringList{"v10.mp4", "v9.mkv", "notes.txt"}
                                     << QStringList{"v9.mkv", "v10.mp4"};
        QTest::newRow("empty folder") << QStringList{} << QStringList{};
        QTest::newRow("no media") << QStringList{"a.txt", ".b.jpg"} << QStringList{};
        // Two pictures beat one song. If sub were entered, its two pictures and its video would
        // show up in the list.
        QTest::newRow("sub-folders never entered")
            << QStringList{"one.jpg", "two.jpg", "sub/", "sub/a.jpg", "sub/b.jpg", "sub/c.mp4", "s.mp3"}
            << QStringList{"one.jpg", "two.jpg"};
    }

    void folder()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        // A fresh folder for each row, since files left from an earlier one would change the
        // counts.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        makeFiles(dir.path(), files);
        QCOMPARE(folderMedia(dir.path()), under(dir.path(), expected));
    }

    void mixedFolder()
    {
        // Four pictures (the hidden one is not counted, the link is) against two songs.
        QCOMPARE(folderMedia(m_mix), under(m_mix, {"a1.jpg", "a2.png", "a10.jpg", "clip.mp4", "link.jpg"}));
    }

    // A folder that does not exist gives an empty list, just like one without media.
    void missingFolder() { QCOMPARE(folderMedia(m_dir.filePath(QStringLiteral("absent"))), QStringList{}); }
};

QTEST_GUILESS_MAIN(TestPlaylist)
#include "tst_playlist.moc"
