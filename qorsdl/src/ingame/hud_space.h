#pragma once

namespace qorsdl {

// The HUD's units: output pixels divided by a scale that grows with the
// output beyond 800 by 600, so that the stock layout keeps its size.
float hudScale(int w, int h);

struct HudLayout {
    float scale = 1;
    float width = 0;  // W, in HUD units
    float height = 0; // H, in HUD units
};
HudLayout hudLayout(int w, int h);

} // namespace qorsdl
