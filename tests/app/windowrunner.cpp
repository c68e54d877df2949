// The viewer's window road with a QML file of the test's choosing, named by
// PELMORA_TEST_QML; the arguments are the command line's files.
#include "windowroad.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelmora"));
    return runWindow(QUrl(QString::fromLocal8Bit(qgetenv("PELMORA_TEST_QML"))));
}
