/*
 * Checks how metadata reported by the player is merged into what is already shown, and the helpers
 * that read an orientation and encode a cover. No player runs: tables supply the earlier state and
 * hand-built metadata, and each test compares the fields of the merged result. The cases rest on
 * one question, when a report may replace an earlier value and when it must leave it.
 */
#include "metadatamerge.h"

#include <QMediaMetaData>
#include <QtTest>

class MetadataMergeTest : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void sizeAndTurn_data();
    void sizeAndTurn();
    void orientation_data();
    void orientation();
    void cover_data();
    void cover();
};

namespace {

using Shown = metadatamerge::Shown;

// Lets a table row spell out its metadata in place. Inserting a key again replaces its value, so
// the last of two equal keys would count.
QMediaMetaData metaData(const QList<QPair<QMediaMetaData::Key, QVariant>> &values)
{
    QMediaMetaData data;
    for (const auto &[key, value] : values)
        data.insert(key, value);
    return data;
}

} // namespace

void MetadataMergeTest::texts_data()
{
    QTest::addColumn<QString>("titleBefore");
    QTest::addColumn<QString>("artistBefore");
    QTest::addColumn<QMediaMetaData>("data");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::newRow("player's title replaces the probe's")
        << "Probe" << "" << metaData({{QMediaMetaData::Title, "Player"}}) << "Player" << "";
    // A key that is present but empty counts as no title, so it can't blank out a known one.
    QTest::newRow("empty title keeps the probe's")
        << "Probe" << "" << metaData({{QMediaMetaData::Title, ""}}) << "Probe" << "";
    // Both artists are given, so this row fixes which one is preferred, whatever their order in
    // the metadata.
    QTest::newRow("contributing artist first")
        << "" << "" << metaData({{QMediaMetaData::ContributingArtist, "Solo"},
                                 {QMediaMetaData::AlbumArtist, "Band"}})
        << "" << "Solo";
    // Even the fallback replaces an earlier artist; that one stays only when the player names
    // neither.
    QTest::newRow("album artist as fallback")
        << "" << "Probe" << metaData({{QMediaMetaData::AlbumArtist, "Band"}}) << "" << "Band";
    QTest::newRow("nothing keeps everything")
        << "T" << "A" << QMediaMetaData() << "T" << "A";
}

void MetadataMergeTest::texts()
{
    QFETCH(QString, titleBefore);
    QFETCH(QString, artistBefore);
    QFETCH(QMediaMetaData, data);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    Shown before;
    before.title = titleBefore;
    before.artist = artistBefore;
    // Passing false for hasVideo shows that the texts are merged without a video.
    const Shown after = metadatamerge::merge(before, data, false);
    QCOMPARE(after.title, title);
    QCOMPARE(after.artist, artist);
}

void MetadataMergeTest::sizeAndTurn_data()
{
    // QSize(-1, -1) is Qt's invalid size and stands for a size not known yet.
    QTest::addColumn<QSize>("sizeBefore");
    QTest::addColumn<QMediaMetaData>("data");
    QTest::addColumn<bool>("hasVideo");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("rotated");
    // Resolution is the size before turning, so a quarter turn makes 1920 × 1080 show as 1080 ×
    // 1920.
    const QMediaMetaData turned = metaData(
        {{QMediaMetaData::Resolution, QSize(1920, 1080)}, {QMediaMetaData::Orientation, 90}});
    QTest::newRow("turned before the first frame")
        << QSize(-1, -1) << turned << true << QSize(1080, 1920) << true;
    // The earlier size equals the unturned resolution, so it has to be swapped although it is
    // already known.
    QTest::newRow("frames without a turn came first")
        << QSize(1920, 1080) << turned << true << QSize(1080, 1920) << true;
    // Merging must be repeatable: swapping on each report would turn 1080 × 1920 back into 1920 ×
    // 1080.
    QTest::newRow("a second report leaves the turned size")
        << QSize(1080, 1920) << turned << true << QSize(1080, 1920) << true;
    QTest::newRow("orientation as text")
        << QSize(-1, -1)
        << metaData({{QMediaMetaData::Resolution, QSize(640, 480)},
                     {QMediaMetaData::Orientation, "rotate-270"}})
        << true << QSize(480, 640) << true;
    // Only quarter turns exchange width and height. 180 degrees keeps 640 × 480, and videoRotated
    // stays false.
    QTest::newRow("half turn is no quarter")
        << QSize(-1, -1)
        << metaData({{QMediaMetaData::Resolution, QSize(640, 480)},
                     {QMediaMetaData::Orientation, 180}})
        << true << QSize(640, 480) << false;
    QTest::newRow("a known size is not replaced")
        << QSize(320, 240) << metaData({{QMediaMetaData::Resolution, QSize(640, 480)}}) << true
        << QSize(320, 240) << false;
    QTest::newRow("a song gets no size")
        << QSize(-1, -1) << metaData({{QMediaMetaData::Resolution, QSize(640, 480)}}) << false
        << QSize(-1, -1) << false;
    // The turn is recorded even when there is no size to swap yet.
    QTest::newRow("no resolution")
        << QSize(-1, -1) << metaData({{QMediaMetaData::Orientation, 90}}) << true
        << QSize(-1, -1) << true;
}

void MetadataMergeTest::sizeAndTurn()
{
    QFETCH(QSize, sizeBefore);
    QFETCH(QMediaMetaData, data);
    QFETCH(bool, hasVideo);
    QFETCH(QSize, size);
    QFETCH(bool, rotated);
    Shown before;
    before.videoSize = sizeBefore;
    const Shown after = metadatamerge::merge(before, data, hasVideo);
    QCOMPARE(after.videoSize, size);
    QCOMPARE(after.videoRotated, rotated);
}

void MetadataMergeTest::orientation_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("degrees");
    // The result is not brought into the range from 0 to 359: the number -90 stays negative. In
    // "rotate-270" the hyphen belongs to the name and is no sign, so the result is 270. A value
    // without digits counts as no turn.
    QTest::newRow("absent") << QVariant() << 0;
    QTest::newRow("number") << QVariant(90) << 90;
    QTest::newRow("negative number") << QVariant(-90) << -90;
    QTest::newRow("number as text") << QVariant("180") << 180;
    QTest::newRow("named turn") << QVariant("rotate-270") << 270;
    QTest::newRow("no digits") << QVariant("upright") << 0;
}

void MetadataMergeTest::orientation()
{
    QFETCH(QVariant, value);
    QFETCH(int, degrees);
    QCOMPARE(metadatamerge::orientationDegrees(value), degrees);
}

void MetadataMergeTest::cover_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("encoded");
    // The longer side is limited to 1024 and the other follows in proportion: 2000 × 1024 / 3000
    // is 682.7, rounded to 683. Smaller pictures are never enlarged.
    QTest::newRow("wide, reduced") << QSize(3000, 2000) << QSize(1024, 683);
    QTest::newRow("tall, reduced") << QSize(1000, 2048) << QSize(500, 1024);
    QTest::newRow("small, kept") << QSize(800, 800) << QSize(800, 800);
    QTest::newRow("exactly the limit") << QSize(1024, 1024) << QSize(1024, 1024);
}

void MetadataMergeTest::cover()
{
    QFETCH(QSize, size);
    QFETCH(QSize, encoded);
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so fill it before encoding.
    image.fill(Qt::darkCyan);
    const QString url = metadatamerge::coverDataUrl(image);
    const QString prefix = QStringLiteral("data:image/jpeg;base64,");
    QVERIFY(url.startsWith(prefix));
    // Decoding the payload again proves that it is a readable JPEG and gives the size that was
    // really encoded.
    const QImage decoded =
        QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "JPEG");
    QCOMPARE(decoded.size(), encoded);
    // A null image must give an empty string, not a prefix without data.
    QCOMPARE(metadatamerge::coverDataUrl(QImage()), QString());
}

QTEST_GUILESS_MAIN(MetadataMergeTest)
#include "tst_metadatamerge.moc"
