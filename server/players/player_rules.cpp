// The player rules whose work the world core does: the camper alarm's pass
// and a camper's reset.

#include "server/players/player_rules.h"

#include "server/world/world.h"

namespace qor::server {

void PlayerRules::camperAlarm(World& world, std::uint32_t& camperCheckFrame) {
    world.camperAlarm(world.frame, camperCheckFrame);
}
void PlayerRules::resetCamper(World& world, ServerObject& unit, std::uint32_t frame) {
    world.resetCamper(unit, frame);
}
} // namespace qor::server
