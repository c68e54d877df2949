/*
 * Tests how a picture is sized for the screen and then served. screenfulBox() turns upright size,
 * screen and pixel ratio into a square box, scaledForBox() turns stored size and box into the size
 * to decode to, and FirstPictureProvider is checked for giving images of those sizes, also to
 * several threads at once. initTestCase() writes the pictures that the provider tests read; Qt
 * Test runs it before them.
 */
#include "exifwriter.h"
#include "files.h"
#include "firstpicture.h"
#include "images.h"
#include "testhome.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <cstdlib>
#include <memory>

class FirstPictureTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screenful_data();
    void screenful();
    void scaled_data();
    void scaled();
    void servesTheEarlyDecode_data();
    void servesTheEarlyDecode();
    void answersManyReadersAtOnce();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void FirstPictureTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QByteArray photo = imageBytes(solidImage({4000, 3000}, Qt::darkCyan), "JPG", 90);
    writeIn(m_dir, QStringLiteral("photo.jpg"), photo);
    // The same 4000x3000 pixels with EXIF orientation 6, a quarter turn, so shown upright the
    // picture is 3000x4000.
    writeIn(m_dir, QStringLiteral("turned.jpg"), insertAfterStart(photo, orientationSegment(6)));
    writeIn(m_dir, QStringLiteral("small.jpg"), imageBytes(solidImage({400, 300}, Qt::darkCyan), "JPG", 90));
    writeIn(m_dir, QStringLiteral("broken.jpg"), QByteArray("this is not a picture"));
}

void FirstPictureTest::screenful_data()
{
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("box");

    // The same figures as the picture view's own on its test screen.
    QTest::newRow("landscape") << QSize(4000, 3000) << QSize(1920, 1050) << 1.0 << QSize(1400, 1400);
    // Fitting 3000x4000 into 1920x1050 takes the smaller of 0.64 and 0.2625, giving 787.5x1050;
    // the longer side, 1050, becomes both sides of the box. A square holds the picture whichever
    // way it is stored.
    QTest::newRow("portrait") << QSize(3000, 4000) << QSize(1920, 1050) << 1.0 << QSize(1050, 1050);
    QTest::newRow("device pixels") << QSize(4000, 3000) << QSize(1920, 1050) << 2.0 << QSize(2800, 2800);
    QTest::newRow("side rounded up") << QSize(6000, 4000) << QSize(1920, 1050) << 1.0 << QSize(1575, 1575);
    QTest::newRow("fits the screen") << QSize(1920, 1050) << QSize(1920, 1050) << 1.0 << QSize();
    QTest::newRow("size unknown") << QSize(-1, -1) << QSize(1920, 1050) << 1.0 << QSize();
}

void FirstPictureTest::screenful()
{
    QFETCH(QSize, upright);
    QFETCH(QSize, screen);
    QFETCH(double, ratio);
    QFETCH(QSize, box);
    QCOMPARE(screenfulBox(upright, screen, ratio), box);
}

void FirstPictureTest::scaled_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("scaled");

    QTest::newRow("landscape in a square") << QSize(4000, 3000) << QSize(1400, 1400) << QSize(1400, 1050);
    // 3000 x 1050 / 4000 is 787.5, which rounds up to 788.
    QTest::newRow("stored sideways") << QSize(4000, 3000) << QSize(1050, 1050) << QSize(1050, 788);
    QTest::newRow("never enlarged") << QSize(400, 300) << QSize(1400, 1400) << QSize();
    QTest::newRow("no box") << QSize(4000, 3000) << QSize() << QSize();
}

void FirstPictureTest::scaled()
{
    QFETCH(QSize, stored);
    QFETCH(QSize, box);
    QFETCH(QSize, scaled);
    QCOMPARE(scaledForBox(stored, box), scaled);
}

void FirstPictureTest::servesTheEarlyDecode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("served");

    QTest::newRow("the early box") << "photo.jpg" << QSize(1400, 1400) << QSize(1400, 1050);
    // Upright 3000x4000 gives the box 1050; the stored pixels scale to 1050x788 and the turn swaps
    // the sides to 788x1050.
    QTest::newRow("turned upright") << "turned.jpg" << QSize(1050, 1050) << QSize(788, 1050);
    QTest::newRow("another box decodes afresh") << "photo.jpg" << QSize(800, 800) << QSize(800, 600);
    QTest::newRow("a picture within the screen") << "small.jpg" << QSize() << QSize(400, 300);
    QTest::newRow("not a picture") << "broken.jpg" << QSize(1400, 1400) << QSize();
}

void FirstPictureTest::servesTheEarlyDecode()
{
    QFETCH(QString, name);
    QFETCH(QSize, requested);
    QFETCH(QSize, served);

    FirstPictureProvider provider(file(name), {1920, 1050}, 1);
    QSize size;
    const QImage image = provider.requestImage(QStringLiteral("picture"), &size, requested);
    if (served.isEmpty()) {
        QVERIFY(image.isNull());
    } else {
        QCOMPARE(image.size(), served);
        QCOMPARE(size, served);
        // JPEG keeps a flat colour within a step or two.
        const QColor middle = image.pixelColor(served.width() / 2, served.height() / 2);
        const QColor cyan(Qt::darkCyan);
        QVERIFY2(std::abs(middle.red() - cyan.red()) + std::abs(middle.green() - cyan.green())
                         + std::abs(middle.blue() - cyan.blue()) <= 6,
                 qPrintable(middle.name()));
    }
    // Only the one picture is served.
    QVERIFY(provider.requestImage(QStringLiteral("other"), &size, requested).isNull());
}

void FirstPictureTest::answersManyReadersAtOnce()
{
    // Readers on threads of their own, as Qt Quick's image readers are, ask
    // while the decode may still run, and the provider goes while none of
    // them holds it. In the global pool they would hold every thread the
    // decode's own scaling needs on a two-core machine.
    auto provider = std::make_unique<FirstPictureProvider>(file(QStringLiteral("photo.jpg")), QSize(1920, 1050), 1);
    // Declared after provider and so destroyed first: if a QCOMPARE below returns early, the
    // pool's destructor waits for readers that still use the provider.
    QThreadPool readerThreads;
    readerThreads.setMaxThreadCount(4);
    QList<QFuture<QSize>> readers;
    for (int i = 0; i < 4; ++i)
        readers.append(QtConcurrent::run(&readerThreads, [&provider, i] {
            QSize size;
            // Odd readers ask for the box that fits this screen, even ones for half of it, so both
            // kinds of request overlap.
            const QSize box = i % 2 ? QSize(1400, 1400) : QSize(700, 700);
            return provider->requestImage(QStringLiteral("picture"), &size, box).size();
        }));
    // result() blocks until that reader has its answer, so after the loop no reader uses the
    // provider and it can be reset.
    for (int i = 0; i < readers.size(); ++i)
        QCOMPARE(readers[i].result(), i % 2 ? QSize(1400, 1050) : QSize(700, 525));
    provider.reset();
    // Going away at once waits for a decode still running.
    FirstPictureProvider unused(file(QStringLiteral("photo.jpg")), {1920, 1050}, 1);
}

int main(int argc, char **argv)
{
    // Qt Test's own main macros would create the application first; written out, home exists
    // before it and is destroyed after it.
    TestHome home;
    QGuiApplication app(argc, argv);
    FirstPictureTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firstpicture.moc"
