#pragma once

// The thing under the mouse cursor and the action target, chosen among the
// live objects as the live sprites walk them and the map's static objects.

#include "qorsdl/src/live/live_scene.h"

#include "client/world.h"

#include <cstdint>

namespace qorsdl {

class MousePick {
public:
    // `glyphPolicy`: 1 glyphs are never action targets, 2 only while there is none.
    MousePick(const LiveScene& scene, float mouseX, float mouseY, int glyphPolicy, const TypeArt* glyphArt,
              bool infravision);

    // One live object at its drawn position.
    void consider(std::uint16_t id, const qor::client::Drawable& object, const TypeArt& art, float x, float y, float z);
    // Writes the scene's hover record, the map's static pick included.
    void resolve(LiveScene& scene) const;
    // The hover record, the map's static pick included.
    HoverRecord resolved(const LiveScene& scene) const;

    // Whether the object may be picked at all.
    bool eligible(std::uint16_t id, const qor::client::Drawable& object, const TypeArt& art) const;

private:
    const LiveScene& scene_;
    float mouseX_ = 0, mouseY_ = 0;
    int glyphPolicy_ = 1;
    const TypeArt* glyphArt_ = nullptr;
    bool infravision_ = false;
    // The 3D view is on and its crosshair has a pick.
    bool crosshairPicks() const;
    float cursorScore_ = 0, actionScore_ = 0;
    std::optional<std::uint16_t> cursor_, action_;
};

// What lies under the screen point (mouseX, mouseY) among what the scene's
// last frame drew, weighed as that frame weighed its own pointer: the pick a
// click makes at its own position when it arrives before the next frame. An
// object gone from the world since is passed over; without a drawn frame,
// nothing.
HoverRecord pickAgain(const LiveScene& scene, float mouseX, float mouseY);

} // namespace qorsdl
