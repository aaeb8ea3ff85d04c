#include "qorsdl/src/overlays/markers.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/overlays.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include "qor/tables/modifier_db.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qorsdl {
namespace {

Interpolator::Position smoothed(const LiveScene& scene, std::uint16_t id, const qor::client::Drawable& d) {
    if (scene.interpolator)
        return scene.interpolator->position(id, d);
    return {static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
}

} // namespace

void drawTeamItemNames(const Camera& camera, const LiveScene& scene, bool namePlates) {
    if (!scene.font || !scene.fontsOn || !namePlates || !scene.world || !scene.art || !scene.modifiers ||
        !(scene.world->gameFlags & game_flag::FlagNames))
        return;
    const auto& world = *scene.world;
    const int size = labelPixelSize(camera.zoom);
    for (const std::uint16_t id : scene.flagIds) {
        const auto* d = world.find(id);
        if (!d || !d->enabled || !d->modifierKnown)
            continue;
        const TypeArt* art = scene.art->byType(d->type);
        if (!art || art->specialDraw != 5)
            continue;
        const auto* material = scene.modifiers->byId(static_cast<std::uint8_t>((d->modifier >> 8) & 0xFF));
        if (!material)
            continue;
        const auto colour = teamMaterialColour(material->name);
        if (!colour)
            continue;
        const auto team = std::find_if(world.teams.begin(), world.teams.end(),
                                       [&](const auto& t) { return t.second.colour == *colour; });
        if (team == world.teams.end() || team->second.name.empty())
            continue;
        const auto p = smoothed(scene, id, *d);
        const std::string& name = team->second.name;
        const float width = scene.font->measure(name, size);
        const float left = std::round((p.x - camera.left()) * camera.zoom - width / 2);
        const float top = camera.zoom * (p.y - p.z - std::trunc(art->z) - camera.top());
        scene.font->draw(name, size, 0xFF00FF00u, left, top);
    }
}

std::uint32_t damageColour(std::int32_t delta, bool localPlayer) {
    if (delta > 0)
        return 0xFF00FF00u;
    return localPlayer ? 0xFF0000FFu : 0xFF00FFFFu;
}

void drawDamageNumbers(const Camera& camera, const LiveScene& scene) {
    if (!scene.font || !scene.fontsOn || !scene.world || !scene.art || scene.damageIds.empty())
        return;
    const auto& world = *scene.world;
    const double now = liveClock(scene);
    const int size = std::clamp(static_cast<int>(std::lround(std::clamp(10.0f * camera.zoom, 0.0f, 1000.0f))), 8, 48);
    const float o = std::max(1.0f, std::round(camera.zoom));
    for (const auto& change : world.healthDeltas) {
        const double age = now - static_cast<double>(change.frame);
        if (!(age >= 0 && age < 31) || change.delta == 0)
            continue;
        // Only things the map view drew this frame.
        const auto* d = world.find(change.id);
        if (!d || std::find(scene.damageIds.begin(), scene.damageIds.end(), change.id) == scene.damageIds.end())
            continue;
        const auto p = smoothed(scene, change.id, *d);
        const TypeArt* art = scene.art->byType(d->type);
        const float artHeight = art ? art->z : 0;
        const std::int64_t magnitude = change.delta < 0 ? -static_cast<std::int64_t>(change.delta) : change.delta;
        const std::string text = std::to_string(magnitude);
        const float width = scene.font->measure(text, size);
        const float x = std::round((p.x - camera.left()) * camera.zoom - width / 2);
        const float y = std::round(camera.zoom * static_cast<float>(p.y - p.z - artHeight - camera.top() - 2 * age));
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        for (const float dx : {-o, o})
            for (const float dy : {-o, o})
                scene.font->draw(text, size, 0xFF000000u, x + dx, y + dy);
        scene.font->draw(text, size, damageColour(change.delta, change.id == world.localId), x, y);
    }
}

} // namespace qorsdl
