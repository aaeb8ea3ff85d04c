#pragma once

// Turns a thing type's text fields into the fields of an object: numbers,
// handler atoms, extents, wand parameters and the small per-kind records
// some handlers need. Runs once per type to build its prototype.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qor::things {
class ThingDb;
struct ThingType;
} // namespace qor::things

namespace qor::server {

class ServerObject;
class World;

// Sets up an object holding the default state as an object of the named
// type; null (with only the type name atom set) when the database lacks it.
const qor::things::ThingType* setUpThingClass(ServerObject& object, const qor::things::ThingDb& things,
                                              std::string_view typeName, World& world);

// The float value of an optional field text, parsed under round-to-nearest;
// the default when absent or when the text does not begin with a number.
float numberOr(std::optional<std::string_view> text, float fallback);
inline float fieldNumber(std::optional<std::string_view> text, float fallback) {
    return numberOr(text, fallback);
}

// The type's FLAGS bits with ENABLED, plus NO_COLLIDE when its COLLIDE line
// is absent or begins with "NoCollide".
std::uint32_t typeDefaultFlags(const qor::things::ThingType& type);
inline std::uint32_t objectFlagsOf(const qor::things::ThingType& type) {
    return typeDefaultFlags(type);
}
// Immobile, uncollidable, shadowless scenery that needs no object.
bool isStaticScenery(const qor::things::ThingType& type);

} // namespace qor::server
