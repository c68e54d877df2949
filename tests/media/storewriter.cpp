// A second process for the store tests: holds the store's lock, or writes
// positions into the store at the same time as other copies of itself.
//
//   storewriter hold LOCKPATH             takes the lock, prints "locked" and
//                                         keeps it until standard input closes
//   storewriter store STORE FOLDER COUNT  makes COUNT files in FOLDER and stores
//                                         position i + 1 for the i-th of them;
//                                         prints "ready" before the first and
//                                         "gave up N" at the end; exits with 4
//                                         when an entry it stored is gone at
//                                         once without a give-up
//   storewriter hold-unnamed LOCKPATH     makes the lock file and locks it as a
//                                         writer does before naming itself in
//                                         it, prints "locked", keeps it until
//                                         standard input closes
//   storewriter die-unnamed LOCKPATH      the same, then is killed right there
//   storewriter die-saving STORE          is killed halfway through replacing
//                                         the store, its temporary file named

#include "store.h"
#include "storewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>

#include <QTemporaryFile>

#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// What a lock file is between its making and its owner's name: empty, and
// held by the native lock that keeps others from removing it.
bool makeUnnamedLock(const QString &lockPath)
{
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_EXCL, 0666);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void waitForEndOfInput()
{
    while (std::getchar() != EOF) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("hold")) {
        QLockFile lock(args[2]);
        if (!lock.lock())
            return 2;
        std::puts("locked");
        std::fflush(stdout);
        waitForEndOfInput();
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("hold-unnamed")) {
        if (!makeUnnamedLock(args[2]))
            return 2;
        std::puts("locked");
        std::fflush(stdout);
        waitForEndOfInput();
        return 0;
    }
    if (args.size() == 3 && args[1] == QLatin1String("die-unnamed")) {
        if (!makeUnnamedLock(args[2]))
            return 2;
        ::raise(SIGKILL);
    }
    if (args.size() == 3 && args[1] == QLatin1String("die-saving")) {
        // The save writes into a file without a name and gives it the name
        // "STORE.XXXXXX" just before renaming it over the store; this is
        // the file a kill right between the two leaves. Asking for the name
        // gives the file one.
        QTemporaryFile file(args[2] + QStringLiteral(".XXXXXX"));
        file.setAutoRemove(false);
        if (!file.open() || file.fileName().isEmpty() || file.write("{\"files\": {") < 0 || !file.flush())
            return 2;
        ::raise(SIGKILL);
    }
    if (args.size() == 5 && args[1] == QLatin1String("store")) {
        const QString folder = args[3];
        QDir().mkpath(folder);
        const int count = args[4].toInt();
        int gaveUp = 0;
        std::puts("ready");
        std::fflush(stdout);
        for (int i = 0; i < count; ++i) {
            const QString path = folder + QStringLiteral("/clip-%1.mkv").arg(i);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 3;
            file.write(path.toUtf8());
            file.close();
            // A write that waited its whole lock time and then gave up is
            // the store's design, and on a loaded machine it happens: it is
            // tried again. An entry missing after a write that did not wait
            // that long was written and then lost.
            for (;;) {
                QElapsedTimer timer;
                timer.start();
                storePosition(args[2], fileKey(path), i + 1);
                if (loadPosition(args[2], path) == i + 1)
                    break;
                if (timer.elapsed() < storeLockWaitMs)
                    return 4;
                ++gaveUp;
            }
        }
        std::printf("gave up %d\n", gaveUp);
        return 0;
    }
    return 1;
}
