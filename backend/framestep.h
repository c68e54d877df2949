#pragma once

#include <QtGlobal>

// Where one frame step goes, from what the Backend knows when the key is
// pressed. Pure; the Backend seeks there.
struct FrameStep
{
    qint64 positionMs = 0;
    qint64 lastTargetMs = -1;  // where the previous step went, -1 for none
    qint64 frameStartUs = -1;  // the frame on screen; -1: none usable
    qint64 frameEndUs = -1;
    double frameRate = 0;      // of the first video stream; 0: unknown
    int direction = 1;         // above 0 forward, otherwise back
};

// The position to seek to, never below 0.
qint64 frameStepTarget(const FrameStep &step);
