// The Content Browser's Floors, Walls, Edges and Prefabs sections, and the
// details card of what is picked.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "mapedit/commands/labels.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qorsdl {

namespace {

const qor::things::ThingDb& thingsOf(const MapEditor& e) {
    static const qor::things::ThingDb none;
    return e.context.things ? *e.context.things : none;
}

ImTextureID textureId(SDL_Texture* t) {
    return static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(t));
}

template <typename Draw>
void clippedGrid(std::size_t count, float c, Draw draw) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float g = style.ItemSpacing.x;
    const int columns = std::max(1, static_cast<int>(std::floor((ImGui::GetContentRegionAvail().x + g) / (g + c))));
    const int rows = static_cast<int>((count + columns - 1) / columns);
    ImGuiListClipper clipper;
    clipper.Begin(rows, c + ImGui::GetFontSize() + 2 + style.ItemSpacing.y);
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
            for (int col = 0; col < columns; ++col) {
                const std::size_t i = static_cast<std::size_t>(row) * columns + col;
                if (i >= count)
                    break;
                if (col > 0)
                    ImGui::SameLine();
                draw(i);
            }
}

} // namespace

PrefabCounts prefabCounts(const qor::mapedit::Prefab& prefab) {
    return {prefab.clip.objectCount(), prefab.clip.walls.size(), prefab.clip.tiles.size(),
            prefab.clip.waypoints.size()};
}

std::string PrefabCounts::text(const char* tileWord, const char* tilesWord) const {
    using qor::mapedit::countedNoun;
    return countedNoun(objects, "object", "objects") + ", " + countedNoun(walls, "wall", "walls") + ", " +
           countedNoun(tiles, tileWord, tilesWord) + ", " + countedNoun(waypoints, "waypoint", "waypoints");
}

std::string prefabHint(const qor::mapedit::Prefab& prefab) {
    const PrefabCounts n = prefabCounts(prefab);
    std::string hint = prefab.name + "\n" + n.text();
    if (n.walls > 0 || n.tiles > 0)
        hint += "\n(placed by whole cells: it holds walls or floor)";
    return hint;
}

std::vector<std::size_t> ObjectTools::sectionList(const std::string& folder) const {
    const qor::things::ThingDb& things = thingsOf(editor);
    std::vector<std::string> names;
    if (folder == "Floors")
        for (const auto& f : things.floors)
            names.push_back(f.name);
    else if (folder == "Walls")
        for (const auto& w : things.walls)
            names.push_back(w.name);
    else if (folder == "Edges")
        for (const auto& e : things.edges)
            names.push_back(e.name);
    // One piece of text, not words.
    const std::string query = editor::toLower(searchText.data());
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (query.empty() || editor::toLower(names[i]).find(query) != std::string::npos)
            out.push_back(i);
    return out;
}

void ObjectTools::pickSectionItem(const std::string& folder, int index) {
    if (!editor.ui)
        return;
    const qor::things::ThingDb& things = thingsOf(editor);
    editor::PaintPicks picks = editor.ui->paintPicks(editor);
    const auto in = [index](const auto& list) { return index >= 0 && static_cast<std::size_t>(index) < list.size(); };
    const auto i = static_cast<std::size_t>(index);
    if (folder == "Floors" && in(things.floors)) {
        picks.floor = index;
        editor.ui->setPaintPicks(editor, picks);
        editor.chooseTool(MapEditor::Tool::Floor);
        editor.setStatus("Floor brush: " + things.floors[i].name);
    } else if (folder == "Walls" && in(things.walls)) {
        picks.wallMaterial = index;
        picks.variationFrom = 0;
        picks.variationTo = std::max(0, things.walls[i].randomVariations - 1);
        editor.ui->setPaintPicks(editor, picks);
        editor.chooseTool(MapEditor::Tool::Wall);
        editor.setStatus("Wall material: " + things.walls[i].name);
    } else if (folder == "Edges" && in(things.edges)) {
        picks.edgeSet = index;
        editor.ui->setPaintPicks(editor, picks);
        editor.chooseTool(MapEditor::Tool::Edge);
        editor.setStatus("Edge set: " + things.edges[i].name);
    }
}

void ObjectTools::drawSection() {
    const float c = cellSize * uiScale();
    if (browserFolder == "Prefabs") {
        drawPrefabs(c);
        return;
    }
    if (browserFolder == "User Categories") {
        drawCategoriesSection();
        return;
    }
    const qor::things::ThingDb& things = thingsOf(editor);
    const int kind = browserFolder == "Floors" ? 0 : browserFolder == "Walls" ? 1 : 2;
    const editor::PaintPicks picks = editor.ui ? editor.ui->paintPicks(editor) : editor::PaintPicks{};
    const int chosen = kind == 0 ? picks.floor : kind == 1 ? picks.wallMaterial : picks.edgeSet;
    const std::vector<std::size_t> list = sectionList(browserFolder);
    const std::string folder = browserFolder;
    clippedGrid(list.size(), c, [&](std::size_t n) {
        const std::size_t i = list[n];
        const std::string& name = kind == 0   ? things.floors[i].name
                                  : kind == 1 ? things.walls[i].name
                                              : things.edges[i].name;
        SDL_Texture* t = editor.ui ? editor.ui->sectionThumb(editor, kind, static_cast<int>(i)) : nullptr;
        float w = 0, h = 0;
        if (t)
            SDL_GetTextureSize(t, &w, &h);
        const std::string id = std::to_string(i);
        if (editor::thumbnailCell(id.c_str(), t ? textureId(t) : ImTextureID{}, name,
                                  static_cast<std::size_t>(chosen) == i && chosen >= 0,
                                  ImGui::GetColorU32(ImGuiCol_Text), ImVec2(0, 0), ImVec2(1, 1), static_cast<int>(w),
                                  static_cast<int>(h), c))
            pickSectionItem(folder, static_cast<int>(i));
        if (!name.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal))
            ImGui::SetTooltip("%s", name.c_str());
    });
}

void ObjectTools::drawPrefabs(float c) {
    if (ImGui::Button("Save Selection as Prefab..."))
        editor.registry.run("prefab.save");
    ImGui::SameLine();
    if (ImGui::Button("Reload"))
        reloadPrefabs();
    editor::hoverTooltip("Prefabs live in the user folder's prefabs\\ (one .qxprefab file each).");
    if (prefabs.empty()) {
        ImGui::TextDisabled("No prefabs yet: select things on the map, then Save Selection as Prefab.");
        return;
    }
    clippedGrid(prefabs.size(), c, [&](std::size_t i) { drawPrefabCard(static_cast<int>(i)); });
}

void ObjectTools::armPrefab(int index) {
    armedPrefab = index;
    editor.chooseTool(MapEditor::Tool::Object);
    toolMode = 0;
}

void ObjectTools::drawPrefabCard(int index) {
    const qor::mapedit::Prefab& prefab = prefabs[static_cast<std::size_t>(index)];
    const float c = cellSize * uiScale();
    const std::string id = "p" + std::to_string(index);
    // The picture of its first object of a type the palette knows; letters,
    // dimmed, while there is none.
    editor::ThingThumbnails::Thumb picture;
    for (const auto& entry : prefab.clip.objects)
        if (const auto* known = palette.find(entry.object.typeName)) {
            picture = finishedThumb(known->typeIndex);
            break;
        }
    if (editor::thumbnailCell(id.c_str(), picture.texture ? textureId(picture.texture) : ImTextureID{}, prefab.name,
                              armedPrefab == index, ImGui::GetColorU32(ImGuiCol_TextDisabled),
                              ImVec2(picture.u0, picture.v0), ImVec2(picture.u1, picture.v1),
                              picture.texture ? editor::kThumbSide : 0, picture.texture ? editor::kThumbSide : 0, c))
        armPrefab(index);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) {
        const std::string hint = prefabHint(prefab);
        ImGui::SetTooltip("%s", hint.c_str());
    }
    if (ImGui::BeginDragDropSource()) {
        const std::int32_t value = ~index;
        ImGui::SetDragDropPayload("QOR_THING", &value, sizeof value);
        ImGui::Text("Prefab %s", prefab.name.c_str());
        ImGui::EndDragDropSource();
    }
}

void ObjectTools::drawDetailsCard(bool wide) {
    const qor::things::ThingDb& things = thingsOf(editor);
    const editor::PaintPicks picks = editor.ui ? editor.ui->paintPicks(editor) : editor::PaintPicks{};
    const auto in = [](int i, const auto& list) { return i >= 0 && static_cast<std::size_t>(i) < list.size(); };
    const char* pickHint = "A click picks it for its tool and switches to that tool.";
    if (browserFolder == "Floors") {
        if (in(picks.floor, things.floors)) {
            const auto& f = things.floors[static_cast<std::size_t>(picks.floor)];
            ImGui::Text("Floor brush: %s", f.name.c_str());
            ImGui::TextDisabled("%d x %d variants%s", f.columns, f.rows, f.frames >= 2 ? ", animated" : "");
        }
        ImGui::TextWrapped("%s", pickHint);
        return;
    }
    if (browserFolder == "Walls") {
        if (in(picks.wallMaterial, things.walls)) {
            const auto& w = things.walls[static_cast<std::size_t>(picks.wallMaterial)];
            ImGui::Text("Wall material: %s", w.name.c_str());
            ImGui::TextDisabled("%d random variations", w.randomVariations);
        }
        ImGui::TextWrapped("%s", pickHint);
        return;
    }
    if (browserFolder == "Edges") {
        if (in(picks.edgeSet, things.edges)) {
            const auto& e = things.edges[static_cast<std::size_t>(picks.edgeSet)];
            ImGui::Text("Edge set: %s", e.name.c_str());
            ImGui::TextDisabled("%d x %d (%d shapes)", e.columns, e.rows, 2 * (e.columns + e.rows));
        }
        ImGui::TextWrapped("%s", pickHint);
        return;
    }
    const char* none = "Pick a type to see it here; click on the map to place it (Object tool).";
    if (armedPrefab >= 0) {
        if (!in(armedPrefab, prefabs)) {
            ImGui::TextDisabled("%s", none);
            return;
        }
        const auto& prefab = prefabs[static_cast<std::size_t>(armedPrefab)];
        const PrefabCounts n = prefabCounts(prefab);
        ImGui::Text("Prefab %s", prefab.name.c_str());
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled("%s", n.text("tile", "tiles").c_str());
        ImGui::PopTextWrapPos();
        return;
    }
    const auto* entry = palette.find(selectedType);
    if (!entry) {
        ImGui::TextDisabled("%s", none);
        return;
    }
    const float s = uiScale();
    thumbnailImage(entry->typeIndex, (wide ? 96 : 80) * s);
    if (!wide)
        ImGui::SameLine();
    ImGui::BeginGroup();
    const bool starred = favourites.count(entry->name) != 0;
    if (ImGui::SmallButton(starred ? "Unstar##fav" : "Star##fav")) {
        if (starred)
            favourites.erase(entry->name);
        else
            favourites.insert(entry->name);
        saveContent();
    }
    editor::hoverTooltip(starred ? "Remove from Favourites" : "Add to Favourites");
    ImGui::SameLine();
    ImGui::TextUnformatted(entry->name.c_str());
    if (!entry->prettyName.empty()) {
        ImGui::Text("\"%s\"", entry->prettyName.c_str());
        editor::hoverTooltip("The name the game shows for it.");
    }
    ImGui::TextDisabled("%s", entry->folder.c_str());
    ImGui::Text("%s%s", entry->xfer.c_str(),
                entry->hasImage ? "" : "  (not placeable: the game's object save drops it)");
    const qor::things::ThingType* type =
        entry->typeIndex < things.types.size() ? &things.types[entry->typeIndex] : nullptr;
    const std::optional<std::string_view> cls = type ? type->field("CLASS") : std::nullopt;
    const std::string classText = cls ? std::string(*cls) : "-";
    ImGui::TextWrapped("CLASS %s", classText.c_str());
    if (!entry->subclasses.empty()) {
        std::string words;
        for (const std::string& w : entry->subclasses)
            words += (words.empty() ? "" : " ") + w;
        ImGui::TextWrapped("SUBCLASS %s", words.c_str());
    }
    std::string fields;
    if (type)
        for (const char* key : {"EXTENT", "WORTH", "HEALTH", "WEIGHT", "MASS", "SPEED"})
            if (const auto v = type->lastField(key))
                fields += (fields.empty() ? "" : ", ") + std::string(key) + " " + std::string(*v);
    if (!fields.empty())
        ImGui::TextWrapped("%s", fields.c_str());
    if (monstersLoaded)
        if (const auto* m = monsters.find(entry->name))
            ImGui::Text("monster.bin (solo): health %d, speed %d", m->health, m->speed);
    ImGui::EndGroup();
}

} // namespace qorsdl
