#include "qorsdl/src/live/overlays.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/pencil_icon.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/live/live_sprites.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include "qor/tables/modifier_db.h"

#include "qor/core/float_to_int.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {
namespace {

void fill(SDL_Renderer* renderer, const SDL_FRect& r, Rgb c, std::uint8_t alpha = 255) {
    SDL_SetRenderDrawColor(renderer, c[0], c[1], c[2], alpha);
    SDL_RenderFillRect(renderer, &r);
}

float screenX(const Camera& camera, float x) {
    return (x - camera.left()) * camera.zoom;
}
float screenY(const Camera& camera, float y) {
    return (y - camera.top()) * camera.zoom;
}

} // namespace

SDL_FRect cameraRect(const Camera& camera, float x, float y, float width, float height) {
    const float left = std::round(screenX(camera, x)), top = std::round(screenY(camera, y));
    const float right = std::round(screenX(camera, x + width)), bottom = std::round(screenY(camera, y + height));
    return {left, top, right - left, bottom - top};
}

SceneSprite overlaySprite(float x, float y) {
    SceneSprite s;
    s.key = y;
    s.x = x;
    s.y = y;
    s.worldX = x;
    s.worldY = y;
    s.alpha = 255;
    return s;
}

void setSightHints(SceneSprite& s, std::uint16_t id, const qor::client::Drawable& object, const TypeArt& art,
                   bool noFade, float z, SightMemory* memory, bool isLocal) {
    s.typeArt = &art;
    s.sightId = static_cast<std::int32_t>(id) | 0x10000;
    s.sightZ = z;
    s.sightFacing = object.stateByteKnown ? object.stateByte : 0;
    if (memory) {
        s.fade = &memory->fade;
        s.drawnSize = &memory->size;
    }
    s.recordSize = s.image != nullptr;
    s.fades = noFade ? 0 : 1;
    s.fadeOpaque = art.flat ? 1 : 0;
    s.isLocalPlayer = isLocal ? 1 : 0;
    s.isCreature = (art.classes & (live_class::Monster | live_class::Player)) ? 1 : 0;
}

std::optional<CreatureBar> creatureBar(const qor::client::World& world, const TypeArt& art, std::uint16_t id) {
    const auto it = world.monitored.find(id);
    if (it == world.monitored.end() || it->second.maxHealth == 0)
        return std::nullopt;
    // Content packs add types: their heights reach here unchecked.
    const std::int64_t height = qor::floatToInt32(art.zTop - art.zBottom);
    CreatureBar bar;
    bar.length = static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 30, kMaxBarLength));
    bar.fill =
        static_cast<std::int32_t>(static_cast<std::int64_t>(it->second.health) * bar.length / it->second.maxHealth);
    bar.fill = std::min(bar.fill, bar.length);
    bar.xOffset = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(qor::floatToInt32(2 * art.extentRadius), -kMaxBarLength, kMaxBarLength));
    const std::int64_t sum =
        std::clamp<std::int64_t>(qor::floatToInt32(art.zTop + art.zBottom), -kMaxBarLength, kMaxBarLength);
    bar.yOffset = static_cast<std::int32_t>(-(bar.length / 2) - sum / 2);
    bar.poisoned = it->second.poison != 0;
    return bar;
}

void drawHealthBar(SDL_Renderer* renderer, const Camera& camera, const CreatureBar& bar, float x, float y, float z) {
    const float left = x + static_cast<float>(bar.xOffset);
    const float top = y - z + static_cast<float>(bar.yOffset);
    fill(renderer, cameraRect(camera, left, top, 2, static_cast<float>(bar.length)), {0, 0, 0});
    if (bar.fill > 0)
        fill(renderer,
             cameraRect(camera, left, top + static_cast<float>(bar.length - bar.fill), 2, static_cast<float>(bar.fill)),
             bar.poisoned ? Rgb{0, 255, 0} : Rgb{255, 0, 0});
}

void pushCreatureBar(const qor::client::World& world, const TypeArt& art, std::uint16_t id, float x, float y, float z,
                     std::vector<SceneSprite>& out) {
    const auto bar = creatureBar(world, art, id);
    if (!bar)
        return;
    auto s = overlaySprite(x, y);
    s.draw = [bar = *bar, x, y, z](SDL_Renderer* renderer, const Camera& camera) {
        drawHealthBar(renderer, camera, bar, x, y, z);
    };
    out.push_back(std::move(s));
}

std::optional<NameLabel> playerLabel(const LiveScene& scene, std::uint16_t id, const qor::client::PlayerInfo& player,
                                     std::uint32_t enchantments, float x, float y) {
    const auto& world = *scene.world;
    if (player.name.empty() || !canSee(world, id, enchantments))
        return std::nullopt;
    if (const auto bubble = world.bubbles.find(id);
        bubble != world.bubbles.end() && bubble->second.expires > world.currentFrame && !scene.sessionEditors.count(id))
        return std::nullopt;
    if (!scene.showNames && (world.gameFlags & game_flag::Solo))
        return std::nullopt;
    NameLabel label;
    label.x = x;
    label.y = y;
    label.text = player.name;
    if (player.team != 0 || id == world.localId)
        if (const auto c = teamColour(world, player.team))
            label.colour = {(*c)[0], (*c)[1], (*c)[2], 255};
    if (scene.editSessionJoined)
        for (const auto& entry : scene.roster)
            if (entry.playerId == id) {
                label.hasMarker = 1;
                label.markerColour = sessionMarkerColour(entry.colour);
                label.markerDimmed = entry.state == 1;
                break;
            }
    return label;
}

int labelPixelSize(float zoom) {
    const double size = std::isfinite(zoom) ? std::clamp(static_cast<double>(zoom) * 11, 0.0, 1000.0) : 0;
    return std::clamp(static_cast<int>(std::lround(size)), 9, 64);
}

Rgb markerShade(Rgb c, bool dimmed) {
    if (!dimmed)
        return c;
    const int l = (30 * c[0] + 59 * c[1] + 11 * c[2]) / 100;
    Rgb out;
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = static_cast<std::uint8_t>((c[i] + l) / 2 * 3 / 4);
    return out;
}

float namePlateLift(SDL_FRect plate, const std::vector<SDL_FRect>& placed) {
    const float start = plate.y;
    // Plates in a crowd stack upwards; beyond this many steps the crowd is
    // left to overlap rather than climb off the screen.
    for (int step = 0; step < 16; ++step) {
        const SDL_FRect* hit = nullptr;
        for (const SDL_FRect& other : placed)
            if (plate.x < other.x + other.w && other.x < plate.x + plate.w && plate.y < other.y + other.h &&
                other.y < plate.y + plate.h)
                hit = &other;
        if (!hit)
            break;
        plate.y = hit->y - plate.h;
    }
    return start - plate.y;
}

void drawNamePlate(SDL_Renderer* renderer, const Camera& camera, Font* font, bool fontsOn, const NameLabel& label) {
    const int size = labelPixelSize(camera.zoom);
    const float baseY = screenY(camera, label.y - 55) - label.lift;
    const float side = std::round(1.25f * static_cast<float>(size));
    // Without a name the emblem stands over the thing itself.
    float emblemX = screenX(camera, label.x);
    if (font && fontsOn && !label.text.empty()) {
        const float width = font->measure(label.text, size);
        const float left = std::round(screenX(camera, label.x) - width / 2);
        const float top = baseY - font->ascent(size);
        const float shadow = std::max(1.0f, std::round(camera.zoom));
        font->draw(label.text, size, 0xFF080808u, left + shadow, top + shadow);
        const auto& c = label.colour;
        font->draw(label.text, size,
                   static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
                       (static_cast<std::uint32_t>(c[2]) << 16) | (static_cast<std::uint32_t>(c[3]) << 24),
                   left, top);
        emblemX = left - 0.5f * side - 3;
    }
    if (!label.hasMarker)
        return;
    const SDL_FPoint centre{emblemX, baseY - 0.35f * static_cast<float>(size)};
    drawPencilIcon(renderer, markerShade(label.markerColour, label.markerDimmed != 0), label.markerDimmed ? 150 : 255,
                   centre, side);
}

void pushNameLabel(LiveScene& scene, const NameLabel& given, std::vector<SceneSprite>& out) {
    // The name-plate switch takes the names away; an edit session's marker
    // stays over its editor.
    const bool names = scene.font && scene.fontsOn && scene.showNames;
    if (!names && !given.hasMarker)
        return;
    NameLabel label = given;
    if (names && !label.text.empty()) {
        // The plate as drawn (text, shadow and emblem), placed clear of the
        // plates before it: names over players close together each read.
        const float zoom = scene.camera.zoom;
        const int size = labelPixelSize(zoom);
        const float width = scene.font->measure(label.text, size);
        const float emblem = label.hasMarker ? std::round(1.25f * static_cast<float>(size)) + 3 : 0;
        const float height = scene.font->lineHeight(size) + 1;
        SDL_FRect plate{label.x * zoom - width / 2 - emblem, (label.y - 55) * zoom - scene.font->ascent(size),
                        width + emblem + 2, height};
        label.lift = namePlateLift(plate, scene.namePlates);
        plate.y -= label.lift;
        scene.namePlates.push_back(plate);
    }
    auto s = overlaySprite(label.x, label.y);
    s.draw = [scene = &scene, label](SDL_Renderer* renderer, const Camera& camera) {
        drawNamePlate(renderer, camera, scene->font, scene->fontsOn && scene->showNames, label);
    };
    out.push_back(std::move(s));
}

namespace {

void pushNamedSprite(LiveScene& scene, std::optional<const TypeArt*>& slot, const char* name, std::uint16_t id,
                     double now, float x, float y, std::vector<SceneSprite>& out) {
    if (!slot)
        slot = scene.art->byName(name);
    const TypeArt* art = *slot;
    if (!art || !scene.cache)
        return;
    AnimState q;
    q.facing = 7;
    q.phase = id;
    q.now = now;
    q.animating = true;
    const auto* image = art->frame(q);
    if (!image)
        return;
    const Sprite* sprite = scene.cache->get(*image);
    if (!sprite)
        return;
    SceneSprite s;
    s.key = y;
    s.x = x - art->halfSize[0];
    s.y = (y - 50) - art->halfSize[1] - art->z;
    s.image = sprite;
    s.worldX = x;
    s.worldY = y;
    out.push_back(std::move(s));
}

} // namespace

void pushStatusMarkers(LiveScene& scene, std::uint16_t id, std::uint32_t enchantments, double now, float x, float y,
                       std::vector<SceneSprite>& out) {
    if (enchantments & live_enchant::Death)
        pushNamedSprite(scene, scene.skullArt, "SpinningSkull", id, now, x, y, out);
    if (enchantments & live_enchant::Crown)
        pushNamedSprite(scene, scene.crownArt, "SpinningCrown", id, now, x, y, out);
}

std::int32_t healthBarFill(std::uint8_t percent) {
    return percent > 99 ? 48 : percent * 48 / 100;
}

void drawHealthBars(SDL_Renderer* renderer, const Camera& camera, const std::vector<HealthBar>& bars) {
    const float line = std::max(1.0f, std::round(camera.zoom));
    for (const auto& bar : bars) {
        const float left = bar.x + bar.width, top = bar.y - bar.z;
        fill(renderer, cameraRect(camera, left, top, 2, 48), {0, 0, 0});
        const auto h = static_cast<float>(healthBarFill(bar.percent));
        if (h > 0)
            fill(renderer, cameraRect(camera, left, top + 48 - h, 2, h),
                 bar.poisoned ? Rgb{0, 255, 0} : Rgb{255, 0, 0});
        const SDL_FRect o = cameraRect(camera, left - 1, top - 1, 4, 50);
        const Rgb edge = bar.poisoned ? Rgb{0, 100, 0} : Rgb{100, 0, 0};
        fill(renderer, {o.x, o.y, o.w, line}, edge);
        fill(renderer, {o.x, o.y + o.h - line, o.w, line}, edge);
        fill(renderer, {o.x, o.y, line, o.h}, edge);
        fill(renderer, {o.x + o.w - line, o.y, line, o.h}, edge);
    }
}

void drawTeamDots(SDL_Renderer* renderer, const Camera& camera, const std::vector<TeamMarker>& markers) {
    static constexpr int widths[7] = {3, 5, 7, 7, 7, 5, 3};
    for (const auto& m : markers)
        for (int row = 0; row < 7; ++row) {
            const auto w = static_cast<float>(widths[row]);
            fill(renderer, cameraRect(camera, m.x - w / 2, m.y - 3.5f + static_cast<float>(row), w, 1), m.colour);
        }
}

std::optional<std::uint8_t> teamMaterialColour(std::string_view name) {
    static constexpr std::pair<std::string_view, std::uint8_t> kMaterials[] = {
        {"MaterialTeamRed", 1},    {"MaterialTeamBlue", 2},  {"MaterialTeamGreen", 3},
        {"MaterialTeamYellow", 5}, {"MaterialTeamCyan", 4},  {"MaterialTeamViolet", 6},
        {"MaterialTeamBlack", 7},  {"MaterialTeamWhite", 8}, {"MaterialTeamOrange", 9}};
    for (const auto& [material, colour] : kMaterials)
        if (name == material)
            return colour;
    return std::nullopt;
}

void drawPlaceholders(SDL_Renderer* renderer, const Camera& camera, const std::vector<SDL_FPoint>& points) {
    for (const auto& p : points)
        fill(renderer, cameraRect(camera, p.x - 6, p.y - 40, 12, 40), {255, 220, 64});
}

} // namespace qorsdl
