/*
 * Checks that a path's extension decides whether it counts as a picture, a video, audio or
 * nothing, and that the extension sets behind that choice stay apart. A table drives mediaKind and
 * isPictureFile with fixed paths that are never created on disk. Two more slots compare the
 * functions with the sets themselves and with the image readers installed at run time, so what
 * they cover varies with the machine's plugins.
 */
#include "mediakind.h"

#include <QImageReader>
#include <QTest>

class TestMediaKind : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        const int none = int(MediaKind::None), picture = int(MediaKind::Picture),
                  video = int(MediaKind::Video), audio = int(MediaKind::Audio);
        QTest::newRow("upper-case video") << "/videos/Holiday.MKV" << video;
        QTest::newRow("upper-case audio") << "/music/a.FLAC" << audio;
        QTest::newRow("jpeg") << "/pics/b.jpeg" << picture;
        QTest::newRow("upper-case picture") << "IMG_0001.JPG" << picture;
        QTest::newRow("svg") << "/x/drawing.svg" << picture;
        QTest::newRow("no dot") << "/data/readme" << none;
        QTest::newRow("trailing dot") << "/data/file." << none;
        QTest::newRow("unlisted") << "/data/archive.zip" << none;
        // The last dot lies before the final slash, so the file name is notes and has no
        // extension. A search over the whole path would find "videos/notes" instead.
        QTest::newRow("dot in folder") << "/my.videos/notes" << none;
        QTest::newRow("last extension counts") << "/x/clip.mp4.part" << none;
        QTest::newRow("double extension") << "/x/song.backup.flac" << audio;
        // The leading dot of a hidden file still starts an extension: .mkv gives mkv with nothing
        // in front of it.
        QTest::newRow("hidden extension-only name") << "/x/.mkv" << video;
        QTest::newRow("pdf") << "/x/paper.pdf" << none;
        QTest::newRow("transport stream") << "/x/clip.ts" << video;
        QTest::newRow("ogg") << "/x/a.ogg" << audio;
        QTest::newRow("matroska audio") << "/x/a.mka" << audio;
        QTest::newRow("empty") << "" << none;
    }

    void kinds()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(int(mediaKind(path)), kind);
        // Ties the shortcut to the full answer: isPictureFile has to be false for the video, audio
        // and unlisted rows too.
        QCOMPARE(isPictureFile(path), kind == int(MediaKind::Picture));
    }

    void pluginFormatsArePictures()
    {
        // Whatever the installed readers offer becomes a picture, except
        // documents and anything that plays.
        for (const QByteArray &format : QImageReader::supportedImageFormats()) {
            // The sets hold lower-case names without a dot, so a reader's format name is brought
            // into that form before the lookups.
            const QString ext = QString::fromLatin1(format).toLower();
            const QString path = QStringLiteral("/x/file.") + ext;
            if (videoExtensions().contains(ext))
                QCOMPARE(mediaKind(path), MediaKind::Video);
            else if (audioExtensions().contains(ext))
                QCOMPARE(mediaKind(path), MediaKind::Audio);
            else if (ext == QLatin1String("pdf"))
                QCOMPARE(mediaKind(path), MediaKind::None);
            else
                QVERIFY2(isPictureFile(path), qPrintable(path));
        }
    }

    void playableNeverPictures()
    {
        const QSet<QString> pictures = pictureExtensions();
        QVERIFY(!pictures.contains(QStringLiteral("pdf")));
        for (const QString &ext : videoExtensions() + audioExtensions())
            QVERIFY2(!pictures.contains(ext), qPrintable(ext));
    }
};

QTEST_GUILESS_MAIN(TestMediaKind)
#include "tst_mediakind.moc"
