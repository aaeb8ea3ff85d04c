#pragma once

// A blow of a sword, a punch, a bite or a blow aimed at a point, as the
// attacker's update fills it in for World::meleeHit.

#include <cstdint>

namespace qor::server {

class ServerObject;

struct MeleeBlow {
    float amount = 0;             // damage before modifiers
    std::uint8_t damageType = 0;  // 0 to 17
    float reach = 0;              // from the blow's centre
    std::uint32_t weaponId = 0;   // 0 for a bare blow
    std::uint8_t hitsOverlap = 0; // ALLOW_OVERLAP objects may be hit
    std::uint8_t sides = 1;       // sides of the attacker a target must stand on
    std::uint8_t atPoint = 0;     // aimed at `pointX, pointY`
    float pointX = 0, pointY = 0;
};

// The distance from a point to the outline of an object (its circle, its
// box's bounding square, or its centre), never below 0.
float edgeDistance(const ServerObject& object, float x, float y);

} // namespace qor::server
