#include "bot/brain_settings.h"

namespace qor::bot {

BrainSettings easySettings() {
    return {18, 24.0f, 4.0f, 0.25f, 1, 20, 15, 0, 1};
}
BrainSettings mediumSettings() {
    return {9, 8.0f, 1.0f, 0.35f, 1, 60, 60, 0, 0};
}
BrainSettings hardSettings() {
    return {4, 3.0f, 0.0f, 0.45f, 1, 90, 90, 0, 0};
}

BrainSettings settingsForDifficulty(std::uint8_t difficulty) {
    if (difficulty == 0)
        return easySettings();
    if (difficulty == 2)
        return hardSettings();
    return mediumSettings();
}

BrainSettings easedSettings(const BrainSettings& s) {
    BrainSettings e = s;
    e.reactionTicks += 12;
    e.aimSpread += 16.0f;
    e.secondSpread += 4.0f;
    e.abilityChance /= 2;
    e.dodgeChance /= 2;
    e.extraSwingDelay += 15;
    return e;
}

} // namespace qor::bot
