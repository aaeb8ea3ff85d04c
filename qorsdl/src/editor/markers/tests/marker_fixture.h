#pragma once

// The marker tools on a real map editor without a window: an interface
// stand-in that snaps by the editor's setting and records the live
// previews, a clock the test moves, and a Dear ImGui context of the test's
// own fed mouse and keys frame by frame. The tool gets the world point
// straight from the test; the screen point moves with it at half scale so
// that two clicks at different places never make a double click.

#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/markers/marker_tools.h"
#include "qorsdl/src/imgui_host/tests/drawn_text.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl::markers::testing {

inline const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = [] {
        qor::testdata::ThingDbBuilder b;
        b.addType("Crate", {"CLASS = IMMOBILE"});
        b.addType("Chest", {"CLASS = IMMOBILE"});
        // Floors for the minimap's colours: images 5, 6 and 9.
        b.addFloor("Grass").images = {qor::things::ImageRef{5, 0, {}}};
        b.addFloor("Clear").images = {qor::things::ImageRef{6, 0, {}}};
        b.addFloor("Bare").images = {qor::things::ImageRef{9, 0, {}}};
        b.addNamedImage("WarriorChapterBegin8", qor::things::ImageRef{7, 0, {}});
        b.addNamedImage("QuestCastle", qor::things::ImageRef{8, 0, {}});
        return b.parsed();
    }();
    return db;
}

// What the tools ask of the editor's interface.
struct FakeUi : editor::EditorUi {
    std::optional<std::array<float, 2>> mouse;
    std::vector<editor::PreviewKey> previews;
    int drops = 0;
    std::optional<std::array<float, 2>> mouseWorld(const MapEditor&) const override { return mouse; }
    std::array<float, 2> snap(const MapEditor& e, std::array<float, 2> p) const override {
        if (e.settings.snap == 1)
            return {std::round(p[0] / 23) * 23, std::round(p[1] / 23) * 23};
        return p;
    }
    void setPreview(MapEditor&, const editor::PreviewKey& key, const editor::PreviewBuilder&) override {
        previews.push_back(key);
    }
    void dropPreview(MapEditor&) override { ++drops; }
};

inline qor::mapedit::DocObject crate(float x, float y) {
    qor::mapedit::DocObject o;
    o.typeName = "Crate";
    o.header.x = x;
    o.header.y = y;
    o.header.extent = 1;
    o.header.details.emplace();
    o.header.details->onPickup.emplace();
    o.header.details->decay = 0;
    return o;
}

using editor::testing::DrawnText;

class MarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor::EditorContext c;
        c.things = &things();
        c.mapsFolder = maps.path();
        c.userFolder = user.path();
        c.screenshotRun = true;
        c.clock = [this] { return ticks; };
        c.ui = [this](MapEditor&) {
            auto made = std::make_unique<FakeUi>();
            ui = made.get();
            return made;
        };
        c.markerTools = [](MapEditor& e) { return std::make_unique<MarkerTools>(e); };
        editor = std::make_unique<MapEditor>(std::move(c));
        MapEditor::NewMapOptions bare = editor->newMapOptions;
        bare.flooredSize = 0;
        bare.startInMiddle = false;
        editor->newMap(bare);
        tools = static_cast<MarkerTools*>(editor->markerTools.get());
        editor->viewCentre = {1000, 1000};
        editor->viewSize = {800, 600};
        editor->zoom = 1;
        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(4000, 4000);
        io.DeltaTime = 1.0f / 60;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        io.ConfigInputTrickleEventQueue = false;
        std::string ascii;
        for (char ch = ' '; ch < 127; ++ch)
            ascii += ch;
        for (int i = 0; i < 2; ++i)
            frame([&] { ImGui::TextUnformatted(ascii.c_str()); });
    }
    void TearDown() override {
        ImGui::DestroyContext(imgui);
        editor.reset();
    }

    // One frame: the tool's input at a world point, the window host, and
    // whatever else the test draws.
    void frame(const std::function<void()>& body = {}) {
        ImGui::NewFrame();
        if (inputAt) {
            tools->toolInput(*editor, *inputAt, hovered, rightClick);
            rightClick = false;
        }
        tools->drawWindows();
        if (body)
            body();
        ImGui::Render();
        glyphRuns = editor::testing::drawnGlyphRuns(editor::testing::RunGap::Pen);
    }
    void moveTo(std::array<float, 2> w, std::optional<ImVec2> screen = std::nullopt) {
        inputAt = w;
        const ImVec2 s = screen ? *screen : ImVec2(w[0] * 0.5f, w[1] * 0.5f);
        ImGui::GetIO().AddMousePosEvent(s.x, s.y);
    }
    void press(std::array<float, 2> w, std::optional<ImVec2> screen = std::nullopt) {
        moveTo(w, screen);
        ImGui::GetIO().AddMouseButtonEvent(0, true);
        frame();
    }
    void hold(std::array<float, 2> w, ImVec2 screen) {
        moveTo(w, screen);
        frame();
    }
    void release(std::array<float, 2> w, std::optional<ImVec2> screen = std::nullopt) {
        moveTo(w, screen);
        ImGui::GetIO().AddMouseButtonEvent(0, false);
        frame();
    }
    void click(std::array<float, 2> w) {
        press(w);
        release(w);
    }
    void rightClickAt(std::array<float, 2> w) {
        moveTo(w);
        rightClick = true;
        frame();
    }
    void key(ImGuiKey k) {
        ImGui::GetIO().AddKeyEvent(k, true);
        frame();
        ImGui::GetIO().AddKeyEvent(k, false);
        frame();
    }
    void modifiers(bool shift, bool ctrl) {
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Shift, shift);
        ImGui::GetIO().AddKeyEvent(ImGuiMod_Ctrl, ctrl);
    }
    // Enough frames for the next click not to pair with the last.
    void idle() {
        for (int i = 0; i < 30; ++i)
            frame();
    }

    std::uint32_t addWaypoint(std::uint32_t id, float x, float y, std::uint32_t flags = 1) {
        qor::mapedit::Edit edit;
        qor::map::WayPoints section = editor->document.wayPoints;
        section.waypoints.push_back({id, x, y, {}, flags, {}});
        setWaypoints(std::move(section.waypoints));
        return id;
    }
    void setWaypoints(std::vector<qor::map::Waypoint> list) {
        qor::mapedit::MapDocument& doc = editor->document;
        doc.wayPoints.waypoints = std::move(list);
    }
    const qor::map::Waypoint* waypoint(std::uint32_t id) const {
        for (const auto& w : editor->document.wayPoints.waypoints)
            if (w.id == id)
                return &w;
        return nullptr;
    }
    bool links(std::uint32_t from, std::uint32_t to, std::uint8_t classes = 0x80) const {
        const qor::map::Waypoint* w = waypoint(from);
        if (!w)
            return false;
        for (const auto& l : w->links)
            if (l.target == to && l.classes == classes)
                return true;
        return false;
    }
    // Gives the document a polygon over the corners (new points each).
    std::uint32_t addPolygon(const std::vector<std::array<float, 2>>& corners,
                             std::array<std::uint8_t, 3> ambient = {}) {
        qor::mapedit::MapDocument& doc = editor->document;
        qor::mapedit::Polygon p;
        p.name = "P" + std::to_string(doc.polygons.polygons.size() + 1);
        p.ambient = ambient;
        p.minimapGroup = 100;
        std::uint32_t next = 1;
        for (const auto& point : doc.polygons.points)
            next = std::max(next, point.id + 1);
        for (const auto& c : corners) {
            doc.polygons.points.push_back({next, c[0], c[1]});
            p.corners.push_back(next++);
        }
        doc.polygons.polygons.push_back(p);
        const std::uint32_t id = doc.nextPolygonId++;
        doc.polygonIds.push_back(id);
        return id;
    }
    std::vector<std::array<float, 2>> corners(std::uint32_t id) const {
        const qor::mapedit::MapDocument& doc = editor->document;
        std::vector<std::array<float, 2>> out;
        const auto index = doc.polygonIndex(id);
        if (!index)
            return out;
        for (std::uint32_t pid : doc.polygons.polygons[*index].corners)
            for (const auto& p : doc.polygons.points)
                if (p.id == pid)
                    out.push_back({p.x, p.y});
        return out;
    }
    void selectPolygons(std::set<std::uint32_t> ids) {
        qor::mapedit::Selection s;
        s.polygons = std::move(ids);
        editor->select(s, true);
    }
    std::uint64_t steps() const { return editor->absolutePosition(); }

    // The texts and line colours drawn in the last frame's draw lists.
    bool drewText(const std::string& text, ImU32 colour = 0) const {
        for (const DrawnText& run : glyphRuns)
            if (run.text.find(text) != std::string::npos && (colour == 0 || run.colour == colour))
                return true;
        return false;
    }
    // Where a text was drawn (blanks ignored), a little inside its first
    // glyph; the last such run with `last`. Fails the test when nowhere.
    ImVec2 where(const std::string& wanted, bool last = false) const {
        return editor::testing::whereDrawn(glyphRuns, wanted,
                                           last ? editor::testing::Pick::Last : editor::testing::Pick::First);
    }
    // The colour of the first glyph of a drawn text (blanks left out); 0
    // when it was not drawn.
    ImU32 colourOf(const std::string& squeezed) const {
        for (const DrawnText& run : glyphRuns)
            if (const std::size_t at = run.text.find(squeezed); at != std::string::npos)
                return run.colours[at];
        return 0;
    }
    // Presses and lets go of the left button at a screen point, a frame each.
    void clickScreen(ImVec2 p, const std::function<void()>& body = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(p.x, p.y);
        frame(body);
        io.AddMouseButtonEvent(0, true);
        frame(body);
        io.AddMouseButtonEvent(0, false);
        frame(body);
    }
    // Types into the focused box, then presses a key (Enter by default).
    void typeText(const std::string& text, ImGuiKey end = ImGuiKey_Enter, const std::function<void()>& body = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddInputCharactersUTF8(text.c_str());
        frame(body);
        // What the box shows beside it follows a frame later.
        frame(body);
        if (end == ImGuiKey_None)
            return;
        io.AddKeyEvent(end, true);
        frame(body);
        io.AddKeyEvent(end, false);
        frame(body);
    }
    void selectAllText(const std::function<void()>& body = {}) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiMod_Ctrl, true);
        io.AddKeyEvent(ImGuiKey_A, true);
        frame(body);
        io.AddKeyEvent(ImGuiKey_A, false);
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
        frame(body);
    }
    bool drewColour(ImU32 colour) const {
        for (const ImDrawList* list : ImGui::GetDrawData()->CmdLists)
            for (const ImDrawVert& v : list->VtxBuffer)
                if (v.col == colour)
                    return true;
        return false;
    }
    // One frame drawing the marker tools' map layers into the background.
    void drawMap() {
        frame([this] {
            ImDrawList* d = ImGui::GetBackgroundDrawList();
            tools->drawPolygons(*editor, d, {0, 0});
            tools->drawWaypoints(*editor, d, {0, 0}, editor->viewSize);
            tools->drawOverlay(*editor, d, {0, 0}, editor->viewSize);
        });
    }

    qor::testdata::TempFolder user{"qor-markers-user"};
    qor::testdata::TempFolder maps{"qor-markers-maps"};
    std::uint64_t ticks = 100000;
    std::unique_ptr<MapEditor> editor;
    MarkerTools* tools = nullptr;
    FakeUi* ui = nullptr;
    ImGuiContext* imgui = nullptr;
    std::optional<std::array<float, 2>> inputAt;
    bool hovered = true;
    bool rightClick = false;
    std::vector<DrawnText> glyphRuns;
};

} // namespace qorsdl::markers::testing
