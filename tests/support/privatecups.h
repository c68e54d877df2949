#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Debian's cupsd on a private socket and configuration, with one default
// printer "pdf" whose device is a file, for tests that print with the real
// lp. Job files are kept in the spool, so a test can look at what lp sent.
// Point lp at it with CUPS_SERVER=server(). Stopped by its pid on
// destruction. Needs a Qt application object.
class PrivateCups
{
public:
    PrivateCups() = default;
    ~PrivateCups();
    PrivateCups(const PrivateCups &) = delete;
    PrivateCups &operator=(const PrivateCups &) = delete;

    // Starts cupsd, waits for its socket and adds the printer; false with the
    // reason in error otherwise.
    bool start(QString *error);
    // The socket path for CUPS_SERVER.
    QString server() const;
    // Where the printer's device writes each finished job.
    QString output() const;
    // The documents of every job received so far, oldest first.
    QStringList jobFiles() const;

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
};
