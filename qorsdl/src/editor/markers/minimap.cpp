// The Minimap window: the whole map one picture a wall cell, two to four
// screen pixels a cell, drawn on the CPU into a 256 x 256 texture again only
// when the map or its pending changes change; over it, drawn each frame,
// the pending walls, polygons, objects, waypoints, the symmetry guides and
// the main view's frame. A click or drag on it moves the main view.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/marker_ids.h"
#include "mapedit/commands/polygon_queries.h"
#include "mapedit/grid/grid_geometry.h"
#include "mapedit/pending_overlay.h"
#include "qor/things/thing_db.h"
#include "qor/video/decoded_image.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/editor/markers/marker_queries.h"
#include "qorsdl/src/editor/markers/marker_view.h"
#include "qorsdl/src/imgui_host/texture_mirror.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <bitset>
#include <cstdint>

namespace qorsdl {
namespace markers {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba background{14, 12, 12, 255};
constexpr Rgba plainWall{230, 230, 230, 255};

void paint(std::vector<std::uint8_t>& pixels, int x, int y, const Rgba& c) {
    if (x < 0 || y < 0 || x >= minimapSide || y >= minimapSide)
        return;
    std::copy(c.begin(), c.end(), pixels.begin() + (static_cast<std::ptrdiff_t>(y) * minimapSide + x) * 4);
}

// The floor tile the middle of a wall cell lies on.
std::optional<qor::mapedit::FloorCell> floorCellOf(int x, int y) {
    return qor::mapedit::tileAt({23.0f * static_cast<float>(x) + 11.5f, 23.0f * static_cast<float>(y) + 11.5f});
}

// The same for every pixel, worked out once: the picture is rendered again
// after every edit.
struct LatticeTable {
    std::vector<std::int16_t> x, y; // y below -1: no tile cell
    LatticeTable() : x(65536), y(65536, -2) {
        for (int py = 0; py < minimapSide; ++py)
            for (int px = 0; px < minimapSide; ++px)
                if (const auto c = floorCellOf(px, py)) {
                    x[static_cast<std::size_t>(py * minimapSide + px)] = c->x;
                    y[static_cast<std::size_t>(py * minimapSide + px)] = c->y;
                }
    }
};

const LatticeTable& lattice() {
    static const LatticeTable table;
    return table;
}

// The colours of the 256 floor kinds a tile can name, each asked once.
struct ColourCache {
    const TileColourOf& colourOf;
    std::array<Rgba, 256> colours{};
    std::bitset<256> known;
    const Rgba& operator()(std::uint8_t type) {
        if (!known.test(type)) {
            colours[type] = colourOf(type);
            known.set(type);
        }
        return colours[type];
    }
};

Rgba floorColour(const qor::mapedit::MapDocument& doc, int x, int y, ColourCache& colours) {
    const auto at = static_cast<std::size_t>(y * minimapSide + x);
    const LatticeTable& l = lattice();
    if (l.y[at] < -1)
        return background;
    const qor::map::FloorTile* tile = doc.tileAt(l.x[at], l.y[at]);
    return tile ? colours(tile->tile) : background;
}

std::bitset<65536> cellSet(const auto& walls) {
    std::bitset<65536> set;
    for (const auto& w : walls)
        if (w.x < 256 && w.y < 256)
            set.set(w.y * 256 + w.x);
    return set;
}

} // namespace

std::vector<std::uint8_t> renderMinimap(const qor::mapedit::MapDocument& doc,
                                        const qor::mapedit::PendingOverlay* overlay, const TileColourOf& colourOf) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(minimapSide) * minimapSide * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        std::copy(background.begin(), background.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i));
    ColourCache colours{colourOf, {}, {}};
    const LatticeTable& l = lattice();
    for (std::size_t at = 0; at < l.y.size(); ++at) {
        if (l.y[at] < -1)
            continue;
        if (const qor::map::FloorTile* tile = doc.tileAt(l.x[at], l.y[at])) {
            const Rgba& c = colours(tile->tile);
            std::copy(c.begin(), c.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at * 4));
        }
    }

    const std::bitset<65536> secret = cellSet(doc.secretWalls.walls);
    const std::bitset<65536> breakable = cellSet(doc.destructableWalls.walls);
    const std::bitset<65536> window = cellSet(doc.windowWalls.walls);
    for (const auto& [cell, wall] : doc.walls) {
        const std::size_t at = std::size_t{cell.y} * 256 + cell.x;
        Rgba c = plainWall;
        if (secret.test(at))
            c = {80, 144, 255, 255};
        else if (breakable.test(at))
            c = {255, 90, 74, 255};
        else if (window.test(at))
            c = {90, 230, 230, 255};
        paint(pixels, cell.x, cell.y, c);
    }

    if (!overlay)
        return pixels;
    // A changed floor cell repaints the wall cells whose middle lies on it.
    auto repaintFloor = [&](std::int16_t col, std::int16_t row) {
        for (int y = row - 1; y <= row + 3; ++y)
            for (int x = col - 2; x <= col + 2; ++x) {
                if (x < 0 || y < 0 || x >= minimapSide || y >= minimapSide)
                    continue;
                const auto at = static_cast<std::size_t>(y * minimapSide + x);
                if (l.x[at] == col && l.y[at] == row)
                    paint(pixels, x, y, floorColour(doc, x, y, colours));
            }
    };
    for (const auto& t : overlay->pendingTiles)
        repaintFloor(t.col, t.row);
    for (const auto& t : overlay->hiddenTiles)
        repaintFloor(t.col, t.row);
    for (const auto& w : overlay->wallItems)
        if (w.mark == 0 && w.overExisting == 0)
            paint(pixels, w.wall[0], w.wall[1], plainWall);
    return pixels;
}

} // namespace markers

std::array<std::uint8_t, 4> MarkerTools::tileColour(std::int32_t tileType) {
    if (const auto at = minimapColours.find(tileType); at != minimapColours.end())
        return at->second;
    std::array<std::uint8_t, 4> colour{64, 64, 64, 255};
    const qor::things::ThingDb* db = editor.context.things;
    if (db && tileType >= 0 && static_cast<std::size_t>(tileType) < db->floors.size()) {
        const auto& images = db->floors[static_cast<std::size_t>(tileType)].images;
        const qor::video::DecodedImage* image = !images.empty() && decodeImage ? decodeImage(images.front()) : nullptr;
        if (image && image->width > 0 && image->height > 0) {
            std::uint64_t sum[3] = {0, 0, 0}, n = 0;
            const std::size_t count =
                std::min(image->pixels.size() / 4, static_cast<std::size_t>(image->width) * image->height);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t* p = image->pixels.data() + i * 4;
                if (p[3] < 128)
                    continue;
                sum[0] += p[0];
                sum[1] += p[1];
                sum[2] += p[2];
                ++n;
            }
            if (n > 0)
                colour = {static_cast<std::uint8_t>(sum[0] / n), static_cast<std::uint8_t>(sum[1] / n),
                          static_cast<std::uint8_t>(sum[2] / n), 255};
        }
    }
    return minimapColours[tileType] = colour;
}

void MarkerTools::buildMinimap() {
    const editor::EditorSession::PendingOverlayView pending =
        editor.session ? editor.session->pendingOverlay() : editor::EditorSession::PendingOverlayView{};
    minimapPixels = markers::renderMinimap(editor.document, pending.overlay,
                                           [this](std::int32_t type) { return tileColour(type); });
    SDL_Renderer* renderer = editor.context.renderer;
    if (!minimapTexture && renderer) {
        minimapTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                           markers::minimapSide, markers::minimapSide);
        if (minimapTexture)
            SDL_SetTextureScaleMode(minimapTexture, SDL_SCALEMODE_NEAREST);
    }
    if (minimapTexture) {
        SDL_UpdateTexture(minimapTexture, nullptr, minimapPixels.data(), markers::minimapSide * 4);
        editor::keepTexturePixels(minimapTexture, minimapPixels.data(), markers::minimapSide, markers::minimapSide,
                                  markers::minimapSide * 4, SDL_PIXELFORMAT_ABGR8888);
    }
    historyMark = std::array<std::uint64_t, 2>{editor.documentGeneration, editor.history.revision};
    overlayMark = pending.version;
}

void MarkerTools::legendSwatch(ImU32 colour, bool crossed, const std::string& text, const char* hint) {
    const float size = 0.8f * ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float top = at.y + (ImGui::GetTextLineHeight() - size) / 2;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(ImVec2(at.x, top), ImVec2(at.x + size, top + size), colour);
    if (crossed)
        draw->AddLine(ImVec2(at.x + size, top), ImVec2(at.x, top + size), IM_COL32(230, 90, 90, 255), 1.5f);
    ImGui::Dummy(ImVec2(size, ImGui::GetTextLineHeight()));
    ImGui::SameLine();
    ImGui::TextUnformatted(text.c_str());
    hoverHint(hint);
}

void MarkerTools::minimapWindow() {
    editor::PanelWindows windows(editor);
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(560 * s, 600 * s), ImGuiCond_FirstUseEver);
    if (!windows.begin("Minimap", &minimapWindowOpen)) {
        windows.end();
        return;
    }
    const editor::EditorSession::PendingOverlayView pending =
        editor.session ? editor.session->pendingOverlay() : editor::EditorSession::PendingOverlayView{};
    const std::array<std::uint64_t, 2> mark{editor.documentGeneration, editor.history.revision};
    if (minimapPixels.empty() || (editor.context.renderer && !minimapTexture) || historyMark != mark ||
        overlayMark != pending.version)
        buildMinimap();
    if (minimapFocusing || minimapZoom != lastMinimapZoom)
        recentre = true;
    lastMinimapZoom = minimapZoom;

    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Zoom");
    for (int z = 2; z <= 4; ++z) {
        ImGui::SameLine();
        const std::string label = fmt::format("{}x", z);
        if (ImGui::RadioButton(label.c_str(), minimapZoom == z))
            minimapZoom = z;
        hoverHint("Pixels a wall cell.");
    }
    sameLineIfFits("Go to Centre");
    if (ImGui::Button("Go to Centre")) {
        editor.viewCentre = {2944.0f, 2944.0f};
        recentre = true;
    }
    hoverHint("The main view to the map's centre (where the symmetry guides cross).");

    ImGui::Checkbox("Guides", &minimapGuides);
    hoverHint("The two diagonals (the old editor's Divide1 / Divide2): the axes Spin / mirror copies across.");
    const float boxRoom = ImGui::CalcTextSize(" WW").x;
    for (auto [label, flag] : {std::pair<const char*, bool*>{"Polygons", &minimapPolygons},
                               {"Objects", &minimapObjects},
                               {"Waypoints", &minimapWaypoints}}) {
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(label).x + boxRoom <=
            right)
            ImGui::SameLine();
        ImGui::Checkbox(label, flag);
    }

    std::size_t pendingWalls = 0, removedWalls = 0;
    if (pending.overlay)
        for (const auto& w : pending.overlay->wallItems) {
            pendingWalls += w.mark == 1;
            removedWalls += w.mark == 2;
        }
    if (pendingWalls > 0)
        legendSwatch(IM_COL32(255, 48, 48, 255), false,
                     fmt::format("{}{}", pendingWalls, pendingWalls == 1 ? " pending wall" : " pending walls"),
                     "New or changed walls not published yet: only QoR Core players see them, and nothing in the game "
                     "is blocked by them.");
    if (removedWalls > 0) {
        if (pendingWalls > 0)
            ImGui::SameLine(0, 16 * s);
        legendSwatch(IM_COL32(120, 14, 14, 255), true, fmt::format("{} removed, still in the game", removedWalls),
                     "Walls the working copy removed: the game keeps them (they still block) until a publish.");
    }

    const float zoom = static_cast<float>(minimapZoom);
    const float side = markers::minimapSide * zoom;
    ImGui::BeginChild("##mm", ImVec2(0, 0), ImGuiChildFlags_Borders, ImGuiWindowFlags_HorizontalScrollbar);
    if (recentre) {
        const ImVec2 room = ImGui::GetContentRegionAvail();
        ImGui::SetScrollX(std::max(0.0f, editor.viewCentre[0] / 23 * zoom - room.x / 2));
        ImGui::SetScrollY(std::max(0.0f, editor.viewCentre[1] / 23 * zoom - room.y / 2));
        recentre = false;
    }
    ImGui::InvisibleButton("##mmmap", ImVec2(side, side));
    const ImVec2 t = ImGui::GetItemRectMin();
    const auto at = [&](float wx, float wy) { return ImVec2(t.x + wx / 23 * zoom, t.y + wy / 23 * zoom); };
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (minimapTexture)
        draw->AddImage(static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(minimapTexture)), t,
                       ImVec2(t.x + side, t.y + side));
    if (pending.overlay)
        for (const auto& w : pending.overlay->wallItems) {
            const ImVec2 a(t.x + w.wall[0] * zoom, t.y + w.wall[1] * zoom);
            const ImVec2 b(a.x + zoom, a.y + zoom);
            if (w.mark == 1) {
                draw->AddRectFilled(ImVec2(a.x - 1, a.y - 1), ImVec2(b.x + 1, b.y + 1), IM_COL32(255, 48, 48, 255));
            } else if (w.mark == 2) {
                draw->AddRectFilled(a, b, IM_COL32(120, 14, 14, 255));
                draw->AddLine(ImVec2(b.x, a.y), ImVec2(a.x, b.y), IM_COL32(230, 90, 90, 255), 1.0f);
            }
        }
    const qor::mapedit::MapDocument& doc = editor.document;
    if (minimapPolygons) {
        const std::vector<std::uint32_t> ids = qor::mapedit::polygonIds(doc);
        for (std::size_t i = 0; i < doc.polygons.polygons.size() && i < ids.size(); ++i) {
            std::vector<ImVec2> points;
            for (const auto& c : qor::mapedit::cornerPositions(doc, i))
                if (markers::finitePoint(c.x, c.y))
                    points.push_back(at(c.x, c.y));
            if (points.size() < 2)
                continue;
            const bool selected = editor.selection.polygons.contains(ids[i]);
            draw->AddPolyline(points.data(), static_cast<int>(points.size()),
                              selected ? IM_COL32(255, 210, 60, 255) : IM_COL32(120, 200, 255, 170), ImDrawFlags_Closed,
                              selected ? 2.0f : 1.0f);
        }
    }
    if (minimapObjects)
        for (const auto& [id, o] : doc.objects) {
            if (o.carrier != 0 || !markers::finitePoint(o.header.x, o.header.y))
                continue;
            const ImVec2 p = at(o.header.x, o.header.y);
            draw->AddRectFilled(p, ImVec2(p.x + 1.5f, p.y + 1.5f), IM_COL32(255, 230, 120, 200));
        }
    if (minimapWaypoints)
        for (const auto& w : doc.wayPoints.waypoints) {
            if (!markers::finitePoint(w.x, w.y))
                continue;
            draw->AddCircleFilled(at(w.x, w.y), 1.8f,
                                  (w.flags & 1) ? IM_COL32(60, 220, 120, 255) : IM_COL32(140, 140, 140, 255));
        }
    if (minimapGuides) {
        const ImU32 guide = IM_COL32(255, 120, 200, 170);
        draw->AddLine(t, ImVec2(t.x + side, t.y + side), guide, 1.5f);
        draw->AddLine(ImVec2(t.x + side, t.y), ImVec2(t.x, t.y + side), guide, 1.5f);
        draw->AddCircle(ImVec2(t.x + side / 2, t.y + side / 2), 4, IM_COL32(255, 120, 200, 200), 0, 1.0f);
    }
    const float viewZoom = editor.zoom > 0 ? editor.zoom : 1;
    const float left = editor.viewCentre[0] - editor.viewSize[0] / (2 * viewZoom);
    const float top = editor.viewCentre[1] - editor.viewSize[1] / (2 * viewZoom);
    if (markers::finitePoint(left, top))
        draw->AddRect(at(left, top), at(left + editor.viewSize[0] / viewZoom, top + editor.viewSize[1] / viewZoom),
                      IM_COL32(255, 255, 255, 230), 0, 0, 1.5f);

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (ImGui::IsItemActive())
        editor.viewCentre = {std::clamp((mouse.x - t.x) / zoom * 23, 0.0f, 5888.0f),
                             std::clamp((mouse.y - t.y) / zoom * 23, 0.0f, 5888.0f)};
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("Cell %d, %d (click or drag to move the view)", static_cast<int>((mouse.x - t.x) / zoom),
                          static_cast<int>((mouse.y - t.y) / zoom));
    ImGui::EndChild();
    windows.end();
}

} // namespace qorsdl
