// The Mod window: the form over the open mod's mode.json, editing the
// panel's working description field by field, with Save, Play Mod and (for
// the session's mod) Publish Mod, and the game's verdict on the result.
// Nothing is written here: Save writes.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "modes/mods/manifest.h"
#include "qor/json/json_writer.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <optional>

namespace qorsdl {

namespace {

using Option = qor::mapedit::ModeDescription::Option;
using OptionKind = qor::mapedit::ModeDescription::OptionKind;

constexpr std::size_t kMaxOptions = 32;

constexpr const char* kUiApiHelp =
    "1: boxes, outlines, text, clicks. 2: images, sounds, keys and more. 3: lines, tooltips, labels over things, HUD "
    "strips, drags and the wheel. 4: the game's spell icons, hit areas, a tick, kept labels. 5: the game's top-left "
    "icons kept out of a box (each sent only to clients that run it; the rest get text).";

void commandTooltip(const qor::mapedit::CommandRegistry& registry, const char* id) {
    if (const qor::mapedit::Command* command = registry.find(id); command && !command->hint.empty())
        editor::hoverTooltip(command->hint.c_str());
}

} // namespace

std::string ModPanel::verdict() const {
    if (!mod)
        return {};
    qor::json::Value copy = mod->document;
    description.applyTo(copy);
    return qor::modes::script::readModeManifest(qor::json::write(copy)).error;
}

void ModPanel::addOption() {
    auto& options = description.options;
    if (options.size() >= kMaxOptions)
        return;
    Option option;
    const std::string count = std::to_string(options.size() + 1);
    option.key = "option" + count;
    option.label = "Option " + count;
    option.kind = OptionKind::Toggle;
    option.min = 0;
    option.max = 100;
    option.defaultValue = 0;
    options.push_back(std::move(option));
}

std::vector<std::string> ModPanel::splitChoices(std::string_view text) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view piece = text.substr(0, comma);
        while (!piece.empty() && piece.front() == ' ')
            piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        if (!piece.empty())
            out.emplace_back(piece);
        if (comma == std::string_view::npos)
            return out;
        text.remove_prefix(comma + 1);
    }
}

void ModPanel::setPlayers(std::int32_t fewest, std::int32_t most) {
    description.playersMin = std::clamp(fewest, 1, 32);
    description.playersMax = std::clamp(most, description.playersMin, 32);
}

void ModPanel::setRange(Option& option, std::int32_t min, std::int32_t max) {
    option.min = min;
    option.max = std::max(max, min);
}

void ModPanel::modWindow() {
    editor::PanelWindows windows(editor);
    const float s = scale();
    const float labelWidth = 120 * s;
    const editor::Palette& colours = editor::palette();
    ImGui::SetNextWindowSize(ImVec2(360, 520), ImGuiCond_FirstUseEver);
    if (!windows.begin("Mod", &formShown)) {
        windows.end();
        return;
    }
    const std::string folder = qor::mapedit::folderName(mod->folder);
    ImGui::Text("mods/%s", folder.c_str());

    ImGui::SameLine();
    const bool unsaved = hasUnsavedChanges();
    ImGui::BeginDisabled(!unsaved);
    if (ImGui::Button("Save"))
        save();
    ImGui::EndDisabled();
    if (unsaved)
        editor::hoverTooltip("Save mode.json and the open files (Ctrl+S in a file).");
    // The save may have closed nothing, but a failure leaves the mod open.
    if (!mod) {
        windows.end();
        return;
    }

    ImGui::SameLine();
    const bool testRunning = playing && editor.context.playTestRunning && editor.context.playTestRunning();
    const bool canPlay = editor.registry.enabled("mod.play");
    ImGui::BeginDisabled(!canPlay);
    if (ImGui::Button(testRunning ? "Back to Game" : "Play Mod"))
        editor.registry.run("mod.play");
    ImGui::EndDisabled();
    if (canPlay)
        commandTooltip(editor.registry, "mod.play");
    if (testRunning && !playNote.empty())
        ImGui::TextColored(colours[editor::paletteHint], "%s", playNote.c_str());

    if (editor::ModSessionLink* link = session(); sessionMod && link) {
        const std::size_t pending = sentFiles.size();
        ImGui::TextColored(colours[editor::paletteHint], "The session's mod: saves go to the session (%zu pending)",
                           pending);
        if (link->role() == 3) {
            ImGui::SameLine();
            ImGui::BeginDisabled(pending != 0);
            if (ImGui::Button("Publish Mod"))
                editor.registry.run("mod.publish");
            ImGui::EndDisabled();
            if (pending == 0)
                commandTooltip(editor.registry, "mod.publish");
        }
    }

    ImGui::Separator();
    qor::mapedit::ModeDescription& d = description;
    const ImGuiHoveredFlags delay = ImGuiHoveredFlags_DelayNormal;
    editor::formRow("Id",
                    "The mode's key (a-z, 0-9 and _, at most 24): the game registers it under this. Its folder's name "
                    "should match.",
                    delay, labelWidth);
    editor::inputString("##id", d.id, 24, ImGuiInputTextFlags_CharsNoBlank);
    if (d.id != folder)
        ImGui::TextColored(colours[editor::paletteWarning], "The folder is mods/%s: the game lists the mode as \"%s\".",
                           folder.c_str(), d.id.c_str());
    editor::formRow("Name", "As the mode lists show it (at most 32).", delay, labelWidth);
    editor::inputString("##name", d.name, 32);
    editor::formRow("Description", "One line for the list (at most 120).", delay, labelWidth);
    editor::inputString("##desc", d.description, 120);
    editor::formRow("Players", "The fewest and the most players (1-32).", delay, labelWidth);
    int players[2] = {d.playersMin, d.playersMax};
    if (ImGui::InputInt2("##players", players))
        setPlayers(players[0], players[1]);
    editor::formRow("Stock clients",
                    "Whether GAME.EXE players can join (off: QoR Core players only; stock ones are told why and "
                    "turned away).",
                    delay, labelWidth);
    ImGui::Checkbox("##stock", &d.stockClients);
    editor::formRow("Levels", "Map files (the host's maps), or levels the mode generates itself.", delay, labelWidth);
    int levels = d.generatedLevels ? 1 : 0;
    if (ImGui::Combo("##levels", &levels, "Map files\0Generated\0"))
        d.generatedLevels = levels == 1;
    editor::formRow("Map prefix",
                    "2-3 capital letters its generated maps' names start with (\"DSC\": DSC_...), none another mode "
                    "or mod has. Empty: none.",
                    delay, labelWidth);
    if (editor::inputString("##prefix", d.mapPrefix, 3,
                            ImGuiInputTextFlags_CharsUppercase | ImGuiInputTextFlags_CharsNoBlank))
        mapPrefix.clear();
    if (const std::string& problem = mapPrefixProblem(); !problem.empty())
        ImGui::TextColored(colours[editor::paletteError], "Map prefix: %s.", problem.c_str());
    editor::formRow("Plays as", "A stock mode it looks like to the game and the clients (its own rules the script's).",
                    delay, labelWidth);
    int looks = d.looksLike == "arena" ? 1 : d.looksLike == "ctf" ? 2 : 0;
    if (ImGui::Combo("##looks", &looks, "Its own\0Arena\0Capture the Flag\0"))
        d.looksLike = looks == 1 ? "arena" : looks == 2 ? "ctf" : "";
    editor::formRow("Server script", "The script the host runs ('/' separated, inside the folder).", delay, labelWidth);
    editor::inputString("##server", d.server, 128);
    editor::formRow("UI script", "The UI sent to QoR Core players (empty: none; everyone gets the views as text).",
                    delay, labelWidth);
    editor::inputString("##ui", d.ui, 128);
    editor::formRow("UI API", kUiApiHelp, delay, labelWidth);
    int api = std::clamp(d.uiApi, 1, 5) - 1;
    if (ImGui::Combo("##uiapi", &api, "1\0002\0003\0004\0005\0"))
        d.uiApi = api + 1;

    optionsSection(labelWidth);

    ImGui::Separator();
    if (const std::string error = verdict(); !error.empty())
        ImGui::TextColored(colours[editor::paletteError], "%s", error.c_str());
    else if (description != baseline)
        ImGui::TextColored(colours[editor::paletteHint],
                           "Changed: Save writes mode.json (a running test takes it at its next start).");
    windows.end();
}

void ModPanel::optionsSection(float labelWidth) {
    ImGui::SeparatorText("Options");
    editor::hoverTooltip(
        "Settings shown under the mode's row in Host Custom; a script reads them with qor.option(key).");
    const ImGuiHoveredFlags delay = ImGuiHoveredFlags_DelayNormal;
    std::optional<std::size_t> removed;
    auto& options = description.options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        Option& option = options[i];
        ImGui::PushID(static_cast<int>(i));
        const std::string title = (option.label.empty() ? option.key : option.label) + "##opt";
        if (ImGui::TreeNodeEx(title.c_str(), ImGuiTreeNodeFlags_SpanAvailWidth)) {
            editor::formRow("Key", "a-z, 0-9 and _ (qor.option's key).", delay, labelWidth);
            editor::inputString("##key", option.key, 32, ImGuiInputTextFlags_CharsNoBlank);
            editor::formRow("Label", nullptr, delay, labelWidth);
            editor::inputString("##label", option.label, 48);
            editor::formRow("Kind", nullptr, delay, labelWidth);
            int kind = static_cast<int>(option.kind);
            if (ImGui::Combo("##kind", &kind, "Toggle\0Choice\0Number\0Text\0"))
                option.kind = static_cast<OptionKind>(std::clamp(kind, 0, 3));
            if (option.kind == OptionKind::Choice) {
                editor::formRow("Choices", "Comma-separated, 1-16 of them.", delay, labelWidth);
                std::string joined;
                for (const std::string& choice : option.choices)
                    joined += (joined.empty() ? "" : ", ") + choice;
                if (editor::inputString("##choices", joined, 400))
                    option.choices = splitChoices(joined);
            }
            if (option.kind == OptionKind::Number) {
                editor::formRow("Min, max", nullptr, delay, labelWidth);
                int range[2] = {option.min, option.max};
                if (ImGui::InputInt2("##range", range))
                    setRange(option, range[0], range[1]);
            }
            if (option.kind != OptionKind::Text) {
                editor::formRow("Default", nullptr, delay, labelWidth);
                ImGui::InputInt("##default", &option.defaultValue, 1, 100);
            }
            if (ImGui::Button("Remove"))
                removed = i;
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
    if (removed)
        options.erase(options.begin() + static_cast<std::ptrdiff_t>(*removed));
    if (ImGui::Button("Add Option"))
        addOption();
}

} // namespace qorsdl
