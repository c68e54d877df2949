#include "windowloader.h"

#include "output.h"
#include "windowmodule.h"

#include <QCoreApplication>
#include <QFile>

#include <dlfcn.h>

namespace {

int failed()
{
    printError(QStringLiteral("pelmora: could not load the window: ") + QString::fromLocal8Bit(dlerror()));
    return 1;
}

} // namespace

int runWindowModule()
{
    // Found by the executable's own location (Qt reads /proc/self/exe), never
    // by the PATH or the environment, so no outside input picks the code that
    // runs. The module stays loaded until the process ends: objects it made
    // may still be torn down after the window road returns.
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                              + QLatin1String(windowModuleName));
    void *module = dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!module)
        return failed();
    auto *entry = reinterpret_cast<WindowEntry *>(dlsym(module, windowEntryName));
    if (!entry)
        return failed();
    return entry();
}
