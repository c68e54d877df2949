#include "qmlview.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtDebug>

namespace {

std::unique_ptr<QQuickView> prepared(QSize size, const QmlSetup &setup)
{
    auto view = std::make_unique<QQuickView>();
    for (auto it = setup.context.cbegin(); it != setup.context.cend(); ++it)
        view->rootContext()->setContextProperty(it.key(), it.value());
    for (auto it = setup.providers.cbegin(); it != setup.providers.cend(); ++it)
        view->engine()->addImageProvider(it.key(), it.value());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    return view;
}

std::unique_ptr<QQuickView> shown(std::unique_ptr<QQuickView> view, QSize size)
{
    if (view->status() != QQuickView::Ready || !view->rootObject()) {
        qWarning() << "QML did not load:" << view->errors();
        return nullptr;
    }
    view->resize(size);
    view->show();
    return view;
}

} // namespace

std::unique_ptr<QQuickView> showQml(const QUrl &url, QSize size, const QmlSetup &setup)
{
    auto view = prepared(size, setup);
    view->setSource(url);
    return shown(std::move(view), size);
}

std::unique_ptr<QQuickView> showQmlText(const QByteArray &qml, const QUrl &base, QSize size, const QmlSetup &setup)
{
    auto view = prepared(size, setup);
    auto *component = new QQmlComponent(view->engine(), view.get());
    component->setData(qml, base);
    if (!component->isReady()) {
        qWarning() << "QML did not load:" << component->errors();
        return nullptr;
    }
    QObject *root = component->create(view->rootContext());
    if (!root) {
        qWarning() << "QML did not load:" << component->errors();
        return nullptr;
    }
    view->setContent(base, component, root);
    return shown(std::move(view), size);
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
