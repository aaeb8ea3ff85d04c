#include "qorsdl/src/app/lock30.h"

namespace qorsdl {

bool Lock30::draws(std::uint32_t clientFrame, std::uint64_t nowMs) {
    // A clock that went back counts as time passed.
    if (clientFrame == frame && nowMs >= drawnAt && nowMs - drawnAt <= 49)
        return false;
    frame = clientFrame;
    drawnAt = nowMs;
    return true;
}

} // namespace qorsdl
