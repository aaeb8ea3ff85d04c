// A carried game object in front of its carrier.

#include "server/host/held_in_front.h"

#include "server/motion/contact_rules.h"
#include "server/world/world.h"

#include "qor/core/directions.h"

namespace qor::server {

void holdInFront(World& world, const ServerObject& carrier, ServerObject& object) {
    const qor::DirectionVector d = qor::directionVector(static_cast<std::uint8_t>(carrier.facing));
    const float reach = carrier.shapeRadius + object.shapeRadius + 10;
    const float x = carrier.x + d.x * reach, y = carrier.y + d.y * reach;
    if (rayClear(world, 5, carrier.x, carrier.y, x, y))
        world.moveObject(object, nullptr, x, y);
}

} // namespace qor::server
