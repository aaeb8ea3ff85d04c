// The object tools' life: what they build when the editor opens, the user's
// files they read and write, and the commands they add.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "mapedit/placing/type_palette.h"
#include "mapedit/prototypes/prototypes.h"
#include "qor/core/files.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/draw/thing_art.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace qorsdl {

namespace {

const qor::things::ThingDb& thingsOf(const MapEditor& e) {
    static const qor::things::ThingDb none;
    return e.context.things ? *e.context.things : none;
}

// Files of the user folder the tools read are small; one past this is not
// the file the tools wrote.
constexpr std::uint64_t maxUserFile = 16ull << 20;

} // namespace

int ObjectTools::listAnchor_ = -1;

ObjectTools::ObjectTools(MapEditor& owner, ObjectToolsTables tables)
    : editor(owner), palette(thingsOf(owner)), tables_(std::move(tables)) {
    userDir = editor.context.userFolder;
    // The editor's one rule for the user's files: a screenshot run and an
    // automation run on the user's own folder read them but write none.
    if (editor.writesUserFiles())
        saveDir = editor.context.userFolder;
    const qor::things::ThingDb& things = thingsOf(editor);
    if (!editor.context.gameFolder.empty()) {
        try {
            monsters =
                qor::things::loadMonsterDb(editor.context.gameFolder / "monster.bin", true, tables_.monsterPatch);
            monstersLoaded = true;
        } catch (const std::exception& e) {
            SDL_Log("map editor: no monster.bin (%s): new creatures take their type's numbers", e.what());
        }
    }
    const qor::things::GameData* gameData = tables_.gameData;
    if (!gameData) {
        ownGameData_ = std::make_unique<qor::things::GameData>();
        gameData = ownGameData_.get();
    }
    prototypes = std::make_unique<qor::mapedit::Prototypes>(things, tables_.modifiers,
                                                            monstersLoaded ? &monsters : nullptr, *gameData);
    palette.describe(things, tables_.strings, tables_.modifiers);
    if (!editor.context.gameFolder.empty()) {
        // The disk cache goes where the tools' own files go; a screenshot
        // run keeps none.
        const std::filesystem::path cacheFolder = saveDir;
        thumbnails = std::make_unique<editor::ThingThumbnails>(things, editor.context.gameFolder, tables_.hdPack,
                                                               cacheFolder, tables_.modifiers, defaultLooks());
    }
    loadContent();
    loadCategories();
    reloadPrefabs();
}

ObjectTools::~ObjectTools() {
    saveContent();
}

editor::ThingThumbnails::Looks ObjectTools::defaultLooks() {
    editor::ThingThumbnails::Looks looks;
    if (!tables_.modifiers || !tables_.art || !editor.context.things)
        return looks;
    const qor::things::ThingDb& things = *editor.context.things;
    for (std::size_t i = 0; i < things.types.size(); ++i) {
        const qor::things::ThingType& type = things.types[i];
        if (!qor::mapedit::typeHasImage(type))
            continue;
        const TypeArt* art = tables_.art->byName(type.name);
        if (!art || !(art->specialDraw == 2 || art->specialDraw == 3 || art->wornKind != 0))
            continue;
        try {
            const qor::mapedit::DocObject object = prototypes->newObject(type.name, 0, 0);
            RecordLook look = lookOf(object, {});
            if (look.kind != 0)
                looks.emplace(i, std::move(look));
        } catch (const std::exception&) {
            // A type whose object can't be made is drawn without a look.
        }
    }
    return looks;
}

qor::mapedit::NewObjects* ObjectTools::newObjects(MapEditor&) {
    return prototypes.get();
}

void ObjectTools::loadContent() {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(userDir / "content.txt", maxUserFile);
    } catch (const std::exception&) {
        return;
    }
    if (bytes.size() > maxUserFile)
        return;
    ContentState state{favourites, recent, cellSize};
    readContentText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), palette, state);
    favourites = std::move(state.favourites);
    recent = std::move(state.recent);
    cellSize = state.cellSize;
}

void ObjectTools::saveContent() {
    if (saveDir.empty())
        return;
    const std::string text = contentText(ContentState{favourites, recent, cellSize});
    std::error_code ec;
    std::filesystem::create_directories(saveDir, ec);
    try {
        qor::writeFile(saveDir / "content.txt", text.data(), text.size());
    } catch (const std::exception& e) {
        SDL_Log("map editor: content.txt not written: %s", e.what());
    }
}

void ObjectTools::loadCategories() {
    categories.clear();
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(userDir / "categories.xml", maxUserFile);
        if (bytes.size() > maxUserFile)
            return;
        categories =
            qor::mapedit::readCategories(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        categories.clear();
    }
}

void ObjectTools::reloadPrefabs() {
    // The armed prefab is kept by its name: the list comes sorted by name,
    // so an index would arm another prefab once one is added.
    std::optional<std::string> armed;
    if (armedPrefab >= 0 && static_cast<std::size_t>(armedPrefab) < prefabs.size())
        armed = prefabs[static_cast<std::size_t>(armedPrefab)].name;
    prefabs = qor::mapedit::listPrefabs(userDir / "prefabs", thingsOf(editor));
    armedPrefab = -1;
    if (armed)
        for (std::size_t i = 0; i < prefabs.size(); ++i)
            if (prefabs[i].name == *armed) {
                armedPrefab = static_cast<int>(i);
                break;
            }
}

void ObjectTools::saveCategories() {
    if (saveDir.empty())
        return;
    const std::string text = qor::mapedit::writeCategories(categories);
    std::error_code ec;
    std::filesystem::create_directories(saveDir, ec);
    try {
        qor::writeFile(saveDir / "categories.xml", text.data(), text.size());
    } catch (const std::exception& e) {
        SDL_Log("map editor: categories.xml not written: %s", e.what());
        editor.setStatus("categories.xml couldn't be written");
        return;
    }
    editor.setStatus("Saved " + std::to_string(categories.size()) + " categories (categories.xml)");
}

std::string ObjectTools::uniqueCategoryName(const std::string& base) const {
    auto taken = [this](const std::string& name) {
        for (const auto& c : categories)
            if (c.name == name)
                return true;
        return false;
    };
    if (!taken(base))
        return base;
    for (std::size_t n = 2;; ++n) {
        std::string name = base + " " + std::to_string(n);
        if (!taken(name))
            return name;
    }
}

void ObjectTools::registerCommands(MapEditor& e) {
    using Test = std::function<bool()>;
    auto add = [&e](const char* id, const char* label, const char* menu, const char* shortcut, const char* hint,
                    std::function<void()> action, Test enabled = {}, Test checked = {}) {
        e.registry.add(id, label, menu, shortcut, hint, std::move(action), std::move(enabled), std::move(checked));
    };
    auto layer = [&](const char* id, const char* label, bool qor::mapedit::Layers::*flag) {
        add(
            id, label, "View", "", "Shows or hides this layer.",
            [&e, flag] { e.settings.layers.*flag = !(e.settings.layers.*flag); }, {},
            [&e, flag] { return e.settings.layers.*flag; });
    };
    add(
        "window.browser", "Content Browser", "Window", "Ctrl+Shift+B",
        "Every object type by folder with thumbnails; floors, walls and edges.", [this] { browserOpen = !browserOpen; },
        {}, [this] { return browserOpen; });
    add(
        "window.objectList", "Object List", "Window", "Ctrl+Shift+J",
        "Every object on the map: search, sort, select, go to.", [this] { objectListOpen = !objectListOpen; }, {},
        [this] { return objectListOpen; });
    add("object.rotateLeft", "Rotate Left", "Tools", "Q",
        "The object tool's facing (or the selected objects') a step anticlockwise: doors a quarter, creatures an "
        "eighth, sentries 5 degrees.",
        [this] { rotate(-1); });
    add("object.rotateRight", "Rotate Right", "Tools", "E",
        "The object tool's facing (or the selected objects') a step clockwise.", [this] { rotate(+1); });
    add(
        "object.scatter", "Scatter Brush", "Tools", "",
        "The object tool paints objects from a weighted list (density, spacing, random facing).",
        [this, &e] {
            toolMode = toolMode == 1 ? 0 : 1;
            e.chooseTool(MapEditor::Tool::Object);
        },
        {}, [this] { return toolMode == 1; });
    add(
        "object.random", "Random From Folder", "Tools", "",
        "Each object placed is a random type from the browser's folder (the old editor's Randomize).",
        [this] { randomFromFolder = !randomFromFolder; }, {}, [this] { return randomFromFolder; });
    // Polygons never go into a clip, so they do not make a prefab.
    add(
        "prefab.save", "Save Selection as Prefab...", "Edit", "",
        "The selected objects (and walls, floor, waypoints) saved under a name, to place again.",
        [this] {
            prefabName.fill(0);
            openPrefabDialog = true;
        },
        [&e] {
            const auto& s = e.selection;
            return !s.objects.empty() || !s.tiles.empty() || !s.walls.empty() || !s.waypoints.empty();
        });
    layer("view.triggers", "Trigger and Plate Boxes", &qor::mapedit::Layers::triggers);
    layer("view.lightRings", "Light Radius Rings", &qor::mapedit::Layers::lightRings);
}

void ObjectTools::pickType(const std::string& name) {
    const auto* entry = palette.find(name);
    if (!entry) {
        editor.setStatus("No object type " + name);
        return;
    }
    selectedType = name;
    armedPrefab = -1;
    editor.chooseTool(MapEditor::Tool::Object);
    if (entry->xfer == "DoorXfer")
        facing = std::round(facing / 90.0f) * 90.0f;
}

void ObjectTools::showFolder(const std::string& folder) {
    browserFolder = folder;
    revealFolder = true;
    browserOpen = true;
    searchText.fill(0);
    if (ImGui::GetCurrentContext() && ImGui::FindWindowByName("Content Browser"))
        editor::PanelWindows(editor).focus("Content Browser");
}

editor::ThingThumbnails::Thumb ObjectTools::finishedThumb(std::uint64_t typeIndex) {
    return thumbnails ? thumbnails->thumb(typeIndex) : editor::ThingThumbnails::Thumb{};
}

namespace {

ImTextureID textureOf(SDL_Texture* t) {
    return static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(t));
}

} // namespace

bool ObjectTools::thumbnailImage(std::uint64_t typeIndex, float size) {
    const editor::ThingThumbnails::Thumb t = finishedThumb(typeIndex);
    if (!ImGui::GetCurrentContext() || !ImGui::GetCurrentWindowRead())
        return t.texture != nullptr;
    if (!t.texture) {
        // The space is kept so that rows line up.
        ImGui::Dummy(ImVec2(size, size));
        return false;
    }
    ImGui::Image(textureOf(t.texture), ImVec2(size, size), ImVec2(t.u0, t.v0), ImVec2(t.u1, t.v1));
    return true;
}

bool ObjectTools::thumbnailImage(const std::string& type, float size) {
    const auto* entry = palette.find(type);
    if (!entry) {
        if (ImGui::GetCurrentContext() && ImGui::GetCurrentWindowRead())
            ImGui::Dummy(ImVec2(size, size));
        return false;
    }
    return thumbnailImage(entry->typeIndex, size);
}

bool ObjectTools::typeIcon(MapEditor&, const std::string& type, float size) {
    // Nothing at all without a finished thumbnail: the panel draws its own
    // stand-in.
    const auto* entry = palette.find(type);
    if (!entry || !ImGui::GetCurrentContext() || !ImGui::GetCurrentWindowRead())
        return false;
    const editor::ThingThumbnails::Thumb t = finishedThumb(entry->typeIndex);
    if (!t.texture)
        return false;
    ImGui::Image(textureOf(t.texture), ImVec2(size, size), ImVec2(t.u0, t.v0), ImVec2(t.u1, t.v1));
    return true;
}

void ObjectTools::drawWindows() {
    if (thumbnails)
        thumbnails->upload(editor.context.renderer, 48);
    if (!ImGui::GetCurrentContext())
        return;
    dropTarget();
    if (browserOpen) {
        // First shown along the bottom of the screen, leaving the map's middle
        // to the tools.
        const float s = uiScale();
        const ImGuiViewport* screen = ImGui::GetMainViewport();
        const ImVec2 size(std::min(900 * s, screen->WorkSize.x), std::min(300 * s, screen->WorkSize.y / 2));
        ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowPos(ImVec2(screen->WorkPos.x + (screen->WorkSize.x - size.x) / 2,
                                       screen->WorkPos.y + screen->WorkSize.y - size.y - 40 * s),
                                ImGuiCond_FirstUseEver);
        editor::PanelWindows windows(editor);
        if (windows.begin("Content Browser", &browserOpen))
            drawBrowser();
        windows.end();
    }
    if (objectListOpen)
        drawObjectList();
    prefabDialog();
}

} // namespace qorsdl
