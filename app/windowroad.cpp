#include "windowroad.h"

#include "backend.h"
#include "firstpicture.h"
#include "idleinhibitor.h"
#include "mpris.h"
#include "startup.h"
#include "startupprobe.h"
#include "theme.h"
#include "thumbnailprovider.h"
#include "translator.h"

#include <QDBusConnection>
#include <QDir>
#include <QEventLoopLocker>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QScopeGuard>
#include <QSGRendererInterface>

#include <memory>
#include <optional>

namespace {

QRhi *rhiOf(QQuickWindow *window)
{
    // Qt 6.4 has no QQuickWindow::rhi; the renderer hands it out instead.
    QSGRendererInterface *renderer = window->rendererInterface();
    return renderer ? static_cast<QRhi *>(renderer->getResource(window, QSGRendererInterface::RhiResource))
                    : nullptr;
}

} // namespace

int runWindow(const QUrl &mainQml)
{
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const StartPlan plan = planStart(arguments, QDir::currentPath());
    // A picture's first decode starts before anything else, to run beside
    // the loading of QML and the graphics driver.
    std::unique_ptr<FirstPictureProvider> firstPicture;
    const QString firstPath = plan.firstUrl.isLocalFile() ? plan.firstUrl.toLocalFile() : QString();
    if (plan.hold && QGuiApplication::primaryScreen() && QFileInfo(firstPath).isFile()) {
        const QScreen *screen = QGuiApplication::primaryScreen();
        firstPicture = std::make_unique<FirstPictureProvider>(firstPath, screen->size(), screen->devicePixelRatio());
    }

    QGuiApplication::setDesktopFileName(QStringLiteral("pelmora"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("pelmora"), QIcon(QStringLiteral(":/pelmora.svg"))));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    Translator translator;
    QCoreApplication::installTranslator(&translator);
    Theme theme;
    Backend backend;
    backend.setLanguage(translator.language());
    QObject::connect(&translator, &Translator::changed, &backend,
                     [&] { backend.setLanguage(translator.language()); });
    Mpris mpris(&backend, nullptr, QDBusConnection::sessionBus());
    IdleInhibitor idle;

    // The QML names the Backend's type (import Pelmora.Backend) and gets the
    // one Backend as the window's property.
    qmlRegisterUncreatableType<Backend>("Pelmora.Backend", 1, 0, "Backend",
                                        QStringLiteral("The program makes the one Backend."));
    QQmlApplicationEngine engine;
    QObject::connect(&translator, &Translator::changed, &engine, &QQmlEngine::retranslate);
    QQmlContext *context = engine.rootContext();
    context->setContextProperty(QStringLiteral("translator"), &translator);
    context->setContextProperty(QStringLiteral("theme"), &theme);
    context->setContextProperty(QStringLiteral("idle"), &idle);

    engine.setInitialProperties({{QStringLiteral("backend"), QVariant::fromValue(&backend)},
                                 {QStringLiteral("opening"), !plan.files.isEmpty()},
                                 {QStringLiteral("holding"), plan.hold || plan.probe}});
    auto *thumbnails = new ThumbnailProvider;
    engine.addImageProvider(QStringLiteral("thumbnail"), thumbnails);
    const bool early = firstPicture != nullptr;
    if (firstPicture)
        engine.addImageProvider(QStringLiteral("first"), firstPicture.release());
    // Qt Quick frees the provider only once every answer it handed out is
    // gone, and an answer still pending when the engine goes never is: the
    // provider's workers would then run on into the process's exit. So the
    // thumbnail work ends here, just before the engine goes.
    const auto stopThumbnails = qScopeGuard([thumbnails] { thumbnails->stop(); });
    // Started before the QML loads, which takes about as long as ffprobe.
    std::optional<StartupProbe> probe;
    // Its answer also spares the first medium a second ffprobe.
    if (plan.probe) {
        probe.emplace(plan.firstUrl.toLocalFile(),
                      [guard = QPointer<Backend>(&backend)](const MediaInfo &info, const QString &key) {
                          if (guard)
                              guard->offerProbe(info, key);
                      });
    }
    engine.load(mainQml);
    auto *window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    if (probe) {
        probe->answer(window);
        // While ffprobe runs and the window waits for its answer.
        backend.preparePlayer();
    }
    if (early) {
        // Before the picture opens: the window decodes it through the
        // provider rather than from the file once more.
        window->setProperty("firstPicture", plan.firstUrl);
        window->setProperty("firstPreview", FirstPictureProvider::url());
    }
    idle.setWindow(window);

    QObject::connect(
        window, &QQuickWindow::sceneGraphInitialized, window,
        [&backend, window] { backend.setRhi(rhiOf(window)); }, Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::sceneGraphInvalidated, window, [&backend] { backend.setRhi(nullptr); },
        Qt::DirectConnection);
    QObject::connect(&backend, &Backend::raiseRequested, window, [window] {
        window->show();
        window->raise();
        window->requestActivate();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &backend, &Backend::close);

    if (plan.hold) {
        // Keeps the loop from ending while the held window is still hidden;
        // a window that shows at once (a QML that does not hold) lets go now.
        auto quitLock = std::make_shared<std::unique_ptr<QEventLoopLocker>>(
            std::make_unique<QEventLoopLocker>());
        QObject::connect(window, &QWindow::visibleChanged, window, [quitLock](bool visible) {
            if (visible)
                quitLock->reset();
        });
        if (window->isVisible())
            quitLock->reset();
        backend.open(plan.files);
    } else if (!plan.files.isEmpty()) {
        const QStringList files = plan.files;
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &backend, [&backend, files] { backend.open(files); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }

    // The probe may outlive the loop: it is called off and waited for on the
    // way out, before the application object goes.
    const int code = QGuiApplication::exec();
    return code;
}
