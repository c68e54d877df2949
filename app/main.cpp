#include "commandline.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define PELMORA_LEAK_CHECKED
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_LEAK_CHECKED
#endif
#endif

int main(int argc, char **argv)
{
    // The road is chosen before any application object exists, so that the
    // commands never try to reach a display.
    const QByteArray cmd = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool isCli = isCommand(QString::fromLocal8Bit(cmd));
    const bool help = cmd == "--help" || cmd == "-h";
    if (!isCli && !help) {
        std::fputs("pelmora: the viewer window is not available yet.\n", stderr);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelmora"));
    const int code = isCli ? runCommand(QCoreApplication::arguments())
                           : runCommand({QCoreApplication::arguments().value(0), QStringLiteral("help")});
#if !defined(PELMORA_LEAK_CHECKED)
    // A command leaves nothing to tear down, yet destroying the application
    // costs nearly as much as starting it: the offscreen platform's font
    // database loads the whole font configuration only to free it. Scripts
    // call these commands in loops, so the process ends here with its output
    // flushed. Leak-checked builds take the long way so that the checker
    // still sees every command end cleanly.
    std::fflush(nullptr);
    std::_Exit(code);
#endif
    return code;
}
