#include "qorcontent/views/content_panels.h"

#include "qorcontent/textures/image_drawing.h"
#include "qorcontent/views/workspace.h"

#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace videotools::gui {

using content::Record;
using content::RecordKind;
using content::RecordRef;
using content::RecordTable;
using content::TableType;

namespace {

constexpr std::size_t kSearchBytes = 128;

bool sounds(const Record& r) {
    return r.kind == RecordKind::SoundEvent || r.kind == RecordKind::Avnt || r.kind == RecordKind::Audio ||
           (r.kind == RecordKind::File && r.table == TableType::Dialog);
}

// The record's position in its table, when the table holds it.
std::optional<std::uint32_t> positionIn(const RecordTable& table, const Record* record) {
    if (!record || table.records.empty() || record < table.records.data() ||
        record >= table.records.data() + table.records.size())
        return std::nullopt;
    return static_cast<std::uint32_t>(record - table.records.data());
}

} // namespace

RowLayout rowLayout(float itemLeft, float itemRight, float h, bool playButton, float nameWidth, float detailWidth) {
    RowLayout out;
    out.nameX = itemLeft + 2 + (playButton ? 0 : h + 4);
    out.detailX = std::max(itemRight - 4 - detailWidth, out.nameX + nameWidth + 12);
    out.clipLeft = out.nameX + nameWidth + 8;
    return out;
}

std::string listLine(std::size_t count, const char* word) {
    std::string line = std::to_string(count) + " " + word;
    if (count >= ContentBrowser::kMaxResults)
        line += " (the first 5000)";
    return line;
}

void ContentBrowser::setSearch(const std::string& text) {
    std::size_t cut = std::min(text.size(), kSearchBytes - 1);
    // Never end inside a character: back up over continuation bytes.
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    search_ = text.substr(0, cut);
}

void ContentBrowser::open(const Record& record) {
    if (record.kind == RecordKind::ImageView) {
        if (workspace->showWindow)
            workspace->showWindow(record.id == 0 ? "Images" : "Sprites");
        return;
    }
    workspace->select(record.ref());
}

void ContentBrowser::row(const Record& record, bool inResults) {
    Workspace& w = *workspace;
    const float h = rowHeight_;
    ImGui::PushID(static_cast<int>(record.id));
    ImGui::PushID(static_cast<int>(record.kind) | static_cast<int>(record.table) << 8);
    const bool sounding = sounds(record);
    if (sounding) {
        if (ImGui::InvisibleButton("##play", ImVec2(h, h))) {
            if (record.kind == RecordKind::Audio)
                w.playSample(record.name);
            else if (record.kind == RecordKind::File) {
                if (const auto path = w.files.pathOf(record.ref()))
                    w.playFile(*path);
            } else
                w.playSound(record.name);
        }
        const bool hovered = ImGui::IsItemHovered();
        const ImVec2 lo = ImGui::GetItemRectMin();
        const ImVec2 hi = ImGui::GetItemRectMax();
        const ImVec2 c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2);
        const float k = 0.22f * h;
        ImGui::GetWindowDrawList()->AddTriangleFilled(
            ImVec2(c.x - 0.8f * k, c.y - k), ImVec2(c.x - 0.8f * k, c.y + k), ImVec2(c.x + k, c.y),
            ImGui::GetColorU32(hovered ? ImGuiCol_Text : ImGuiCol_TextDisabled));
        ImGui::SetItemTooltip("Play");
        ImGui::SameLine(0, 4);
    }
    const bool selected = w.selection && *w.selection == record.ref();
    if (ImGui::Selectable("##r", selected, ImGuiSelectableFlags_AllowDoubleClick, ImVec2(0, h)))
        open(record);
    if (selected && w.selectionChanged) {
        ImGui::SetScrollHereY(0.3f);
        w.selectionChanged = false;
    }
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip);
    const ImVec2 r = ImGui::GetItemRectMin();
    const ImVec2 end = ImGui::GetItemRectMax();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (record.image >= 0)
        drawFitted(draw, w.session->bagTextures.get(record.image), false, ImVec2(r.x + 2, r.y + 1),
                   ImVec2(h - 2, h - 2));
    const float fontSize = ImGui::GetFontSize();
    const float y = r.y + (h - fontSize) / 2;
    const char* name = record.name.c_str();
    const char* nameEnd = name + record.name.size();
    const float nameWidth = ImGui::CalcTextSize(name, nameEnd).x;
    const float nameX = rowLayout(r.x, end.x, h, sounding, nameWidth, 0).nameX;
    draw->AddText(ImVec2(nameX, y), ImGui::GetColorU32(ImGuiCol_Text), name, nameEnd);

    std::string detail;
    if (inResults) {
        const RecordTable* table = w.index.tableOf(record.ref());
        detail = table ? table->title : std::string(content::tableTypeName(record.table));
        if (!record.detail.empty())
            detail += "  \xC2\xB7  " + record.detail;
    } else
        detail = record.detail;
    if (!detail.empty()) {
        const char* d = detail.c_str();
        const char* dEnd = d + detail.size();
        const RowLayout at = rowLayout(r.x, end.x, h, sounding, nameWidth, ImGui::CalcTextSize(d, dEnd).x);
        const ImVec4 clip(at.clipLeft, r.y, end.x, end.y);
        draw->AddText(nullptr, 0, ImVec2(at.detailX, y), ImGui::GetColorU32(ImGuiCol_TextDisabled), d, dEnd, 0, &clip);
    }
    if (hovered)
        ImGui::SetTooltip("%s\n%s", record.name.c_str(), detail.c_str());
    ImGui::PopID();
    ImGui::PopID();
}

void ContentBrowser::list(const RecordTable& table, const std::vector<std::uint32_t>* indices) {
    const std::size_t count = indices ? indices->size() : table.records.size();
    const auto at = [&](std::size_t i) -> std::size_t { return indices ? (*indices)[i] : i; };
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(count), rowHeight_ + ImGui::GetStyle().ItemSpacing.y);
    const Workspace& w = *workspace;
    if (w.selectionChanged && w.selection)
        if (const auto pos = positionIn(table, w.index.record(*w.selection)))
            for (std::size_t i = 0; i < count; ++i)
                if (at(i) == *pos) {
                    clipper.IncludeItemByIndex(static_cast<int>(i));
                    break;
                }
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const std::size_t p = at(static_cast<std::size_t>(i));
            if (p < table.records.size()) {
                ImGui::PushID(i);
                row(table.records[p], false);
                ImGui::PopID();
            }
        }
}

void ContentBrowser::searchIfChanged() {
    if (search_ == searched_)
        return;
    searched_ = search_;
    results_.clear();
    if (!searched_.empty())
        results_ = workspace->index.search(searched_, kMaxResults);
}

void ContentBrowser::keyList(const std::vector<RecordRef>& keys, const char* word) {
    listed_ = keys;
    ImGui::TextDisabled("%s", listLine(keys.size(), word).c_str());
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(keys.size()), rowHeight_ + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
            if (const Record* record = workspace->index.record(keys[static_cast<std::size_t>(i)])) {
                ImGui::PushID(i);
                row(*record, true);
                ImGui::PopID();
            }
}

void ContentBrowser::tree() {
    Workspace& w = *workspace;
    const ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_SpanAvailWidth;
    const float countX = ImGui::GetContentRegionMax().x - ImGui::CalcTextSize("000000").x;
    std::optional<std::uint32_t> selectedAt;
    const RecordTable* selectedTable = nullptr;
    if (w.selectionChanged && w.selection) {
        selectedTable = w.index.tableOf(*w.selection);
        if (selectedTable)
            selectedAt = positionIn(*selectedTable, w.index.record(*w.selection));
    }
    for (std::size_t t = 0; t < w.index.tables.size(); ++t) {
        const RecordTable& table = w.index.tables[t];
        ImGui::PushID(static_cast<int>(t));
        const bool holdsSelection = selectedAt && selectedTable == &table;
        if (holdsSelection)
            ImGui::SetNextItemOpen(true);
        const bool open = ImGui::TreeNodeEx("s", flags, "%s", table.title.c_str());
        ImGui::SameLine(countX);
        if (table.loaded)
            ImGui::TextDisabled("%6zu", table.records.size());
        else {
            // A file that is there but can't be read is broken, as the
            // Problems list says; only an absent one is missing.
            const content::FileStatus* status = w.files.findStatus(table.kind);
            const bool broken = status && status->error != "not found";
            ImGui::TextColored(qorsdl::editor::palette()[qorsdl::editor::paletteError], "%s",
                               broken ? "broken" : "missing");
            if (status)
                ImGui::SetItemTooltip("%s: %s", status->path.string().c_str(), status->error.c_str());
        }
        if (open) {
            if (table.groups.empty())
                list(table, nullptr);
            else
                for (std::size_t g = 0; g < table.groups.size(); ++g) {
                    const content::RecordGroup& group = table.groups[g];
                    ImGui::PushID(static_cast<int>(g));
                    if (holdsSelection &&
                        std::find(group.members.begin(), group.members.end(), *selectedAt) != group.members.end())
                        ImGui::SetNextItemOpen(true);
                    const bool groupOpen = ImGui::TreeNodeEx("g", flags, "%s", group.name.c_str());
                    ImGui::SameLine(countX);
                    ImGui::TextDisabled("%6zu", group.members.size());
                    if (groupOpen) {
                        list(table, &group.members);
                        ImGui::TreePop();
                    }
                    ImGui::PopID();
                }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

void ContentBrowser::draw() {
    Workspace& w = *workspace;
    rowHeight_ = static_cast<float>(std::lround(ImGui::GetFontSize() * 1.45));
    const ImGuiStyle& style = ImGui::GetStyle();
    char buffer[kSearchBytes] = {};
    std::memcpy(buffer, search_.data(), std::min(search_.size(), kSearchBytes - 1));
    const float room = ImGui::CalcTextSize("Changed only").x + ImGui::GetFrameHeight() + 2 * style.ItemSpacing.x;
    ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - room));
    if (ImGui::InputTextWithHint("##search", "Search every file's records", buffer, sizeof buffer))
        search_ = buffer;
    ImGui::SameLine();
    ImGui::Checkbox("Changed only", &changedOnly);
    ImGui::SetItemTooltip("Only the records the content pack changes (with the search, those that match it)");
    searchIfChanged();

    listed_.clear();
    ImGui::BeginChild("tree");
    if (changedOnly) {
        std::vector<RecordRef> changed = w.changedRecords ? w.changedRecords() : std::vector<RecordRef>{};
        if (!searched_.empty()) {
            std::unordered_set<std::uint64_t> found;
            for (const RecordRef& key : results_)
                found.insert(key.key());
            std::erase_if(changed, [&](const RecordRef& key) { return !found.contains(key.key()); });
        }
        keyList(changed, "changed");
    } else if (!searched_.empty())
        keyList(results_, "found");
    else
        tree();
    ImGui::EndChild();
    w.selectionChanged = false;
}

} // namespace videotools::gui
