/*
 * Creates the player ahead of the first medium and makes the next load hold back its probe.
 */
#include "backend.h"

void Backend::preparePlayer()
{
    ensurePlayer();
    m_holdFirstProbe = true;
}
