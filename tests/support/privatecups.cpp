#include "privatecups.h"

#include "files.h"
#include "processes.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

namespace {

constexpr int startLimitMs = 10000;
constexpr int stopLimitMs = 5000;
constexpr int lpadminLimitMs = 30000;

const char *const pdfModel = "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd";

} // namespace

PrivateCups::~PrivateCups()
{
    stopServer(m_cupsd, stopLimitMs);
}

bool PrivateCups::start(QString *error)
{
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
    const QString lpadmin =
        QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin", "/sbin"});
    if (cupsd.isEmpty() || lpadmin.isEmpty() || !m_dir.isValid()) {
        *error = QStringLiteral("cupsd or lpadmin is not installed");
        return false;
    }
    // The filters run as the unprivileged lp user and must reach the
    // folders on the way to their files.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ExeGroup | QFile::ExeOther);
    for (const char *folder : {"etc", "spool", "cache", "state", "tmp", "log", "run", "out"})
        QDir().mkpath(path(QString::fromLatin1(folder)));
    QFile::setPermissions(path(QStringLiteral("out")), QFile::ReadOwner | QFile::WriteOwner
                                                          | QFile::ExeOwner | QFile::ReadOther
                                                          | QFile::WriteOther | QFile::ExeOther);
    QFile::setPermissions(path(QStringLiteral("tmp")), QFile::ReadOwner | QFile::WriteOwner
                                                          | QFile::ExeOwner | QFile::WriteOther
                                                          | QFile::ExeOther);
    const QByteArray root = QFile::encodeName(m_dir.path());
    const bool written =
        writeFile(path(QStringLiteral("etc/cups-files.conf")),
                  "FileDevice Yes\nServerRoot " + root + "/etc\nRequestRoot " + root
                      + "/spool\nCacheDir " + root + "/cache\nStateDir " + root
                      + "/state\nTempDir " + root + "/tmp\nAccessLog " + root
                      + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root
                      + "/log/page_log\n")
        && writeFile(path(QStringLiteral("etc/cupsd.conf")),
                     "Listen " + root
                         + "/run/cups.sock\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                           "PreserveJobFiles Yes\nLogLevel info\n"
                           "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                           "<Policy default>\n<Limit All>\nOrder deny,allow\nAllow all\n</Limit>\n"
                           "</Policy>\n");
    if (!written) {
        *error = QStringLiteral("cannot write the CUPS configuration");
        return false;
    }

    m_cupsd.setStandardOutputFile(path(QStringLiteral("log/cupsd.out")));
    m_cupsd.setStandardErrorFile(path(QStringLiteral("log/cupsd.out")), QIODevice::Append);
    m_cupsd.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("etc/cupsd.conf")),
                          QStringLiteral("-s"), path(QStringLiteral("etc/cups-files.conf"))});
    if (!m_cupsd.waitForStarted()) {
        *error = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        return false;
    }
    const bool ready = QTest::qWaitFor(
        [&] { return m_cupsd.state() != QProcess::Running || QFile::exists(server()); }, startLimitMs);
    if (!ready || m_cupsd.state() != QProcess::Running) {
        *error = QStringLiteral("cupsd did not get ready: ")
            + QString::fromLocal8Bit(readFile(path(QStringLiteral("log/cupsd.out")))
                                     + readFile(path(QStringLiteral("log/error_log"))));
        return false;
    }

    QProcess admin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server());
    admin.setProcessEnvironment(env);
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start(lpadmin, {QStringLiteral("-p"), QStringLiteral("pdf"), QStringLiteral("-E"),
                          QStringLiteral("-v"), QStringLiteral("file://") + output(),
                          QStringLiteral("-m"), QString::fromLatin1(pdfModel)});
    if (admin.waitForFinished(lpadminLimitMs) && admin.exitCode() == 0) {
        admin.start(lpadmin, {QStringLiteral("-d"), QStringLiteral("pdf")});
        if (admin.waitForFinished(lpadminLimitMs) && admin.exitCode() == 0)
            return true;
    }
    if (admin.state() != QProcess::NotRunning) {
        admin.kill();
        admin.waitForFinished();
    }
    *error = QStringLiteral("lpadmin failed: ") + QString::fromLocal8Bit(admin.readAll());
    return false;
}

QString PrivateCups::server() const
{
    return path(QStringLiteral("run/cups.sock"));
}

QString PrivateCups::output() const
{
    return path(QStringLiteral("out/printed.pdf"));
}

QStringList PrivateCups::jobFiles() const
{
    // Documents are named d<job>-<document>, the job zero-padded, so the
    // names sort in the order the jobs came.
    const QDir spool(path(QStringLiteral("spool")));
    QStringList files;
    for (const QString &name : spool.entryList({QStringLiteral("d*-*")}, QDir::Files, QDir::Name))
        files << spool.filePath(name);
    return files;
}
