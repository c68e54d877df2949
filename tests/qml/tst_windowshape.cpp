#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

// The window's shape for a medium, a song and the folder grid, and the
// grid's own layout, from the one script the window and the grid share.
class WindowShapeTest : public QObject
{
    Q_OBJECT

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_shape;

    QVariantMap call(const char *function, const QVariant &a, const QVariant &b, const QVariant &c = {})
    {
        QVariant result;
        QMetaObject::invokeMethod(m_shape.get(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a),
                                  Q_ARG(QVariant, b), Q_ARG(QVariant, c));
        return result.toMap();
    }

private slots:
    void initTestCase();
    void windowShape_data();
    void windowShape();
    void gridLayout_data();
    void gridLayout();
    void gridWindowHoldsWhatTheGridLaysOut_data();
    void gridWindowHoldsWhatTheGridLaysOut();
};

void WindowShapeTest::initTestCase()
{
    QQmlComponent component(&m_engine);
    component.setData("import QtQuick\nimport \"qrc:/WindowShape.js\" as Shape\nQtObject {\n"
                      "    function shape(content, room, minimum) {\n"
                      "        return Shape.windowShape(content, room, minimum) }\n"
                      "    function grid(across, tileSize, unused) { return Shape.gridLayout(across, tileSize) }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/WindowShapeTest.qml")));
    m_shape.reset(component.create());
    QVERIFY2(m_shape, qPrintable(component.errorString()));
}

namespace {

QVariantMap size(int width, int height)
{
    return {{QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
}

QVariantMap grid(int tiles, int tileSize)
{
    return {{QStringLiteral("tiles"), tiles}, {QStringLiteral("tileSize"), tileSize}};
}

const QVariantMap song{{QStringLiteral("square"), true}};

} // namespace

void WindowShapeTest::windowShape_data()
{
    QTest::addColumn<QVariantMap>("content");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("shape");

    const QSize desktop(1920, 1050);
    // Shown whole in at most 80% of the room (1536 x 840), never enlarged,
    // never below the window's minimum of 320 x 200.
    QTest::newRow("small picture as it is") << size(640, 480) << desktop << QSize(640, 480);
    QTest::newRow("large picture to the height") << size(4000, 3000) << desktop << QSize(1120, 840);
    QTest::newRow("wide picture to the width") << size(6000, 1000) << desktop << QSize(1536, 256);
    QTest::newRow("tall picture, width held") << size(100, 2000) << desktop << QSize(320, 840);
    QTest::newRow("tiny picture at the minimum") << size(16, 16) << desktop << QSize(320, 200);
    QTest::newRow("rounded") << size(3001, 1999) << desktop << QSize(1261, 840);
    // A square of 60% of the room's height, at most 520, at least 200.
    QTest::newRow("song") << song << desktop << QSize(520, 520);
    QTest::newRow("song, low room") << song << QSize(800, 500) << QSize(300, 300);
    QTest::newRow("song, tiny room") << song << QSize(400, 300) << QSize(200, 200);
    // Columns for the files up to 80% of the width, a gap of 8 around the
    // tiles; rows likewise up to 80% of the height.
    QTest::newRow("grid of three") << grid(3, 240) << desktop << QSize(752, 204);
    QTest::newRow("grid of many") << grid(100, 240) << desktop << QSize(1496, 768);
    QTest::newRow("grid of one small tile") << grid(1, 120) << desktop << QSize(320, 200);
    QTest::newRow("grid of none") << grid(0, 240) << desktop << QSize(320, 252);
    QTest::newRow("grid of large tiles") << grid(10, 720) << desktop << QSize(1464, 564);
    QTest::newRow("grid, narrow room") << grid(10, 240) << QSize(600, 1050) << QSize(320, 724);
}

void WindowShapeTest::windowShape()
{
    QFETCH(QVariantMap, content);
    QFETCH(QSize, room);
    QFETCH(QSize, shape);
    const QVariantMap got = call("shape", content, size(room.width(), room.height()), size(320, 200));
    QCOMPARE(QSize(got.value(QStringLiteral("width")).toInt(), got.value(QStringLiteral("height")).toInt()), shape);
}

void WindowShapeTest::gridLayout_data()
{
    QTest::addColumn<int>("across");
    QTest::addColumn<int>("tileSize");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSize>("tile");

    QTest::newRow("exact") << 744 << 240 << 3 << QSize(240, 180);
    QTest::newRow("stretched") << 1000 << 240 << 4 << QSize(242, 182);
    QTest::newRow("narrower than a tile") << 100 << 240 << 1 << QSize(92, 69);
    QTest::newRow("small tiles") << 312 << 120 << 2 << QSize(148, 111);
}

void WindowShapeTest::gridLayout()
{
    QFETCH(int, across);
    QFETCH(int, tileSize);
    QFETCH(int, columns);
    QFETCH(QSize, tile);
    const QVariantMap got = call("grid", across, tileSize);
    QCOMPARE(got.value(QStringLiteral("columns")).toInt(), columns);
    QCOMPARE(QSize(got.value(QStringLiteral("tileWidth")).toInt(), got.value(QStringLiteral("tileHeight")).toInt()),
             tile);
    QCOMPARE(got.value(QStringLiteral("cellWidth")).toInt(), tile.width() + 8);
    QCOMPARE(got.value(QStringLiteral("cellHeight")).toInt(), tile.height() + 8);
}

void WindowShapeTest::gridWindowHoldsWhatTheGridLaysOut_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("tileSize");
    for (int tiles : {1, 2, 5, 7, 40})
        for (int tileSize : {120, 200, 240, 333, 720})
            QTest::addRow("%d tiles of %d", tiles, tileSize) << tiles << tileSize;
}

// The window the grid asks for holds whole rows and columns of the grid
// laid out in it: its width is the grid's columns and margins exactly, and
// its height whole rows, unless the window's minimum is larger.
void WindowShapeTest::gridWindowHoldsWhatTheGridLaysOut()
{
    QFETCH(int, tiles);
    QFETCH(int, tileSize);
    const QVariantMap window = call("shape", grid(tiles, tileSize), size(1920, 1050), size(320, 200));
    const int width = window.value(QStringLiteral("width")).toInt();
    const int height = window.value(QStringLiteral("height")).toInt();
    // The grid's view leaves a gap on its left.
    const QVariantMap laid = call("grid", width - 8, tileSize);
    const int columns = laid.value(QStringLiteral("columns")).toInt();
    const int cellWidth = laid.value(QStringLiteral("cellWidth")).toInt();
    const int cellHeight = laid.value(QStringLiteral("cellHeight")).toInt();
    QVERIFY(columns * cellWidth <= width - 8);
    if (width > 320)
        QCOMPARE(width, 8 + columns * cellWidth);
    if (height > 200)
        QCOMPARE((height - 16) % cellHeight, 0);
    QVERIFY(width <= 0.8 * 1920 || columns == 1);
    QVERIFY(height <= 0.8 * 1050 || height == 16 + cellHeight);
}

QTEST_MAIN(WindowShapeTest)
#include "tst_windowshape.moc"
