#pragma once

#include <QString>

// The X pointer's shape on the display (such as ":93") as the server shows
// it now: "blank", "hand", "arrow", or "other ..." for any other shape;
// empty when it cannot be read.
QString pointerShape(const QString &display);
