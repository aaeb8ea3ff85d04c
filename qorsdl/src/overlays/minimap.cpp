#include "qorsdl/src/overlays/minimap.h"

#include "qorsdl/src/draw/animation_frames.h"
#include "qorsdl/src/live/overlays.h"
#include "qorsdl/src/live/world_queries.h"
#include "qorsdl/src/map_view/map_view.h"
#include "qorsdl/src/overlays/minimap_pen.h"

#include "client/sight_map.h"
#include "client/world.h"
#include "qor/map/map_file.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace qorsdl {
namespace {

constexpr std::uint32_t kPlayer = 0x4, kImmobile = 0x400000, kFlag = 0x10000000;
constexpr std::uint32_t kVisibleObelisk = 0x8, kInvisibleObelisk = 0x10;
constexpr std::uint32_t kBlinded = 1u << 2, kCrown = 1u << 30;
constexpr std::uint32_t kRevealFlag = 0x10000, kCaptureTheFlag = 0x20;

constexpr std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(a) << 24;
}
constexpr std::uint32_t kRed = pack(255, 0, 0), kGreen = pack(0, 255, 0), kBlue = pack(0, 0, 255),
                        kWhite = pack(255, 255, 255), kGrey = pack(115, 115, 115);

std::uint32_t packRgb(Rgb c) {
    return pack(c[0], c[1], c[2]);
}

// The table colour of a team that the team table holds, nonzero and of a
// colour code in the table.
std::optional<std::uint32_t> teamTableColour(const qor::client::World& world, std::int64_t team) {
    if (team <= 0 || team > 0xFFFFFFFF)
        return std::nullopt;
    const auto c = teamColour(world, static_cast<std::uint32_t>(team));
    return c ? std::optional<std::uint32_t>(packRgb(*c)) : std::nullopt;
}

bool inView(const Camera& camera, float x, float y) {
    return x >= camera.left() && x <= camera.right() && y >= camera.top() && y <= camera.bottom();
}

bool seenAt(const qor::client::SightMap* sight, float x, float y) {
    return !sight || sight->visibleFraction(x, y);
}

std::uint16_t cellKey(int column, int row) {
    return static_cast<std::uint16_t>((column << 8) | row);
}

} // namespace

std::int32_t teamOf(const qor::client::World& world, std::uint16_t id) {
    if (const auto p = world.players.find(id); p != world.players.end())
        return static_cast<std::int32_t>(p->second.team);
    for (const auto& [teamId, team] : world.teams)
        if (team.members.count(id))
            return static_cast<std::int32_t>(teamId);
    return 0;
}

Minimap::Minimap(const qor::things::ThingDb& things) : things_(things) {
    for (std::size_t i = 0; i < things.walls.size(); ++i) {
        if (invisibleWalls_ < 0 && things.walls[i].name == "InvisibleWallSet")
            invisibleWalls_ = static_cast<std::int32_t>(i);
        if (invisibleBlockingWalls_ < 0 && things.walls[i].name == "InvisibleBlockingWallSet")
            invisibleBlockingWalls_ = static_cast<std::int32_t>(i);
    }
}

std::uint32_t Minimap::classesOf(std::uint16_t type) const {
    return type >= 1 && type <= things_.types.size() ? things_.types[type - 1u].classBits() : 0;
}

std::uint32_t Minimap::subclassesOf(std::uint16_t type) const {
    return type >= 1 && type <= things_.types.size() ? things_.types[type - 1u].subclassBits() : 0;
}

bool Minimap::visibleObelisk(std::uint16_t type) const {
    return (classesOf(type) & kImmobile) && (subclassesOf(type) & kVisibleObelisk);
}

void Minimap::updateZoom(bool zoomIn, bool zoomOut, std::uint64_t elapsed) {
    if (zoomIn == zoomOut) {
        zoomClock_ = 0;
        return;
    }
    // A stalled frame of hours still ends: the zoom stops at its bounds.
    zoomClock_ += std::min<std::uint64_t>(elapsed, 33 * 400);
    while (zoomClock_ >= 33) {
        zoomClock_ -= 33;
        zoom = std::clamp(zoom + (zoomIn ? -10 : 10), 500, 4000);
    }
}

void Minimap::loadMap(const qor::map::MapFile& map) {
    discovered_.clear();
    obelisks_.clear();
    std::unordered_map<std::uint16_t, std::uint16_t> typeOfToc;
    qor::map::ObjectData data;
    try {
        for (const auto& e : map.objectToc().entries)
            if (const auto* type = things_.find(e.name))
                typeOfToc[e.id] = static_cast<std::uint16_t>(type - things_.types.data() + 1);
        data = map.objectData();
    } catch (const std::exception&) {
        // A map without readable object sections has no obelisks to show.
        return;
    }
    for (const auto& record : data.records) {
        const auto type = typeOfToc.find(record.typeId);
        if (type == typeOfToc.end())
            continue;
        if (!(classesOf(type->second) & kImmobile) ||
            !(subclassesOf(type->second) & (kVisibleObelisk | kInvisibleObelisk)))
            continue;
        try {
            const qor::map::ObjectXfer xfer{std::span<const std::uint8_t>(record.data)};
            if (xfer.header.extent > 0x7FFF)
                continue;
            const auto key = static_cast<std::uint16_t>(xfer.header.extent | 0x8000);
            obelisks_[key] = {type->second, xfer.header.x, xfer.header.y};
            if (xfer.version > 60 && xfer.data.size() > 4 && xfer.data[4] == 1)
                discovered_.insert(key);
        } catch (const std::exception&) {
            // A record that fails to read is passed over.
        }
    }
}

void Minimap::discover(const qor::client::World& world, const Camera& camera, const qor::client::SightMap* sight) {
    for (const auto& [id, d] : world.drawables) {
        if (discovered_.count(id) || !visibleObelisk(d.type))
            continue;
        const auto x = static_cast<float>(d.x), y = static_cast<float>(d.y);
        if (inView(camera, x, y) && seenAt(sight, x, y))
            discovered_.insert(id);
    }
    for (const auto& [key, o] : obelisks_) {
        if (discovered_.count(key) || world.find(key) || !visibleObelisk(o.type))
            continue;
        if (inView(camera, o.x, o.y) && seenAt(sight, o.x, o.y))
            discovered_.insert(key);
    }
}

int Minimap::knows(const qor::client::World& world, std::uint16_t id) const {
    if (discovered_.count(id))
        return 1;
    const auto* d = world.find(id);
    if (!d)
        return 0;
    if (d->ownCreature)
        return 1;
    return d->interest != 0 ? 1 : 0;
}

void Minimap::drawWalls(MinimapPen& pen, MapView& view, std::uint8_t group, bool reveal, float left, float top, float k,
                        float t, float span) const {
    const auto firstColumn = static_cast<std::int64_t>(std::floor(left / 23));
    const auto lastColumn = static_cast<std::int64_t>(std::floor((left + span) / 23));
    const auto firstRow = static_cast<std::int64_t>(std::floor(top / 23));
    const auto lastRow = static_cast<std::int64_t>(std::floor((top + span) / 23));
    const float c = 23 * k;
    const bool dots = zoom > 2000;
    auto passedOver = [&](std::int64_t column, std::int64_t row, std::int32_t set, std::uint8_t wallGroup) {
        return column < firstColumn || column > lastColumn || row < firstRow || row > lastRow ||
               (set >= 0 && (set == invisibleWalls_ || set == invisibleBlockingWalls_)) ||
               (wallGroup != 0 && wallGroup != group);
    };
    auto drawOne = [&](int column, int row, int facing, std::uint8_t shade) {
        pen.dash = 0;
        pen.bold = 0;
        if (shade == 1) {
            pen.colour = pack(255, 48, 48);
            pen.bold = 0.75f;
        } else if (shade == 2) {
            pen.colour = pack(150, 22, 22);
            pen.dash = std::max(1.5f, c / 4);
        } else {
            pen.colour = kGrey;
        }
        const float x = (static_cast<float>(column) * 23 - left) * k;
        const float y = (static_cast<float>(row) * 23 - top) * k + t;
        if (dots)
            pen.dot(shade == 1 ? 2 : 1, x, y);
        else
            pen.wallGlyph(facing, x, y, c);
    };
    const bool pending = view.pendingShown_;
    for (const auto& w : view.walls_) {
        if (passedOver(w.x, w.y, w.material, w.minimapGroup))
            continue;
        const std::uint16_t key = cellKey(w.x, w.y);
        if (!reveal && w.extra == 0 && !view.drawnWalls_.test(key))
            continue;
        std::uint8_t shade = 0;
        if (pending) {
            if (view.hiddenWalls_.count(key))
                continue;
            if (const auto tint = view.wallTints_.find(key); tint != view.wallTints_.end())
                shade = tint->second;
        }
        drawOne(w.x, w.y, w.facing & 0x7F, shade);
    }
    if (pending)
        for (const auto& p : view.pendingWalls_) {
            const auto& w = p.wall;
            if (passedOver(w[0], w[1], w[3], w[5]))
                continue;
            if (!reveal && !view.pendingWallsDrawn_.count(cellKey(w[0], w[1])))
                continue;
            drawOne(w[0], w[1], w[2] & 0x7F, p.mark);
        }

    // Doors show beside a wall the player has seen.
    pen.colour = kRed;
    pen.dash = 0;
    pen.bold = 0;
    auto wallAt = [&](std::int64_t column, std::int64_t row) -> const qor::map::Wall* {
        if (column < 0 || column > 255 || row < 0 || row > 255)
            return nullptr;
        const auto it = view.wallIndex_.find(cellKey(static_cast<int>(column), static_cast<int>(row)));
        return it == view.wallIndex_.end() || it->second >= view.walls_.size() ? nullptr : &view.walls_[it->second];
    };
    auto seen = [&](const qor::map::Wall& w) {
        if (w.minimapGroup != 0 && w.minimapGroup != group)
            return false;
        return reveal || w.extra != 0 || view.drawnWalls_.test(cellKey(w.x, w.y));
    };
    static constexpr int kOffsets[4][2] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    for (const auto& door : view.doors_) {
        if (!std::isfinite(door.x) || !std::isfinite(door.y) || std::abs(door.x) > 1e7f || std::abs(door.y) > 1e7f)
            continue;
        const auto column = static_cast<std::int64_t>(std::trunc(door.x / 23));
        const auto row = static_cast<std::int64_t>(std::trunc(door.y / 23));
        if (column < firstColumn - 1 || column > lastColumn + 1 || row < firstRow - 1 || row > lastRow + 1)
            continue;
        bool drawn = false;
        for (const auto& [dx, dy] : kOffsets) {
            if (const auto* diagonal = wallAt(column + dx, row + dy)) {
                if (seen(*diagonal)) {
                    drawn = true;
                    break;
                }
                continue;
            }
            const auto* side = wallAt(column + dx, row);
            if (!side)
                side = wallAt(column, row + dy);
            if (side && seen(*side)) {
                drawn = true;
                break;
            }
        }
        if (!drawn)
            continue;
        const auto [ox, oy] = facingOffset(door.direction);
        const float x = (door.x - left) * k, y = (door.y - top) * k + t;
        pen.line(x, y, x + static_cast<float>(ox) * k, y + static_cast<float>(oy) * k);
    }
}

void Minimap::drawThings(MinimapPen& pen, const qor::client::World& world, MapView& view, std::uint16_t localId,
                         std::uint8_t group, float left, float top, float k, float t) {
    const int big = zoom <= 1200 ? 6 : zoom <= 1749 ? 5 : 4;
    const int small = big - 2;
    // A thing in no region counts as in group 1, as the viewer there does;
    // asking each thing leaves the view's region cache to the camera.
    auto groupOk = [&](float x, float y) { return view.regionGroup(x, y).value_or(1) == group; };
    auto at = [&](float x, float y) { return SDL_FPoint{(x - left) * k, (y - top) * k + t}; };

    bool someoneCrowned = false;
    for (const auto& [id, d] : world.drawables)
        if ((classesOf(d.type) & kPlayer) && (d.enchantments & kCrown)) {
            someoneCrowned = true;
            break;
        }
    if (kinds_.size() != things_.types.size() + 1) {
        kinds_.assign(things_.types.size() + 1, 0);
        for (std::size_t i = 0; i < things_.types.size(); ++i)
            kinds_[i + 1] = things_.types[i].name == "Crown" ? 1 : things_.types[i].name == "GameBall" ? 2 : 0;
    }
    for (const auto& [id, d] : world.drawables) {
        const std::uint32_t classes = classesOf(d.type);
        const std::uint8_t kind = d.type < kinds_.size() ? kinds_[d.type] : 0;
        if (!discovered_.count(id) && kind == 0 && !(classes & kFlag) && !d.ownCreature && d.interest == 0)
            continue;
        const auto x = static_cast<float>(d.x), y = static_cast<float>(d.y);
        if (!groupOk(x, y))
            continue;
        const std::uint32_t colour = visibleObelisk(d.type) ? kBlue : kRed;
        const SDL_FPoint p = at(x, y);
        if (kind == 1) {
            if (world.teams.empty() && someoneCrowned)
                continue;
            pen.colour = teamTableColour(world, teamOf(world, id)).value_or(kGreen);
            pen.crown(p.x, p.y);
        } else if (kind == 2) {
            pen.colour = teamTableColour(world, teamOf(world, id)).value_or(kWhite);
            pen.ball(p.x, p.y);
        } else if (classes & kFlag) {
            if (!d.enabled)
                continue;
            std::int64_t team = 0;
            if (modifiers_ && d.modifierKnown)
                if (const auto* m = modifiers_->byId(static_cast<std::uint8_t>((d.modifier >> 8) & 0xFF)))
                    team = teamMaterialColour(m->name).value_or(0);
            pen.colour = teamTableColour(world, team).value_or(kWhite);
            pen.flag(p.x, p.y);
        } else if ((classes & kPlayer) && (world.gameFlags & kCaptureTheFlag)) {
            const auto player = world.players.find(id);
            if (player == world.players.end() || !(player->second.weaponBits & 0x1))
                continue;
            const std::int32_t team = teamOf(world, id);
            pen.colour = team == 0 ? kWhite : teamTableColour(world, team == 1 ? 2 : 1).value_or(kWhite);
            pen.flag(p.x, p.y);
        } else {
            pen.colour = colour;
            pen.dot((classes & kPlayer) && id == localId ? big : small, p.x, p.y);
        }
    }
    for (const auto& [key, o] : obelisks_) {
        if (!discovered_.count(key) || world.find(key) || !groupOk(o.x, o.y))
            continue;
        pen.colour = visibleObelisk(o.type) ? kBlue : kRed;
        const SDL_FPoint p = at(o.x, o.y);
        pen.dot(small, p.x, p.y);
    }
    const std::int32_t localTeam = teamOf(world, localId);
    const auto local = world.players.find(localId);
    const bool observing = local != world.players.end() && (local->second.status & 0x1);
    for (const auto& [id, d] : world.drawables) {
        if (!(classesOf(d.type) & kPlayer))
            continue;
        const auto player = world.players.find(id);
        if (player == world.players.end() || (player->second.status & 0x1))
            continue;
        const std::int32_t team = static_cast<std::int32_t>(player->second.team);
        const bool sameTeam = team != 0 && localTeam != 0 && team == localTeam;
        const bool crowned = (d.enchantments & kCrown) != 0;
        if (!sameTeam && !crowned && id != localId && !observing)
            continue;
        const auto x = static_cast<float>(d.x), y = static_cast<float>(d.y);
        if (!groupOk(x, y))
            continue;
        const std::uint32_t colour = id == localId || sameTeam ? kGreen : kRed;
        const SDL_FPoint p = at(x, y);
        if (crowned) {
            pen.colour = teamTableColour(world, team).value_or(colour);
            pen.crown(p.x, p.y);
        } else {
            pen.colour = colour;
            pen.dot(small, p.x, p.y);
        }
    }
}

void Minimap::draw(SDL_Renderer* renderer, const qor::client::World& world, MapView& view, std::uint16_t localId,
                   const Camera& camera, float hudScale, int width, int height) {
    if (!shown || !renderer || width <= 0 || height <= 0 || !(hudScale > 0) || !std::isfinite(hudScale))
        return;
    if (const auto* self = world.find(localId); self && (self->enchantments & kBlinded))
        return;
    if (!std::isfinite(camera.x) || !std::isfinite(camera.y))
        return;
    const float s = hudScale;
    const std::uint8_t group = view.groupAt(camera.x, camera.y);
    const float S = std::floor(static_cast<float>(width) / s / 6);
    const float T = std::floor((static_cast<float>(height) / s - S) / 2);
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 128);
    const SDL_FRect box{0, T * s, S * s, S * s};
    SDL_RenderFillRect(renderer, &box);
    MinimapPen pen(renderer, s, width, height);
    static constexpr std::uint8_t kFrameAlpha[3] = {90, 60, 40};
    for (int d = 1; d <= 3; ++d) {
        const auto f = static_cast<float>(d);
        pen.colour = pack(0, 0, 0, kFrameAlpha[d - 1]);
        pen.line(-f, T - f, S + f - 1, T - f);
        pen.line(S + f - 1, T - f, S + f - 1, T + S + f - 1);
        pen.line(S + f - 1, T + S + f - 1, -f, T + S + f - 1);
    }
    pen.flush(); // the frame lies outside the clip below
    const bool clipped = SDL_RenderClipEnabled(renderer);
    SDL_Rect oldClip{};
    SDL_GetRenderClipRect(renderer, &oldClip);
    const SDL_Rect clip{0, static_cast<int>(T * s), static_cast<int>(S * s), static_cast<int>(S * s)};
    SDL_SetRenderClipRect(renderer, &clip);

    const float span = S * static_cast<float>(zoom) / 100;
    const float k = 100.0f / static_cast<float>(zoom);
    const float left = camera.x - span / 2, top = camera.y - span / 2;
    const bool reveal = (world.gameFlags & kRevealFlag) != 0;
    drawWalls(pen, view, group, reveal, left, top, k, T, span);
    drawThings(pen, world, view, localId, group, left, top, k, T);
    pen.flush();

    SDL_SetRenderClipRect(renderer, clipped ? &oldClip : nullptr);
    SDL_SetRenderDrawBlendMode(renderer, mode);
}

} // namespace qorsdl
