// The entries of the effect families that a later build brings (height
// tracks, smoke puffs). Until then each says once that it is missing and
// makes nothing.
#include "qorsdl/src/fx/effects.h"

namespace qorsdl {

void Effects::notInThisBuild(const char* family) {
    if (missingFamilies_.insert(family).second)
        SDL_Log("fx: %s not in this build", family);
}

void Effects::startTrack(std::uint16_t, float, float, float) {
    notInThisBuild("tracks");
}

void Effects::addSmokeBurst(int, int, std::uint32_t) {
    notInThisBuild("puffs");
}

} // namespace qorsdl
