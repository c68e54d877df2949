#pragma once

#include "backend.h"

#include <QtQml/qqml.h>

// The Backend as the window's QML knows it (import Pelmora.Backend). The
// program registers its one Backend under this name at start and the tests
// their stand-in; this description, taken from the Backend itself, is what
// qmllint checks the QML's names against.
struct BackendType
{
    Q_GADGET
    QML_FOREIGN(Backend)
    QML_NAMED_ELEMENT(Backend)
    QML_UNCREATABLE("The program makes the one Backend.")
};
