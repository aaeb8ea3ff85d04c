// The record panel's form for a label of the string table: its texts as the
// pack leaves them, each editable, variants added and removed, the label
// taken away or the pack's change reverted.
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/field_values.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/workspace.h"

#include "qor/strings/text_conversion.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace videotools::gui {

bool RecordPanel::stringForm(const content::RecordRef& key) {
    if (key.kind != content::RecordKind::String)
        return false;
    Workspace& w = *workspace;
    content::PackEditor& pack = w.pack;
    const auto& palette = qorsdl::editor::palette();
    const qor::content::CsfFile* working = pack.stockStrings ? pack.workingStringTable() : nullptr;
    const content::Record* record = w.index.record(key);
    if (!working || !record) {
        ImGui::TextColored(palette.colours[0], "qor.csf didn't load.");
        return true;
    }
    const std::string& label = record->name;
    const qor::content::CsfLabel* stock = qor::content::findCsfLabel(*pack.stockStrings, label);
    // A copy: a stored edit rebuilds the working strings.
    std::optional<qor::content::CsfLabel> entry;
    if (const qor::content::CsfLabel* found = qor::content::findCsfLabel(*working, label))
        entry = *found;
    const content::StringEdit* change = pack.findStringEdit(label);
    const std::size_t changeIndex = change ? static_cast<std::size_t>(change - pack.stringEdits.data()) : 0;

    if (pack.folder.empty())
        ImGui::TextColored(palette.colours[5],
                           "Changes go into a content pack: pick one at the top (or make one) before you save.");
    ImGui::TextDisabled(
        "Texts the host sends as text (a map script's Print / PrintToAll / Chat, the server's "
        "messages) follow the host's pack, for\neveryone; the rest (menus, the HUD, names, lines sent "
        "by their label) come from each player's own game: only those who install the\npack see them.");

    if (!entry) {
        const std::string own = stock && !stock->entries.empty()
                                    ? qor::strings::toUtf8(qor::content::tidyCsfText(stock->entries.front()))
                                    : std::string();
        ImGui::TextDisabled("(removed by the pack; the game's own: %s)", own.c_str());
        if (change && ImGui::Button("Revert"))
            pack.removeStringEdit(changeIndex);
        return true;
    }

    std::vector<std::u16string> variants;
    for (const qor::content::CsfEntry& string : entry->entries)
        variants.push_back(qor::content::csfText(string));
    const std::optional<std::string> speech = change ? change->extra : std::nullopt;
    bool changed = false;
    const float line = ImGui::GetTextLineHeightWithSpacing();
    for (std::size_t i = 0; i < variants.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (variants.size() == 1)
            ImGui::SeparatorText("Text");
        else
            ImGui::SeparatorText(fmt::format("Variant {}", i + 1).c_str());
        const std::string before = qor::strings::toUtf8(variants[i]);
        const ImGuiID box = ImGui::GetID("##t");
        std::string text = editedBox_ == box ? editedText_ : before;
        const auto breaks = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        inputStringMultiline("##t", text, ImVec2(-FLT_MIN, line * static_cast<float>(std::clamp(breaks + 2, 2, 8))));
        bool finished = ImGui::IsItemDeactivatedAfterEdit();
        if (ImGui::IsItemActive()) {
            editedBox_ = box;
            editedText_ = text;
        } else if (editedBox_ == box) {
            // Left through another widget, which a multi-line box does not
            // always report: the kept text is the edit.
            finished = true;
            editedBox_ = 0;
        }
        if (finished && text != before) {
            variants[i] = qor::strings::toUtf16(text);
            changed = true;
        }
        if (stock && i < stock->entries.size()) {
            const std::size_t own = qor::content::tidyCsfText(stock->entries[i]).size();
            if (lengthNoted(own, variants[i].size()))
                ImGui::TextColored(palette.colours[1],
                                   "%zu characters, the game's own %zu: check that it fits where the game shows it.",
                                   variants[i].size(), own);
        }
        if (qor::content::hasSpeechFile(entry->entries[i])) {
            ImGui::TextDisabled("Speech file:");
            ImGui::SameLine();
            ImGui::TextUnformatted(entry->entries[i].speech.c_str());
        }
        if (variants.size() > 1 && ImGui::SmallButton("Remove this variant")) {
            variants.erase(variants.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            ImGui::PopID();
            break;
        }
        ImGui::PopID();
    }
    if (ImGui::Button("Add a variant")) {
        variants.emplace_back();
        changed = true;
    }
    bool dropped = false;
    if (change) {
        ImGui::SameLine();
        if (ImGui::Button("Revert")) {
            pack.removeStringEdit(changeIndex);
            dropped = true;
        }
    }
    if (stock) {
        ImGui::SameLine();
        if (ImGui::Button("Remove the label") && !dropped) {
            pack.takeAwayLabel(label);
            dropped = true;
        }
        ImGui::SetItemTooltip("The game then shows nothing (or the label's name) where it used it.");
    }
    if (changed && !dropped) {
        const std::string problem = pack.setTexts(label, std::move(variants), speech);
        if (!problem.empty())
            w.session->fail(problem);
    }
    return true;
}

} // namespace videotools::gui
