#pragma once

// The local player's line of sight as the map view, the effects and the
// live sprites ask it: the client's sight map built once a frame from the
// map's walls and the frame's blockers, answering through `MapSight`, and
// the shadow it lays over what the player cannot see.

#include "qorsdl/src/draw/sight_shadow.h"
#include "qorsdl/src/live/live_scene.h"
#include "qorsdl/src/map_view/view_interfaces.h"

#include "client/sight_map.h"

#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qorsdl {

class MapView;

// What a type is to the line of sight, from its art.
qor::client::SightType sightType(const TypeArt& art);

// The eye's offset for a screen shake s: 1 - s above 0, -s - 1 below, 0 at 0.
std::int32_t shakeEyeOffset(std::int32_t shake);

class SightView : public MapSight {
public:
    qor::client::SightMap map;

    // Builds this frame's sight around the camera's centre over the map
    // view's walls, its static blockers (those the client does not stand in
    // for) and the live blockers. `classicCulling` and `softEdge` are the
    // console's "walls" switch and the "SoftShadowEdge" setting.
    void build(const Camera& camera, const MapView& view, const qor::things::ThingDb& things,
               const std::vector<SightOccluder>& liveBlockers, const std::set<std::uint32_t>* liveExtents,
               std::int32_t eyeOffset, bool classicCulling, bool softEdge);
    // Whether a frame's build has run since the last reset.
    bool built() const { return built_; }
    void reset();
    // The shadow's texture, before its renderer goes.
    void releaseTexture() { shadow_.reset(); }

    bool visibleAt(float x, float y) const override;
    bool insideOutline(float x, float y) const override;
    int drawableVisibility(const TypeArt* art, std::uint32_t id, int facing, DrawnSize size, float x, float y,
                           float z) const override;
    std::optional<std::array<std::uint8_t, 4>> cellAt(int x, int y) const override;
    WallSpan wallSpan(int x, int y, std::uint8_t shape, bool window) const override;
    void drawShadow(SDL_Renderer* renderer, const Camera& camera) const override;

private:
    bool built_ = false;
    qor::client::SightCamera camera_;
    std::vector<qor::client::SightBlocker> blockers_;
    std::vector<ShadowEdge> breaks_;
    mutable ShadowTexture shadow_;
};

} // namespace qorsdl
