#pragma once

// The HD spell looks' resources from the shader set: what "HD Spell FX"
// hands the effects.

#include "qorsdl/src/fx/spell_looks.h"

namespace qorsdl {

struct Process;

// An empty record (the stock looks) without the shader set.
SpellFxGpu spellFxResources(const Process& process);

} // namespace qorsdl
