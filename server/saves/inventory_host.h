#pragma once

// The Inventory section on the host: what a player carries, as the
// character file keeps it, and the carry limits of quest characters.

#include <cstdint>
#include <optional>
#include <vector>

namespace qor::things {
class ThingDb;
}
namespace qor::player {
struct Inventory;
}

namespace qor::server {

struct Fight;
class ServerObject;
class World;

// One 32-bit reference of an object's per-kind data as an object made
// afresh from a record takes it. Without a source (an item restored from a
// character file) the field becomes 0, except a field of kind 6, which keeps
// its value. With the object copied from as source, kind 2 makes a field that
// is set -1, kinds 4 and above keep it, and the others become 0.
void resetField(const ServerObject* source, std::uint32_t& field, std::uint8_t kind);

// The field kinds the host's restored items use: an object id, an extent
// the object is linked to.
inline constexpr std::uint8_t kObjectReference = 0;
inline constexpr std::uint8_t kExtentLink = 2;

// At most 9 of each of the twelve potion types and no more "InfinitePainWand"
// items than the game's "ForceOfNatureStaffLimit", counting what `unit`
// carries that is not destroyed.
bool withinCarryLimits(const World& world, const qor::things::ThingDb& things, const ServerObject& unit);

// The section of what `player` carries: gold, each item's record, what is
// worn, the secondary weapon and last quiver (by the host player's window).
// In a solo game the host player's items follow his window's order when the
// window lists each of them; quest characters leave keys and glyphs out. None
// outside solo, quest and arena games, when the window names an item the
// player does not carry, and for a quest character past the carry limits.
// Reports the inventory to the player.
std::optional<std::vector<std::uint8_t>> collectInventory(Fight& fight, ServerObject& player);

// Rebuilds what `player` carries from a section the file's own checks have
// passed: gold, the items made anew from their records (fresh ids, no links,
// active, in the player's inventory), what was worn, the secondary weapon
// and last quiver reported, and in quest games new extents. Throws
// ApplyRefused when the world refuses an item (a pickup refused outside quest
// games, an item that does not exist afterwards) and std::exception from the
// records and an id already taken.
void applyInventory(Fight& fight, ServerObject& player, const qor::player::Inventory& inventory);

} // namespace qor::server
