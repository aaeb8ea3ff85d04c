#pragma once

// Channelled spells: Channel Life, Drain Mana, Lightning, Greater Heal and
// Plasma act on every frame while their caster keeps channelling (standing
// still, unhurt, not running, with mana left). The lasting spells' per-spell
// dispatch hands these spells here, with the target searches they share.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct DurationSpell;
struct Fight;

// Whether the spell is one of this family.
bool isChannelledSpell(std::uint32_t spell) noexcept;
// The start (0: it runs) and one frame (0: it goes on) of such a spell.
int channelledBegin(Fight& fight, DurationSpell& record);
int channelledFrame(Fight& fight, DurationSpell& record);

namespace Spells {

// The mana source Drain Mana takes from near (x, y), or null.
ServerObject* nearestDrainSource(Fight& fight, ServerObject* drainer, float x, float y);
// Moves up to `amount` mana from the source to the drainer; whether any moved.
bool drainMana(Fight& fight, ServerObject& drainer, ServerObject& source, int amount);
// The nearest foe within the radius of (x, y) (strictly closer), or null.
ServerObject* nearestFoe(Fight& fight, ServerObject* viewer, bool anyFacing, float x, float y, float radius);

} // namespace Spells
} // namespace qor::server
