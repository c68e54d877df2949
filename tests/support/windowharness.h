#pragma once

#include "idleinhibitor.h"
#include "stubbackend.h"
#include "testhome.h"
#include "theme.h"
#include "translator.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The window's QML loaded from its resources as main hands it over: the real
// Translator (English, unless setLanguage says otherwise), Theme and
// IdleInhibitor as context properties, each on files of its own, and a
// stand-in Backend as the window's "backend" property. One harness, one window.
class WindowHarness
{
public:
    WindowHarness();
    ~WindowHarness();
    WindowHarness(const WindowHarness &) = delete;
    WindowHarness &operator=(const WindowHarness &) = delete;

    // Loads "qrc:/Main.qml" with the window's initial properties ("opening",
    // "holding"); null when it does not load.
    QQuickWindow *load(const QVariantMap &initialProperties = {});
    QQuickWindow *window() const { return m_window; }
    // Destroys the window and its engine, as the end of the program does.
    void unload() { m_engine.reset(); }
    QQmlApplicationEngine &engine() { return *m_engine; }

    // The item with that object name anywhere in the window, popups included.
    QQuickItem *find(const QString &objectName) const;
    // Every item with that object name, in the order of the item tree.
    QList<QQuickItem *> findAll(const QString &objectName) const;
    // Every item of the window, popups included.
    QList<QQuickItem *> items() const;
    // The first item with that object name in the item tree under root.
    static QQuickItem *findIn(QQuickItem *root, const QString &objectName);
    // Any object of the window with that name, such as a Timer.
    QObject *findObject(const QString &objectName) const;
    // Calls a function of the window (such as "openAt") with the arguments.
    QVariant call(const char *function, const QVariantList &args = {});
    // Evaluates a QML expression in the window's own scope, ids included.
    QVariant eval(const QString &expression);
    // Replaces the theme's colour file and waits until the theme has read it.
    bool writeTheme(const QByteArray &colors);
    // Writes the language file and waits until the translator follows it.
    bool setLanguage(const QString &code);

private:
    QTemporaryDir m_files;

public:
    Translator translator;
    Theme theme;
    StubBackend backend;
    IdleInhibitor idle;

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};

// Describes one offscreen screen of that size in logical pixels in the test
// home and returns the file. One screen only: the available desktop spans
// every screen. Under the offscreen platform only the screen carries the
// pixel ratio (Screen.devicePixelRatio); its windows stay at 1.
QString writeTestScreen(const TestHome &home, QSize size, qreal devicePixelRatio = 1);

// main for window tests: offscreen on a screen of the given size and pixel
// ratio, the Material style, a private home.
#define PELMORA_WINDOW_TEST_MAIN_SCALED(TestObject, screenSize, devicePixelRatio)                  \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestHome home;                                                                             \
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile="                                         \
                + writeTestScreen(home, screenSize, devicePixelRatio).toLocal8Bit());              \
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");                                            \
        QGuiApplication app(argc, argv);                                                           \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#define PELMORA_WINDOW_TEST_MAIN_ON(TestObject, screenSize)                                        \
    PELMORA_WINDOW_TEST_MAIN_SCALED(TestObject, screenSize, 1)

// The desktop the sizing rules are stated for.
#define PELMORA_WINDOW_TEST_MAIN(TestObject) PELMORA_WINDOW_TEST_MAIN_ON(TestObject, QSize(1920, 1050))
