#include "backend.h"

bool Backend::reshapeWindow(QSize)
{
    return false;
}
