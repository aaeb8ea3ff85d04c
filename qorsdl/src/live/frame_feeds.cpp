#include "qorsdl/src/live/frame_feeds.h"

#include "qorsdl/src/draw/animation_frames.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/map_view/grid_lighting.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace qorsdl {
namespace {

Interpolator::Position smoothed(const LiveScene& scene, std::uint16_t id, const qor::client::Drawable& d) {
    if (scene.interpolator)
        return scene.interpolator->position(id, d);
    return {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
}

LightSource lightOf(const TypeArt& art, std::uint16_t id, float x, float y, float intensity, Rgb colour) {
    LightSource l;
    l.x = x;
    l.y = y;
    l.intensity = intensity;
    l.red = colour[0];
    l.green = colour[1];
    l.blue = colour[2];
    l.flicker = art.flicker ? 1 : 0;
    l.id = id;
    l.direction = art.lightDirection;
    l.penumbra = art.lightPenumbra;
    l.directional = art.lightDirected ? 1 : 0;
    return l;
}

} // namespace

std::optional<LightSource> objectLight(const LiveScene& scene, std::uint16_t id, const qor::client::Drawable& d,
                                       const TypeArt& art, float x, float y) {
    const auto& world = *scene.world;
    const std::uint32_t e = d.enchantments;
    if (e & live_enchant::Invulnerable)
        return lightOf(art, id, x, y, 300, {128, 128, 255});
    if (e & live_enchant::Light)
        return lightOf(art, id, x, y, 200, {255, 255, 255});
    if (id == world.localId && (world.itemEnchantment & 0x8))
        return lightOf(art, id, x, y, 200, {255, 255, 255});
    if (art.classes & live_class::Light) {
        float intensity = d.lightIntensityKnown ? d.lightIntensity : art.lightIntensity;
        const Rgb colour = d.lightColourKnown ? d.lightColour : art.lightColor;
        const bool negative = intensity < 0;
        intensity = std::fabs(intensity);
        // NaN fails this too: the grid never sees it.
        if (!(intensity > 1))
            return std::nullopt;
        auto l = lightOf(art, id, x, y, intensity, colour);
        l.negative = negative ? 1 : 0;
        return l;
    }
    if ((art.classes & live_class::Monster) && d.animState != 10) {
        float intensity = 0;
        if (art.subclasses & live_subclass::SmallMonster)
            intensity = 25;
        else if (art.subclasses & live_subclass::MediumMonster)
            intensity = 35;
        else if (art.subclasses & live_subclass::LargeMonster)
            intensity = 45;
        else
            return std::nullopt;
        return lightOf(art, id, x, y, intensity, {255, 255, 255});
    }
    return std::nullopt;
}

ReplacedObjects replacedMapObjects(const LiveScene& scene) {
    ReplacedObjects out;
    if (scene.world)
        for (const auto& [id, d] : scene.world->drawables)
            out.insert(id);
    return out;
}

std::vector<LightSource> collectLights(LiveScene& scene, const ReplacedObjects& replaced) {
    std::vector<LightSource> out;
    const double t = scene.world ? liveClock(scene) : (scene.nowMs - scene.startMs) * 30 / 1000;
    const int frame = std::isfinite(t) ? static_cast<int>(std::clamp(t, 0.0, 2147483647.0)) : 0;
    // Lights that move are the host's to send; the map's copy only stands
    // in outside a live game.
    if (scene.mapView)
        appendMapLights(*scene.mapView, frame, scene.world != nullptr, &replaced, out);
    if (scene.effects)
        scene.effects->lights(out, scene.bloom);
    if (!scene.world || !scene.art)
        return out;
    for (const auto& [id, d] : scene.world->drawables) {
        if (!d.enabled)
            continue;
        const TypeArt* art = scene.art->byType(d.type);
        if (!art)
            continue;
        const auto p = smoothed(scene, id, d);
        if (scene.effects)
            if (auto held = scene.effects->objectLight(id)) {
                out.push_back(*held);
                continue;
            }
        if (auto l = objectLight(scene, id, d, *art, p.x, p.y))
            out.push_back(*l);
    }
    return out;
}

void collectOccluders(const LiveScene& scene, std::vector<SightOccluder>& out) {
    if (!scene.world || !scene.art)
        return;
    for (const auto& [id, d] : scene.world->drawables) {
        if (!d.enabled || invisibleLook(d))
            continue;
        const TypeArt* art = scene.art->byType(d.type);
        if (!art || !art->shadow)
            continue;
        const auto p = smoothed(scene, id, d);
        SightOccluder o;
        o.x = o.x2 = p.x;
        o.y = o.y2 = p.y;
        o.id = static_cast<std::int32_t>(id) | 0x10000;
        if (art->classes & live_class::Door) {
            if (art->subclasses & live_subclass::Gate)
                continue;
            const auto leaf = facingOffset(d.stateByteKnown ? d.stateByte : 0);
            o.x2 = p.x + static_cast<float>(leaf.first);
            o.y2 = p.y + static_cast<float>(leaf.second);
        } else if (art->extentIsBox) {
            o.boxA = art->extentSize[0];
            o.boxB = art->extentSize[1];
        } else if (art->extentRadius > 0) {
            o.radius = art->extentRadius;
        } else {
            continue;
        }
        out.push_back(o);
    }
}

std::vector<MapView::AddedWall> wallChangeEntries(const qor::client::World& world) {
    std::vector<MapView::AddedWall> out;
    out.reserve(world.wallMagic.size());
    for (const auto& [cell, magic] : world.wallMagic) {
        MapView::AddedWall w;
        w.x = cell.first;
        w.y = cell.second;
        w.zero = 0;
        // The magic value's bytes swapped, then its kind.
        w.bytes = {static_cast<std::uint8_t>(magic.value >> 8), static_cast<std::uint8_t>(magic.value & 0xFF),
                   magic.kind, 0, 0};
        out.push_back(w);
    }
    return out;
}

bool syncWallChanges(LiveScene& scene) {
    if (!scene.mapView || !scene.world)
        return false;
    if (scene.wallsHanded && scene.wallCounter == scene.world->wallChanges)
        return false;
    scene.mapView->rebuildWalls(scene.world->destroyedWalls, scene.world->openWalls, scene.world->closedWalls,
                                wallChangeEntries(*scene.world));
    scene.wallCounter = scene.world->wallChanges;
    scene.wallsHanded = true;
    return true;
}

void syncDoorStates(LiveScene& scene) {
    if (!scene.mapView || !scene.world || scene.world->doorAngles.empty())
        return;
    const std::map<std::uint32_t, std::uint8_t> states(scene.world->doorAngles.begin(), scene.world->doorAngles.end());
    scene.mapView->applyDoorStates(states);
}

void syncGoneObjects(LiveScene& scene) {
    if (!scene.mapView || !scene.world)
        return;
    if (scene.goneView == scene.mapView && scene.goneCounter == scene.world->goneChanges)
        return;
    scene.mapView->setGoneObjects(scene.world->goneStatics);
    scene.goneView = scene.mapView;
    scene.goneCounter = scene.world->goneChanges;
}

void updateObjectSounds(const LiveScene& scene, const ReplacedObjects& replaced, ObjectSounds& sounds) {
    float lx = scene.camera.x, ly = scene.camera.y;
    if (scene.world)
        if (const auto* local = scene.world->find(scene.world->localId)) {
            const auto p = smoothed(scene, scene.world->localId, *local);
            lx = p.x;
            ly = p.y;
        }
    const float zoom = scene.camera.zoom > 0 ? scene.camera.zoom : 1;
    sounds.setListener(lx, ly, scene.camera.x, static_cast<float>(scene.camera.width) / (2 * zoom));
    if (scene.mapView)
        for (const auto& loop : scene.mapView->soundLoops_) {
            if (!loop.enabled || !loop.sound)
                continue;
            if (scene.world && (replaced.count(loop.extent) || replaced.count(loop.extent | 0x8000u)))
                continue;
            sounds.objectSound(static_cast<std::uint64_t>(loop.extent) + (std::uint64_t{1} << 32), *loop.sound, true,
                               loop.x, loop.y);
        }
    if (scene.world)
        for (const auto& [id, d] : scene.world->drawables) {
            const auto sound = scene.typeSounds.find(d.type);
            if (sound == scene.typeSounds.end())
                continue;
            const auto p = smoothed(scene, id, d);
            sounds.objectSound(id, sound->second, d.enabled && (d.xStatus & 0xC) == 0, p.x, p.y);
        }
    sounds.finish();
}

} // namespace qorsdl
