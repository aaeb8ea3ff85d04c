#pragma once

// The host's one road for making a spell happen: whoever casts (a chant, a
// creature, a wand, a glyph, an item's effect, a missile, a map script) ends
// in Spells::cast, which checks the call, clamps the level, runs the one
// spell id's behaviour and plays the failure sound when nothing happened.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct Fight;
struct SpellCost;

struct CastOptions {
    // Cast by a weapon's or armour's effect: no failure sound, and magic
    // missiles home on the given target.
    bool asEffect = false;
    // The cost a player paid for this cast, while it runs (Cure Poison on
    // oneself gives it back and clears it).
    SpellCost* pendingCost = nullptr;
};

inline constexpr std::uint32_t soundSpellFailed = 231;

namespace Spells {

// Casts a spell. `level` 0 is the caster's own level for the spell; a null
// source or subject stands for the caster. Whether the spell happened.
bool cast(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, std::int32_t level,
          ServerObject* source, float x, float y, ServerObject* subject, const CastOptions& options = {});

// A unit's own cast: a hostile spell first costs the caster its
// invisibility, invulnerability and oval shields; a spell that travels in a
// "Magic" missile is launched at another object; otherwise `cast` at the
// caster's own level.
bool castByUnit(Fight& fight, std::uint32_t spell, ServerObject& caster, ServerObject* target, float x, float y,
                const CastOptions& options = {});

} // namespace Spells
} // namespace qor::server
