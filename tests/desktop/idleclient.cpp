// A Wayland client for the idle inhibitor test: two windows and one
// IdleInhibitor, driven by commands on standard input, one per line:
//   show a|b, hide a|b, delete a|b, follow a|b|none, active 0|1, quit
// Each command is answered on standard output with
//   ok active=<0|1> window=<a|b|none> activeChanged=<n> windowChanged=<n>

#include "idleinhibitor.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

// Paints itself in one colour, because a Wayland surface is not shown until it has been given
// content.
class Plain : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // QPointer turns null when its window is deleted, so later commands naming that window find
    // nothing, and the final delete does no harm.
    QPointer<QWindow> windows[2] = {new Plain, new Plain};
    for (int i = 0; i < 2; ++i) {
        windows[i]->setTitle(QStringLiteral("pelmora-idle-%1").arg(QLatin1Char('a' + i)));
        windows[i]->resize(200, 150);
    }
    IdleInhibitor idle;
    int activeChanges = 0, windowChanges = 0;
    QObject::connect(&idle, &IdleInhibitor::activeChanged, [&] { ++activeChanges; });
    QObject::connect(&idle, &IdleInhibitor::windowChanged, [&] { ++windowChanges; });

    // "none", an unknown name and a deleted window all give null, so "follow none" clears the
    // inhibitor's window.
    const auto windowOf = [&](const QByteArray &name) -> QWindow * {
        return name == "a" ? windows[0].data() : name == "b" ? windows[1].data() : nullptr;
    };
    // Null is tested first; otherwise it would match the emptied slot of a deleted window.
    const auto nameOf = [&](QWindow *w) {
        return !w ? "none" : w == windows[0] ? "a" : w == windows[1] ? "b" : "other";
    };
    const auto run = [&](const QByteArray &line) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        // value() gives an empty array for a missing word, so a command without an argument is no
        // error.
        const QByteArray command = words.value(0), argument = words.value(1);
        if (command == "quit") {
            app.quit();
            return;
        }
        QWindow *w = windowOf(argument);
        if (command == "show" && w)
            w->show();
        else if (command == "hide" && w)
            w->hide();
        else if (command == "delete" && w)
            delete w;
        else if (command == "follow")
            idle.setWindow(w);
        else if (command == "active")
            idle.setActive(argument == "1");
        // Reached even when the command was unknown or its window gone, so the sender can wait for
        // one reply; only quit returns before it.
        std::printf("ok active=%d window=%s activeChanged=%d windowChanged=%d\n",
                    int(idle.isActive()), nameOf(idle.window()), activeChanges, windowChanges);
        // Output to a pipe is buffered in blocks; unflushed, the reply would keep the reader
        // waiting.
        std::fflush(stdout);
    };

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero is the end of input, so closing the pipe also ends the client.
        if (got <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, got);
        // A read may end mid-line: after "show a\nfol" the first command runs and "fol" waits for
        // the rest.
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            run(line);
        }
    });
    const int code = app.exec();
    // The inhibitor goes after the windows, as in the program.
    for (QPointer<QWindow> &w : windows)
        delete w;
    return code;
}
