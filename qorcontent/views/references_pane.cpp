#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/workspace.h"

#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <chrono>
#include <exception>

namespace videotools::gui {

using content::RecordKind;
using content::RecordRef;

void ReferencesPane::maps(const RecordRef& key) {
    Workspace& w = *workspace;
    if ((key.kind != RecordKind::Type && key.kind != RecordKind::Monster) || !w.mapUsage.valid())
        return;
    if (w.mapUsage.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        ImGui::TextDisabled("maps: looking through them...");
        return;
    }
    const content::Record* record = w.index.record(key);
    if (!record)
        return;
    // A scan that threw throws again on every read: say so instead.
    const content::MapUsage* usage = nullptr;
    try {
        usage = &w.mapUsage.get();
    } catch (const std::exception& e) {
        ImGui::TextDisabled("maps: couldn't read them (%s)", e.what());
        return;
    }
    const std::vector<std::size_t>* found = usage->find(record->name);
    if (!found) {
        ImGui::TextDisabled("used in no map");
    } else if (ImGui::TreeNodeEx("maps", ImGuiTreeNodeFlags_SpanAvailWidth, "used in %zu map%s", found->size(),
                                 found->size() == 1 ? "" : "s")) {
        for (const std::size_t map : *found)
            if (map < usage->maps.size())
                ImGui::BulletText("%s", usage->maps[map].c_str());
        ImGui::TreePop();
    }
    // The count above leaves out the maps the scan could not read.
    if (usage->failed != 0)
        ImGui::TextDisabled("%zu of the %zu maps could not be read", usage->failed, usage->maps.size());
}

void ReferencesPane::draw() {
    Workspace& w = *workspace;
    if (cached_ != w.selection) {
        cached_ = w.selection;
        links_ = cached_ ? content::recordLinks(w.files, w.index, *cached_) : std::vector<content::RecordLink>{};
    }
    if (!cached_)
        return;
    const RecordRef key = *cached_;
    maps(key);
    if (links_.empty()) {
        ImGui::TextDisabled("No links found.");
        return;
    }
    for (std::size_t i = 0; i < links_.size(); ++i) {
        const content::RecordLink& link = links_[i];
        ImGui::PushID(static_cast<int>(i));
        if (link.target) {
            // The label is drawn as it is: a name holding "##" is no id.
            const float x = ImGui::GetCursorPosX();
            const bool picked =
                ImGui::Selectable("##link", false, ImGuiSelectableFlags_None, ImVec2(0, ImGui::GetTextLineHeight()));
            ImGui::SameLine(x);
            ImGui::TextUnformatted(link.text.c_str(), link.text.c_str() + link.text.size());
            if (picked) {
                const RecordRef target = *link.target; // select may rebuild the links
                w.select(target);
            }
        } else {
            ImGui::TextColored(qorsdl::editor::palette()[qorsdl::editor::paletteCaution], "%s", link.text.c_str());
            ImGui::SetItemTooltip("Not found in the open files.");
        }
        ImGui::PopID();
    }
}

} // namespace videotools::gui
