/*
 * Gives dlsym one unmangled C name that starts runWindow with Main.qml.
 */
#include "windowmodule.h"

#include "windowroad.h"

#include <QUrl>

extern "C" Q_DECL_EXPORT int pelmoraWindowMain()
{
    return runWindow(QUrl(QStringLiteral("qrc:/Main.qml")));
}
