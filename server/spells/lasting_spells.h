#pragma once

// Lasting spells: the spells whose effect runs over many frames (channelled,
// timed and held spells, summons, Charm and the delayed moves). Each running
// one is a record in the world's list; records never move while listed, so
// the per-frame code and the per-spell code may hold references to them
// across calls. A record stopped during its own frame stays listed until that
// frame returns.

#include "server/world/spell_records.h"

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {

class ServerObject;
class World;
struct Fight;

namespace Spells {

// Starts a lasting spell. `owner` is the object it is cast on behalf of,
// `source` the item, glyph or caster it comes from; each may be null.
// Returns whether the spell now runs (or already ran).
bool startLasting(Fight& fight, std::uint32_t spell, ServerObject* owner, ServerObject* caster, ServerObject* source,
                  ServerObject* target, float x, float y, std::int32_t level, std::uint32_t duration, bool noStart);
// Stops one record: the spell-state report and the off effects; its end
// effects run when it is removed.
void stopLasting(Fight& fight, DurationSpell& record);
// Removes the stopped record at `at` with its end effects (left listed while
// its own frame runs); returns the position after it, as the list stands
// once the end effects have run.
std::list<DurationSpell>::iterator removeLasting(Fight& fight, std::list<DurationSpell>::iterator at);
// The frame pass over the list, from the front.
void runLasting(Fight& fight);

// Caster-wide stops, each over the whole list in list order.
void stopChannelling(Fight& fight, const ServerObject& caster);
void endLastingOf(Fight& fight, std::uint32_t spell, const ServerObject& caster);
void endOffensiveLasting(Fight& fight, const ServerObject& object);
// Every record of a caster (spell 0), or of one spell, summons counting as one.
void stopLastingOf(Fight& fight, const ServerObject& caster, std::uint32_t spell);

// The caster-to-target effect and one Chain Lightning bolt's effect.
void durationFx(World& world, const DurationSpell& record, bool on, std::uint32_t otherId);
void chainBoltFx(World& world, const DurationSpell& record, bool on, std::uint32_t fromId, std::uint32_t toId);
// Queues a personal message for the player of one object.
void sendTo(World& world, const ServerObject& object, std::vector<std::uint8_t> bytes);

} // namespace Spells
} // namespace qor::server
