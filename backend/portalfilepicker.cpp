/*
 * Asks the desktop portal for a file chooser over D-Bus and turns its answer into signals. open()
 * and save() fill the options for startRequest(), which predicts the request's object path,
 * subscribes to its Response signal and only then sends the call. The call's reply brings just the
 * request's handle, and onCallFinished() moves the subscription if that differs; the chosen files
 * come in the Response, which handleResponse() reports. m_requestPath, m_mode and m_generation tie
 * replies and answers to the current request, and the picker is idle again before a final signal
 * goes out.
 */
#include "portalfilepicker.h"

#include "translate.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString fileChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Travels as the D-Bus structure (us), so the order in which the operators below stream the fields
// is part of the wire format and must be the same in both.
struct PortalFilterRule
{
    uint kind = 0; // 0 a glob pattern, 1 a MIME type
    QString pattern;
};

// Travels as (sa(us)): the name, then the array of rules.
struct PortalFileFilter
{
    QString name;
    QList<PortalFilterRule> rules;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilterRule &rule)
{
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilterRule &rule)
{
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const PortalFileFilter &filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFileFilter &filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalFilterRule)
Q_DECLARE_METATYPE(PortalFileFilter)

namespace {

void registerFilterTypes()
{
    // The static's initialiser runs once, however many pickers are made. Qt D-Bus can marshal
    // these types inside a QVariant only after they are registered, so this must come before the
    // first call.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalFilterRule>();
        qDBusRegisterMetaType<QList<PortalFilterRule>>();
        qDBusRegisterMetaType<PortalFileFilter>();
        qDBusRegisterMetaType<QList<PortalFileFilter>>();
        return true;
    }();
    Q_UNUSED(registered);
}

PortalFileFilter mediaFilter()
{
    PortalFileFilter filter{pelmoraTr("Pictures, videos and music"), {}};
    for (const char *type : {"image/*", "video/*", "audio/*"})
        filter.rules.append({1, QString::fromLatin1(type)});
    for (const char *extension : {"jpg", "jpeg", "png", "webp", "gif", "mkv", "mp4", "m4v", "mov", "webm", "avi",
                                  "mpg", "mpeg", "ts", "m2ts", "ogv", "mp3", "flac", "ogg", "opus", "m4a", "wav"})
        filter.rules.append({0, QStringLiteral("*.") + QString::fromLatin1(extension)});
    return filter;
}

PortalFileFilter allFilesFilter()
{
    return {pelmoraTr("All files"), {{0, QStringLiteral("*")}}};
}

PortalFileFilter pngFilter()
{
    return {pelmoraTr("PNG image"), {{0, QStringLiteral("*.png")}}};
}

// The portal takes folders as NUL-ended bytes, not as text.
QByteArray folderBytes(const QString &folder)
{
    QByteArray bytes = folder.toUtf8();
    // An appended NUL counts towards the array's size, so "/tmp" is sent as five bytes. The
    // terminator that QByteArray keeps for itself is not counted and would not be sent.
    bytes.append('\0');
    return bytes;
}

QString openStartFolder()
{
    // The first of the two that exists as a folder wins; a configured location may name a folder
    // that was never created, hence the isDir() test. The home folder is the fallback.
    for (const auto location : {QStandardPaths::PicturesLocation, QStandardPaths::MoviesLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

} // namespace

namespace portal {

QString handleToken(quint32 number)
{
    return QStringLiteral("pelmora_%1").arg(number);
}

QString requestPath(const QString &uniqueName, const QString &token)
{
    // The portal builds the path from the caller's unique name without its colon and with dots
    // made underscores: ":1.42" with the token "pelmora_7" gives a path ending in
    // "/request/1_42/pelmora_7".
    QString sender = uniqueName.startsWith(QLatin1Char(':')) ? uniqueName.mid(1) : uniqueName;
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

} // namespace portal

PortalFilePicker::PortalFilePicker(QObject *parent) : FilePicker(parent)
{
    registerFilterTypes();
}

PortalFilePicker::~PortalFilePicker()
{
    // Must come before reset(), which clears the path that the Close message is sent to.
    closeRequest();
    reset();
}

void PortalFilePicker::open()
{
    QVariantMap options;
    options.insert(QStringLiteral("accept_label"), tr("Open"));
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("multiple"), true);
    options.insert(QStringLiteral("current_folder"), folderBytes(openStartFolder()));
    options.insert(QStringLiteral("filters"),
                   QVariant::fromValue(QList<PortalFileFilter>{mediaFilter(), allFilesFilter()}));
    // Made by the same function as the first entry of the filters, so that the two are equal; the
    // portal expects the preselected filter to be one of the list.
    options.insert(QStringLiteral("current_filter"), QVariant::fromValue(mediaFilter()));
    startRequest(QStringLiteral("OpenFile"), tr("Open"), options, Opening);
}

void PortalFilePicker::save(const QUrl &suggested)
{
    const QFileInfo info(suggested.toLocalFile());
    QVariantMap options;
    options.insert(QStringLiteral("accept_label"), tr("Save"));
    options.insert(QStringLiteral("modal"), true);
    // The suggestion is split in two: "/tmp/shot.png" gives the folder "/tmp" and the name
    // "shot.png".
    options.insert(QStringLiteral("current_folder"), folderBytes(info.absolutePath()));
    options.insert(QStringLiteral("current_name"), info.fileName());
    options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<PortalFileFilter>{pngFilter()}));
    options.insert(QStringLiteral("current_filter"), QVariant::fromValue(pngFilter()));
    startRequest(QStringLiteral("SaveFile"), tr("Save Frame"), options, Saving);
}

void PortalFilePicker::startRequest(const QString &method, const QString &title, QVariantMap options, int mode)
{
    // The older request ends without a signal: neither cancelled nor failed is emitted for it.
    if (m_mode != Idle) {
        closeRequest();
        reset();
    }

    QDBusInterface chooser(portalService, portalObject, fileChooserInterface, QDBusConnection::sessionBus());
    // Nothing of the new request has been stored yet, so the picker is already idle here and needs
    // no reset.
    if (!chooser.isValid()) {
        emit failed(tr("The XDG desktop portal file chooser is not available."));
        return;
    }

    // A random number keeps the path of this request apart from that of one just closed, whose
    // late Response could otherwise pass for the new answer.
    const QString token = portal::handleToken(QRandomGenerator::global()->generate());
    options.insert(QStringLiteral("handle_token"), token);
    m_mode = mode;
    // Listening before the call is made catches an answer that the portal
    // sends ahead of the call's reply.
    if (!listen(portal::requestPath(QDBusConnection::sessionBus().baseService(), token))) {
        reset();
        emit failed(tr("Could not listen for the portal file picker response."));
        return;
    }

    const int callGeneration = ++m_generation;
    // The empty string is the parent window identifier, so the chooser is tied to no window. The
    // call does not block; its reply arrives through the watcher.
    const QDBusPendingCall call = chooser.asyncCall(method, QString(), title, options);
    m_watcher = new QDBusPendingCallWatcher(call, this);
    QDBusPendingCallWatcher *watcher = m_watcher;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, callGeneration] { onCallFinished(watcher, callGeneration); });
}

bool PortalFilePicker::listen(const QString &path)
{
    // Stored even if the connection fails, so a caller that gets false has to call reset() to
    // clear it.
    m_requestPath = path;
    return QDBusConnection::sessionBus().connect(portalService, path, requestInterface, QStringLiteral("Response"),
                                                 this, SLOT(handleResponse(uint, QVariantMap)));
}

void PortalFilePicker::unlisten()
{
    // A disconnect has to name the same service, path, interface, signal and slot as the connect
    // in listen(). It therefore runs while m_requestPath still holds the old path, before that is
    // cleared or replaced.
    QDBusConnection::sessionBus().disconnect(portalService, m_requestPath, requestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(handleResponse(uint, QVariantMap)));
}

void PortalFilePicker::closeRequest()
{
    // A null path is the mark for no request; listen() sets it and reset() clears it.
    if (m_requestPath.isNull())
        return;
    // send() queues the message without waiting for a reply, so closing does not hold up the
    // destructor or a newer request.
    QDBusConnection::sessionBus().send(
        QDBusMessage::createMethodCall(portalService, m_requestPath, requestInterface, QStringLiteral("Close")));
}

void PortalFilePicker::reset()
{
    if (m_watcher)
        m_watcher->deleteLater();
    m_watcher = nullptr;
    if (!m_requestPath.isNull())
        unlisten();
    m_requestPath = QString();
    m_mode = Idle;
}

void PortalFilePicker::onCallFinished(QDBusPendingCallWatcher *call, int callGeneration)
{
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    call->deleteLater();
    // A newer request may have put its own watcher here by now, and that one must stay.
    if (m_watcher == call)
        m_watcher = nullptr;
    // reset() leaves the generation alone, so the mode test is needed as well: it catches a
    // request that ended with no successor, such as one whose Response came ahead of this reply.
    if (callGeneration != m_generation || m_mode == Idle)
        return;

    if (reply.isError()) {
        reset();
        emit failed(tr("The portal file picker failed: %1").arg(reply.error().message()));
        return;
    }
    const QString handle = reply.value().path();
    if (handle == m_requestPath)
        return;
    // A portal that does not publish the request where we predicted.
    unlisten();
    if (!listen(handle)) {
        reset();
        emit failed(tr("Could not listen for the portal file picker response."));
    }
}

void PortalFilePicker::handleResponse(uint response, const QVariantMap &results)
{
    // A Response already queued when its request was closed or replaced must
    // not be taken for the answer to the request now pending.
    if (calledFromDBus() && message().path() != m_requestPath)
        return;

    // Read before reset() sets it to Idle. Resetting before the signals lets a slot start a new
    // request at once without its state being wiped afterwards.
    const int mode = m_mode;
    reset();
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    // The portal answers 0 for success. Any other code, and a success that names no file, count as
    // cancelled.
    if (response != 0 || uris.isEmpty()) {
        emit cancelled();
        return;
    }
    if (mode == Opening) {
        QList<QUrl> urls;
        for (const QString &uri : uris)
            urls.append(QUrl(uri, QUrl::TolerantMode));
        emit openSelected(urls);
    } else if (mode == Saving) {
        emit saveSelected(QUrl(uris.first(), QUrl::TolerantMode));
    }
}
