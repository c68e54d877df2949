#pragma once

#include <QHash>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>

class QQmlImageProviderBase;

// What a view gets before its QML loads: context properties, and image
// providers by name (the engine takes them over).
struct QmlSetup
{
    QVariantMap context;
    QHash<QString, QQmlImageProviderBase *> providers;
};

// One item of the window's QML alone in a window of its own, loaded as the
// program loads its window (an engine and a Window root), so that the scene
// graph and the image cache are torn down in the program's order.
class QmlView
{
public:
    ~QmlView();

    QQuickWindow *window() const { return m_window; }
    // The item under test.
    QQuickItem *rootObject() const { return m_item; }
    QQmlEngine *engine() const { return m_engine.get(); }

private:
    friend std::unique_ptr<QmlView> showQmlItem(const QByteArray &, QSize, const QmlSetup &);
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_item;
};

// A shown window of the given size holding one item, given as QML text that
// starts at its type name and fills its parent ("PictureView { anchors.fill:
// parent }"); the window's components resolve from the resources. Null, with
// the QML errors as a warning, when it does not load.
std::unique_ptr<QmlView> showQmlItem(const QByteArray &itemQml, QSize size, const QmlSetup &setup = {});

// The item with that object name in the view's item tree, null when there is none.
QQuickItem *findItem(const QmlView &view, const QString &objectName);
