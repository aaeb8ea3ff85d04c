#pragma once

// The shipped rules behind MapSeams.

#include "server/world/seams/map_seams.h"

namespace qor::server {

class MapRules : public MapSeams {
public:
    void enterMap(Simulation& sim, const qor::map::MapFile& map, std::string_view mapName) override;
    void endFrame(Simulation& sim) override;
    void removeDeleted(World& world, std::minstd_rand& rng, const std::vector<std::uint32_t>* ids, bool flag) override;
    void carryContactQueue(World& old, World& next, const IdMap& ids) override;
    void placeObject(World& world, ServerObject& object, float x, float y, std::uint32_t frame) override;
};

} // namespace qor::server
