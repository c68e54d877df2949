#pragma once

#include <QProcessEnvironment>

// Makes the window program, started with env under AddressSanitizer, check
// its leaks when it ends; nothing in other builds.
void checkProgramLeaks(QProcessEnvironment &env);
