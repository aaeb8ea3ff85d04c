#pragma once

// The wearing down and breaking of wall cells: the breakable walls of a map
// and the magic walls of the Wall spell, hit by blows, missiles, area damage
// and scripts.

#include <cstdint>
#include <random>
#include <string_view>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

class ServerObject;
class World;

class Walls {
public:
    World& world;
    const qor::things::ThingDb& things;
    std::minstd_rand& rng;
    std::uint32_t frame = 0;

    bool breakWall(std::int32_t x, std::int32_t y);
    void damageWall(std::int32_t x, std::int32_t y, int amount, ServerObject* source);
    bool damageWallsInArea(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, int amount, float px,
                           float py, float radius, ServerObject* source);
    void spawnDebris(std::string_view typeName, float x, float y, float strength, float fromX, float fromY);
};

} // namespace qor::server
