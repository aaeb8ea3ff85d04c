#pragma once

// The square map at the left edge of the game screen: around the camera at
// a zoom of its own, the walls and doors the player has seen, the obelisks
// found, the modes' flags, crowns and balls, the things the server marks and
// the players. It remembers the obelisks found on the map being played.

#include "qorsdl/src/map_view/view_interfaces.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace qor::client {
class SightMap;
class World;
} // namespace qor::client
namespace qor::map {
class MapFile;
}
namespace qor::things {
class ModifierDb;
class ThingDb;
} // namespace qor::things

namespace qorsdl {

class MapView;
class MinimapPen;

// A thing's game team: a player's own, else the first team (by id) that
// counts it a member, else 0.
std::int32_t teamOf(const qor::client::World& world, std::uint16_t id);

class Minimap {
public:
    struct Obelisk {
        std::uint16_t type = 0;
        float x = 0, y = 0;
    };

    explicit Minimap(const qor::things::ThingDb& things);
    void setModifiers(const qor::things::ModifierDb* modifiers) { modifiers_ = modifiers; }

    bool shown = false;
    std::int32_t zoom = 1110; // world units per 100 minimap units, 500..4000

    // The zoom keys held for `elapsed` ms: 10 a 33 ms step, both or neither
    // nothing.
    void updateZoom(bool zoomIn, bool zoomOut, std::uint64_t elapsed);
    // A new map: its obelisks, and those it marks shown from the start.
    void loadMap(const qor::map::MapFile& map);
    // Adds the visible obelisks in the camera's view to the memory.
    void discover(const qor::client::World& world, const Camera& camera, const qor::client::SightMap* sight);
    // Nonzero when the minimap shows the thing from memory or by the server's marks.
    int knows(const qor::client::World& world, std::uint16_t id) const;
    void draw(SDL_Renderer* renderer, const qor::client::World& world, MapView& view, std::uint16_t localId,
              const Camera& camera, float hudScale, int width, int height);

    const std::set<std::uint16_t>& discovered() const { return discovered_; }
    const std::map<std::uint16_t, Obelisk>& obelisks() const { return obelisks_; }

private:
    std::uint32_t classesOf(std::uint16_t type) const;
    std::uint32_t subclassesOf(std::uint16_t type) const;
    bool visibleObelisk(std::uint16_t type) const;
    void drawWalls(MinimapPen& pen, MapView& view, std::uint8_t group, bool reveal, float left, float top, float k,
                   float t, float span) const;
    void drawThings(MinimapPen& pen, const qor::client::World& world, MapView& view, std::uint16_t localId,
                    std::uint8_t group, float left, float top, float k, float t);

    const qor::things::ThingDb& things_;
    const qor::things::ModifierDb* modifiers_ = nullptr;
    std::uint64_t zoomClock_ = 0;
    std::set<std::uint16_t> discovered_;
    std::map<std::uint16_t, Obelisk> obelisks_;
    std::vector<std::uint8_t> kinds_;
    std::int32_t invisibleWalls_ = -1, invisibleBlockingWalls_ = -1;
};

} // namespace qorsdl
