#pragma once

// What only the tests read of the sight's shadow texture and the kept
// scaled copy.

#include "qorsdl/src/draw/overhanging_copy.h"
#include "qorsdl/src/draw/sight_shadow.h"

namespace qorsdl {

struct ShadowTextureTestAccess {
    static std::uint32_t creations(const ShadowTexture& t) { return t.creations_; }
    // How many times the shadow's picture was drawn into the texture.
    static std::uint32_t drawings(const ShadowTexture& t) { return t.drawings_; }
};

struct OverhangingCopyTestAccess {
    // How many copies went through the kept texture.
    static unsigned kept(const OverhangingCopy& c) { return c.kept_; }
};

} // namespace qorsdl
