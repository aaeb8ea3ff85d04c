// Shaking the screens of the players whose view centre lies within 300 units
// of a point, harder the nearer they are.

#include "server/world/world.h"

#include "qor/core/float_to_int.h"

namespace qor::server {

namespace {

constexpr std::uint8_t fxJiggle = 0x97; // MSG_FX_JIGGLE
constexpr double reach = 300.0 * 300.0;

} // namespace

void World::jiggle(int strength, float x, float y) {
    for (auto& [id, o] : objects) {
        if (!o.playerData)
            continue;
        const double dx = static_cast<double>(x) - o.playerData->viewX;
        const double dy = static_cast<double>(y) - o.playerData->viewY;
        const double d = dx * dx + dy * dy;
        if (!(d < reach))
            continue;
        const std::int64_t shake = qor::floatToInt64(strength * (1.0 - d / reach));
        queueMessage({fxJiggle, static_cast<std::uint8_t>(shake & 0xFF)}, 0, id);
    }
}

} // namespace qor::server
