#pragma once

// The map editor's object tools: the object palette, the user's categories,
// the makers of new object records, the prefabs, and the state of the
// Object tool, its scatter brush, the Save Prefab dialog and the Object
// List. One per open editor, on the editor's thread; every change of the map
// goes through the editor's apply, so each placement, stroke, turn and
// delete is one undo step.

#include "mapedit/placing/object_categories.h"
#include "mapedit/placing/scatter.h"
#include "mapedit/placing/type_palette.h"
#include "mapedit/prototypes/prototypes.h"
#include "mapedit/selection/prefab.h"
#include "qor/core/byte_patch.h"
#include "qor/map/xfer_forms.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qor/tables/monster_db.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/editor/object_tools/object_list.h"
#include "qorsdl/src/editor/object_tools/tool_texts.h"
#include "qorsdl/src/editor/thumbnails/thing_thumbnails.h"
#include "qorsdl/src/map_view/player_art.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qor::things {
class GameData;
class ModifierDb;
} // namespace qor::things
namespace qor::strings {
class StringTable;
}

namespace qorsdl {

class MapEditor;
class SpriteCache;
class ThingArt;

// The application's tables the object tools read beyond the thing
// database; any may be absent.
struct ObjectToolsTables {
    const qor::things::ModifierDb* modifiers = nullptr;
    const qor::strings::StringTable* strings = nullptr;
    const qor::things::GameData* gameData = nullptr;
    // The content packs' patch of monster.bin.
    qor::BytePatch monsterPatch;
    // The per-type art that creatures and characters are drawn with.
    ThingArt* art = nullptr;
    // The HD image pack the program's sprite cache has open; empty without.
    std::filesystem::path hdPack;
    // The sprites the placement ghosts are drawn with.
    SpriteCache* sprites = nullptr;
};

// What the Object tool reads of the mouse in a frame.
struct ObjectMouse {
    bool pressed = false; // the left button went down this frame
    bool held = false;    // the left button is down
    bool alt = false;
};

// The Content Browser's class filter after a click on a class button of
// these bits: a button is down while the filter holds all of its bits.
std::uint32_t classFilterAfterClick(std::uint32_t filter, std::uint32_t bits);

// A prefab's objects (those no other of its objects carries), walls, floor
// tiles and waypoints, and the hint its card shows.
struct PrefabCounts {
    std::size_t objects = 0;
    std::size_t walls = 0;
    std::size_t tiles = 0;
    std::size_t waypoints = 0;

    // "1 object, 2 walls, 0 floor tiles, 3 waypoints": singular for one.
    // The details card, short of room, says "tiles".
    std::string text(const char* tileWord = "floor tile", const char* tilesWord = "floor tiles") const;
};
PrefabCounts prefabCounts(const qor::mapedit::Prefab& prefab);
std::string prefabHint(const qor::mapedit::Prefab& prefab);

// The overlay's colours, as (R, G, B, A) bytes.
struct OverlayColour {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const OverlayColour&) const = default;
};
// 3 * sign(dy) + sign(dx) + 4: 0 to 8, 4 for no direction.
int directionIndex(std::int32_t dx, std::int32_t dy);
OverlayColour lightMarkerColour(const qor::map::xfer::InvisibleLight& light);
OverlayColour lightRingColour(const qor::map::xfer::InvisibleLight& light);
// The three circles of a light's marker at a zoom.
std::array<float, 3> lightMarkerRadii(float zoom);
// A trigger's or plate's box: fill, then outline.
std::array<OverlayColour, 2> triggerBoxColours(const qor::map::xfer::Colour& edge);

class ObjectTools final : public editor::EditorTool {
public:
    ObjectTools(MapEditor& owner, ObjectToolsTables tables = {});
    ~ObjectTools() override;
    ObjectTools(const ObjectTools&) = delete;
    ObjectTools& operator=(const ObjectTools&) = delete;

    // The editor's seams.
    void registerCommands(MapEditor&) override;
    bool runStep(MapEditor&, const std::string& step) override;
    void drawPanels(MapEditor&) override { drawWindows(); }
    void toolOptions(MapEditor&) override { drawObjectOptions(); }
    void drawOverlay(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos,
                     std::array<float, 2> areaSize) override;
    bool toolInput(MapEditor&, std::array<float, 2> world, bool hovered, bool rightClick) override;
    void openBrowserAt(MapEditor&, const std::string& folder) override { showFolder(folder); }
    std::string browserType(const MapEditor&) const override { return selectedType; }
    const qor::things::ModifierDb* modifierTable(const MapEditor&) const override { return tables_.modifiers; }
    const qor::mapedit::TypePalette* typePalette(const MapEditor&) const override { return &palette; }
    // Draws nothing when the type has no finished thumbnail, so that the
    // panel draws its own stand-in.
    bool typeIcon(MapEditor&, const std::string& type, float size) override;
    qor::mapedit::NewObjects* newObjects(MapEditor&) override;
    void sceneSprites(MapEditor&, std::vector<MapView::SceneSprite>& scene) override {
        for (auto& sprite : ghostSprites())
            scene.push_back(std::move(sprite));
    }

    // The user's files.
    void saveContent();
    void loadContent();
    void loadCategories();
    void reloadPrefabs();
    void saveCategories();
    std::string uniqueCategoryName(const std::string& base) const;
    // How a creature or character object is drawn with what it carries; the
    // empty look without art or modifier table.
    RecordLook lookOf(const qor::mapedit::DocObject& object,
                      const std::vector<const qor::mapedit::DocObject*>& items) const;

    // The Object tool.
    void mapInput(bool hovered, bool rightClick, float x, float y);
    void mapInput(const ObjectMouse& mouse, bool hovered, bool rightClick, float x, float y);
    bool place(std::string& type, qor::mapedit::WorldPoint point);
    std::optional<qor::mapedit::DocObject> makeObject(const std::string& type, qor::mapedit::WorldPoint point);
    std::string randomFolderType() const;
    void deleteUnder(float x, float y);
    void eyedropper(float x, float y);
    void rotate(int steps);
    void noteRecent(const std::string& type);
    qor::mapedit::WorldPoint placementPoint(float x, float y) const;
    // A mouse stroke of the scatter brush.
    void beginStroke(float x, float y);
    void dragStroke(float x, float y);
    void finishStroke();

    // Prefabs.
    void savePrefab(const std::string& name);
    void prefabDialog();

    // The browser's part the steps and the other panels reach.
    void pickType(const std::string& name);
    void showFolder(const std::string& folder);
    bool thumbnailImage(std::uint64_t typeIndex, float size);
    bool thumbnailImage(const std::string& type, float size);
    // A type's thumbnail as the worker answers (no texture while there is
    // none; nothing at all without a worker).
    editor::ThingThumbnails::Thumb finishedThumb(std::uint64_t typeIndex);

    // The Content Browser.
    bool passesFilters(const qor::mapedit::TypePalette::Entry* entry) const;
    std::vector<const qor::mapedit::TypePalette::Entry*> browserList() const;
    void drawBrowser();
    void drawFolderTree();
    void drawPaletteFolders(const std::string& parent);
    void drawBrowserGrid();
    // A dropped "QOR_THING" value at a world point (none: off the map); true
    // when something was placed.
    bool dropAt(std::int32_t value, std::optional<std::array<float, 2>> world);
    void addToCategory(std::size_t index, const std::string& type);
    // The Floors, Walls and Edges sections: the records a search shows, and
    // the pick of one for its tool.
    std::vector<std::size_t> sectionList(const std::string& folder) const;
    void pickSectionItem(const std::string& folder, int index);
    void drawPrefabCard(int index);
    void armPrefab(int index);
    void drawDetailsCard(bool wide);
    // The panel "Edit categories".
    void drawCategoryEditor();
    // The categories section's import path, kept for the program's run,
    // across editors.
    static std::array<char, 260> categoryImportPath;

    // The Object tool's part of the Tool Options window.
    void drawObjectOptions();
    void drawScatterOptions();
    // Weight 1 unless the scatter list holds the name; true when added.
    bool addScatterType(const std::string& type);
    // The placeable types of the browser's folder; how many were added.
    std::size_t addScatterFolder();

    // The translucent picture of what the tool would put down this frame.
    std::vector<MapView::SceneSprite> ghostSprites();
    // The overlay over the map from the canvas corner; `mouse` is the world
    // point under the mouse while the map is hovered.
    void drawObjectOverlay(ImDrawList* draw, ImVec2 corner, std::optional<std::array<float, 2>> mouse);
    std::array<float, 2> overlayScreen(std::array<float, 2> world, ImVec2 corner) const;

    // The windows, once a frame.
    void drawWindows();
    void drawObjectList();
    // The Object List's rows brought up to the document's revision.
    void refreshObjectListRows();

    MapEditor& editor;
    bool browserOpen = true;
    bool objectListOpen = true;
    std::filesystem::path userDir;
    std::filesystem::path saveDir;
    qor::things::MonsterDb monsters;
    bool monstersLoaded = false;
    std::unique_ptr<qor::mapedit::Prototypes> prototypes;
    // The palette's pictures; absent without a game folder.
    std::unique_ptr<editor::ThingThumbnails> thumbnails;
    qor::mapedit::TypePalette palette;
    std::vector<qor::mapedit::Category> categories;
    std::vector<qor::mapedit::Prefab> prefabs;
    std::string browserFolder = "Monsters";
    std::array<char, 128> searchText{};
    bool showAll = false;
    std::uint32_t classFilter = 0;
    std::set<std::string> favourites;
    std::deque<std::string> recent;
    float cellSize = 72;
    bool subFolders = true;
    std::string selectedType;
    int armedPrefab = -1;
    bool revealFolder = false;
    int toolMode = 0;
    float facing = 90;
    bool randomFromFolder = false;
    bool rightClickDeletes = true;
    std::uint32_t placements = 0;
    qor::mapedit::ScatterSettings scatter;
    std::optional<qor::mapedit::ScatterStroke> stroke;
    qor::mapedit::WorldPoint lastDab{0, 0};
    std::array<char, 64> prefabName{};
    bool openPrefabDialog = false;
    std::string dragTypeName;
    int dragPrefab = -1;
    std::array<char, 128> objectListSearch{};
    bool objectListInView = true;
    std::vector<ObjectListRow> objectListRows;
    std::uint64_t objectListRevision = ~std::uint64_t{0};
    std::uint32_t objectListSortColumn = 0;
    bool objectListSortAscending = true;
    // The scatter brush's stroke counter: 1 when the editor opens, one more
    // after every finished stroke; it seeds strokes and random folder picks.
    std::uint32_t strokeCounter = 1;

private:
    ObjectToolsTables tables_;
    // Without the application's game data the makers work on an empty one.
    std::unique_ptr<qor::things::GameData> ownGameData_;
    // The Object List's Shift-click anchor, kept for the program's run.
    static int listAnchor_;

    qor::mapedit::Selection pickUnder(float x, float y) const;
    bool applyScatter(qor::mapedit::ScatterStroke& s, bool quietWhenEmpty);
    void scatterStepStroke(float x0, float y0, float x1, float y1, double n);
    void importCategories(const std::string& path);
    void addCategoryRule(const std::string& argument);
    float uiScale() const;
    void dropTarget();
    void treeNode(const char* label, const std::string& folder, const char* hint);
    void revealHere(const std::string& folder);
    void drawTypeCell(const qor::mapedit::TypePalette::Entry& entry, float cellPixels);
    void cellMenu(const qor::mapedit::TypePalette::Entry& entry);
    void drawSection();
    void drawPrefabs(float cellPixels);
    void drawCategoriesSection();
    // The default look of every type drawn with one, for the thumbnails.
    editor::ThingThumbnails::Looks defaultLooks();
};

} // namespace qorsdl
