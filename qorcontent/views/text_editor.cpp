// The record panel's text editor: a game text file (or a mod's manifest)
// edited in place, what the game would read from it below, and the edit
// saved as a new file, never over the one shown nor into a game's folder.
#include "qorcontent/checks/check_text.h"
#include "qorcontent/gamefiles/character_file.h"
#include "qorcontent/session/file_url.h"
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/field_values.h"
#include "qorcontent/views/workspace.h"
#include "qorcontent/views/zero_bytes.h"

#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <imgui.h>

#include <cfloat>
#include <exception>
#include <system_error>

namespace videotools::gui {

namespace fs = std::filesystem;

namespace {

// SDL keeps the filter until the dialog answers.
const SDL_DialogFileFilter kTextFilter{"Text", "txt;rul;wnd;json"};

constexpr double kRecheckAfter = 0.4;

} // namespace

bool RecordPanel::textFileForm(const content::RecordRef& key) {
    if (key.kind != content::RecordKind::File)
        return false;
    const std::optional<fs::path> path = workspace->files.pathOf(key);
    if (!path)
        return false;
    const std::string extension = qor::lowerAscii(path->extension().string());
    if (extension != ".txt" && extension != ".rul" && extension != ".wnd")
        return false;
    textEditor(*path);
    return true;
}

void RecordPanel::textEditor(const fs::path& path) {
    Workspace& w = *workspace;
    Session& session = *w.session;
    const auto& palette = qorsdl::editor::palette();
    if (!editor.loaded || path != editor.shown) {
        editor = {};
        editor.shown = path;
        editor.loaded = true;
        editor.kind = content::textKindOf(path);
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        if (!error && size > kMaxFileText) {
            session.setStatus(fmt::format("Can't read it: too large to edit here ({} bytes)", size));
        } else {
            try {
                const std::vector<std::uint8_t> bytes = qor::readFile(path, kMaxFileText);
                editor.fileText.assign(bytes.begin(), bytes.end());
            } catch (const std::exception& e) {
                session.setStatus(std::string("Can't read it: ") + e.what());
            }
        }
        editor.editText = editor.fileText;
        editor.fieldText = zerosShown(editor.editText);
        editor.readOnly = !zerosShowable(editor.fileText);
        editor.report = content::checkText(editor.kind, editor.editText, w.files, path);
    }

    const std::string kindName(content::textKindName(editor.kind));
    ImGui::TextDisabled("%s (%s)", path.string().c_str(), kindName.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton("Show in folder"))
        SDL_OpenURL(fileUrl(path.parent_path()).c_str());

    const bool plain = editor.kind == content::TextKind::plainText;
    const float available = ImGui::GetContentRegionAvail().y;
    const float height = plain ? available - 2 * ImGui::GetFrameHeightWithSpacing() : 0.6f * available;
    if (editor.readOnly)
        ImGui::TextColored(palette.colours[1], "It holds zero bytes and the sign %s shown for them: read only here.",
                           std::string(kZeroMark).c_str());
    const ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_AllowTabInput | (editor.readOnly ? ImGuiInputTextFlags_ReadOnly : 0);
    if (inputStringMultiline("##text", editor.fieldText, ImVec2(-FLT_MIN, height), flags)) {
        editor.editText = zerosKept(editor.fieldText);
        editor.recheck = true;
        editor.lastEdit = ImGui::GetTime();
    }
    if (editor.recheck && ImGui::GetTime() - editor.lastEdit > kRecheckAfter) {
        editor.report = content::checkText(editor.kind, editor.editText, w.files, path);
        editor.recheck = false;
    }

    bool saveAs = false;
    if (unsavedText()) {
        ImGui::TextColored(palette.colours[9], "Changed (not saved).");
        ImGui::SameLine();
        saveAs = ImGui::Button("Save as...");
        ImGui::SetItemTooltip(
            "Writes a new file (never over this one, never into the game's folder). To use it, put "
            "it in a copy of the game.");
        ImGui::SameLine();
        if (ImGui::Button("Revert")) {
            editor.editText = editor.fileText;
            editor.fieldText = zerosShown(editor.editText);
            editor.recheck = true;
            editor.lastEdit = 0;
        }
    } else {
        saveAs = ImGui::Button("Save as...");
        ImGui::SetItemTooltip(
            "Writes a new file (never over this one, never into the game's folder). To use it, put "
            "it in a copy of the game.");
    }
    if (saveAs) {
        const std::string& saveDir = session.settings().saveDir;
        const std::string location = saveDir.empty() ? std::string() : saveDir + "/" + path.filename().string();
        session.dialogs.show(kTextDialog, FileDialogs::saveFile, session.window(), location, &kTextFilter, 1);
    }
    if (const std::optional<std::string> chosen = session.dialogs.take(kTextDialog))
        saveTextAs(fs::path(*chosen));

    if (plain)
        return;
    ImGui::SeparatorText("What the game reads");
    if (ImGui::BeginChild("report")) {
        // Long problems wrap at the panel's edge instead of running off it.
        ImGui::PushTextWrapPos(0.0f);
        for (const std::string& problem : editor.report.problems)
            ImGui::TextColored(palette.colours[1], "%s", problem.c_str());
        ImGui::PopTextWrapPos();
        if (editor.report.problems.empty())
            ImGui::TextDisabled("Nothing it would drop or misread.");
        if (!editor.report.facts.empty() &&
            ImGui::BeginTable("facts", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
            ImGui::TableSetupColumn("what", ImGuiTableColumnFlags_WidthFixed,
                                    ImGui::CalcTextSize("[KING OF THE REALM]__").x);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            for (const auto& [what, value] : editor.report.facts) {
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(what.c_str());
                ImGui::TableNextColumn();
                ImGui::TextWrapped("%s", value.c_str());
            }
            ImGui::EndTable();
        }
    }
    ImGui::EndChild();
}

void RecordPanel::saveTextAs(const fs::path& target) {
    saveCopyAs(target, editor.shown,
               [this](const fs::path& to) { qor::writeFile(to, editor.editText.data(), editor.editText.size()); });
}

void RecordPanel::saveCopyAs(const fs::path& target, const fs::path& source,
                             std::function<void(const fs::path&)> write) {
    Session& session = *workspace->session;
    const std::string refused = content::checkCopyTarget(target, source, workspace->files.dirs.gameDir);
    if (!refused.empty()) {
        session.fail("Not there: " + refused);
        return;
    }
    const auto save = [this, target, write = std::move(write)] {
        Session& s = *workspace->session;
        try {
            write(target);
        } catch (const std::exception& e) {
            s.fail(std::string("Couldn't save it: ") + e.what());
            return;
        }
        s.settings().saveDir = target.parent_path().string();
        s.setStatus("Saved " + target.string(), target.parent_path());
    };
    std::error_code error;
    if (fs::exists(fs::symlink_status(target, error))) {
        session.confirm("Replace it?", target.string() + " is there already. Replace it?", save);
        return;
    }
    save();
}

} // namespace videotools::gui
