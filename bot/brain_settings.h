#pragma once

// The values that tune a brain by its difficulty.

#include <cstdint>

namespace qor::bot {

struct BrainSettings {
    std::uint32_t reactionTicks = 0;   // frames a new enemy must stay best before it is the target
    float aimSpread = 0;               // half-width of the aiming error, direction steps
    float secondSpread = 0;            // half-width of a caster's facing error
    float potionHealth = 0;            // health fraction below which a potion is drunk
    std::uint8_t abilitiesOn = 0;      // a warrior may use its abilities
    std::int32_t abilityChance = 0;    // percent
    std::int32_t dodgeChance = 0;      // percent
    std::uint32_t extraSwingDelay = 0; // frames
    std::uint8_t mayGoEasy = 0;        // fight the spared players with the eased copy

    bool operator==(const BrainSettings&) const = default;
};

BrainSettings easySettings();
BrainSettings mediumSettings();
BrainSettings hardSettings();
// 0 easy, 2 hard, anything else medium.
BrainSettings settingsForDifficulty(std::uint8_t difficulty);
// The copy a brain fights a spared player with.
BrainSettings easedSettings(const BrainSettings& settings);

} // namespace qor::bot
