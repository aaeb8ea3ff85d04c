// A running game moving to its next map: the new map is read and checked
// first, then the map script hears that the map is being left, and the
// world of the next map takes over the players, their belongings and the
// game's state from the world being left.

#include "server/world/prepared_map.h"
#include "server/world/rounding_scope.h"
#include "server/world/simulation.h"

namespace qor::server {

void Simulation::changeMap(const qor::map::MapFile& mapFile, std::string_view mapName, std::string_view entryWaypoint) {
    RoundingScope rounding(options.roundTowardZero != 0);
    // A map that does not read leaves the game on the map it is on: nothing
    // has run and nothing has moved yet.
    PreparedMap prepared = prepareMap(mapFile, world.get());
    if (scriptHost) {
        scriptHost->setFrame(stepDivider.frame);
        scriptHost->callEvent("MapExit");
    }
    std::unique_ptr<World> old = std::move(world);
    enterPrepared(std::move(prepared), mapFile, mapName, std::move(old), entryWaypoint);
}

} // namespace qor::server
