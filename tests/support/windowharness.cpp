/*
 * Loads a QML window on top of objects the harness owns and lets tests inspect and drive it. The
 * constructor connects those objects to the engine, and load() then creates the window that the
 * lookups, call() and eval() share. Item lookups walk the visual tree through itemTree(), while
 * findObject() follows object parents. writeTheme() and setLanguage() write files and run the
 * event loop until the matching object signals.
 */
#include "windowharness.h"

#include "files.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlExpression>
#include <QSignalSpy>

WindowHarness::WindowHarness()
    : translator(m_files.filePath(QStringLiteral("language")))
    , theme(m_files.filePath(QStringLiteral("state")))
    , m_engine(std::make_unique<QQmlApplicationEngine>())
{
    QCoreApplication::installTranslator(&translator);
    // Connected before the spy in setLanguage(), so the window's translated bindings are refreshed
    // first and are current when setLanguage() returns.
    QObject::connect(&translator, &Translator::changed, m_engine.get(), &QQmlEngine::retranslate);
    // In main's order.
    StubBackend::registerType();
    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("translator"), &translator);
    context->setContextProperty(QStringLiteral("theme"), &theme);
    context->setContextProperty(QStringLiteral("idle"), &idle);
}

WindowHarness::~WindowHarness()
{
    // The window goes before the objects its bindings read.
    unload();
    QCoreApplication::removeTranslator(&translator);
}

bool WindowHarness::writeTheme(const QByteArray &colors)
{
    QSignalSpy changed(&theme, &Theme::changed);
    // The wait starts only after a successful write and gives up after its default five seconds,
    // so false can mean either failure.
    return writeFile(m_files.filePath(QStringLiteral("state/theme/colors.toml")), colors) && changed.wait();
}

bool WindowHarness::setLanguage(const QString &code)
{
    QSignalSpy changed(&translator, &Translator::changed);
    // The signal alone does not prove that this code was taken, so the resulting language is
    // compared too.
    return writeFile(m_files.filePath(QStringLiteral("language")), code.toUtf8()) && changed.wait()
           && translator.language() == code;
}

QQuickWindow *WindowHarness::load(const QVariantMap &initialProperties)
{
    QVariantMap properties = initialProperties;
    properties.insert(QStringLiteral("backend"), QVariant::fromValue<QObject *>(&backend));
    m_engine->setInitialProperties(properties);
    m_engine->load(QUrl(QStringLiteral("qrc:/Main.qml")));
    const QList<QObject *> roots = m_engine->rootObjects();
    // The first root stays first on a repeated load; a root that is not a QQuickWindow gives null.
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    return m_window;
}

QQuickItem *WindowHarness::find(const QString &objectName) const
{
    const QList<QQuickItem *> found = findAll(objectName);
    return found.isEmpty() ? nullptr : found.first();
}

QList<QQuickItem *> WindowHarness::findAll(const QString &objectName) const
{
    QList<QQuickItem *> found;
    for (QQuickItem *item : items()) {
        if (item->objectName() == objectName)
            found.append(item);
    }
    return found;
}

namespace {

// The visual tree: popups hang in the overlay under the content item, and
// repeated items under their column, whatever their object parents.
QList<QQuickItem *> itemTree(QQuickItem *root)
{
    QList<QQuickItem *> all;
    // Breadth first: a root with children A and B, where A holds C, comes out as root, A, B, C. A
    // name used twice is therefore found at its shallowest place first.
    QList<QQuickItem *> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        all.append(item);
        pending.append(item->childItems());
    }
    return all;
}

} // namespace

QList<QQuickItem *> WindowHarness::items() const
{
    return m_window ? itemTree(m_window->contentItem()) : QList<QQuickItem *>();
}

QQuickItem *WindowHarness::findIn(QQuickItem *root, const QString &objectName)
{
    for (QQuickItem *item : itemTree(root)) {
        if (item->objectName() == objectName)
            return item;
    }
    return nullptr;
}

QObject *WindowHarness::findObject(const QString &objectName) const
{
    if (!m_window)
        return nullptr;
    // findChild() also reaches objects that are not items; the second search covers those parented
    // to the window outside its content item.
    if (QObject *found = m_window->contentItem()->findChild<QObject *>(objectName))
        return found;
    return m_window->findChild<QObject *>(objectName);
}

QVariant WindowHarness::call(const char *function, const QVariantList &args)
{
    QVariant result;
    // Untyped QML functions take and return QVariant, and invokeMethod() matches on argument count
    // and type, hence a branch per count. Without a match the result stays invalid.
    switch (args.size()) {
    case 0:
        QMetaObject::invokeMethod(m_window, function, Q_RETURN_ARG(QVariant, result));
        break;
    case 1:
        QMetaObject::invokeMethod(m_window, function, Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, args.at(0)));
        break;
    case 2:
        QMetaObject::invokeMethod(m_window, function, Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, args.at(0)), Q_ARG(QVariant, args.at(1)));
        break;
    default:
        QMetaObject::invokeMethod(m_window, function, Q_RETURN_ARG(QVariant, result),
                                  Q_ARG(QVariant, args.at(0)), Q_ARG(QVariant, args.at(1)),
                                  Q_ARG(QVariant, args.at(2)));
        break;
    }
    return result;
}

QVariant WindowHarness::eval(const QString &expression)
{
    QQmlExpression expr(qmlContext(m_window), m_window, expression);
    bool undefined = false;
    const QVariant value = expr.evaluate(&undefined);
    // An error is only logged; the caller then gets an invalid QVariant.
    if (expr.hasError())
        qWarning() << expr.error();
    return value;
}

QString writeTestScreen(const TestHome &home, QSize size, qreal devicePixelRatio)
{
    // The offscreen platform reads the screen in device pixels.
    const QString path = home.path() + QStringLiteral("/screen.json");
    // A 1920x1050 screen at ratio 1.5 is written as 2880x1575 with dpr 1.5, rounded to whole
    // pixels.
    writeFile(path, QStringLiteral(R"({"screens":[{"name":"S","x":0,"y":0,"width":%1,"height":%2,)"
                                   R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":%3}]})")
                        .arg(qRound(size.width() * devicePixelRatio))
                        .arg(qRound(size.height() * devicePixelRatio))
                        .arg(devicePixelRatio)
                        .toUtf8());
    return path;
}
