#pragma once

#include <QString>

// Seconds from "90", "1:30" or "1:02:03.5"; each part may exceed 59 and
// simply adds up. -1.0 when the text is not a time.
double parseClock(const QString &text);
