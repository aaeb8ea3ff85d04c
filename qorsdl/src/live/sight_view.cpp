#include "qorsdl/src/live/sight_view.h"

#include "qorsdl/src/draw/animation_frames.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/map_view/map_view.h"

#include <cmath>
#include <string_view>

namespace qorsdl {

qor::client::SightType sightType(const TypeArt& art) {
    qor::client::SightType t;
    t.classFlags = art.classes;
    t.doorFlags = art.subclasses;
    t.blocksSight = art.shadow ? 1 : 0;
    t.radius = art.extentIsBox ? 0 : art.extentRadius;
    if (art.extentIsBox) {
        t.hasBox = 1;
        t.boxA = art.extentSize[0];
        t.boxB = art.extentSize[1];
    }
    t.bottomHeight = art.zBottom;
    t.topHeight = art.zTop;
    return t;
}

std::int32_t shakeEyeOffset(std::int32_t shake) {
    if (shake > 0)
        return 1 - shake;
    if (shake < 0)
        return -shake - 1;
    return 0;
}

void SightView::build(const Camera& camera, const MapView& view, const qor::things::ThingDb& things,
                      const std::vector<SightOccluder>& liveBlockers, const std::set<std::uint32_t>* liveExtents,
                      std::int32_t eyeOffset, bool classicCulling, bool softEdge) {
    camera_ = {camera.x, camera.y, camera.zoom, camera.width, camera.height};
    blockers_.assign(liveBlockers.begin(), liveBlockers.end());
    std::vector<MapView::SightBlocker> statics;
    view.sightBlockers(statics, liveExtents);
    for (const auto& s : statics) {
        qor::client::SightBlocker b;
        b.x = s.x0;
        b.y = s.y0;
        b.x2 = s.x1;
        b.y2 = s.y1;
        b.radius = s.radius;
        b.boxA = s.width;
        b.boxB = s.height;
        b.id = static_cast<std::int32_t>(s.id);
        blockers_.push_back(b);
    }
    map.classicCulling = classicCulling ? 1 : 0;
    map.build(camera_, view.walls_.data(), view.walls_.size(), view.windowWalls_, &things, blockers_.data(),
              blockers_.size(), eyeOffset);
    map.softEdge = softEdge ? 1 : 0;
    breaks_.clear();
    for (const auto& e : map.viewPass.breakEdges())
        breaks_.push_back({e.px, e.py, e.qx, e.qy, e.dirX, e.dirY});
    built_ = true;
}

void SightView::reset() {
    built_ = false;
    map.polygon.clear();
}

bool SightView::visibleAt(float x, float y) const {
    return map.visibleFraction(x, y);
}

bool SightView::insideOutline(float x, float y) const {
    const qor::client::SightPass& pass = map.viewPass;
    // Nothing traced yet: no outline to be outside of.
    if (pass.points.empty() || !std::isfinite(x) || !std::isfinite(y))
        return visibleAt(x, y);
    return pass.pointInPolygon(std::llround(x) - pass.rect.x, std::llround(y) - pass.rect.y);
}

int SightView::drawableVisibility(const TypeArt* art, std::uint32_t id, int facing, DrawnSize size, float x, float y,
                                  float z) const {
    if (!art)
        return map.visibleFraction(x, y) ? 1 : 0;
    const auto offset = facingOffset(static_cast<std::size_t>(facing < 0 ? 0 : facing));
    qor::client::SpriteSize s;
    if (size.valid && size.width > 0 && size.height > 0) {
        s.hasSize = 1;
        s.frameW = static_cast<std::uint16_t>(size.width);
        s.frameH = static_cast<std::uint16_t>(size.height);
    }
    return map.drawableVisibility(sightType(*art), static_cast<std::int32_t>(id), {offset.first, offset.second}, s, x,
                                  y, z);
}

std::optional<std::array<std::uint8_t, 4>> SightView::cellAt(int x, int y) const {
    const auto* cell = map.wallPass().cellAt(x, y);
    if (!cell)
        return std::nullopt;
    return std::array<std::uint8_t, 4>{cell->arms, cell->seen, cell->south, cell->seeThrough};
}

WallSpan SightView::wallSpan(int x, int y, std::uint8_t shape, bool window) const {
    const auto piece = map.wallPass().wallPiece(x, y, shape, window);
    WallSpan s;
    s.visible = piece.valid;
    s.facing = piece.drawFacing;
    s.shape = piece.facing;
    s.left = piece.left;
    s.hasLeft = piece.hasLeft;
    s.right = piece.right;
    s.hasRight = piece.hasRight;
    s.seeThrough = piece.south != 0;
    return s;
}

void SightView::drawShadow(SDL_Renderer* renderer, const Camera&) const {
    if (!built_)
        return;
    // The shadow belongs to the camera the sight was built with.
    ShadowInput in;
    in.cameraX = camera_.x;
    in.cameraY = camera_.y;
    in.zoom = camera_.zoom;
    in.outputWidth = camera_.width;
    in.outputHeight = camera_.height;
    in.eyeX = static_cast<float>(map.viewPass.eyeX());
    in.eyeY = static_cast<float>(map.viewPass.eyeY());
    in.polygon = map.polygon;
    in.breaks = breaks_;
    in.softEdge = map.softEdge != 0;
    // Without a GPU a texture twice the screen's size, scaled down each
    // frame, costs more than the rest of the world's draw.
    const char* name = renderer ? SDL_GetRendererName(renderer) : nullptr;
    in.supersample = name && std::string_view(name) == SDL_SOFTWARE_RENDERER ? 1 : 2;
    qorsdl::drawShadow(renderer, shadow_, in);
}

} // namespace qorsdl
