#include "qmlview.h"

#include "stubbackend.h"
#include "windowharness.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QtDebug>

QmlView::~QmlView()
{
    // The window and its items go with the engine, before the objects their
    // bindings read.
    m_engine.reset();
    // The scene graph hands the textures of dropped pictures to deleteLater;
    // the last view of a test program has no later turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<QmlView> showQmlItem(const QByteArray &itemQml, QSize size, const QmlSetup &setup)
{
    // The window's files name the Backend's type.
    StubBackend::registerType();
    std::unique_ptr<QmlView> view(new QmlView);
    view->m_engine = std::make_unique<QQmlApplicationEngine>();
    for (auto it = setup.context.cbegin(); it != setup.context.cend(); ++it)
        view->m_engine->rootContext()->setContextProperty(it.key(), it.value());
    for (auto it = setup.providers.cbegin(); it != setup.providers.cend(); ++it)
        view->m_engine->addImageProvider(it.key(), it.value());
    const QByteArray qml = "import QtQuick\nWindow {\n    width: " + QByteArray::number(size.width())
                           + "\n    height: " + QByteArray::number(size.height()) + "\n    visible: true\n"
                           + itemQml + "\n}\n";
    view->m_engine->loadData(qml, QUrl(QStringLiteral("qrc:/ItemUnderTest.qml")));
    const QList<QObject *> roots = view->m_engine->rootObjects();
    view->m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!view->m_window || view->m_window->contentItem()->childItems().isEmpty()) {
        qWarning() << "QML did not load";
        return nullptr;
    }
    view->m_item = view->m_window->contentItem()->childItems().first();
    return view;
}

QQuickItem *findItem(const QmlView &view, const QString &objectName)
{
    return WindowHarness::findIn(view.rootObject(), objectName);
}
