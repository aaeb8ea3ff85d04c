#pragma once

// Books, rewards and signs: spell and ability books and the pieces of the
// Oblivion staff when they are picked up; spell, ability and field-guide
// rewards and readable signs when they are used; spell awards and signs a
// player walks into. Each checks the player's class, grants what the item
// teaches and uses the item up, or tells the player why not.

#include <cstdint>
#include <string_view>

namespace qor::server {

class ServerObject;
class World;
struct Fight;
struct Items;

// "NoCanDo" for the player alone.
void noCanDo(World& world, const ServerObject& player);
// A held item out of its holder's inventory, marked for removal.
void removeItem(const Items& items, ServerObject& item);
// Tells a PLAYER whose quiet byte is clear a string-table key (cut at its
// NUL, 1 to 48 bytes) with a byte for the client.
void informKeyTo(World& world, const ServerObject& player, std::string_view key, std::uint8_t byte);
// Whether the arena lets players keep their own levels, in which case
// nothing is learnt from items.
bool ownLevelRules(const World& world);

// "SpellBookPickup" and "AbilityBookPickup": whether the book was taken.
bool bookPickup(const Items& items, ServerObject& player, ServerObject& book, bool report);
// "OblivionPickup".
void oblivionPickup(const Items& items, ServerObject& player, ServerObject& piece);
// "AwardSpellCollide".
void awardSpellTouch(Fight& ctx, ServerObject& award, ServerObject* toucher);
// "SignCollide", "ReadUse" and "WarpReadUse": tells the sign once in 90 frames.
void readSign(World& world, std::uint32_t frame, ServerObject& player, ServerObject& sign);
// The use handlers of signs, field guides and spell and ability rewards:
// whether the item's handler is one of them (the caller handles the rest).
bool rewardUse(const Items& items, ServerObject& user, ServerObject& item);

} // namespace qor::server
