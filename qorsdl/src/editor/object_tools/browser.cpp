// The Content Browser: the bar of search and class filters, the folder
// tree, the thumbnail grid with its cell menu and drag, and the drop of a
// dragged thumbnail onto the map.

#include "qorsdl/src/editor/object_tools/object_tools.h"

#include "mapedit/selection/selection_queries.h"
#include "qor/core/ascii_case.h"
#include "qor/things/thing_db.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qorsdl {

namespace {

constexpr const char* payloadType = "QOR_THING";
constexpr const char* categoriesFolder = "User Categories";

struct ClassButton {
    const char* label;
    std::uint32_t bits;
};

constexpr ClassButton classButtons[] = {
    {"Creatures", 0x2},   {"Items", 0xB001150}, {"Doors & exits", 0xCCA0}, {"Triggers", 0x200},
    {"Hazards", 0x12000}, {"Lights", 0x80000},  {"Immobile", 0x400000},
};

std::string parentOf(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

std::string lastOf(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

bool sectionFolder(const std::string& f) {
    return f == "Floors" || f == "Walls" || f == "Edges" || f == "Prefabs" || f == categoriesFolder;
}

} // namespace

std::uint32_t classFilterAfterClick(std::uint32_t filter, std::uint32_t bits) {
    const bool down = filter != 0 && (filter & bits) == bits;
    return down ? filter & ~bits : filter | bits;
}

float ObjectTools::uiScale() const {
    return editor.imgui ? editor.imgui->uiScale() * editor.imgui->displayScale() : 1.0f;
}

bool ObjectTools::passesFilters(const qor::mapedit::TypePalette::Entry* entry) const {
    if (!entry)
        return false;
    if (!entry->hasImage && !showAll)
        return false;
    if (classFilter != 0 && (entry->classBits & classFilter) == 0)
        return false;
    if (searchText[0] == 0)
        return true;
    return entry->matches(searchText.data(), entry->prettyName);
}

std::vector<const qor::mapedit::TypePalette::Entry*> ObjectTools::browserList() const {
    std::vector<const qor::mapedit::TypePalette::Entry*> out;
    auto keep = [&](const std::string& name) {
        const auto* entry = palette.find(name);
        if (passesFilters(entry))
            out.push_back(entry);
    };
    const std::string prefix = std::string(categoriesFolder) + "/";
    if (browserFolder == "Favourites") {
        for (const std::string& name : favourites)
            keep(name);
    } else if (browserFolder == "Recently Used") {
        for (const std::string& name : recent)
            keep(name);
    } else if (searchText[0] != 0) {
        for (const auto& entry : palette.entries)
            if (passesFilters(&entry))
                out.push_back(&entry);
        // The type the search names exactly comes first ("Imp" finds Imp
        // before the RedPotion whose help text names imps), the rest in the
        // palette's order.
        const std::string wanted = qor::lowerAscii(searchText.data());
        std::stable_partition(out.begin(), out.end(), [&](const qor::mapedit::TypePalette::Entry* e) {
            return qor::lowerAscii(e->name) == wanted ||
                   (!e->prettyName.empty() && qor::lowerAscii(e->prettyName) == wanted);
        });
    } else if (browserFolder.rfind(prefix, 0) == 0) {
        const std::string name = browserFolder.substr(prefix.size());
        for (const auto& category : categories)
            if (category.name == name) {
                for (const std::string& member : qor::mapedit::categoryMembers(category, palette))
                    keep(member);
                break;
            }
    } else {
        for (const auto* entry : palette.inFolder(browserFolder, subFolders))
            if (passesFilters(entry))
                out.push_back(entry);
    }
    return out;
}

void ObjectTools::dropTarget() {
    dragTypeName.clear();
    dragPrefab = -1;
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    if (!payload || !payload->IsDataType(payloadType) || payload->DataSize != 4)
        return;
    std::int32_t value = 0;
    std::memcpy(&value, payload->Data, 4);
    const std::size_t typeCount = palette.entries.size();
    if (value < 0)
        dragPrefab = ~value;
    else if (static_cast<std::size_t>(value) < typeCount)
        dragTypeName = palette.entries[static_cast<std::size_t>(value)].name;
    if (editor.viewSize[0] <= 0)
        return;
    if (ImGui::Begin("Map")) {
        const ImRect area(ImVec2(editor.viewPos[0], editor.viewPos[1]),
                          ImVec2(editor.viewPos[0] + editor.viewSize[0], editor.viewPos[1] + editor.viewSize[1]));
        if (ImGui::BeginDragDropTargetCustom(area, ImGui::GetID("##mapdrop"))) {
            if (const ImGuiPayload* dropped = ImGui::AcceptDragDropPayload(payloadType);
                dropped && dropped->DataSize == 4) {
                std::int32_t v = 0;
                std::memcpy(&v, dropped->Data, 4);
                dropAt(v, editor.ui ? editor.ui->mouseWorld(editor) : std::nullopt);
            }
            ImGui::EndDragDropTarget();
        }
    }
    ImGui::End();
}

bool ObjectTools::dropAt(std::int32_t value, std::optional<std::array<float, 2>> world) {
    if (!world)
        return false;
    // The value is checked against this frame's lists: a prefab or a type
    // that no longer exists places nothing.
    if (value < 0) {
        const int prefab = ~value;
        if (static_cast<std::size_t>(prefab) >= prefabs.size())
            return false;
        armedPrefab = prefab;
        editor.chooseTool(MapEditor::Tool::Object);
    } else {
        if (static_cast<std::size_t>(value) >= palette.entries.size())
            return false;
        pickType(palette.entries[static_cast<std::size_t>(value)].name);
    }
    std::string type;
    return place(type, placementPoint((*world)[0], (*world)[1]));
}

void ObjectTools::drawBrowser() {
    const float s = uiScale();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(220 * s);
    ImGui::InputTextWithHint("##search", "search (name, game name, folder, xfer, class)", searchText.data(),
                             searchText.size());
    editor::hoverTooltip(
        "Every word must match: the type name, the name the game shows (\"Potion of Restore "
        "Health\"), the folder, the XFER or a CLASS / SUBCLASS name. A search looks through every "
        "folder.");
    ImGui::SameLine();
    ImGui::Checkbox("Show all", &showAll);
    editor::hoverTooltip(
        "Also the types the game's object save drops (no menu icon: effects, missiles, generators' markers).");
    ImGui::SameLine();
    ImGui::Checkbox("Sub-folders", &subFolders);
    editor::hoverTooltip("A folder shows what its sub-folders hold too.");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(90 * s);
    if (ImGui::SliderFloat("##cell", &cellSize, 40, 160, "%.0f px", ImGuiSliderFlags_AlwaysClamp))
        saveContent();
    editor::hoverTooltip("Thumbnail size.");
    for (const ClassButton& b : classButtons) {
        ImGui::SameLine();
        const bool down = classFilter != 0 && (classFilter & b.bits) == b.bits;
        if (down)
            ImGui::PushStyleColor(ImGuiCol_Button, style.Colors[ImGuiCol_HeaderActive]);
        if (ImGui::SmallButton(b.label))
            classFilter = classFilterAfterClick(classFilter, b.bits);
        if (down)
            ImGui::PopStyleColor();
        editor::hoverTooltip("Only types of these classes (click again to drop the filter).");
    }
    if (thumbnails)
        if (const std::size_t left = thumbnails->pending(); left != 0) {
            ImGui::SameLine();
            ImGui::TextDisabled("thumbnails: %zu to draw", left);
        }

    ImGui::BeginChild("##tree", ImVec2(220 * s, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_ResizeX);
    drawFolderTree();
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginGroup();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float c = cellSize * s;
    const float g = style.ItemSpacing.x;
    const bool wide = avail.x - 250 * s > 4 * (c + g);
    const ImVec2 gridSize = wide ? ImVec2(avail.x - 250 * s - g, avail.y)
                                 : ImVec2(avail.x, std::max(80.0f, avail.y - 104 * s - style.ItemSpacing.y));
    ImGui::BeginChild("##grid", gridSize, ImGuiChildFlags_Borders);
    const bool searching = searchText[0] != 0;
    const bool paintFolder = browserFolder == "Floors" || browserFolder == "Walls" || browserFolder == "Edges";
    ImGui::TextDisabled("%s", !searching || paintFolder ? browserFolder.c_str() : "Search results");
    drawBrowserGrid();
    ImGui::EndChild();
    if (wide)
        ImGui::SameLine();
    ImGui::BeginChild("##card", ImVec2(0, 0), ImGuiChildFlags_Borders);
    drawDetailsCard(wide);
    ImGui::EndChild();
    ImGui::EndGroup();
}

void ObjectTools::treeNode(const char* label, const std::string& folder, const char* hint) {
    ImGuiTreeNodeFlags flags =
        ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (browserFolder == folder)
        flags |= ImGuiTreeNodeFlags_Selected;
    ImGui::TreeNodeEx(label, flags);
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
        browserFolder = folder;
    revealHere(folder);
    if (hint)
        editor::hoverTooltip(hint);
}

void ObjectTools::revealHere(const std::string& folder) {
    if (revealFolder && browserFolder == folder) {
        ImGui::SetScrollHereY(0.5f);
        revealFolder = false;
    }
}

void ObjectTools::drawFolderTree() {
    treeNode("* Favourites", "Favourites", "The types you starred (right click a thumbnail).");
    treeNode("Recently Used", "Recently Used", "The last 30 types placed.");
    treeNode("Prefabs", "Prefabs",
             "Saved selections, placed again with their links (Edit > Save Selection as Prefab).");
    ImGui::Separator();
    drawPaletteFolders("");
    ImGui::Separator();
    treeNode("Floors", "Floors", "thing.bin's floors: a click picks the floor brush's.");
    treeNode("Walls", "Walls", "thing.bin's wall materials: a click picks the wall tool's.");
    treeNode("Edges", "Edges", "thing.bin's edge sets: a click picks the edge tool's.");
    ImGui::Separator();
    ImGuiTreeNodeFlags flags =
        ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick;
    if (browserFolder == categoriesFolder)
        flags |= ImGuiTreeNodeFlags_Selected;
    if (revealFolder && browserFolder.rfind(categoriesFolder, 0) == 0)
        ImGui::SetNextItemOpen(true);
    const bool open = ImGui::TreeNodeEx(categoriesFolder, flags);
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
        browserFolder = categoriesFolder;
    revealHere(categoriesFolder);
    editor::hoverTooltip(
        "Your own categories: the old editor's categories.xml rules (NAME_BEGIN, NAME_CONTAIN, "
        "OBJECT_CLASS, ANYTHING...).");
    if (open) {
        // A category's name comes from a file: its position is the id and
        // the name is shown as text, so "##" in it hides nothing.
        for (std::size_t i = 0; i < categories.size(); ++i) {
            const std::string folder = std::string(categoriesFolder) + "/" + categories[i].name;
            ImGuiTreeNodeFlags leaf =
                ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen | ImGuiTreeNodeFlags_SpanAvailWidth;
            if (browserFolder == folder)
                leaf |= ImGuiTreeNodeFlags_Selected;
            ImGui::PushID(static_cast<int>(i));
            ImGui::TreeNodeEx("##category", leaf, "%s", categories[i].name.c_str());
            if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
                browserFolder = folder;
            revealHere(folder);
            ImGui::PopID();
        }
        ImGui::TreePop();
    }
}

void ObjectTools::drawPaletteFolders(const std::string& parent) {
    for (const std::string& folder : palette.folders) {
        if (parentOf(folder) != parent)
            continue;
        if (!showAll && folder.rfind("Hidden", 0) == 0)
            continue;
        const std::size_t count = palette.inFolder(folder, true).size();
        const std::string prefix = folder + "/";
        const bool leaf = std::none_of(palette.folders.begin(), palette.folders.end(),
                                       [&](const std::string& f) { return f.rfind(prefix, 0) == 0; });
        ImGuiTreeNodeFlags flags =
            ImGuiTreeNodeFlags_SpanAvailWidth | ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_OpenOnDoubleClick;
        if (leaf)
            flags |= ImGuiTreeNodeFlags_Leaf;
        if (browserFolder == folder)
            flags |= ImGuiTreeNodeFlags_Selected;
        if (revealFolder) {
            const std::size_t n = std::min(folder.size(), browserFolder.size());
            if (folder.compare(0, n, browserFolder, 0, n) == 0)
                ImGui::SetNextItemOpen(true);
        }
        const std::string name = lastOf(folder);
        const bool open = ImGui::TreeNodeEx(folder.c_str(), flags, "%s  (%zu)", name.c_str(), count);
        if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
            browserFolder = folder;
        revealHere(folder);
        if (open) {
            drawPaletteFolders(folder);
            ImGui::TreePop();
        }
    }
}

void ObjectTools::drawBrowserGrid() {
    if (sectionFolder(browserFolder)) {
        drawSection();
        return;
    }
    const float c = cellSize * uiScale();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float g = style.ItemSpacing.x;
    const float captionHeight = ImGui::GetFontSize() + 2;
    const float width = ImGui::GetContentRegionAvail().x;
    const int columns = std::max(1, static_cast<int>(std::floor((width + g) / (g + c))));
    const auto list = browserList();
    if (list.empty()) {
        ImGui::TextDisabled("%s", searchText[0] != 0              ? "Nothing matches."
                                  : browserFolder == "Favourites" ? "No favourites: right click a thumbnail to star it."
                                                                  : "Nothing here.");
        return;
    }
    const int rows = static_cast<int>((list.size() + columns - 1) / columns);
    ImGuiListClipper clipper;
    clipper.Begin(rows, c + captionHeight + style.ItemSpacing.y);
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row)
            for (int col = 0; col < columns; ++col) {
                const std::size_t i = static_cast<std::size_t>(row) * columns + col;
                if (i >= list.size())
                    break;
                if (col > 0)
                    ImGui::SameLine();
                drawTypeCell(*list[i], c);
            }
}

void ObjectTools::drawTypeCell(const qor::mapedit::TypePalette::Entry& entry, float c) {
    const std::string id = std::to_string(entry.typeIndex);
    // Lettered while the picture isn't finished (dimmed) and when the type
    // has none (in the text colour).
    const editor::ThingThumbnails::Thumb t = finishedThumb(entry.typeIndex);
    const ImU32 letters = ImGui::GetColorU32(t.none ? ImGuiCol_Text : ImGuiCol_TextDisabled);
    const bool selected = armedPrefab < 0 && entry.name == selectedType;
    const ImTextureID texture =
        t.texture ? static_cast<ImTextureID>(reinterpret_cast<std::intptr_t>(t.texture)) : ImTextureID{};
    const int side = t.texture ? editor::kThumbSide : 0;
    if (editor::thumbnailCell(id.c_str(), texture, entry.name, selected, letters, ImVec2(t.u0, t.v0),
                              ImVec2(t.u1, t.v1), side, side, c))
        pickType(entry.name);
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_DelayNormal)) {
        const std::string quoted = entry.prettyName.empty() ? "" : "\"" + entry.prettyName + "\"\n";
        ImGui::SetTooltip("%s\n%s%s\n%s%s", entry.name.c_str(), quoted.c_str(), entry.folder.c_str(),
                          entry.xfer.c_str(), entry.hasImage ? "" : "\n(not placeable: the game's save drops it)");
    }
    if (ImGui::BeginDragDropSource()) {
        const auto value = static_cast<std::int32_t>(entry.typeIndex);
        ImGui::SetDragDropPayload(payloadType, &value, sizeof value);
        thumbnailImage(entry.typeIndex, 48);
        ImGui::SameLine();
        ImGui::TextUnformatted(entry.name.c_str());
        ImGui::EndDragDropSource();
    }
    ImGui::PushID(id.c_str());
    if (ImGui::BeginPopupContextItem("##cellmenu")) {
        cellMenu(entry);
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

void ObjectTools::cellMenu(const qor::mapedit::TypePalette::Entry& entry) {
    const bool starred = favourites.count(entry.name) != 0;
    if (ImGui::MenuItem(starred ? "Remove from Favourites" : "Add to Favourites")) {
        if (starred)
            favourites.erase(entry.name);
        else
            favourites.insert(entry.name);
        saveContent();
    }
    if (ImGui::MenuItem("Place at the View's Centre")) {
        std::string type = entry.name;
        place(type, placementPoint(editor.viewCentre[0], editor.viewCentre[1]));
    }
    if (ImGui::MenuItem("Select All of This Type on the Map"))
        editor.select(qor::mapedit::selectOfType(editor.document, entry.name));
    if (ImGui::MenuItem("Show Its Folder"))
        showFolder(entry.folder);
    if (ImGui::BeginMenu("Add to Category")) {
        for (std::size_t i = 0; i < categories.size(); ++i) {
            // The name from a file is drawn as text over an unlabelled item.
            ImGui::PushID(static_cast<int>(i));
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const bool chosen = ImGui::MenuItem("##cat");
            ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), categories[i].name.c_str());
            ImGui::PopID();
            if (chosen)
                addToCategory(i, entry.name);
        }
        if (!categories.empty())
            ImGui::Separator();
        if (ImGui::MenuItem("New Category"))
            addToCategory(categories.size(), entry.name);
        ImGui::EndMenu();
    }
}

void ObjectTools::addToCategory(std::size_t index, const std::string& type) {
    if (index >= categories.size()) {
        categories.push_back({uniqueCategoryName("New Category"), {}});
        index = categories.size() - 1;
    }
    categories[index].rules.push_back({true, "NAME_EQUAL", type});
    saveCategories();
}

} // namespace qorsdl
