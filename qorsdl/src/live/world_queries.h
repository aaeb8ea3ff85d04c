#pragma once

// What the live world view asks of the client's world beyond its records:
// who the local player can see, teams and their colours, class and
// enchantment bits by name.

#include "qorsdl/src/live/live_scene.h"

#include "client/world.h"

#include <cstdint>
#include <optional>

namespace qorsdl {

namespace live_class {
inline constexpr std::uint32_t Missile = 1u << 0, Monster = 1u << 1, Player = 1u << 2, Door = 1u << 7,
                               Trigger = 1u << 9, MonsterGenerator = 1u << 17, Light = 1u << 19, Immobile = 1u << 22,
                               Pickup = 1u << 31;
}
namespace live_subclass {
// Monsters.
inline constexpr std::uint32_t SmallMonster = 1u << 0, MediumMonster = 1u << 1, LargeMonster = 1u << 2,
                               Shopkeeper = 1u << 3, NoTarget = 1u << 14;
// Immobile things and doors.
inline constexpr std::uint32_t Gate = 1u << 2, VisibleObelisk = 1u << 3, Useable = 1u << 7;
} // namespace live_subclass
namespace live_enchant {
inline constexpr std::uint32_t Invisible = 1u << 0, Afraid = 1u << 11, Light = 1u << 15, Death = 1u << 16,
                               Infravision = 1u << 21, Invulnerable = 1u << 23, Freeze = 1u << 25, Crown = 1u << 30;
}
namespace game_flag {
inline constexpr std::uint32_t FlagNames = 0x80, Solo = 0x800, Quest = 0x1000;
}

// The local player's object exists and sees the invisible.
bool localHasInfravision(const qor::client::World& world);
// The object is drawn as invisible.
inline bool invisibleLook(const qor::client::Drawable& d) {
    return (d.enchantments & live_enchant::Invisible) != 0;
}
// Whether the local player can see player `id` with these enchantments.
bool canSee(const qor::client::World& world, std::uint16_t id, std::uint32_t enchantments);
// The team whose colour marks a creature as the local player's friend.
std::optional<std::uint32_t> creatureTeam(const LiveScene& scene, std::uint16_t id, const TypeArt& art);
// The colour of a team's record: its index 0..9; none above.
std::optional<Rgb> teamColour(const qor::client::World& world, std::uint32_t team);
std::optional<Rgb> teamColourOfIndex(std::uint8_t index);
// The edit session's marker colour of a roster colour number.
Rgb sessionMarkerColour(std::int32_t number);
// The local player's record marks it an observer.
bool localIsObserver(const qor::client::World& world);

} // namespace qorsdl
