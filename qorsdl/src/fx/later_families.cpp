// The entries of the effect families that a later build brings (summons,
// turn-undead orbs, spell links and sentry rays, moving orbs, height tracks,
// smoke puffs). Until then each says once that it is missing and makes nothing.
#include "qorsdl/src/fx/effects.h"

namespace qorsdl {

void Effects::notInThisBuild(const char* family) {
    if (missingFamilies_.insert(family).second)
        SDL_Log("fx: %s not in this build", family);
}

bool Effects::linkEvent(const qor::client::FxEvent& event, std::uint32_t) {
    using namespace qor::net;
    const auto& fx = event.fx;
    if (std::holds_alternative<FxPlasma>(fx) || std::holds_alternative<FxLightning>(fx) ||
        std::holds_alternative<FxEnergyBolt>(fx) || std::holds_alternative<FxChainLightningBolt>(fx) ||
        std::holds_alternative<FxDrainMana>(fx) || std::holds_alternative<FxCharm>(fx) ||
        std::holds_alternative<FxGreaterHeal>(fx) || std::holds_alternative<FxGreenBolt>(fx) ||
        std::holds_alternative<FxDurationSpell>(fx))
        notInThisBuild("links");
    return false;
}

void Effects::addSummon(const qor::net::FxSummon&, std::uint32_t) {
    notInThisBuild("summons");
}

void Effects::cancelSummon(std::uint16_t, std::uint32_t) {
    notInThisBuild("summons");
}

void Effects::addSentryRay(int, int, int, int, std::uint32_t) {
    notInThisBuild("sentry rays");
}

void Effects::addUndeadOrbs(int, int, std::uint32_t) {
    notInThisBuild("turn-undead orbs");
}

void Effects::addOrb(std::string_view, int, int, int, int, int) {
    notInThisBuild("orbs");
}

void Effects::addLink(int, int, int, int, int, std::uint32_t) {
    notInThisBuild("links");
}

void Effects::startTrack(std::uint16_t, float, float, float) {
    notInThisBuild("tracks");
}

void Effects::addSmokeBurst(int, int, std::uint32_t) {
    notInThisBuild("puffs");
}

} // namespace qorsdl
