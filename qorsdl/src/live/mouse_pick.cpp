#include "qorsdl/src/live/mouse_pick.h"

#include "qorsdl/src/draw/extent_queries.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/view3d/view3d.h"

#include <cmath>

namespace qorsdl {

MousePick::MousePick(const LiveScene& scene, float mouseX, float mouseY, int glyphPolicy, const TypeArt* glyphArt,
                     bool infravision)
    : scene_(scene),
      mouseX_(mouseX),
      mouseY_(mouseY),
      glyphPolicy_(glyphPolicy),
      glyphArt_(glyphArt),
      infravision_(infravision) {}

bool MousePick::eligible(std::uint16_t id, const qor::client::Drawable& object, const TypeArt& art) const {
    const auto& world = *scene_.world;
    if (id == world.localId)
        return false;
    if (invisibleLook(object) && !infravision_)
        return false;
    const std::uint32_t c = art.classes;
    if ((c & live_class::Monster) && (art.subclasses & live_subclass::NoTarget))
        return false;
    const bool useable = (art.subclasses & live_subclass::Useable) != 0;
    if (c &
        (live_class::Pickup | live_class::Immobile | live_class::Trigger | live_class::Player | live_class::Monster)) {
        if (c & live_class::Player) {
            const auto it = world.players.find(id);
            if (it == world.players.end() || (it->second.status & 1))
                return false;
        }
        if ((c & live_class::Immobile) && !useable)
            return false;
        if ((c & live_class::Monster) && object.animState == 10)
            return false;
        return true;
    }
    return art.isPolyp && (!(c & live_class::Immobile) || useable);
}

void MousePick::consider(std::uint16_t id, const qor::client::Drawable& object, const TypeArt& art, float x, float y,
                         float z) {
    // In the 3D view the mouse point is the crosshair's pick: near it counts.
    const bool on3d = scene_.view3d && scene_.view3d->enabled && scene_.view3d->active;
    const float d = std::hypot(x - mouseX_, y - mouseY_);
    const bool hit = on3d ? crosshairPicks() && d < 10 : extentHit(art, x, y, z, mouseX_, mouseY_);
    if (!eligible(id, object, art) || !hit)
        return;
    if (scene_.sight) {
        DrawnSize size;
        if (const auto it = scene_.sightMemory.find(id); it != scene_.sightMemory.end())
            size = it->second.size;
        const int angle = object.stateByteKnown ? object.stateByte : 0;
        if (!scene_.sight->drawableVisibility(&art, static_cast<std::uint32_t>(id) | 0x10000u, angle, size, x, y, z))
            return;
    }
    const float score = on3d ? 10 - d : extentDepth(art, y, z);
    if (score > cursorScore_) {
        cursor_ = id;
        cursorScore_ = score;
    }
    if (glyphArt_ && &art == glyphArt_) {
        if (glyphPolicy_ == 2 && !action_) {
            action_ = id;
            actionScore_ = 0;
        }
        return;
    }
    if (score > actionScore_) {
        action_ = id;
        actionScore_ = score;
    }
}

bool MousePick::crosshairPicks() const {
    const View3D* v = scene_.view3d;
    return v && v->enabled && v->active && v->pickResult.valid;
}

void MousePick::resolve(LiveScene& scene) const {
    scene.hover = resolved(scene);
}

HoverRecord MousePick::resolved(const LiveScene& scene) const {
    HoverRecord hover;
    MapView::PickResult s;
    if (scene.mapView)
        s = scene.mapView->pickAt(scene.sight, mouseX_, mouseY_);
    if (scene.view3d && scene.view3d->enabled && scene.view3d->active) {
        // A static object within 4 of the crosshair's point takes both roles.
        if (crosshairPicks() && s.found && std::hypot(s.x - mouseX_, s.y - mouseY_) < 4) {
            hover.cursorMapObject = s;
            hover.actionMapObject = s;
            return hover;
        }
        hover.cursorObject = cursor_;
        hover.actionObject = action_;
        return hover;
    }
    if (s.found && s.depth > cursorScore_)
        hover.cursorMapObject = s;
    else
        hover.cursorObject = cursor_;
    if (s.found && s.depth > actionScore_)
        hover.actionMapObject = s;
    else
        hover.actionObject = action_;
    return hover;
}

HoverRecord pickAgain(const LiveScene& scene, float mouseX, float mouseY) {
    if (!scene.world || !scene.art || !scene.pick.drawn)
        return {};
    const auto [wx, wy] = mouseWorldPoint(scene.camera, mouseX, mouseY);
    const PickFrame& frame = scene.pick;
    MousePick pick(scene, wx, wy, frame.glyphPolicy, scene.art->byName("Glyph"), frame.infravision);
    for (const PickCandidate& c : frame.candidates) {
        const auto it = scene.world->drawables.find(c.id);
        const TypeArt* art = it != scene.world->drawables.end() ? scene.art->byType(it->second.type) : nullptr;
        if (art)
            pick.consider(c.id, it->second, *art, c.x, c.y, c.z);
    }
    return pick.resolved(scene);
}

} // namespace qorsdl
