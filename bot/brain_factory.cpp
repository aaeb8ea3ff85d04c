#include "bot/brain_factory.h"

#include "bot/conjurer_brain.h"
#include "bot/warrior_brain.h"
#include "bot/wizard_brain.h"

namespace qor::bot {

std::unique_ptr<Brain> makeBrain(std::uint8_t playerClass, std::uint32_t seed, std::uint8_t casterStyle,
                                 const BrainSettings& settings) {
    switch (playerClass) {
        case 0:
            return std::make_unique<WarriorBrain>(seed, settings);
        case 1:
            // Summoning is the conjurer's style only.
            return std::make_unique<WizardBrain>(seed, settings, casterStyle == 3 ? 0 : casterStyle);
        case 2:
            return std::make_unique<ConjurerBrain>(seed, settings, casterStyle);
        default:
            return nullptr;
    }
}

} // namespace qor::bot
