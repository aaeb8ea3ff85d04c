#include "qorcontent/gamefiles/record_fields.h"
#include "qorcontent/gamefiles/record_media.h"
#include "qorcontent/session/file_url.h"
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/workspace.h"

#include "qor/core/files.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <imgui.h>

#include <cfloat>
#include <exception>
#include <system_error>

namespace videotools::gui {

namespace fs = std::filesystem;
using content::FieldRow;
using content::Record;
using content::RecordKind;
using content::RecordRef;

namespace {

bool isNull(const std::string& value) {
    return value.size() == 4 && (value[0] | 0x20) == 'n' && (value[1] | 0x20) == 'u' && (value[2] | 0x20) == 'l' &&
           (value[3] | 0x20) == 'l';
}

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

// A read-only text box over the text: ImGui wants a writable buffer but
// writes nothing to a read-only one, so a large file's text is not copied
// every frame.
void readOnlyText(const char* id, const std::string& text, ImVec2 size, bool multiline) {
    char* buffer = const_cast<char*>(text.c_str());
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_ReadOnly;
    if (multiline)
        ImGui::InputTextMultiline(id, buffer, text.size() + 1, size, flags);
    else
        ImGui::InputText(id, buffer, text.size() + 1, flags);
}

// The file's whole text for the panel, or a note saying why not.
std::string fileTextOf(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > RecordPanel::kMaxFileText)
        return fmt::format("(too large to show here: {} bytes)", size);
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(path, RecordPanel::kMaxFileText);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        return std::string("(can't read it: ") + e.what() + ")";
    }
}

} // namespace

void RecordPanel::rebuild(const Record& record) {
    const Workspace& w = *workspace;
    cached_ = record.ref();
    rows_ = content::recordFields(w.files, record.ref());
    recordText_ = content::typeText(w.files, record.ref());
    fileText_.clear();
    if (record.kind != RecordKind::File)
        return;
    const auto path = w.files.pathOf(record.ref());
    if (!path)
        return;
    const std::string extension = lowered(path->extension().string());
    if (extension == ".txt" || extension == ".rul" || extension == ".wnd" || extension == ".json" ||
        extension == ".luau")
        fileText_ = fileTextOf(*path);
}

void RecordPanel::draw() {
    Workspace& w = *workspace;
    const Record* record = w.selection ? w.index.record(*w.selection) : nullptr;
    if (!record) {
        ImGui::TextDisabled("Pick a record in Content (or search for one).");
        return;
    }
    const RecordRef key = record->ref();
    if (!cached_ || *cached_ != key)
        rebuild(*record);

    ImGui::TextDisabled("%s  >", std::string(content::tableFilePattern(key.table)).c_str());
    ImGui::SameLine();
    ImGui::TextUnformatted(record->name.c_str(), record->name.c_str() + record->name.size());
    if (!record->detail.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("  %s", record->detail.c_str());
    }
    // What plays stands at the end of the header's line.
    if (w.player.shown()) {
        ImGui::SameLine();
        playingStrip(w);
    }
    ImGui::Separator();

    if (key.kind == RecordKind::File) {
        if (!soundForm(key) && !characterForm(key) && !textFileForm(key) && !fontPaletteForm(key) && !modForm(key))
            fileFacts(key);
        return;
    }
    if (!ImGui::BeginTabBar("recordTabs"))
        return;
    if (ImGui::BeginTabItem("Form")) {
        if (!tableForm(key) && !thingForm(key) && !stringForm(key) && !soundForm(key))
            fieldTable(rows_, false);
        ImGui::EndTabItem();
    }
    std::string text = recordText(key);
    if (text.empty())
        text = recordText_;
    if (!text.empty() && ImGui::BeginTabItem("Text")) {
        readOnlyText("##text", text, ImVec2(-FLT_MIN, -FLT_MIN), true);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
}

void RecordPanel::fieldTable(const std::vector<FieldRow>& rows, bool fitHeight) {
    if (rows.empty()) {
        ImGui::TextDisabled("This record has no fields to show.");
        return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float height =
        fitHeight ? (rows.size() + 1) * ImGui::GetFrameHeightWithSpacing() + 2 * style.CellPadding.y : 0.0f;
    const ImGuiTableFlags flags =
        ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY;
    if (!ImGui::BeginTable("fields", 2, flags, ImVec2(0, height)))
        return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Field", ImGuiTableColumnFlags_WidthFixed,
                            ImGui::CalcTextSize("MELEE_ATTACK_POISON_STRENGTH").x + 8);
    ImGui::TableSetupColumn("Value", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableHeadersRow();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FieldRow& row = rows[i];
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(row.label.c_str(), row.label.c_str() + row.label.size());
        if (!row.note.empty() && ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", row.note.c_str());
        ImGui::TableNextColumn();
        const bool play = row.kind == FieldRow::Sound && !row.value.empty() && !isNull(row.value);
        ImGui::SetNextItemWidth(play ? -(ImGui::CalcTextSize("Play").x + 2 * style.FramePadding.x + style.ItemSpacing.x)
                                     : -FLT_MIN);
        readOnlyText("##v", row.value, ImVec2(0, 0), false);
        if (!row.note.empty() && ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", row.note.c_str());
        if (play) {
            ImGui::SameLine();
            if (ImGui::SmallButton("Play"))
                workspace->playSound(row.value);
            ImGui::SetItemTooltip("One of %s's files (the game picks one at random; this plays them in turn).",
                                  row.value.c_str());
        }
        for (std::size_t j = 0; j < row.files.size(); ++j) {
            if (j > 0)
                ImGui::SameLine();
            ImGui::PushID(static_cast<int>(j));
            if (ImGui::SmallButton(("Play " + row.files[j]).c_str()))
                workspace->playSample(row.files[j]);
            ImGui::PopID();
        }
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void RecordPanel::fileFacts(const RecordRef& key) {
    const auto path = workspace->files.pathOf(key);
    if (!path)
        return;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(*path, error);
    ImGui::TextDisabled("%s", path->string().c_str());
    if (!error) {
        ImGui::SameLine();
        ImGui::TextDisabled("(%ju bytes)", static_cast<std::uintmax_t>(size));
    }
    if (ImGui::SmallButton("Show in folder")) {
        SDL_OpenURL(fileUrl(path->parent_path()).c_str());
    }
    if (!fileText_.empty())
        readOnlyText("##file", fileText_, ImVec2(-FLT_MIN, -FLT_MIN), true);
}

} // namespace videotools::gui
