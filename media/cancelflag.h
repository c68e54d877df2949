#pragma once

#include <atomic>
#include <memory>

// Work that may be called off shares one of these with whoever may call it
// off; both hold it so that it outlives whichever lets go first. Raising it
// is final: later work gets a fresh flag rather than a lowered one. The work
// itself only ever sees a read-only pointer, null when it cannot be called off.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline CancelFlag makeCancelFlag()
{
    return std::make_shared<std::atomic<bool>>(false);
}

inline bool isCancelled(const std::atomic<bool> *flag)
{
    return flag && flag->load();
}
