#include "qmlview.h"

#include "files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtDebug>

void useOffscreenScreen(const QString &folder, QSize logicalSize, qreal devicePixelRatio)
{
    // The offscreen platform reads the screen in device pixels.
    const QJsonObject screen{
        {QStringLiteral("name"), QStringLiteral("S")},
        {QStringLiteral("x"), 0},
        {QStringLiteral("y"), 0},
        {QStringLiteral("width"), qRound(logicalSize.width() * devicePixelRatio)},
        {QStringLiteral("height"), qRound(logicalSize.height() * devicePixelRatio)},
        {QStringLiteral("logicalDpi"), 96},
        {QStringLiteral("logicalBaseDpi"), 96},
        {QStringLiteral("dpr"), devicePixelRatio},
    };
    const QString path = folder + QStringLiteral("/screens.json");
    if (!writeFile(path, QJsonDocument(QJsonObject{{QStringLiteral("screens"), QJsonArray{screen}}}).toJson()))
        qFatal("cannot write %s", qPrintable(path));
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}

std::unique_ptr<QQuickView> showQml(const QUrl &url, QSize size, const QVariantMap &context)
{
    auto view = std::make_unique<QQuickView>();
    for (auto it = context.cbegin(); it != context.cend(); ++it)
        view->rootContext()->setContextProperty(it.key(), it.value());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(url);
    if (view->status() != QQuickView::Ready) {
        qWarning() << "QML did not load:" << view->errors();
        return nullptr;
    }
    view->resize(size);
    view->show();
    return view;
}

QQuickItem *findItem(QQuickView &view, const QString &objectName)
{
    QQuickItem *root = view.rootObject();
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    return root->findChild<QQuickItem *>(objectName);
}
