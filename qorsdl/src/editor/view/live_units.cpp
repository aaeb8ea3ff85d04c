// The units of a running game over the map: snapshots smoothed into motion,
// drawn with their art and a translucent copy over the walls, and labelled.
// Positions come from a peer's game: a unit whose position is not a finite
// number is kept but never drawn, labelled or followed.

#include "qorsdl/src/editor/view/map_drawing.h"

#include "client/world.h"
#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/view/label_stack.h"
#include "qorsdl/src/editor/view/member_badge.h"
#include "qorsdl/src/map_view/player_art.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qorsdl::editor {
namespace {

constexpr std::size_t maxNameBytes = 63;

bool finite(std::array<float, 2> p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]);
}

// The four modifier ids of each outfit piece, as the look reads them.
ModifierMap pieceModifiers(const std::map<std::uint32_t, qor::client::OutfitPiece>& pieces) {
    ModifierMap out;
    for (const auto& [bit, ids] : pieces)
        out.emplace(bit, ids[0] | (static_cast<std::uint32_t>(ids[1]) << 8) |
                             (static_cast<std::uint32_t>(ids[2]) << 16) | (static_cast<std::uint32_t>(ids[3]) << 24));
    return out;
}

// A character's layers, each with its colour set; for other art the one
// frame, unless the art picks a random image. A player the live game's
// client world knows wears what it wears there, in his own colours and his
// gear's; any other character its eight colour bytes' equipment (the armour
// bits, then the weapon bits).
std::vector<LookLayer> unitImages(const TypeArt& art, const LiveUnit& unit, const AnimState& request,
                                  const qor::things::ModifierDb* modifiers, const qor::client::World* world) {
    if (art.draw.kind == qor::things::DrawKind::PlayerStates) {
        const auto phase = static_cast<std::uint32_t>(std::max(0.0, std::min(request.now, 4294967295.0)));
        if (const auto known = world ? world->players.find(unit.id) : decltype(world->players.end()){};
            world && known != world->players.end()) {
            const qor::client::PlayerInfo& player = known->second;
            Equipment equipment;
            equipment.armourBits = player.armourBits;
            equipment.weaponBits = player.weaponBits;
            const ModifierMap armour = pieceModifiers(player.armour), weapons = pieceModifiers(player.weapons);
            const LookColours look =
                drawableLookColours(&player.look, (player.status & 0x400) ? 4 : 0, &armour, &weapons);
            const auto drawn = world->drawables.find(unit.id);
            const auto enchantments =
                drawn != world->drawables.end() ? static_cast<std::int32_t>(drawn->second.enchantments) : 0;
            return characterLayers(art.draw, request, equipment, look, modifiers, enchantments, phase);
        }
        Equipment equipment;
        for (int i = 0; i < 4; ++i) {
            equipment.armourBits |= static_cast<std::uint32_t>(unit.colours[i]) << (8 * i);
            equipment.weaponBits |= static_cast<std::uint32_t>(unit.colours[4 + i]) << (8 * i);
        }
        return characterLayers(art.draw, request, equipment, LookColours{}, modifiers, 0, phase);
    }
    if (art.draw.kind == qor::things::DrawKind::ImageVariants)
        return {};
    if (const qor::things::ImageRef* image = art.frame(request))
        return {{*image, std::nullopt}};
    return {};
}

} // namespace

ImU32 teamColour(std::uint8_t team) {
    static constexpr std::array<ImU32, 10> colours = {0xffe6e6e6, 0xff2828e6, 0xfff05a32, 0xff3cc828, 0xffdcdc28,
                                                      0xff32e6f0, 0xffe646aa, 0xff1e1e1e, 0xfff0f0f0, 0xff2896fa};
    return colours[team < colours.size() ? team : 0];
}

std::string liveLabel(const LiveUnit& unit, std::optional<std::uint8_t> memberState) {
    // The name is a peer's bytes: drawn as text, never as a format.
    std::string text = unit.name;
    if (memberState) {
        static constexpr std::array<const char*, 3> states = {"editing", "idle", "playing"};
        text += "  (";
        text += *memberState < states.size() ? states[*memberState] : "?";
        text += ")";
    } else if (unit.observing) {
        text += "  (observing)";
    }
    text += unit.stockClient ? "  [stock]" : "  [QoR Core]";
    return text;
}

void MapDrawing::updateLiveUnits() {
    const std::uint64_t now = editor_.now();
    if (live_.lastSnapshot != 0) {
        const float since = static_cast<float>(now - std::min(now, live_.lastSnapshot));
        live_.interval = std::clamp(0.3f * since + 0.7f * live_.interval, 40.0f, 400.0f);
    }
    live_.lastSnapshot = now;
    const double frame = static_cast<double>(now) * 30 / 1000;
    std::map<std::uint16_t, LiveUnitView> states;
    for (LiveUnit& unit : editor_.liveUnits) {
        if (unit.name.size() > maxNameBytes)
            unit.name.resize(maxNameBytes);
        const std::array<float, 2> to{unit.x, unit.y};
        LiveUnitView view;
        if (const auto old = live_.states.find(unit.id); old == live_.states.end()) {
            view.from = view.to = to;
            view.animationKey = unit.animationKey;
            view.animationStart = frame;
        } else {
            view = old->second;
            const std::array<float, 2> shown = liveUnitPosition(unit);
            view.to = to;
            const bool jumped =
                !finite(shown) || !finite(to) || std::abs(to[0] - shown[0]) > 250 || std::abs(to[1] - shown[1]) > 250;
            view.from = jumped ? to : shown;
            if (unit.animationKey != view.animationKey) {
                view.animationKey = unit.animationKey;
                view.animationStart = frame;
            }
        }
        view.snapshotTime = now;
        states[unit.id] = view;
    }
    live_.states = std::move(states);
}

std::array<float, 2> MapDrawing::liveUnitPosition(const LiveUnit& unit) const {
    const auto it = live_.states.find(unit.id);
    if (it == live_.states.end())
        return {unit.x, unit.y};
    const LiveUnitView& v = it->second;
    const std::uint64_t now = editor_.now();
    const float t = std::clamp(static_cast<float>(now - std::min(now, v.snapshotTime)) / std::max(live_.interval, 1.0f),
                               0.0f, 1.0f);
    return {v.from[0] + (v.to[0] - v.from[0]) * t, v.from[1] + (v.to[1] - v.from[1]) * t};
}

std::vector<MapView::SceneSprite> MapDrawing::liveUnitSprites() {
    for (auto& [id, state] : live_.states)
        state.drawn = false;
    live_.seeThrough.clear();
    std::vector<MapView::SceneSprite> out;
    const Layers& layers = editor_.settings.layers;
    if (editor_.liveUnits.empty() || (!layers.livePlayers && !layers.liveCreatures) || !art_.art || !art_.sprites)
        return out;
    const ViewTransform t = transform();
    const auto left = t.topLeft();
    const float zoom = std::max(t.zoom, 0.001f);
    const float minX = left[0] - 80, maxX = left[0] + editor_.viewSize[0] / zoom + 80;
    const float minY = left[1] - 40, maxY = left[1] + editor_.viewSize[1] / zoom + 160;
    const double frame = static_cast<double>(editor_.now()) * 30 / 1000;
    const qor::client::World* world = editor_.clientWorld();
    for (const LiveUnit& unit : editor_.liveUnits) {
        if (unit.player ? (!layers.livePlayers || unit.type == 0 || unit.observing)
                        : (!layers.liveCreatures || unit.type == 0))
            continue;
        const std::array<float, 2> p = liveUnitPosition(unit);
        if (!finite(p) || p[0] < minX || p[0] > maxX || p[1] < minY || p[1] > maxY)
            continue;
        const TypeArt* art = art_.art->byType(unit.type);
        if (!art)
            continue;
        LiveUnitView& state = live_.states[unit.id];
        AnimState request;
        request.state = unit.action;
        request.facing = unit.hasDirection ? unit.direction : static_cast<std::uint8_t>(unit.id & 0xFFu);
        request.phase = unit.id;
        request.variant = unit.id & 0xFFu;
        request.now = frame;
        request.start = state.animationStart;
        request.animating = true;
        const std::vector<LookLayer> images = unitImages(*art, unit, request, art_.modifiers, world);
        // Anchored as the game draws the thing: half its size up and left,
        // lifted by its height.
        const std::array<float, 2> topLeft{p[0] - art->halfSize[0], p[1] - art->halfSize[1] - art->z};
        float top = p[1];
        for (const LookLayer& image : images) {
            Sprite* sprite =
                image.colours ? art_.sprites->recoloured(image.image, *image.colours) : art_.sprites->get(image.image);
            if (!sprite)
                continue;
            MapView::SceneSprite s;
            s.key = p[1];
            s.x = topLeft[0];
            s.y = topLeft[1];
            s.image = sprite;
            s.worldX = p[0];
            s.worldY = p[1];
            out.push_back(std::move(s));
            live_.seeThrough.push_back({image.image, image.colours, topLeft});
            state.drawn = true;
            top = std::min(top, topLeft[1] + sprite->offsetY);
        }
        if (state.drawn)
            state.height = p[1] - top;
    }
    return out;
}

void MapDrawing::drawLiveUnitSeeThrough() {
    if (!art_.sprites)
        return;
    const ViewTransform t = transform();
    const auto left = t.topLeft();
    for (const SeeThroughImage& s : live_.seeThrough) {
        Sprite* sprite = s.colours ? art_.sprites->recoloured(s.image, *s.colours) : art_.sprites->get(s.image);
        if (!sprite || !sprite->texture)
            continue;
        const float x = s.topLeft[0] + sprite->offsetX, y = s.topLeft[1] + sprite->offsetY;
        const float l = std::floor((x - left[0]) * t.zoom), top = std::floor((y - left[1]) * t.zoom);
        const float r = std::floor((x + sprite->width - left[0]) * t.zoom);
        const float b = std::floor((y + sprite->height - left[1]) * t.zoom);
        const SDL_FRect destination{l, top, r - l, b - top};
        SDL_SetTextureColorMod(sprite->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(sprite->texture, 80);
        // An HD image is drawn smooth at any zoom; a stock one keeps its
        // pixels sharp from zoom 1 up.
        sprite->scaleMode = sprite->hd || t.zoom < 1 ? SDL_SCALEMODE_LINEAR : SDL_SCALEMODE_NEAREST;
        art_.sprites->draw(sprite, nullptr, &destination);
        SDL_SetTextureAlphaMod(sprite->texture, 255);
    }
}

void MapDrawing::drawLiveUnitLabels(ImDrawList* draw, std::array<float, 2> corner) {
    const Layers& layers = editor_.settings.layers;
    if (editor_.liveUnits.empty() || (!layers.livePlayers && !layers.liveCreatures))
        return;
    ViewTransform t = transform();
    t.areaPos = corner;
    const auto left = t.topLeft();
    const float zoom = std::max(t.zoom, 0.001f);
    const float minX = left[0] - 200, maxX = left[0] + editor_.viewSize[0] / zoom + 200;
    const float minY = left[1] - 60, maxY = left[1] + editor_.viewSize[1] / zoom + 200;
    const std::optional<std::uint16_t> followed =
        editor_.session ? editor_.session->followed(editor_) : std::optional<std::uint16_t>{};
    std::vector<std::pair<ImVec2, ImVec2>> placed;
    for (const LiveUnit& unit : editor_.liveUnits) {
        if (unit.player ? !layers.livePlayers : !layers.liveCreatures)
            continue;
        const std::array<float, 2> p = liveUnitPosition(unit);
        if (!finite(p) || p[0] < minX || p[0] > maxX || p[1] < minY || p[1] > maxY)
            continue;
        const auto s = t.worldToScreen(p);
        const ImU32 colour = teamColour(unit.team);
        const auto state = live_.states.find(unit.id);
        const bool drawn = state != live_.states.end() && state->second.drawn;
        if (!unit.player) {
            if (!drawn)
                draw->AddTriangleFilled(ImVec2(s[0], s[1] - 5), ImVec2(s[0] + 5, s[1] + 4), ImVec2(s[0] - 5, s[1] + 4),
                                        0xc83c78ff);
            continue;
        }
        float line = 0;
        if (drawn) {
            draw->AddEllipse(ImVec2(s[0], s[1]), ImVec2(std::max(12 * t.zoom, 6.0f), std::max(6 * t.zoom, 3.0f)),
                             colour, 0, 0, 1.5f);
            line = s[1] - t.zoom * state->second.height - ImGui::GetFontSize() - 4;
        } else {
            const ImVec2 diamond[4] = {ImVec2(s[0] - 7, s[1]), ImVec2(s[0], s[1] - 7), ImVec2(s[0] + 7, s[1]),
                                       ImVec2(s[0], s[1] + 7)};
            draw->AddConvexPolyFilled(diamond, 4, unit.observing ? ((colour & 0x00ffffffu) | 0x80000000u) : colour);
            draw->AddPolyline(diamond, 4, 0xdc000000, ImDrawFlags_Closed, 1.5f);
            line = s[1] - 8;
        }
        if (followed && *followed == unit.id)
            draw->AddCircle(ImVec2(s[0], s[1]), drawn ? std::max(20 * t.zoom, 16.0f) : 13, 0xe65adcff, 0, 2);
        std::optional<EditorSession::UnitMember> member;
        if (editor_.session && unit.id != 0)
            member = editor_.session->memberOfUnit(unit.id);
        const std::string text =
            liveLabel(unit, member ? std::optional<std::uint8_t>(member->state) : std::optional<std::uint8_t>{});
        const ImVec2 size = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size());
        const float badge = member ? std::round(size.y * 1.3f) : 0;
        const float x = drawn ? s[0] - (size.x + badge) / 2 : s[0] + 9;
        // Players at one spot (a member's character and a player beside
        // it) keep each label readable: a later one rises above.
        ImVec2 boxMin(x - 2, line - 1), boxMax(x + badge + size.x + 2, line + size.y + 1);
        const float lift = labelLift(boxMin, boxMax, placed);
        boxMin.y -= lift;
        boxMax.y -= lift;
        line -= lift;
        placed.emplace_back(boxMin, boxMax);
        draw->AddRectFilled(boxMin, boxMax, 0xaa000000, 3);
        if (member)
            drawMemberBadge(draw, member->id, member->state == 1, ImVec2(x + badge / 2 - 1, line + size.y / 2), badge);
        draw->AddText(ImVec2(x + badge, line), colour, text.c_str(), text.c_str() + text.size());
    }
}

} // namespace qorsdl::editor
