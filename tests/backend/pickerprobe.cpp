// Starts an open() of the portal picker in a process of its own, so that a
// test can give it an environment without a session bus. Prints each
// signal as it comes, then "returned" once open() is back.
#include "portalfilepicker.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PortalFilePicker picker;
    QObject::connect(&picker, &FilePicker::failed,
                     [](const QString &message) { std::printf("failed %s\n", qPrintable(message)); });
    QObject::connect(&picker, &FilePicker::cancelled, [] { std::printf("cancelled\n"); });
    QObject::connect(&picker, &FilePicker::openSelected, [] { std::printf("openSelected\n"); });
    picker.open();
    std::printf("returned\n");
    return 0;
}
