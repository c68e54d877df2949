#include "framestep.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 defaultFrameStepMs = 40;

} // namespace

qint64 frameStepTarget(const FrameStep &step)
{
    const bool forward = step.direction > 0;
    const bool hasFrame = step.frameStartUs >= 0;
    if (step.frameRate > 0) {
        // After a seek GStreamer stamps the frame with the seek target rather
        // than the frame's own start, so "just before this frame" can land in
        // the same frame again. Counting frames from the rate and aiming at
        // the middle of the neighbour moves exactly one frame each time. A
        // step not yet shown counts from where it went, so quick presses add
        // up.
        double at = double(step.positionMs);
        if (step.positionMs != step.lastTargetMs && hasFrame)
            at = double(step.frameStartUs) / 1000.0;
        const qint64 index = qint64(std::floor(at * step.frameRate / 1000.0 + 0.01));
        const qint64 target = std::max<qint64>(0, index + (forward ? 1 : -1));
        return std::llround((double(target) + 0.5) * 1000.0 / step.frameRate);
    }
    if (hasFrame && step.frameEndUs > step.frameStartUs) {
        if (forward)
            return step.frameEndUs / 1000 + 1;
        return std::max<qint64>(0, step.frameStartUs / 1000 - 1);
    }
    return std::max<qint64>(0, step.positionMs + defaultFrameStepMs * (forward ? 1 : -1));
}
