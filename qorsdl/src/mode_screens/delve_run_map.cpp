#include "qorsdl/src/mode_screens/delve_run_map.h"

#include "qorsdl/src/draw/font.h"
#include "qorsdl/src/draw/sprite.h"

#include "modes/mapgen/biomes.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>
#include <cmath>

namespace qorsdl::delveui {
namespace {

namespace dm = qor::server::delvemap;

constexpr std::array<RoomLook, 7> kRooms{{
    {"F", "Fight", "Fight", {120, 70, 60, 255}},
    {"E", "Elite", "Elite", {130, 60, 150, 255}},
    {"?", "Mystery", "Mystery", {50, 90, 160, 255}},
    {"$", "Shop", "Shop", {170, 140, 40, 255}},
    {"C", "Campfire", "Campfire", {200, 100, 30, 255}},
    {"B", "Guardian", "Guardian", {170, 30, 30, 255}},
    {"+", "Blessing", "Shrine", {210, 190, 110, 255}},
}};

constexpr std::array<RoomLook, 7> kRevealed{{
    {"T", "Stash", "Treasure", {190, 160, 50, 255}},
    {"G", "Purse", "Treasure", {200, 170, 40, 255}},
    {"S", "Shrine", "Shrine", {70, 150, 170, 255}},
    {"O", "Obelisk", "Mystery", {60, 90, 200, 255}},
    {"A", "Skirmish", "Ambush", {150, 40, 40, 255}},
    {"C", "Campfire", "Campfire", {200, 100, 30, 255}},
    {"E", "Champion", "Elite", {130, 60, 150, 255}},
}};

constexpr Rgba kTaken{230, 180, 60, 255};
constexpr Rgba kDimPath{75, 66, 50, 255};
constexpr Rgba kPath{165, 145, 105, 255};

const qor::mapgen::Biome* biomeOf(std::string_view name) {
    // The biome table loads on first use; a table that cannot be had leaves
    // every name unknown rather than failing the frame.
    try {
        return qor::mapgen::findBiome(name);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Where one act's rooms landed in the node list.
struct ActPlace {
    std::array<std::size_t, 6> first{};
    std::array<std::size_t, 6> count{};
};

ActPlace addActNodes(std::vector<MapNode>& nodes, const dm::MapAct& act, const RunMapLayout& l, float s, int side,
                     std::uint32_t seed) {
    ActPlace place;
    const bool gate = side != 0;
    const float b = gate ? 0.7f : 1.0f;
    const std::uint32_t hash = biomeHash(act.biome);
    for (std::size_t i = 0; i < 6; ++i) {
        place.first[i] = nodes.size();
        place.count[i] = shownRooms(act, i);
        const float column = static_cast<float>(i) + (gate ? 6.5f : 0.0f);
        const float n = i == 5 ? 1.0f : static_cast<float>(i + 1);
        for (std::size_t k = 0; k < place.count[i]; ++k) {
            MapNode node;
            node.x = l.gridLeft + column * l.columnStep;
            const float f = static_cast<float>(k) - (n - 1) / 2;
            const int j = jitterUnit(hash, seed, i, k);
            node.y = l.centreY + static_cast<float>(side) * l.gateOffset + f * l.rowStep * b +
                     static_cast<float>(j) * 0.5f * s * b;
            node.look = &roomLook(act.rows[i][k]);
            node.scale = b;
            nodes.push_back(node);
        }
    }
    return place;
}

void setCurrentFlags(std::vector<MapNode>& nodes, const ActPlace& place, const dm::RunMap& map) {
    const std::vector<std::uint8_t>& path = map.current.path;
    const std::size_t cur = map.row;
    // A path shorter than the current level leaves that level without a
    // current room, and the levels after it open from the first.
    const std::size_t next = cur < path.size() ? path[cur] : 0;
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t k = 0; k < place.count[i]; ++k) {
            MapNode& node = nodes[place.first[i] + k];
            if (i < cur) {
                node.onPath = i < path.size() && path[i] == k;
                node.dim = !node.onPath && i != 5;
            } else if (i == cur) {
                node.current = i < path.size() && path[i] == k;
                node.dim = !node.current && i != 5;
                if (node.current && map.current.rows[i][k] == 2)
                    if (const RoomLook* revealed = revealedLook(map.mystery))
                        node.look = revealed;
            } else {
                node.dim = (k < next || k > next + (i - cur)) && i != 5;
            }
        }
}

void addActLinks(std::vector<MapLink>& links, const std::vector<MapNode>& nodes, const ActPlace& place,
                 const dm::MapAct& act, bool current, std::size_t cur, float s) {
    const std::vector<std::uint8_t>& path = act.path;
    for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = 0; j < place.count[i]; ++j) {
            const MapNode& from = nodes[place.first[i] + j];
            const std::size_t targets = i + 1 == 5 ? 1 : 2;
            for (std::size_t t = 0; t < targets; ++t) {
                const std::size_t target = i + 1 == 5 ? 0 : j + t;
                if (target >= place.count[i + 1])
                    continue;
                const MapNode& to = nodes[place.first[i + 1] + target];
                MapLink link;
                link.from = {from.x, from.y};
                link.to = {to.x, to.y};
                link.width = s * from.scale;
                if (current) {
                    link.taken = i + 1 < path.size() && i < cur && path[i] == j && path[i + 1] == target;
                    link.dim = !link.taken && (from.dim || to.dim || i < cur);
                }
                links.push_back(link);
            }
        }
}

void drawText(Font& font, std::string_view text, int size, Rgba colour, float x, float y) {
    font.draw(text, size, packed(colour), x, y);
}

} // namespace

const RoomLook& roomLook(std::uint8_t kind) {
    return kRooms[std::min<std::size_t>(kind, 6)];
}

const RoomLook* revealedLook(std::uint8_t kind) {
    return kind <= 6 ? &kRevealed[kind] : nullptr;
}

SDL_FRect toggleRect(int w, int h, float s) {
    return {static_cast<float>(w) - 123 * s, static_cast<float>(h) - 167 * s, 28 * s, 28 * s};
}

RunMapLayout runMapLayout(int w, int h, float s, float lh, bool gates, std::size_t finishedActs) {
    RunMapLayout l;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float n = static_cast<float>(std::min<std::size_t>(finishedActs, 3));
    l.toggle = toggleRect(w, h, s);
    const float o = l.nodeSize = 30 * s;
    l.width = std::min(1150 * s, 0.96f * fw);
    l.span = gates ? 11.5f : 5.0f;
    l.columnStep = std::min(std::max((l.width - 28 * s - 3 * o) / l.span, 44 * s), 110 * s);
    const float e = l.rowStep = 1.3f * o;
    const float u = 2 * e + 0.6f * o;
    l.gateOffset = gates ? 0.6f * o + 0.7f * u + lh : 0.0f;
    const float g = l.gateOffset;
    const float above = gates ? 1.6f * lh + 14 * s + std::max(u, 2.3f * lh + g + 0.7f * u) : 1.6f * lh + 14 * s + u;
    const float below = gates ? std::max(2.4f * lh + g + 0.7f * u, 1.4f * lh + u) : 1.4f * lh + u;
    l.height = above + below + 0.6f * lh + n * lh + 14 * s;
    l.left = std::floor((fw - l.width) / 2);
    l.top = std::floor(std::max(8 * s, std::min(fh - 209 * s - l.height, (fh - l.height) / 2)));
    l.centreY = l.top + above;
    l.gridLeft = l.left + (l.width - l.columnStep * l.span) / 2;
    return l;
}

std::size_t shownRooms(const dm::MapAct& act, std::size_t level) {
    if (level >= act.rows.size())
        return 0;
    const std::size_t most = level == 5 ? 1 : level + 1;
    return std::min(most, act.rows[level].size());
}

std::uint32_t biomeHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

int jitterUnit(std::uint32_t hash, std::uint32_t seed, std::size_t level, std::size_t room) {
    const std::uint32_t mix = 31u * seed + 8u * static_cast<std::uint32_t>(level) + static_cast<std::uint32_t>(room);
    const std::uint32_t v = (hash ^ mix) * 16777619u;
    return static_cast<int>(v % 23u) - 11;
}

RunMapScene buildRunMap(const dm::RunMap& map, const RunMapLayout& layout, float s) {
    RunMapScene scene;
    scene.actNumber = std::uint32_t{map.dropped} + 1 + static_cast<std::uint32_t>(map.acts.size());
    const std::uint32_t a = scene.actNumber;
    const ActPlace current = addActNodes(scene.nodes, map.current, layout, s, 0, a);
    setCurrentFlags(scene.nodes, current, map);
    addActLinks(scene.links, scene.nodes, current, map.current, true, map.row, s);
    if (!map.fork)
        return scene;
    const std::array<const dm::MapAct*, 2> gates{&map.fork->first, &map.fork->second};
    std::array<ActPlace, 2> places;
    places[0] = addActNodes(scene.nodes, *gates[0], layout, s, -1, a + 1);
    places[1] = addActNodes(scene.nodes, *gates[1], layout, s, 1, a + 2);
    for (std::size_t side = 0; side < 2; ++side) {
        const ActPlace& gate = places[side];
        if (current.count[5] > 0 && gate.count[0] > 0) {
            const MapNode& from = scene.nodes[current.first[5]];
            const MapNode& to = scene.nodes[gate.first[0]];
            MapLink link;
            link.from = {from.x, from.y};
            link.to = {to.x, to.y};
            link.width = s;
            scene.links.push_back(link);
        }
        addActLinks(scene.links, scene.nodes, gate, *gates[side], false, 0, s);
    }
    return scene;
}

std::string biomeTitle(std::string_view name) {
    const qor::mapgen::Biome* biome = biomeOf(name);
    return std::string(biome ? biome->title : name);
}

std::string_view biomeHazard(std::string_view name) {
    const qor::mapgen::Biome* biome = biomeOf(name);
    if (!biome)
        return {};
    switch (biome->climate) {
        case qor::mapgen::Climate::Freezing:
            return " (bitter cold: slowed)";
        case qor::mapgen::Climate::Scorching:
            return " (searing heat: burns)";
        default:
            return {};
    }
}

std::vector<std::string> finishedActLines(const dm::RunMap& map) {
    std::vector<std::string> lines;
    const std::size_t from = map.acts.size() > 3 ? map.acts.size() - 3 : 0;
    for (std::size_t i = from; i < map.acts.size(); ++i) {
        const dm::MapAct& act = map.acts[i];
        const std::string_view gate = act.gateOut == 0 ? " - left gate" : act.gateOut == 1 ? " - right gate" : "";
        lines.push_back(fmt::format("Act {}: {}{}", i + 1 + map.dropped, biomeTitle(act.biome), gate));
    }
    return lines;
}

void drawLink(SDL_Renderer* renderer, const MapLink& link) {
    const float dx = link.to.x - link.from.x, dy = link.to.y - link.from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= 1))
        return;
    const float d = link.width;
    if (link.taken) {
        const float nx = -dy / length, ny = dx / length;
        SDL_SetRenderDrawColor(renderer, kTaken.r, kTaken.g, kTaken.b, kTaken.a);
        const int steps = static_cast<int>(std::floor(4 * d + 1e-4f));
        for (int i = 0; i <= steps; ++i) {
            const float t = -d + 0.5f * static_cast<float>(i);
            SDL_RenderLine(renderer, link.from.x + nx * t, link.from.y + ny * t, link.to.x + nx * t,
                           link.to.y + ny * t);
        }
        return;
    }
    const Rgba c = link.dim ? kDimPath : kPath;
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    const float side = std::max(2.2f * d, 1.5f);
    const float step = 7 * d;
    if (!(step > 0))
        return;
    for (float t = 3.5f * d; t < length; t += step) {
        const SDL_FRect dot{link.from.x + dx * t / length - side / 2, link.from.y + dy * t / length - side / 2, side,
                            side};
        SDL_RenderFillRect(renderer, &dot);
    }
}

std::optional<std::size_t> drawRunMap(SDL_Renderer* renderer, const RunMapDraw& with, const dm::RunMap& map, int w,
                                      int h, float s, float mouseX, float mouseY) {
    if (!with.font)
        return std::nullopt;
    Font& font = *with.font;
    const TextSizes t = textSizes(font, s);
    const float lh = t.lineHeight;
    const RunMapLayout l = runMapLayout(w, h, s, lh, map.fork.has_value(), map.acts.size());
    const float x = l.left, y = l.top, W = l.width, H = l.height;
    fillRect(renderer, x, y, W, H, {14, 11, 7, 252});
    outlineRect(renderer, x, y, W, H, {110, 90, 50, 255});

    const std::string title = fmt::format("The Vadov - depth {}", map.depth);
    drawText(font, title, t.normal, kGold, x + (W - font.measure(title, t.normal)) / 2, y + 14 * s);
    if (with.bestDepth) {
        const bool beaten = map.depth > *with.bestDepth;
        const std::string record = fmt::format("Record: depth {}{}", *with.bestDepth, beaten ? " - beaten!" : "");
        drawText(font, record, t.normal, beaten ? kGold : kGrey, x + W - 14 * s - font.measure(record, t.normal),
                 y + 14 * s);
    }

    const RunMapScene scene = buildRunMap(map, l, s);
    for (const MapLink& link : scene.links)
        drawLink(renderer, link);

    const float o = l.nodeSize;
    std::optional<std::size_t> hovered;
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        const MapNode& node = scene.nodes[n];
        const float r = 0.5f * o * node.scale;
        const float d = 1.2f * o * node.scale;
        Sprite* image = with.imageByName ? with.imageByName(node.look->category) : nullptr;
        if (image && !image->texture)
            image = nullptr;
        if (node.current)
            fillDisc(renderer, node.x, node.y, 0.5f * d + 4 * s, kGold);
        if (image) {
            const std::uint8_t m = node.onPath ? 110 : node.dim ? 80 : 255;
            SDL_SetTextureColorMod(image->texture, m, m, m);
            const SDL_FRect into{node.x - d / 2, node.y - d / 2, d, d};
            drawSprite(renderer, image, nullptr, &into);
            SDL_SetTextureColorMod(image->texture, 255, 255, 255);
        } else {
            fillDisc(renderer, node.x, node.y, r, {20, 16, 10, 255});
            Rgba inner = node.look->colour;
            if (node.onPath || node.dim) {
                inner.r /= 3;
                inner.g /= 3;
                inner.b /= 3;
            }
            fillDisc(renderer, node.x, node.y, r - 2 * s, inner);
            const int size = node.scale < 1 ? t.small : t.normal;
            const float tw = font.measure(node.look->letter, size);
            drawText(font, node.look->letter, size, node.onPath || node.dim ? kGrey : kLight, node.x - tw / 2,
                     node.y - font.lineHeight(size) / 2);
        }
        const float mx = mouseX - node.x, my = mouseY - node.y;
        if (mx * mx + my * my <= 1.6f * r * r)
            hovered = n;
    }

    const float e = l.rowStep;
    drawText(
        font,
        fmt::format("Act {}: {}{}", scene.actNumber, biomeTitle(map.current.biome), biomeHazard(map.current.biome)),
        t.normal, kLight, l.gridLeft - 0.5f * o, l.centreY + 2 * e + 0.75f * o);

    if (map.fork) {
        const std::array<const dm::MapAct*, 2> gates{&map.fork->first, &map.fork->second};
        const float k = 0.7f * (2 * e + 0.6f * o);
        const float gateX = l.gridLeft + 6.5f * l.columnStep;
        for (std::size_t side = 0; side < 2; ++side) {
            const dm::MapAct& act = *gates[side];
            if (shownRooms(act, 0) == 0)
                continue;
            const float top =
                side == 1 ? l.centreY + l.gateOffset + k + 0.2f * lh : l.centreY - l.gateOffset - k - 2.2f * lh;
            // The gate's first room sits at its level 0's column.
            const float left = gateX - 0.5f * o;
            drawText(font, fmt::format("{} gate - act {}", side == 0 ? "Left" : "Right", scene.actNumber + 1), t.normal,
                     kSand, left, top);
            drawText(font, biomeTitle(act.biome) + std::string(biomeHazard(act.biome)), t.normal, kSand, left,
                     top + lh);
        }
    }

    const std::vector<std::string> finished = finishedActLines(map);
    for (std::size_t i = 0; i < finished.size(); ++i)
        drawText(font, finished[i], t.normal, kGrey, x + 14 * s,
                 y + H - 14 * s - static_cast<float>(finished.size()) * lh + static_cast<float>(i) * lh);

    if (hovered) {
        const MapNode& node = scene.nodes[*hovered];
        const float tw = font.measure(node.look->name, t.normal);
        const float bw = tw + 8 * s, bh = lh + 4 * s;
        const float bx = node.x - bw / 2, by = node.y + 0.5f * o + 4 * s;
        fillRect(renderer, bx, by, bw, bh, {30, 24, 16, 235});
        outlineRect(renderer, bx, by, bw, bh, {150, 120, 60, 255});
        drawText(font, node.look->name, t.normal, kLight, bx + 4 * s, by + 2 * s);
    }
    return hovered;
}

} // namespace qorsdl::delveui
