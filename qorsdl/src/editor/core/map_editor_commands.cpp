// The editor's own commands: every id with its label, menu, default
// shortcut, hint, action and tests, in the order the menus list them.

#include "qorsdl/src/editor/core/map_editor.h"

#include <algorithm>
#include <cstring>

namespace qorsdl {

void MapEditor::chooseTool(Tool chosen) {
    if (chosen == tool)
        return;
    previousTool = tool;
    tool = chosen;
}

void MapEditor::toggleTool() {
    std::swap(tool, previousTool);
}

void MapEditor::registerCommands() {
    using Test = std::function<bool()>;
    auto add = [this](const char* id, const char* label, const char* menu, const char* shortcut, const char* hint,
                      std::function<void()> action, Test enabled = {}, Test checked = {}) {
        registry.add(id, label, menu, shortcut, hint, std::move(action), std::move(enabled), std::move(checked));
    };
    auto panel = [&](const char* id, const char* label, const char* shortcut, bool MapEditor::*flag) {
        add(
            id, label, "Window", shortcut, "Shows or hides the panel.", [this, flag] { this->*flag = !(this->*flag); },
            {}, [this, flag] { return this->*flag; });
    };
    auto pendingView = [&](const char* id, const char* label, int value, const char* hint) {
        add(
            id, label, "View", "", hint, [this, value] { settings.layers.pendingView = value; }, {},
            [this, value] { return settings.layers.pendingView == value; });
    };
    auto toolCommand = [&](const char* id, const char* label, const char* shortcut, Tool t, const char* hint) {
        add(
            id, label, "Tools", shortcut, hint, [this, t] { chooseTool(t); }, {}, [this, t] { return tool == t; });
    };
    auto layer = [&](const char* id, const char* label, const char* shortcut, bool qor::mapedit::Layers::*flag,
                     bool redraw) {
        add(
            id, label, "View", shortcut, "Shows or hides this layer.",
            [this, flag, redraw] {
                settings.layers.*flag = !(settings.layers.*flag);
                if (redraw)
                    ++layerGeneration;
            },
            {}, [this, flag] { return settings.layers.*flag; });
    };
    auto pickFilterCommand = [&](const char* id, const char* label, bool qor::mapedit::KindFilter::*flag) {
        add(
            id, label, "Select", "", "Whether clicks and boxes take this kind.",
            [this, flag] { settings.pick.*flag = !(settings.pick.*flag); }, {},
            [this, flag] { return settings.pick.*flag; });
    };
    auto shape = [&](const char* id, const char* label, const char* shortcut, int value, const char* hint) {
        add(
            id, label, "Select", shortcut, hint, [this, value] { settings.regionShape = value; }, {},
            [this, value] { return settings.regionShape == value; });
    };
    auto nudgeCommand = [&](const char* id, const char* label, const char* shortcut, int dx, int dy, bool cell) {
        add(id, label, "Edit", shortcut, "Move the selection (or pan the view when nothing is selected).",
            [this, dx, dy, cell] { nudge(dx, dy, cell); });
    };
    const Test selected = [this] { return hasSelection(); };

    add("file.new", "New Map...", "File", "Ctrl+N", "A new map: its floored size, base floor and game types.",
        [this] { guarded(Pending::NewMap, [this] { newMapRequested = true; }); });
    add("file.open", "Open...", "File", "Ctrl+O", "Open a map from the maps folder, or any .map / .qxz file.",
        [this] { guarded(Pending::OpenMap, [this] { openMapDialog = true; }); });
    add("file.save", "Save", "File", "Ctrl+S", "Save the map (.map, .qxz and the editor's .qxe) into the maps folder.",
        [this] { save(); });
    add("file.saveAs", "Save As...", "File", "Ctrl+Shift+S", "Save under a new name. Stock maps' names are refused.",
        [this] {
            const std::string name = suggestedSaveName().substr(0, saveAsName.size() - 1);
            saveAsName.fill('\0');
            std::memcpy(saveAsName.data(), name.data(), name.size());
            saveAsOpen = true;
        });
    add("file.validate", "Validate", "File", "F7", "Check the map against what the game accepts (the Problems panel).",
        [this] {
            showProblems = true;
            forceValidation();
        });
    add("file.recover", "Open Autosave...", "File", "",
        "Offer the unsaved work the autosave kept of this game folder's maps, the open map's first.",
        [this] { recoverAutosave(); });
    add("file.close", "Close Editor", "File", "Ctrl+W",
        "Back to the main menu (asks about unsaved changes). Hosting a session, it ends the session for everyone "
        "(asked first); in someone else's, its game comes in front.",
        [this] { guarded(Pending::Close, [this] { closeRequested = true; }); });

    add(
        "edit.undo", "Undo", "Edit", "Ctrl+Z", "Undo the last change.", [this] { undo(); },
        [this] { return history.position > 0; });
    add(
        "edit.redo", "Redo", "Edit", "Ctrl+Y", "Redo what was undone.", [this] { redo(); },
        [this] { return history.position < history.steps.size(); });
    add(
        "edit.cut", "Cut", "Edit", "Ctrl+X", "Copy the selection to the clipboard and delete it.",
        [this] { copyOrCut(true); }, selected);
    add(
        "edit.copy", "Copy", "Edit", "Ctrl+C",
        "Copy the selection (walls, tiles, objects with their items, waypoints) to the clipboard.",
        [this] { copyOrCut(false); }, selected);
    add("edit.paste", "Paste", "Edit", "Ctrl+V",
        "Paste at the mouse: new extents and waypoint ids, links inside the copy kept.", [this] { paste(); });
    add(
        "edit.duplicate", "Duplicate", "Edit", "Ctrl+D", "Copy the selection two cells down and select the copy.",
        [this] { duplicate(); }, selected);
    add(
        "edit.delete", "Delete", "Edit", "Delete", "Delete the selection (undoable).", [this] { deleteSelection(); },
        selected);
    add("edit.areaCopy", "Copy Area", "Edit", "Ctrl+Shift+C",
        "Drag a box on the map: everything in it, of the layers ticked in Tool Options, goes to the clipboard.",
        [this] {
            tool = Tool::Select;
            areaCopyArmed = true;
            setStatus("Copy area: drag a box on the map (Escape cancels)");
        });
    add("edit.copyCoords", "Copy Coordinates", "Edit", "", "", [this] { copyCoords(); });
    add(
        "edit.copyExtents", "Copy Extents", "Edit", "", "", [this] { copyExtents(); },
        [this] { return !selection.objects.empty(); });
    add(
        "edit.copyWaypoints", "Copy Waypoint Ids", "Edit", "", "", [this] { copyWaypoints(); },
        [this] { return !selection.waypoints.empty(); });
    nudgeCommand("edit.nudgeLeft", "Nudge Left", "Left", -1, 0, false);
    nudgeCommand("edit.nudgeRight", "Nudge Right", "Right", 1, 0, false);
    nudgeCommand("edit.nudgeUp", "Nudge Up", "Up", 0, -1, false);
    nudgeCommand("edit.nudgeDown", "Nudge Down", "Down", 0, 1, false);
    nudgeCommand("edit.nudgeCellLeft", "Nudge a Cell Left", "Shift+Left", -1, 0, true);
    nudgeCommand("edit.nudgeCellRight", "Nudge a Cell Right", "Shift+Right", 1, 0, true);
    nudgeCommand("edit.nudgeCellUp", "Nudge a Cell Up", "Shift+Up", 0, -1, true);
    nudgeCommand("edit.nudgeCellDown", "Nudge a Cell Down", "Shift+Down", 0, 1, true);

    add("select.all", "Select All", "Select", "Ctrl+A", "", [this] { selectEverything(); });
    add("select.none", "Deselect / Cancel", "Select", "Escape", "", [this] { cancelOrDeselect(); });
    add("select.invert", "Invert Selection", "Select", "Ctrl+I", "", [this] { invertSelection(); });
    add(
        "select.sameType", "Select Same Type", "Select", "Shift+T", "", [this] { selectSameType(); },
        [this] { return !selection.objects.empty(); });
    shape("select.shapeBox", "Box Select", "", 0, "Dragging on empty map selects a screen-aligned box.");
    shape("select.shape45", "45-Degree Box Select", "Ctrl+Shift+D", 1,
          "Dragging selects a box along the floor's diagonals.");
    shape("select.shapeLasso", "Lasso Select", "", 2, "Dragging draws the outline to select inside.");
    pickFilterCommand("select.filterObjects", "Pick Objects", &qor::mapedit::KindFilter::objects);
    pickFilterCommand("select.filterWalls", "Pick Walls", &qor::mapedit::KindFilter::walls);
    pickFilterCommand("select.filterTiles", "Pick Floor Tiles", &qor::mapedit::KindFilter::tiles);
    pickFilterCommand("select.filterWaypoints", "Pick Waypoints", &qor::mapedit::KindFilter::waypoints);

    add("view.frame", "Frame Selection", "View", "F", "Centre and zoom on the selection.",
        [this] { frameSelection(); });
    add("view.zoomIn", "Zoom In", "View", "=", "", [this] { zoomIn(); });
    add("view.zoomOut", "Zoom Out", "View", "-", "", [this] { zoomOut(); });
    add("view.zoomReset", "Actual Size", "View", "0", "One screen pixel a world unit, as the game draws.",
        [this] { zoom = 1.0f; });
    add(
        "view.grid", "Grid: Off / Wall Cells / Floor Tiles", "View", "Ctrl+K", "Cycles the grid.",
        [this] { settings.layers.grid = (settings.layers.grid + 1) % 3; }, {},
        [this] { return settings.layers.grid != 0; });
    layer("view.floor", "Floor", "", &qor::mapedit::Layers::floor, true);
    layer("view.edges", "Floor Edges", "", &qor::mapedit::Layers::edges, true);
    layer("view.walls", "Walls", "F6", &qor::mapedit::Layers::walls, true);
    layer("view.objects", "Objects", "", &qor::mapedit::Layers::objects, true);
    layer("view.waypoints", "Waypoints", "", &qor::mapedit::Layers::waypoints, false);
    layer("view.polygons", "Polygons", "", &qor::mapedit::Layers::polygons, false);
    layer("view.lighting", "Lighting Preview", "L", &qor::mapedit::Layers::lighting, false);
    layer("view.seeThroughWalls", "See-Through Walls Near the View Centre", "", &qor::mapedit::Layers::seeThroughWalls,
          false);
    layer("view.labelTypes", "Labels: Type Names", "", &qor::mapedit::Layers::labelTypes, false);
    layer("view.labelScriptNames", "Labels: Script Names", "", &qor::mapedit::Layers::labelScriptNames, false);
    layer("view.labelExtents", "Labels: Extents", "", &qor::mapedit::Layers::labelExtents, false);
    layer("view.facing", "Facing Arrows", "", &qor::mapedit::Layers::facing, false);
    layer("view.markDisabled", "Mark Disabled Objects", "", &qor::mapedit::Layers::markDisabled, false);
    layer("view.schematic", "Schematic Overlay", "Ctrl+F", &qor::mapedit::Layers::schematic, false);
    add(
        "view.extents", "Extents: Hidden / Colliding / All", "View", "F8", "Cycles the collision shapes shown.",
        [this] { settings.layers.extents = (settings.layers.extents + 1) % 3; }, {},
        [this] { return settings.layers.extents != 0; });
    add("view.palette", "Command Palette", "View", "Ctrl+P", "Search every command by name.", [this] {
        paletteOpen = true;
        paletteQuery.fill('\0');
        paletteRow = 0;
        paletteFocus = true;
    });
    add("help.palette", "Command Palette (F1)", "Help", "F1", "Search every command by name.",
        [this] { registry.run("view.palette"); });

    toolCommand("tool.select", "Select", "1", Tool::Select,
                "Click, Shift-click to add, Ctrl-click to remove; drag to box-select or move.");
    toolCommand("tool.wall", "Wall Tool", "2", Tool::Wall,
                "Draw, place, line, rectangle, outline and erase walls; wall properties.");
    toolCommand("tool.floor", "Floor Tool", "3", Tool::Floor,
                "The floor brush: paint, erase, replace, fill, smooth, with auto-edges.");
    toolCommand("tool.object", "Object Tool", "4", Tool::Object, "Objects from the content browser.");
    toolCommand("tool.waypoint", "Waypoint Tool", "5", Tool::Waypoint,
                "Place waypoints, link them (one way or both), unlink, move.");
    toolCommand("tool.edge", "Edge Tool", "6", Tool::Edge,
                "Floor edges by hand: add, remove, or auto-edge where clicked.");
    toolCommand("tool.polygon", "Polygon Tool", "7", Tool::Polygon,
                "Draw polygons, drag, insert and delete their corners, move them.");
    add("tool.toggle", "Previous Tool", "Tools", "`", "Back to the tool used before.", [this] { toggleTool(); });
    add("tool.eyedropper", "Eyedropper", "Tools", "I",
        "Pick what's under the mouse into the tool: a wall's material, a tile's floor, an edge (also Alt+click; "
        "Shift for everything).",
        [this] {
            if (const auto p = ui->mouseWorld(*this))
                ui->eyedropper(*this, *p, (SDL_GetModState() & SDL_KMOD_SHIFT) != 0);
        });
    add("brush.bigger", "Bigger Brush", "Tools", "]", "The floor brush one tile bigger.", [this] { brushBigger(); });
    add("brush.smaller", "Smaller Brush", "Tools", "[", "The floor brush one tile smaller.",
        [this] { brushSmaller(); });
    add("edges.recompute", "Recompute Edges", "Tools", "Ctrl+E",
        "Auto-edge again on the selected tiles (or every tile when none are), with the floor tool's edge options.",
        [this] { recomputeEdges(); });
    add("window.edgeRules", "Edge Rules...", "Window", "", "Floor priorities and the edge each pair laps with.",
        [this] { edgeRulesRequested = true; });
    add(
        "view.specialWalls", "Tint Special Walls", "View", "F11", "Secret walls blue, breakable red, windows cyan.",
        [this] { settings.layers.specialWalls = !settings.layers.specialWalls; }, {},
        [this] { return settings.layers.specialWalls; });
    pendingView("view.pendingShaded", "Pending Changes: Shaded", 0,
                "In a session: walls, floor and client-only things not yet published greyed; what they remove as "
                "ghosts.");
    pendingView("view.pendingFinal", "Pending Changes: As Final", 1,
                "In a session: the working copy as it will look once published.");
    pendingView("view.pendingHidden", "Pending Changes: Hidden", 2,
                "In a session: only what the game has (the published map).");
    add(
        "view.pendingPublished", "Show Published / Working Copy", "View", "G",
        "In a session: flips between the published map (Pending Changes: Hidden) and the working copy as the setting "
        "had it.",
        [this] {
            int& view = settings.layers.pendingView;
            if (view == 2) {
                view = rememberedPendingView == 2 ? 0 : rememberedPendingView;
                setStatus("Showing the working copy (G: the published map)");
            } else {
                rememberedPendingView = view;
                view = 2;
                setStatus("Showing the published map (G: the working copy)");
            }
        },
        {}, [this] { return settings.layers.pendingView == 2; });
    panel("window.layers", "Layers", "Ctrl+Shift+L", &MapEditor::showLayers);
    panel("window.properties", "Properties", "Ctrl+Shift+O", &MapEditor::showProperties);
    panel("window.tool", "Tool Options", "Ctrl+Shift+T", &MapEditor::showToolOptions);
    panel("window.history", "History", "Ctrl+Shift+H", &MapEditor::showHistory);
    panel("window.problems", "Problems", "Ctrl+Shift+P", &MapEditor::showProblems);
    add(
        "window.chat", "Chat", "Window", "",
        "Shows or hides the Chat panel: the session's in-game chat, and a box to chat to the players.",
        [this] { chat.setOpen(!chat.visible); }, [this] { return inSession(); }, [this] { return chat.visible; });
    add("window.resetLayout", "Reset Layout", "Window", "", "The panels back where they start.",
        [this] { resetLayoutRequested = true; });
    add("window.settings", "Editor Settings...", "Window", "Ctrl+,", "Interface scale, theme, autosave.",
        [this] { settingsRequested = true; });
    add("help.keys", "Keyboard Shortcuts...", "Help", "Ctrl+Shift+K",
        "Every command's shortcut; click one to rebind it.", [this] { shortcutsRequested = true; });
    add("help.about", "About the Map Editor", "Help", "", "", [this] { aboutRequested = true; });
}

} // namespace qorsdl
