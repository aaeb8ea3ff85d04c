#pragma once

// Contact probes: how a circle presses into walls and objects, asked without
// pushing anything (World::wallPressedDeeper and World::objectPressedDeeper
// are members of the world; this is the box probe of the shared rules).

#include <random>

namespace qor::server {

class ServerObject;

// How deep a circle at (x, y) reaches into the box object placed at its
// (newX, newY), below 0 when apart; (nx, ny) the normal from the box out.
float circleDepthInBox(const ServerObject& box, float& nx, float& ny, std::minstd_rand& random, float x, float y,
                       float radius);

} // namespace qor::server
