/*
 * Reads another process's accessibility tree over D-Bus into a flat list. accessiblesOf finds the
 * connection of that process which answers for the root object and hands it to walk, which asks
 * each object for its role, name, state and children and then recurses, with every level appending
 * to the same list. The reply readers turn an error into an empty value, so an object that fails
 * to answer gets blank fields and does not end the walk.
 */
#include "accessibles.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const int callMs = 5000;
// AT-SPI's state "showing", a bit of the first word of GetState's answer.
const int showingBit = 25;
// A window's tree is a few hundred objects; a cycle or a runaway tree ends here.
const int mostObjects = 5000;
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method,
                  const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, callMs);
}

// The (service, path) pairs of an a(so) reply; empty for an error.
QList<QPair<QString, QString>> references(const QDBusMessage &reply)
{
    QList<QPair<QString, QString>> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
    // Qt unpacks simple types such as a string list into native values itself. The QDBusArgument
    // is then a default one of unknown type, and reading it as an array must not be tried.
    if (array.currentType() != QDBusArgument::ArrayType)
        return found;
    array.beginArray();
    while (!array.atEnd()) {
        QString service;
        QDBusObjectPath path;
        array.beginStructure();
        array >> service >> path;
        array.endStructure();
        found.append({service, path.path()});
    }
    array.endArray();
    return found;
}

QString firstString(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QString();
    const QVariant value = reply.arguments().constFirst();
    // Properties.Get wraps its answer in a D-Bus variant, while GetRoleName answers with a bare
    // string; both end up here.
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant().toString() : value.toString();
}

void walk(const QString &service, const QString &path, QList<Accessible> &into)
{
    // The list is shared by the whole recursion, so this check bounds the depth as well as the
    // total: each level appends its object before it descends.
    if (into.size() >= mostObjects)
        return;
    Accessible object;
    object.service = service;
    object.path = path;
    object.role = firstString(call(service, path, accessibleInterface, QStringLiteral("GetRoleName")));
    object.name = firstString(call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("Get"), {accessibleInterface, QStringLiteral("Name")}));
    const QDBusMessage state = call(service, path, accessibleInterface, QStringLiteral("GetState"));
    if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
        QList<uint> words;
        state.arguments().constFirst().value<QDBusArgument>() >> words;
        // The state set arrives as 32-bit words, lowest bits first, so a first word of 0x02000000
        // has just bit 25 set and counts as showing.
        object.showing = !words.isEmpty() && (words.constFirst() & (1u << showingBit));
    }
    into.append(object);
    const auto children = references(call(service, path, accessibleInterface, QStringLiteral("GetChildren")));
    for (const auto &[childService, childPath] : children) {
        // A reference may name another program (a plug) or the null object.
        if (childService == service && childPath != path && !childPath.endsWith(QLatin1String("/null")))
            walk(childService, childPath, into);
    }
}

} // namespace

QList<Accessible> accessiblesOf(qint64 pid)
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QStringList names = bus->registeredServiceNames().value();
    for (const QString &name : names) {
        // The program's accessibility connection is one of its unique names;
        // only that one answers for the application's root object.
        if (!name.startsWith(QLatin1Char(':')) || bus->servicePid(name).value() != uint(pid))
            continue;
        // A process may hold several connections. One that answers with an error here is passed
        // over and the search goes on with the next name.
        if (call(name, rootPath, accessibleInterface, QStringLiteral("GetChildren")).type()
            != QDBusMessage::ReplyMessage)
            continue;
        QList<Accessible> found;
        walk(name, rootPath, found);
        return found;
    }
    return {};
}
