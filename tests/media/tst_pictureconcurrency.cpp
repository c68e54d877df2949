/*
 * Probes four small files one after another, then probes the same files sixteen times over on
 * worker threads and compares each result with its first one. The results must come back in the
 * order of the paths, since the index into the expected list relies on it.
 */
#include "exifwriter.h"
#include "files.h"
#include "images.h"
#include "onthreads.h"
#include "picture.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Probing runs on several worker threads at once. The files are made in
// process: ThreadSanitizer cannot follow threads started after a fork, so
// this test runs no outside program.
class TestPictureConcurrency : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes) { return writeIn(m_dir, name, bytes); }

private slots:
    void probes()
    {
        QImage alpha(40, 30, QImage::Format_ARGB32);
        alpha.fill(qRgba(255, 0, 0, 128));
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        const QByteArray camera = cameraTiff().shorts(TiffWriter::Ifd0, tag::Orientation, {6}).block();
        const QStringList paths{
            write(QStringLiteral("alpha.png"), imageBytes(alpha, "PNG")),
            write(QStringLiteral("photo.jpg"), insertAfterStart(imageBytes(photo, "JPEG"), exifSegment(camera))),
            write(QStringLiteral("drawing.svg"),
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\"/>\n"),
            write(QStringLiteral("notes.png"), "notes\n"),
        };
        QList<QJsonObject> expected;
        for (const QString &path : paths)
            expected << pictureJson(probePicture(path));
        // Orientation 6 is a quarter turn, so the 400 x 300 photo stands 400 high. Both values
        // show that the Exif segment was read, not just the JPEG size.
        QCOMPARE(expected.at(1).value("height").toInt(), 400);
        QCOMPARE(expected.at(1).value("iso").toInt(), 100);

        QStringList many;
        for (int i = 0; i < 16; ++i)
            many += paths;
        const QList<QJsonObject> results =
            mappedOnThreads(many, [](const QString &path) { return pictureJson(probePicture(path)); });
        // Four paths times 16 make 64 probes. Result 5 is photo.jpg again, since 5 % 4 = 1.
        for (qsizetype i = 0; i < results.size(); ++i)
            QCOMPARE(results.at(i), expected.at(i % paths.size()));
    }
};

QTEST_GUILESS_MAIN(TestPictureConcurrency)
#include "tst_pictureconcurrency.moc"
