#include "commandline.h"
#include "imagelimit.h"
#include "windowloader.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    // Before any picture is read, by the window or a command.
    imagelimit::raiseForLargePhotos();

    // The road is chosen before any application object exists, so that the
    // commands never try to reach a display.
    const QByteArray cmd = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool isCli = isCommand(QString::fromLocal8Bit(cmd));
    const bool help = cmd == "--help" || cmd == "-h";
    if (isCli || help)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelmora"));
    if (isCli)
        return runCommand(QCoreApplication::arguments());
    if (help)
        return runCommand({QCoreApplication::arguments().value(0), QStringLiteral("help")});
    // The window's libraries are loaded only here, so that the commands above
    // start as fast as a bare application.
    return runWindowModule();
}
