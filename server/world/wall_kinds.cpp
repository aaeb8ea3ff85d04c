// The wall kinds a map's walls are made of, as the map load copied them from
// the thing database: looked up by name, and their health and variant count
// by index (0 for an index beyond the kinds).

#include "server/world/world.h"

#include "qor/things/tiles.h"

#include <algorithm>

namespace qor::server {

namespace {

std::uint8_t byteAt(const std::vector<std::uint8_t>& table, std::uint32_t index) {
    return index < table.size() ? table[index] : 0;
}

} // namespace

void World::takeWallKinds(const std::vector<qor::things::WallRecord>& kinds) {
    for (const auto& kind : kinds) {
        wallMaterialFlags.push_back(kind.flags);
        wallMaterialHealths.push_back(kind.health);
        wallMaterialBytes.push_back(kind.randomVariations);
        wallMaterialNames.push_back(kind.name);
    }
}

int World::wallMaterialIndex(std::string_view name) const {
    const auto it = std::find(wallMaterialNames.begin(), wallMaterialNames.end(), name);
    return it == wallMaterialNames.end() ? -1 : static_cast<int>(it - wallMaterialNames.begin());
}

std::uint8_t World::wallMaterialHealth(std::uint32_t index) const {
    return byteAt(wallMaterialHealths, index);
}

std::uint8_t World::wallMaterialByte(std::uint32_t index) const {
    return byteAt(wallMaterialBytes, index);
}

std::string_view World::wallMaterialName(std::uint32_t index) const {
    return index < wallMaterialNames.size() ? std::string_view(wallMaterialNames[index]) : std::string_view{};
}

std::uint8_t World::wallKindByteA(std::int32_t kind) const {
    return kind < 0 ? 0 : wallMaterialHealth(static_cast<std::uint32_t>(kind));
}

std::uint8_t World::wallKindByteB(std::int32_t kind) const {
    return kind < 0 ? 0 : wallMaterialByte(static_cast<std::uint32_t>(kind));
}

int World::wallKindByName(std::string_view name) const {
    return wallMaterialIndex(name);
}

} // namespace qor::server
