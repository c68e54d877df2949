#pragma once

#include <QString>

// The user's generic state folder ($XDG_STATE_HOME, else ~/.local/state).
// Qt 6.4 has no QStandardPaths location for it, so every reader and writer of
// state goes through this one function.
QString genericStateLocation();
