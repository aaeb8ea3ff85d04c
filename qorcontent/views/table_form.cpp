// The record panel's form for a record of a text data table: its keys in
// their value columns, who reads each, and Revert for a changed key.
#include "qorcontent/packs/field_checks.h"
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/workspace.h"

#include "qor/content/table_patch.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

namespace videotools::gui {

using qor::content::TableKind;
using qor::content::TableMode;

namespace {

// Takes back the key's change in every column.
void revertKey(content::PackEditor& pack, const TableRef& ref, std::string_view key) {
    for (std::uint8_t column = 0; column <= 2; ++column) {
        const content::TableEdit* edit =
            pack.findTableEdit(static_cast<std::uint8_t>(ref.kind), ref.section, ref.record, key, column);
        if (edit)
            pack.removeTableEdit(static_cast<std::size_t>(edit - pack.tableEdits.data()));
    }
}

void readByCell(const TableRow& row, TableKind kind) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    if (row.doc && row.doc->readBy != content::ReadBy::none) {
        const std::string_view name = content::readByName(row.doc->readBy);
        ImGui::TextColored(readerColor(row.doc->readBy), "%.*s", static_cast<int>(name.size()), name.data());
        if (ImGui::IsItemHovered()) {
            const content::Scope scope = content::scopeOfReadBy(row.doc->readBy);
            const std::string scopeName(content::scopeName(scope));
            const std::string scopeHelp(content::scopeHelp(scope));
            ImGui::SetTooltip("%s: %s", scopeName.c_str(), scopeHelp.c_str());
        }
    } else if (row.doc) {
        ImGui::TextDisabled("nothing");
        const std::string help(row.doc->help);
        ImGui::SetItemTooltip("%s", help.c_str());
    } else if (kind == TableKind::GameData) {
        ImGui::TextDisabled("mods");
        ImGui::SetItemTooltip(
            "Nothing in the game reads this name; a game-mode mod can (qor.gameNumber), on the host.");
    } else {
        ImGui::TextDisabled("nothing");
        ImGui::SetItemTooltip("The game doesn't read this key.");
    }
}

} // namespace

bool RecordPanel::tableForm(const content::RecordRef& key) {
    const std::optional<TableRef> ref = tableRef(*workspace, key);
    if (!ref)
        return false;
    Workspace& w = *workspace;
    content::PackEditor& pack = w.pack;
    const auto& palette = qorsdl::editor::palette();
    const auto kind = static_cast<std::uint8_t>(ref->kind);
    const char* fileName = qor::content::tableFileName(ref->kind);
    const std::optional<qor::content::TableText>& stock = pack.stockTables[kind];
    const qor::content::TableText* working = pack.tableFor(kind);
    if (!stock || !working) {
        ImGui::TextColored(palette.colours[0], "%s didn't load.", fileName);
        return true;
    }
    const std::optional<std::size_t> at = qor::content::findTableRecord(*working, ref->record, ref->section);
    if (!at) {
        ImGui::TextDisabled("Not in %s.", fileName);
        return true;
    }
    // A copy: an edit in this frame rebuilds the working table.
    const qor::content::TableRecord record = working->records[*at];
    const std::optional<std::size_t> ownAt = qor::content::findTableRecord(*stock, ref->record, ref->section);
    const qor::content::TableRecord* own = ownAt ? &stock->records[*ownAt] : nullptr;
    const content::Record* shown = w.index.record(key);
    const std::vector<TableRow> rows = tableFormRows(*ref, shown ? shown->name : std::string(), record);
    const std::vector<TableMode> columns = tableColumns(ref->kind);

    if (pack.folder.empty())
        ImGui::TextColored(palette.colours[5],
                           "Changes go into a content pack: pick one at the top (or make one) before you save.");
    const ImGuiTableFlags flags =
        ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("tableForm", static_cast<int>(columns.size()) + 3, flags))
        return true;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Field", ImGuiTableColumnFlags_WidthFixed,
                            ImGui::CalcTextSize("MELEE_ATTACK_POISON_STRENGTH").x + 8);
    if (columns.size() == 2) {
        ImGui::TableSetupColumn("Solo", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("Network (arena)", ImGuiTableColumnFlags_WidthStretch);
    } else {
        ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthStretch);
    }
    ImGui::TableSetupColumn("Read by", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("server").x + 12);
    ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, ImGui::CalcTextSize("Revert").x + 12);
    ImGui::TableHeadersRow();

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TableRow& row = rows[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        bool changed = false;
        for (std::uint8_t column = 0; column <= 2 && !changed; ++column)
            changed = pack.findTableEdit(kind, ref->section, ref->record, row.key, column) != nullptr;

        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        if (changed)
            ImGui::TextColored(palette.colours[9], "%s *", row.key.c_str());
        else if (row.doc)
            ImGui::TextUnformatted(row.key.c_str());
        else
            ImGui::TextColored(palette.colours[7], "%s", row.key.c_str());
        if (ImGui::IsItemHovered()) {
            if (row.doc)
                ImGui::SetTooltip("%s", tableFieldTooltip(*row.doc).c_str());
            else
                ImGui::SetTooltip("The game doesn't read this key.");
        }

        const ValueCell cell{row.key, &record, own, row.doc, &*ref, &w};
        for (const TableMode column : columns)
            valueCell(cell, column);

        readByCell(row, ref->kind);

        ImGui::TableNextColumn();
        if (changed && ImGui::SmallButton("Revert"))
            revertKey(pack, *ref, row.key);
        ImGui::PopID();
    }
    ImGui::EndTable();
    return true;
}

} // namespace videotools::gui
