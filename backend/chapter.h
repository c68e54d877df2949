#pragma once

#include <QString>

// One chapter of the current medium as the timeline and the chapter jumps
// use it; its end is not needed.
struct Chapter
{
    qint64 startMs = 0;
    QString title;
};
