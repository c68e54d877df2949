#pragma once

#include "filepicker.h"

#include <QDBusContext>
#include <QString>
#include <QVariantMap>

class QDBusPendingCallWatcher;

namespace portal {

// "pelmora_" and the number: the token that names our request object.
QString handleToken(quint32 number);
// The object path at which the portal will publish the Request for a call
// made under the caller's unique bus name with this handle token.
QString requestPath(const QString &uniqueName, const QString &token);

} // namespace portal

// The desktop's file chooser, asked over the XDG desktop portal on the
// session bus. GUI thread only. One request at a time: a newer open() or
// save() closes the pending chooser, whose answer then reaches no one.
// Destroying the picker closes a chooser that is still open.
class PortalFilePicker : public FilePicker, protected QDBusContext
{
    Q_OBJECT

public:
    explicit PortalFilePicker(QObject *parent = nullptr);
    ~PortalFilePicker() override;

    void open() override;
    void save(const QUrl &suggested) override;

private slots:
    void handleResponse(uint response, const QVariantMap &results);

private:
    enum Mode { Idle = 0, Opening = 1, Saving = 2 };

    void startRequest(const QString &method, const QString &title, QVariantMap options, int mode);
    bool listen(const QString &path);
    void unlisten();
    void closeRequest();
    void reset();
    void onCallFinished(QDBusPendingCallWatcher *call, int callGeneration);

    QString m_requestPath;
    int m_mode = Idle;
    // Moves with every call sent, so that the reply to a superseded call is known.
    int m_generation = 0;
    QDBusPendingCallWatcher *m_watcher = nullptr;
};
