#pragma once

// The bars a new character starts with.

#include "qor/player/spell_sets.h"
#include "qorsdl/src/spells/spell_bars.h"

namespace qorsdl {

// The bars of a new character of the class: its first default sets, as a
// new solo character's file holds them (a mixed-bar warrior's numbers get the
// ability bit).
qor::player::SpellSets newCharacterSpellBars(const SpellFacts& facts);

} // namespace qorsdl
