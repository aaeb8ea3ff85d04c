#pragma once

// The foes about a player as the auto-weapons see them: creatures hostile to
// the player, still up, within a range, at most the 24 nearest, kept in a
// fixed array; and whether a wall stands between two objects.

#include <array>
#include <cstddef>

namespace qor::server {

class ServerObject;
class World;

struct NearFoes {
    struct Foe {
        ServerObject* object = nullptr;
        float distanceSquared = 0;
    };
    static constexpr std::size_t kMost = 24;
    std::array<Foe, kMost> foes{};
    std::size_t count = 0;
};

// A creature, not destroyed, going or dead, with health, hostile to the player.
bool isFoe(World& world, ServerObject& player, ServerObject& object);
// The nearest foes strictly within the range, nearest first.
NearFoes nearestFoes(World& world, ServerObject& player, float range);
// Whether any foe is strictly within the range (stops at the first).
bool anyFoeNear(World& world, ServerObject& player, float range);
// No wall on the segment between the two centres.
bool inSight(const World& world, const ServerObject& from, const ServerObject& to);

} // namespace qor::server
