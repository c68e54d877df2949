/*
 * Passes a requested window size on with the platform and environment.
 */
#include "backend.h"
#include "reshape.h"

#include <QGuiApplication>

bool Backend::reshapeWindow(QSize size)
{
    return requestReshape(QGuiApplication::platformName(), QProcessEnvironment::systemEnvironment(), size);
}
