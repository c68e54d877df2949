/*
 * Drives a Python helper that shows the window, through its arguments and standard streams. The
 * constructor passes place and colour, waitShown reads one line back, and the destructor closes
 * the helper's input before it calls stopServer.
 */
#include "coverwindow.h"

#include "processes.h"

#include <QDeadlineTimer>

CoverWindow::CoverWindow(const QString &display, QRect place, QColor colour)
{
    // The mask drops the alpha byte and the hex text has no leading zeros: red goes as "ff0000",
    // pure blue as "ff".
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    m_helper.setProcessEnvironment(env);
    m_helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_helper.start(QStringLiteral("python3"),
                   {QStringLiteral(PELMORA_SUPPORT_DIR "/coverwindow.py"), QString::number(place.x()),
                    QString::number(place.y()), QString::number(place.width()), QString::number(place.height()),
                    QString::number(colour.rgb() & 0xffffff, 16)});
}

CoverWindow::~CoverWindow()
{
    m_helper.closeWriteChannel();
    stopServer(m_helper, 3000);
}

bool CoverWindow::waitShown()
{
    const QDeadlineTimer deadline(30000);
    while (!m_helper.canReadLine()) {
        if (m_helper.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        m_helper.waitForReadyRead(100);
    }
    // Trimming removes the newline; any other first line counts as failure.
    return m_helper.readLine().trimmed() == "shown";
}
