#pragma once

// A player's chant: the gestures of the requested spells spoken one every 3
// frames, the cast of a finished chant with its checks, cost and reports, the
// cast of spells a trap request already paid for, and the cast from a charged
// item. The chant's state is the player's SpellCaster (spell_queue.h); the
// cast itself goes through the world's castSpell seam.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct Fight;

// Statuses of MSG_REPORT_SPELL_STAT.
namespace spell_status {
enum : std::uint8_t {
    Failed = 0,
    Done = 15,
};
}

namespace Spells {

// One frame of every chanting player's chant, in the order they asked.
void chantFrame(Fight& ctx);
// Casts what the player's finished chant spelled.
void castChanted(Fight& ctx, ServerObject& player);
// Ends a chant: the cast point and target are fixed, the spell is cast and
// the chant's state is cleared.
void endChant(Fight& ctx, ServerObject& player);
// Casts one of the spells a trap request queued (the newest with takeLast,
// else the oldest); false without a record or a queued spell.
bool castQueued(Fight& ctx, ServerObject& player, ServerObject* target, bool takeLast);
// Casts a wand's or staff's spell for its user, minding its charges and its
// delay; whether the item was used.
bool castFromWand(Fight& ctx, ServerObject& user, ServerObject& item);

// MSG_REPORT_SPELL_STAT to a player.
void reportSpellStatus(Fight& ctx, const ServerObject& player, std::uint32_t spell, std::uint8_t status);

} // namespace Spells
} // namespace qor::server
