#include "server/world/mode_hooks.h"

#include <algorithm>

namespace qor::server {

CastCost clampCastCost(CastCost cost) noexcept {
    return {std::clamp(cost.mana, 0, 65535), std::clamp(cost.health, 0, 65535)};
}

} // namespace qor::server
