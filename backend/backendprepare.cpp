#include "backend.h"

void Backend::preparePlayer()
{
    ensurePlayer();
}
