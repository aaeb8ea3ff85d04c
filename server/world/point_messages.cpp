// Point effect messages: a code and a map point for every client.

#include "server/world/world.h"

#include "qor/core/float_to_int.h"

namespace qor::server {

void World::queuePointMessage(std::uint8_t code, float x, float y) {
    const auto cut = [](float v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(floatToInt32(v))); };
    const std::uint16_t px = cut(x), py = cut(y);
    queueMessage({code, static_cast<std::uint8_t>(px & 0xFF), static_cast<std::uint8_t>(px >> 8),
                  static_cast<std::uint8_t>(py & 0xFF), static_cast<std::uint8_t>(py >> 8)},
                 0, 0);
}

void World::queuePointMessageAt(const ServerObject& object, std::uint8_t code) {
    queuePointMessage(code, object.x, object.y);
}

} // namespace qor::server
