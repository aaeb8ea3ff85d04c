#include "editor_fixture.h"

#include <cstdio>

namespace qorsdl::editor::testing {
namespace {

using qor::mapedit::Chord;
using qor::mapedit::Command;
using qor::mapedit::formatChord;

struct Row {
    const char* id;
    const char* label;
    const char* menu;
    const char* shortcut;
};

// Every command of the editor's own, in registration order.
constexpr Row rows[] = {
    {"file.new", "New Map...", "File", "Ctrl+N"},
    {"file.open", "Open...", "File", "Ctrl+O"},
    {"file.save", "Save", "File", "Ctrl+S"},
    {"file.saveAs", "Save As...", "File", "Ctrl+Shift+S"},
    {"file.validate", "Validate", "File", "F7"},
    {"file.recover", "Open Autosave...", "File", ""},
    {"file.close", "Close Editor", "File", "Ctrl+W"},
    {"edit.undo", "Undo", "Edit", "Ctrl+Z"},
    {"edit.redo", "Redo", "Edit", "Ctrl+Y"},
    {"edit.cut", "Cut", "Edit", "Ctrl+X"},
    {"edit.copy", "Copy", "Edit", "Ctrl+C"},
    {"edit.paste", "Paste", "Edit", "Ctrl+V"},
    {"edit.duplicate", "Duplicate", "Edit", "Ctrl+D"},
    {"edit.delete", "Delete", "Edit", "Delete"},
    {"edit.areaCopy", "Copy Area", "Edit", "Ctrl+Shift+C"},
    {"edit.copyCoords", "Copy Coordinates", "Edit", ""},
    {"edit.copyExtents", "Copy Extents", "Edit", ""},
    {"edit.copyWaypoints", "Copy Waypoint Ids", "Edit", ""},
    {"edit.nudgeLeft", "Nudge Left", "Edit", "Left"},
    {"edit.nudgeRight", "Nudge Right", "Edit", "Right"},
    {"edit.nudgeUp", "Nudge Up", "Edit", "Up"},
    {"edit.nudgeDown", "Nudge Down", "Edit", "Down"},
    {"edit.nudgeCellLeft", "Nudge a Cell Left", "Edit", "Shift+Left"},
    {"edit.nudgeCellRight", "Nudge a Cell Right", "Edit", "Shift+Right"},
    {"edit.nudgeCellUp", "Nudge a Cell Up", "Edit", "Shift+Up"},
    {"edit.nudgeCellDown", "Nudge a Cell Down", "Edit", "Shift+Down"},
    {"select.all", "Select All", "Select", "Ctrl+A"},
    {"select.none", "Deselect / Cancel", "Select", "Escape"},
    {"select.invert", "Invert Selection", "Select", "Ctrl+I"},
    {"select.sameType", "Select Same Type", "Select", "Shift+T"},
    {"select.shapeBox", "Box Select", "Select", ""},
    {"select.shape45", "45-Degree Box Select", "Select", "Ctrl+Shift+D"},
    {"select.shapeLasso", "Lasso Select", "Select", ""},
    {"select.filterObjects", "Pick Objects", "Select", ""},
    {"select.filterWalls", "Pick Walls", "Select", ""},
    {"select.filterTiles", "Pick Floor Tiles", "Select", ""},
    {"select.filterWaypoints", "Pick Waypoints", "Select", ""},
    {"view.frame", "Frame Selection", "View", "F"},
    {"view.zoomIn", "Zoom In", "View", "="},
    {"view.zoomOut", "Zoom Out", "View", "-"},
    {"view.zoomReset", "Actual Size", "View", "0"},
    {"view.grid", "Grid: Off / Wall Cells / Floor Tiles", "View", "Ctrl+K"},
    {"view.floor", "Floor", "View", ""},
    {"view.edges", "Floor Edges", "View", ""},
    {"view.walls", "Walls", "View", "F6"},
    {"view.objects", "Objects", "View", ""},
    {"view.waypoints", "Waypoints", "View", ""},
    {"view.polygons", "Polygons", "View", ""},
    {"view.lighting", "Lighting Preview", "View", "L"},
    {"view.seeThroughWalls", "See-Through Walls Near the View Centre", "View", ""},
    {"view.labelTypes", "Labels: Type Names", "View", ""},
    {"view.labelScriptNames", "Labels: Script Names", "View", ""},
    {"view.labelExtents", "Labels: Extents", "View", ""},
    {"view.facing", "Facing Arrows", "View", ""},
    {"view.markDisabled", "Mark Disabled Objects", "View", ""},
    {"view.schematic", "Schematic Overlay", "View", "Ctrl+F"},
    {"view.extents", "Extents: Hidden / Colliding / All", "View", "F8"},
    {"view.palette", "Command Palette", "View", "Ctrl+P"},
    {"help.palette", "Command Palette (F1)", "Help", "F1"},
    {"tool.select", "Select", "Tools", "1"},
    {"tool.wall", "Wall Tool", "Tools", "2"},
    {"tool.floor", "Floor Tool", "Tools", "3"},
    {"tool.object", "Object Tool", "Tools", "4"},
    {"tool.waypoint", "Waypoint Tool", "Tools", "5"},
    {"tool.edge", "Edge Tool", "Tools", "6"},
    {"tool.polygon", "Polygon Tool", "Tools", "7"},
    {"tool.toggle", "Previous Tool", "Tools", "`"},
    {"tool.eyedropper", "Eyedropper", "Tools", "I"},
    {"brush.bigger", "Bigger Brush", "Tools", "]"},
    {"brush.smaller", "Smaller Brush", "Tools", "["},
    {"edges.recompute", "Recompute Edges", "Tools", "Ctrl+E"},
    {"window.edgeRules", "Edge Rules...", "Window", ""},
    {"view.specialWalls", "Tint Special Walls", "View", "F11"},
    {"view.pendingShaded", "Pending Changes: Shaded", "View", ""},
    {"view.pendingFinal", "Pending Changes: As Final", "View", ""},
    {"view.pendingHidden", "Pending Changes: Hidden", "View", ""},
    {"view.pendingPublished", "Show Published / Working Copy", "View", "G"},
    {"window.layers", "Layers", "Window", "Ctrl+Shift+L"},
    {"window.properties", "Properties", "Window", "Ctrl+Shift+O"},
    {"window.tool", "Tool Options", "Window", "Ctrl+Shift+T"},
    {"window.history", "History", "Window", "Ctrl+Shift+H"},
    {"window.problems", "Problems", "Window", "Ctrl+Shift+P"},
    {"window.chat", "Chat", "Window", ""},
    {"window.resetLayout", "Reset Layout", "Window", ""},
    {"window.settings", "Editor Settings...", "Window", "Ctrl+,"},
    {"help.keys", "Keyboard Shortcuts...", "Help", "Ctrl+Shift+K"},
    {"help.about", "About the Map Editor", "Help", ""},
};

TEST_F(EditorTest, TheEditorRegistersItsEightySevenCommandsInMenuOrder) {
    MapEditor& e = open();
    const auto& list = e.registry.commands();
    ASSERT_GE(list.size(), std::size(rows));
    EXPECT_EQ(std::size(rows), 87u);
    std::printf("%-24s %-40s %-7s %-13s %-7s %s\n", "id", "label", "menu", "shortcut", "enabled", "checked");
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Command& c = list[i];
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(c.id, rows[i].id);
        EXPECT_EQ(c.label, rows[i].label);
        EXPECT_EQ(c.menu, rows[i].menu);
        EXPECT_EQ(formatChord(c.defaultChord), rows[i].shortcut);
        EXPECT_TRUE(c.action);
        std::printf("%-24s %-40s %-7s %-13s %-7s %s\n", c.id.c_str(), c.label.c_str(), c.menu.c_str(),
                    formatChord(c.defaultChord).c_str(), e.registry.enabled(c.id) ? "yes" : "no",
                    !c.checkedTest    ? "-"
                    : c.checkedTest() ? "on"
                                      : "off");
    }
    // The play view's three follow the editor's own.
    EXPECT_EQ(list[87].id, "play.pause");
    EXPECT_EQ(list[88].id, "play.release");
    EXPECT_EQ(list[89].id, "play.fullWindow");
    EXPECT_EQ(e.registry.find("tool.object")->hint, "Objects from the content browser.");
    EXPECT_EQ(e.registry.find("view.walls")->hint, "Shows or hides this layer.");
    EXPECT_EQ(e.registry.find("view.specialWalls")->hint, "Secret walls blue, breakable red, windows cyan.");
}

TEST_F(EditorTest, ShortcutsReachTheirCommands) {
    MapEditor& e = open();
    struct Case {
        Chord chord;
        const char* id;
    };
    for (const Case& k :
         {Case{{false, false, false, "6"}, "tool.edge"}, Case{{false, false, false, "7"}, "tool.polygon"},
          Case{{false, false, false, "`"}, "tool.toggle"}, Case{{false, false, false, "F7"}, "file.validate"},
          Case{{true, false, false, ","}, "window.settings"}, Case{{false, true, false, "F1"}, "play.release"}}) {
        SCOPED_TRACE(k.id);
        const Command* c = e.registry.byShortcut(k.chord);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->id, k.id);
    }
}

TEST_F(EditorTest, SelectionCommandsWaitForASelection) {
    MapEditor& e = open();
    for (const char* id : {"edit.cut", "edit.copy", "edit.duplicate", "edit.delete", "select.sameType",
                           "edit.copyExtents", "edit.copyWaypoints", "edit.undo", "edit.redo", "window.chat"})
        EXPECT_FALSE(e.registry.enabled(id)) << id;
    EXPECT_TRUE(e.registry.enabled("edit.paste"));
    e.apply(addObject(e.document));
    const std::size_t objects = e.document.objects.size();
    EXPECT_FALSE(e.registry.run("edit.delete"));
    EXPECT_EQ(e.document.objects.size(), objects);
    Selection one;
    one.objects = {1};
    e.select(one);
    for (const char* id : {"edit.cut", "edit.copy", "edit.duplicate", "edit.delete", "select.sameType", "edit.undo"})
        EXPECT_TRUE(e.registry.enabled(id)) << id;
}

TEST_F(EditorTest, ToolsRememberTheOneBefore) {
    MapEditor& e = open();
    e.registry.run("tool.wall");
    e.registry.run("tool.wall");
    EXPECT_EQ(e.tool, MapEditor::Tool::Wall);
    EXPECT_EQ(e.previousTool, MapEditor::Tool::Select);
    e.registry.run("tool.edge");
    e.registry.run("tool.select");
    e.registry.run("tool.toggle");
    EXPECT_EQ(e.tool, MapEditor::Tool::Edge);
    EXPECT_EQ(e.previousTool, MapEditor::Tool::Select);
    EXPECT_TRUE(e.registry.find("tool.edge")->checkedTest());
}

TEST_F(EditorTest, BrushZoomGridAndExtentsKeepToTheirBounds) {
    MapEditor& e = open();
    e.brushSize = 16;
    e.registry.run("brush.bigger");
    EXPECT_EQ(e.brushSize, 16);
    e.brushSize = 1;
    e.registry.run("brush.smaller");
    EXPECT_EQ(e.brushSize, 1);
    e.zoom = 14;
    e.registry.run("view.zoomIn");
    EXPECT_EQ(e.zoom, 16.0f);
    e.zoom = 0.15f;
    e.registry.run("view.zoomOut");
    EXPECT_EQ(e.zoom, 0.125f);
    e.registry.run("view.zoomReset");
    EXPECT_EQ(e.zoom, 1.0f);
    for (const char* id : {"view.grid", "view.extents"}) {
        int& value = std::string(id) == "view.grid" ? e.settings.layers.grid : e.settings.layers.extents;
        value = 2;
        e.registry.run(id);
        EXPECT_EQ(value, 0) << id;
        EXPECT_FALSE(e.registry.find(id)->checkedTest()) << id;
        e.registry.run(id);
        EXPECT_TRUE(e.registry.find(id)->checkedTest()) << id;
    }
}

TEST_F(EditorTest, ThePublishedViewFlipsBackToWhatWasSet) {
    MapEditor& e = open();
    e.registry.run("view.pendingFinal");
    e.registry.run("view.pendingPublished");
    EXPECT_EQ(e.settings.layers.pendingView, 2);
    EXPECT_EQ(e.statusText, "Showing the published map (G: the working copy)");
    e.registry.run("view.pendingPublished");
    EXPECT_EQ(e.settings.layers.pendingView, 1);
    EXPECT_EQ(e.statusText, "Showing the working copy (G: the published map)");
    // Already hidden with nothing else remembered: back to Shaded.
    e.registry.run("view.pendingHidden");
    e.rememberedPendingView = 2;
    e.registry.run("view.pendingPublished");
    EXPECT_EQ(e.settings.layers.pendingView, 0);
}

TEST_F(EditorTest, CopyCoordinatesAndLayersThatRedraw) {
    MapEditor& e = open();
    e.registry.run("edit.copyCoords");
    EXPECT_EQ(e.statusText, "Copied 2944.0, 2944.0");
    const auto before = e.layerGeneration;
    e.registry.run("view.floor");
    EXPECT_EQ(e.layerGeneration, before + 1);
    EXPECT_FALSE(e.settings.layers.floor);
    e.registry.run("view.waypoints");
    EXPECT_EQ(e.layerGeneration, before + 1);
    EXPECT_FALSE(e.settings.layers.waypoints);
}

TEST_F(EditorTest, RequestsAndPanelsFromTheirCommands) {
    MapEditor& e = open();
    e.showProblems = false;
    e.registry.run("file.validate");
    EXPECT_TRUE(e.showProblems);
    e.registry.run("window.problems");
    EXPECT_FALSE(e.showProblems);
    e.registry.run("file.new");
    EXPECT_TRUE(e.newMapRequested);
    e.registry.run("help.palette");
    EXPECT_TRUE(e.paletteOpen);
    EXPECT_TRUE(e.paletteFocus);
    e.registry.run("edit.areaCopy");
    EXPECT_TRUE(e.areaCopyArmed);
    EXPECT_EQ(e.statusText, "Copy area: drag a box on the map (Escape cancels)");
    e.registry.run("file.saveAs");
    EXPECT_TRUE(e.saveAsOpen);
    e.registry.run("select.shape45");
    EXPECT_EQ(e.settings.regionShape, 1);
    e.registry.run("select.filterTiles");
    EXPECT_TRUE(e.settings.pick.tiles);
    e.registry.run("window.resetLayout");
    EXPECT_TRUE(e.resetLayoutRequested);
    // The settings window opens from its command however often it runs; its
    // own close button shuts it.
    e.registry.run("window.settings");
    e.registry.run("window.settings");
    EXPECT_TRUE(e.settingsRequested);
}

TEST_F(EditorTest, TheChatPanelCommandNeedsASession) {
    FakeSession session;
    EditorContext c = context();
    c.session = &session;
    MapEditor& e = open(std::move(c));
    EXPECT_TRUE(e.registry.enabled("window.chat"));
    e.registry.run("window.chat");
    EXPECT_TRUE(e.chat.visible);
    EXPECT_TRUE(e.registry.find("window.chat")->checkedTest());
}

} // namespace
} // namespace qorsdl::editor::testing
