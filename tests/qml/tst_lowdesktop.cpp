/*
 * Drives the window on a desktop where 80 % of the height is 480 pixels: a held window opened as a
 * song shows as a 360 pixel square, and a grid of 100 stops at two rows, as three need 3 x 188 +
 * 16 = 580.
 */
#include "windowharness.h"

// The sizing rules on a desktop only 600 pixels high.
class TestLowDesktop : public QObject
{
    Q_OBJECT

private slots:
    void song();
    void grid();
};

void TestLowDesktop::song()
{
    WindowHarness h;
    QQuickWindow *window = h.load({{"holding", true}, {"opening", true}});
    QVERIFY(window);
    h.call("openAt", {-1, -1, true});
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(360, 360));
}

void TestLowDesktop::grid()
{
    WindowHarness h;
    QQuickWindow *window = h.load();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    h.backend.setProperty("playlistCount", 100);
    emit h.backend.folderOpened();
    // Two rows of 188 fit in 80 % of 600.
    QTRY_COMPARE(window->size(), QSize(1496, 392));
}

PELMORA_WINDOW_TEST_MAIN_ON(TestLowDesktop, QSize(1920, 600))
#include "tst_lowdesktop.moc"
