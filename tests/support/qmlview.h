#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQmlImageProviderBase;
class QQuickItem;
class QQuickView;

// What a view gets before its QML loads: context properties, and image
// providers by name (the engine takes them over).
struct QmlSetup
{
    QVariantMap context;
    QHash<QString, QQmlImageProviderBase *> providers;
};

// A view holding the root item of url, sized to size and shown. Null, with
// the QML errors as a warning, when it does not load.
std::unique_ptr<QQuickView> showQml(const QUrl &url, QSize size, const QmlSetup &setup = {});

// The same for QML given as text; names in it resolve as in a file at base,
// so a base in the folder of the window's QML reaches its components.
std::unique_ptr<QQuickView> showQmlText(const QByteArray &qml, const QUrl &base, QSize size,
                                        const QmlSetup &setup = {});

// The item of the view with that object name, null when there is none.
QQuickItem *findItem(QQuickView &view, const QString &objectName);
