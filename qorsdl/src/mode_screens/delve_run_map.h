#pragma once

// The map of a Delving run: the current act's six levels of rooms with the
// party's path, the two acts behind the guardian's gates, the acts left
// behind, the depth and the best record. The layout, the nodes and the links
// are pure functions of the output size, the HUD scale, the line height and
// the run map, shared by the drawing and the run panel's hit test. Every
// list of the host's run map is read only inside its bounds.

#include "qorsdl/src/mode_screens/delve_draw.h"

#include "modes/delve/messages/delve_messages.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

class Font;
struct Sprite;

namespace delveui {

// A room's look: letter, name, the picture's category and its colour.
struct RoomLook {
    std::string_view letter;
    std::string_view name;
    std::string_view category;
    Rgba colour;
};
// The row of a room kind (kinds above 6 take row 6).
const RoomLook& roomLook(std::uint8_t kind);
// The row of a mystery's revealed kind; null above 6.
const RoomLook* revealedLook(std::uint8_t kind);

struct RunMapLayout {
    SDL_FRect toggle{};
    float nodeSize = 0;   // o
    float width = 0;      // W
    float span = 0;       // m, in columns
    float columnStep = 0; // c
    float rowStep = 0;    // e
    float gateOffset = 0; // g
    float height = 0;     // H
    float left = 0, top = 0;
    float centreY = 0; // cy
    float gridLeft = 0;
    SDL_FRect panel() const { return {left, top, width, height}; }
};
// The run panel's toggle button, the same with or without a run.
SDL_FRect toggleRect(int w, int h, float s);
RunMapLayout runMapLayout(int w, int h, float s, float lineHeight, bool gates, std::size_t finishedActs);

struct MapNode {
    float x = 0, y = 0;
    const RoomLook* look = nullptr;
    float scale = 1;
    bool onPath = false, current = false, dim = false;
};
struct MapLink {
    SDL_FPoint from{}, to{};
    float width = 1; // the width parameter: s times the start node's scale
    bool taken = false, dim = false;
};
struct RunMapScene {
    std::uint32_t actNumber = 1;
    std::vector<MapNode> nodes;
    std::vector<MapLink> links;
};

// The rooms a level shows: at most i + 1 (level 5 one), at most its list.
std::size_t shownRooms(const qor::server::delvemap::MapAct& act, std::size_t level);
// The jitter unit, -11 to 11, of a room by its act's biome hash and seed.
int jitterUnit(std::uint32_t biomeHash, std::uint32_t seed, std::size_t level, std::size_t room);
std::uint32_t biomeHash(std::string_view name);
// The nodes (current act, then the left and the right gate) and the links in
// drawing order.
RunMapScene buildRunMap(const qor::server::delvemap::RunMap& map, const RunMapLayout& layout, float s);

// A biome's title (the name when unknown) and its climate's hazard text.
std::string biomeTitle(std::string_view name);
std::string_view biomeHazard(std::string_view name);
// The finished acts' lines, oldest of the last three first.
std::vector<std::string> finishedActLines(const qor::server::delvemap::RunMap& map);

struct RunMapDraw {
    Font* font = nullptr;
    std::function<Sprite*(std::string_view)> imageByName;
    std::optional<std::uint16_t> bestDepth; // the first record's
};
void drawLink(SDL_Renderer* renderer, const MapLink& link);
// The open map; the index of the hovered node, if any.
std::optional<std::size_t> drawRunMap(SDL_Renderer* renderer, const RunMapDraw& with,
                                      const qor::server::delvemap::RunMap& map, int w, int h, float s, float mouseX,
                                      float mouseY);

} // namespace delveui
} // namespace qorsdl
