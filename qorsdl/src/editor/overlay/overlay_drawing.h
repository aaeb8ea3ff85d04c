#pragma once

// Drawing helpers for what object records say but the map does not show:
// arrows between linked elements and a light's reach and cone, with the
// light's colour, intensity and cone at a moment of its animation. Shared
// by the property panel's overlay and the object tools' placement preview.

#include "mapedit/document/map_document.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qorsdl/src/lighting/map_light.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct ImDrawList;
struct ImVec2;

namespace qor::things {
class ThingDb;
}

namespace qorsdl {

using WorldToScreen = std::function<std::array<float, 2>(std::array<float, 2>)>;

// A line from a to b, with a filled head short of b when the line is at
// least 16 pixels long. Nothing for points that are not finite.
void drawArrow(ImDrawList* draw, std::uint32_t colour, std::array<float, 2> a, std::array<float, 2> b, float thickness);

// The apex, the point at the reach along the direction, and the points at
// the reach along direction + and - the half-width. `packed` holds the
// direction in its low 16 bits and the half-width in its high 16 bits.
struct ConeCorners {
    std::array<float, 2> apex{};
    std::array<float, 2> tip{};
    std::array<float, 2> plus{};
    std::array<float, 2> minus{};
};
ConeCorners coneCorners(std::uint32_t packed, std::array<float, 2> apex, float reach);

// A light's colour (keys blended, else its base colour clamped to 0..255)
// and intensity (keys, else its base intensity) at `t` frames.
std::array<std::uint8_t, 3> lightColourAt(const qor::map::xfer::InvisibleLight& light, double t);
float lightIntensityAt(const qor::map::xfer::InvisibleLight& light, double t);
// How far a light of this intensity reaches in world units; 0 when it
// reaches nowhere or the intensity is not a finite number.
float lightReach(float intensity);

// The cone of an invisible light at `t` frames, aimed at its target when
// it aims; nothing for other kinds.
std::optional<LightCone> lightConeAt(const qor::mapedit::MapDocument& doc, const qor::things::ThingDb* things,
                                     const qor::mapedit::DocObject& object, double t);

// The cone's fill, outline and centre line (colour's alpha ignored), from
// the light's world position and reach.
void drawLightCone(ImDrawList* draw, const WorldToScreen& toScreen, const LightCone& cone, std::uint32_t rgb, bool fill,
                   std::array<float, 2> position, float reach);

} // namespace qorsdl
