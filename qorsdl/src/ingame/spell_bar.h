#pragma once

#include <array>
#include <cstdint>

namespace qorsdl {

struct QuickPotions;

// One slot of the spell bar: a spell id, or with bit 16 an ability id in the
// low 16 bits (for a Warrior's bar the plain ability id); 0 is empty.
struct BarSlot {
    std::uint32_t value = 0;
    std::uint8_t target = 0; // cast on me
};

// The application's spell bar: 5 sets of 5 slots, 3 trap sets of 3.
struct SpellBar {
    std::array<std::array<BarSlot, 5>, 5> spells{};
    std::uint8_t currentSet = 0;
    std::array<std::array<BarSlot, 3>, 3> traps{};
    std::uint8_t currentTrapSet = 0;
};

// What the HUD is shown of the spell book and bar for one draw or hit test.
struct BookView {
    const SpellBar* spellBar = nullptr;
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
