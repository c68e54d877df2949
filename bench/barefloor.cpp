// The floor for any display-less Qt command: an offscreen QGuiApplication is
// built and named, one line is printed, and it ends without an event loop.
// What pelmora's commands cost beyond this is their own.
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("barefloor"));
    std::fputs("floor\n", stdout);
    return 0;
}
