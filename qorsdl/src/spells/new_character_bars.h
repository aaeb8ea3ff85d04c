#pragma once

// The bars a co-op guest without a solo save starts with.

#include "qor/player/spell_sets.h"
#include "qorsdl/src/spells/spell_bars.h"

namespace qorsdl {

// The bars of a character no solo game saved, as a co-op guest starts with
// them: his class's first default sets (a mixed-bar warrior's numbers get the
// ability bit). A new solo character's own file holds empty bars instead
// (qor::player::prepareNewSoloCharacter): he fills them as he learns.
qor::player::SpellSets newCharacterSpellBars(const SpellFacts& facts);

} // namespace qorsdl
