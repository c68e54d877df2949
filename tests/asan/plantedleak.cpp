// A leak of our own in a timer slot, run from the event loop as every
// callback of the program is: it passes only when LeakSanitizer reports it
// with this file in the stack. A suppression that names a library every
// callback runs through (GLib's dispatch, Qt Core) would hide it and fail
// the run, so tests/lsan.supp must name functions.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

void *volatile sink = nullptr;

[[gnu::noinline]] void leakOnce()
{
    sink = std::malloc(4321);
    sink = nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The case that matters is the dispatch through GLib's main loop.
    if (!QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib")) {
        std::fprintf(stderr, "plantedleak: the event loop does not run on GLib\n");
        return 1;
    }
    QTimer::singleShot(10, &app, [] {
        leakOnce();
        QCoreApplication::quit();
    });
    return app.exec();
}
