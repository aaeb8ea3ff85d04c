#pragma once

// The bars a new solo character starts with.

#include "qor/player/spell_sets.h"

namespace qorsdl {

// The spell-bar state of a new solo character: every bar and trap empty, the
// first set current; he fills them as he learns. A co-op guest whose
// character no solo game saved is given the same.
qor::player::SpellSets newCharacterSpellBars();

} // namespace qorsdl
