#pragma once

// The conjurer: fist, pixies, meteors, burn and toxic clouds; stun, slow,
// poison and charm; healing, cure, vampirism and infravision; summons in
// its summoning style, and it fetches a ranged weapon when it has none.

#include "bot/caster_brain.h"

namespace qor::bot {

class ConjurerBrain : public CasterBrain {
public:
    ConjurerBrain(std::uint32_t seed, const BrainSettings& settings, std::uint8_t style);

    bool wantsGear(const WorldView& view) override;

    const std::array<std::uint32_t, 15>& spellSets() const override;
    std::uint32_t attackSpell(const WorldView& view, const SeenUnit& target, float distance) override;
    std::uint32_t controlSpell(const WorldView& view, const SeenUnit& target, float distance) override;
    std::optional<SpellChoice> rescueSpell(const WorldView& view, const SeenUnit* target) override;
    std::uint32_t buffSpell(const WorldView& view) override;
    float lowHealthShare() const override { return 0.5f; }
};

} // namespace qor::bot
