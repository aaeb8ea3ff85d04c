#pragma once

#include "qor/player/spell_sets.h"

#include <array>
#include <cstdint>

namespace qorsdl {

struct QuickPotions;

// What the HUD is shown of the spell book and bar for one draw or hit test.
struct BookView {
    // The bars: in a warrior's abilities-only bar every slot is an ability
    // number; in a mixed bar bit 16 marks one.
    const qor::player::SpellSets* spellBar = nullptr;
    std::uint8_t allSets = 0;
    std::int32_t lastCastSlot = -1;
    std::int32_t lastCastFrame = 0;
    std::uint8_t bookOpen = 0;
    std::int32_t litButton = -1;
    std::uint8_t trapAvailable = 0;
    std::uint8_t trayOpen = 0;
    std::uint8_t trapFlash = 0;
    float trapOffset = 0;
    std::uint8_t casterWarrior = 0;
    const QuickPotions* potions = nullptr;
};

} // namespace qorsdl
