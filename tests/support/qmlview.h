#pragma once

#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQuickItem;
class QQuickView;

// Points the offscreen platform at one screen of the given size in logical
// pixels and the given pixel ratio. Call before the QGuiApplication exists;
// the configuration file goes into folder, which must outlive the process's
// first screen query.
void useOffscreenScreen(const QString &folder, QSize logicalSize, qreal devicePixelRatio);

// A view holding the root item of url, sized to size and shown, with the
// context properties set before it loads. Null, with the QML errors as a
// warning, when it does not load.
std::unique_ptr<QQuickView> showQml(const QUrl &url, QSize size, const QVariantMap &context = {});

// The item of the view with that object name, null when there is none.
QQuickItem *findItem(QQuickView &view, const QString &objectName);
