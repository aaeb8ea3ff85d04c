#pragma once

#include "qorsdl/src/lighting/light_grid.h"
#include "qorsdl/src/map_view/map_view.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qorsdl {

class SpriteCache;

// One drawn object as the effects see it: where it stands, which image it
// showed this frame and what is on it. The live sprites fill one per object
// each frame; the effects read them afterwards to place what they draw on it.
struct Anchor {
    float x = 0, y = 0;
    float left = 0, top = 0; // top-left corner of the object's image rectangle
    std::uint32_t image = 0; // sprite cache index of that image
    std::uint8_t hasImage = 0;
    std::uint16_t type = 0;
    float z = 0;
    std::uint8_t facing = 0;
    std::uint32_t enchantments = 0;
    std::uint8_t animationState = 0;
    std::uint8_t isCharacter = 0;          // a player or an NPC
    std::uint8_t visibleWhenInvisible = 0; // its invisibility does not hide it from us
    std::uint8_t state = 0;                // one state byte of the replica, for other types
};

// Object id to its anchor, cleared and refilled by the live sprites each frame.
using AnchorTable = std::unordered_map<std::uint32_t, Anchor>;

// What the live sprites, overlays and frame feeds ask of the effects. The
// defaults answer as a build without effects would: nothing on any object.
class EffectsSeam {
public:
    virtual ~EffectsSeam() = default;

    // Appends the enchantment sprites of one object: layer 0 behind it, 1 in front.
    virtual void enchantSprites(const Anchor& /*anchor*/, std::uint32_t /*id*/, int /*layer*/, SpriteCache& /*sprites*/,
                                std::vector<MapView::SceneSprite>& /*out*/) {}
    // A height the effects hold for the object instead of its own.
    virtual std::optional<float> heightOverride(std::uint32_t /*id*/, std::uint16_t /*type*/) { return std::nullopt; }
    // A light the effects hold for the object.
    virtual std::optional<LightSource> objectLight(std::uint32_t /*id*/) { return std::nullopt; }
    // Appends the lights the effects cast this frame.
    virtual void lights(std::vector<LightSource>& /*out*/, bool /*bloom*/) {}
    // Marks an effect object as drawn in this frame.
    virtual void markSeen(std::uint32_t /*id*/) {}
};

} // namespace qorsdl
