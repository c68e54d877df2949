// A second process for the store tests: holds the store's lock, or writes
// positions into the store at the same time as other copies of itself.
//
//   storewriter hold LOCKPATH             takes the lock, prints "locked" and
//                                         keeps it until standard input closes
//   storewriter store STORE FOLDER COUNT  makes COUNT files in FOLDER and stores
//                                         position i + 1 for the i-th of them

#include "store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <cstdio>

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
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    if (args.size() == 5 && args[1] == QLatin1String("store")) {
        const QString folder = args[3];
        QDir().mkpath(folder);
        const int count = args[4].toInt();
        for (int i = 0; i < count; ++i) {
            const QString path = folder + QStringLiteral("/clip-%1.mkv").arg(i);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 3;
            file.write(path.toUtf8());
            file.close();
            storePosition(args[2], fileKey(path), i + 1);
        }
        return 0;
    }
    return 1;
}
