#include "qorsdl/src/editor/hosting/host_dialog.h"

#include "mapedit/base/session_tables.h"
#include "mapedit/document/map_names.h"
#include "qor/core/ascii_case.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <utility>

namespace qorsdl::editor {

using qor::mapedit::MapListEntry;
using qor::mapedit::PlayTestMode;
using qor::mapedit::playTestModes;
using qor::mapedit::SessionSetup;
namespace {

template <std::size_t N>
void setText(std::array<char, N>& buffer, std::string_view text) {
    buffer.fill('\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), N - 1));
}

template <std::size_t N>
std::string textOf(const std::array<char, N>& buffer) {
    return std::string(buffer.data(), strnlen(buffer.data(), N - 1));
}

void dimWrapped(const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

void colouredWrapped(const ImVec4& colour, const std::string& text) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", text.c_str());
    ImGui::PopStyleColor();
}

} // namespace

std::string suggestSessionMapName(const std::vector<MapListEntry>& entries, int index, bool newBlank) {
    if (newBlank)
        return "newmap";
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return {};
    const MapListEntry& entry = entries[static_cast<std::size_t>(index)];
    if (!entry.stock && !qor::mapedit::checkMapName(entry.name))
        return entry.name;
    return qor::mapedit::suggestMapName(entry.name);
}

std::string flooredAreaLabel(std::int32_t n) {
    if (n == 0)
        return "No floor";
    const std::string side = std::to_string(n);
    return side + " x " + side + " cells";
}

const std::array<std::int32_t, 9>& flooredAreas() {
    static constexpr std::array<std::int32_t, 9> areas = {0, 16, 32, 48, 64, 96, 128, 192, 254};
    return areas;
}

void HostSessionDialog::open(std::vector<MapListEntry> list, SessionSetup record, std::string note, bool warning) {
    entries = std::move(list);
    setup = std::move(record);
    gameListNote = std::move(note);
    gameListWarning = warning;
    selected = -1;
    if (!setup.newBlankMap && !setup.startMap.empty()) {
        const std::string wanted = qor::lowerAscii(setup.startMap);
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (qor::lowerAscii(entries[i].name) == wanted) {
                selected = static_cast<int>(i);
                break;
            }
    }
    searchText.fill('\0');
    setText(nameText, !setup.sessionMapName.empty() ? setup.sessionMapName
                                                    : suggestSessionMapName(entries, selected, setup.newBlankMap));
    setText(passwordText, setup.password);
    setup.playerLimit = std::clamp(setup.playerLimit, 2, 32);
    problem.clear();
    openRequested = visible = true;
    closedWithoutHosting = false;
}

std::string HostSessionDialog::typedName() const {
    return textOf(nameText);
}

bool HostSessionDialog::chosen() const {
    return setup.newBlankMap || (selected >= 0 && static_cast<std::size_t>(selected) < entries.size());
}

void HostSessionDialog::chooseNewBlank() {
    const std::string before = suggestSessionMapName(entries, selected, setup.newBlankMap);
    const std::string typed = typedName();
    if (typed.empty() || typed == before)
        setText(nameText, suggestSessionMapName(entries, -1, true));
    setup.newBlankMap = true;
    selected = -1;
}

void HostSessionDialog::chooseEntry(int index) {
    const std::string before = suggestSessionMapName(entries, selected, setup.newBlankMap);
    const std::string typed = typedName();
    if (typed.empty() || typed == before)
        setText(nameText, suggestSessionMapName(entries, index, false));
    setup.newBlankMap = false;
    selected = index;
}

std::string HostSessionDialog::currentProblem() const {
    if (!chosen())
        return "Choose a map to start from.";
    return qor::mapedit::checkMapName(typedName()).value_or(std::string{});
}

void HostSessionDialog::mapList() {
    ImGui::SeparatorText("Map");
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    ImGui::InputTextWithHint("##search", "Search maps", searchText.data(), searchText.size());
    const std::string search = qor::lowerAscii(textOf(searchText));
    const float height = 12 * ImGui::GetTextLineHeightWithSpacing();
    if (ImGui::BeginChild("##maps", ImVec2(-FLT_MIN, height), ImGuiChildFlags_Borders)) {
        if (ImGui::Selectable("New blank map", setup.newBlankMap))
            chooseNewBlank();
        bool anyShown = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const MapListEntry& entry = entries[i];
            if (!search.empty() && qor::lowerAscii(entry.name).find(search) == std::string::npos)
                continue;
            anyShown = true;
            // The row carries no text: a name holding "##" shows whole, and
            // rows of equal names stay apart by their index.
            ImGui::PushID(static_cast<int>(i));
            const float rowX = ImGui::GetCursorPosX();
            const bool highlighted = !setup.newBlankMap && selected == static_cast<int>(i);
            if (ImGui::Selectable("##row", highlighted, ImGuiSelectableFlags_AllowOverlap,
                                  ImVec2(0, ImGui::GetTextLineHeight())))
                chooseEntry(static_cast<int>(i));
            // The map chosen as the dialog opens is scrolled into view.
            if (highlighted && std::exchange(scrollToChosen, false))
                ImGui::SetScrollHereY(0.5f);
            ImGui::SameLine();
            ImGui::SetCursorPosX(rowX);
            const std::string label = entry.stock ? entry.name + "   (stock: copied under a new name)" : entry.name;
            ImGui::TextUnformatted(label.c_str());
            ImGui::PopID();
        }
        if (!anyShown)
            dimWrapped(entries.empty() ? "No maps found." : "No map matches.");
    }
    ImGui::EndChild();
    if (setup.newBlankMap) {
        std::int32_t& area = setup.newMap.flooredArea;
        if (ImGui::BeginCombo("Floored area", flooredAreaLabel(area).c_str())) {
            for (const std::int32_t n : flooredAreas())
                if (ImGui::Selectable(flooredAreaLabel(n).c_str(), n == area))
                    area = n;
            ImGui::EndCombo();
        }
        ImGui::SetItemTooltip(
            "A square of floor in the middle of the map (the whole map is 256 x 256 wall cells), "
            "with a player start.");
    }
}

void HostSessionDialog::nameCheck() {
    ImGui::InputText("Session map name", nameText.data(), nameText.size());
    ImGui::SetItemTooltip(
        "The map the session publishes, in your maps folder. A stock map is copied under this "
        "name.");
    problem = currentProblem();
    const Palette& colours = palette();
    if (!problem.empty()) {
        colouredWrapped(colours[paletteError], problem);
    } else {
        const std::string name = typedName();
        const std::string lower = qor::lowerAscii(name);
        const MapListEntry* entry = setup.newBlankMap ? nullptr : &entries[static_cast<std::size_t>(selected)];
        const bool same = entry && !entry->stock && qor::lowerAscii(entry->name) == lower;
        const bool taken = std::any_of(entries.begin(), entries.end(), [&](const MapListEntry& e) {
            return !e.stock && qor::lowerAscii(e.name) == lower;
        });
        if (taken && same)
            dimWrapped("Edits " + name + " itself: publishing writes over it.");
        else if (taken)
            colouredWrapped(colours[paletteWarning], "A map with this name is there: hosting replaces it.");
        else
            dimWrapped("Writes " + name + "/" + name + ".map");
    }
    if (!setup.newBlankMap && selected >= 0 && static_cast<std::size_t>(selected) < entries.size()) {
        const MapListEntry& entry = entries[static_cast<std::size_t>(selected)];
        if (!entry.stock)
            if (const auto reason = qor::mapedit::checkMapName(entry.name))
                dimWrapped(entry.name + " can't be published under its own name (" + *reason +
                           "): the session copies it under a new one.");
    }
}

void HostSessionDialog::options() {
    ImGui::SeparatorText("Who may edit");
    if (ImGui::RadioButton("Only me", setup.whoMayEdit == 0))
        setup.whoMayEdit = 0;
    ImGui::SameLine();
    if (ImGui::RadioButton("Others when I approve", setup.whoMayEdit != 0))
        setup.whoMayEdit = 1;
    ImGui::SetItemTooltip("QoR Core players ask to edit; you approve each one (once, or always for that player).");
    setup.whoMayEdit = setup.whoMayEdit == 0 ? 0 : 1;

    ImGui::SeparatorText("The game");
    ImGui::Checkbox("Players can't die (sandbox)", &setup.playersCantDie);
    ImGui::SetItemTooltip("While editing, everyone plays the map in a sandbox; a play-test round can let them die.");
    ImGui::Checkbox("Show live players in the editor", &setup.showLivePlayers);
    ImGui::Indent();
    ImGui::BeginDisabled(!setup.showLivePlayers);
    ImGui::Checkbox("...and creatures", &setup.showLiveCreatures);
    ImGui::EndDisabled();
    ImGui::Unindent();
    ImGui::Checkbox("Publish object changes automatically", &setup.autoPublishObjects);
    ImGui::SetItemTooltip(
        "Object changes are written for players who join later; walls, floors and the script wait "
        "for a full publish.");

    const auto& modes = playTestModes();
    const char* preview = "Arena";
    for (const PlayTestMode& mode : modes)
        if (static_cast<std::int32_t>(mode.flag) == setup.playTestMode)
            preview = mode.name;
    if (ImGui::BeginCombo("Play-test mode", preview)) {
        for (const PlayTestMode& mode : modes)
            if (ImGui::Selectable(mode.name, static_cast<std::int32_t>(mode.flag) == setup.playTestMode))
                setup.playTestMode = static_cast<std::int32_t>(mode.flag);
        ImGui::EndCombo();
    }
    ImGui::SetItemTooltip("The mode a play-test round runs (the map must allow it).");
    ImGui::InputText("Game password", passwordText.data(), passwordText.size(), ImGuiInputTextFlags_Password);
    ImGui::SetItemTooltip("Asked of everyone joining (the game's own prompt for stock clients). Empty: none.");
    ImGui::SliderInt("Player limit", &setup.playerLimit, 2, 32, "%d");
    setup.playerLimit = std::clamp(setup.playerLimit, 2, 32);

    ImGui::SeparatorText("Who can join");
    if (ImGui::RadioButton("Players who can reach this computer", !setup.thisComputerOnly))
        setup.thisComputerOnly = false;
    ImGui::SameLine();
    if (ImGui::RadioButton("This computer only", setup.thisComputerOnly))
        setup.thisComputerOnly = true;
    ImGui::SetItemTooltip(
        "For trying the session alone or with programs on this computer: it answers on this computer's own address "
        "(127.0.0.1) only and is listed nowhere.");

    // A session for this computer alone is listed nowhere: no note on where
    // it is seen.
    if (!setup.thisComputerOnly && !gameListNote.empty()) {
        ImGui::SeparatorText("Game list");
        if (gameListWarning)
            colouredWrapped(palette()[paletteWarning], gameListNote);
        else
            ImGui::TextWrapped("%s", gameListNote.c_str());
    }
}

void HostSessionDialog::handOver(SessionSetup& out) {
    setup.sessionMapName = typedName();
    setup.password = textOf(passwordText);
    setup.startMap = setup.newBlankMap ? std::string{} : entries[static_cast<std::size_t>(selected)].name;
    if (setup.newBlankMap && setup.newMap.title.empty())
        setup.newMap.title = setup.sessionMapName;
    out = setup;
    visible = false;
    ImGui::CloseCurrentPopup();
}

bool HostSessionDialog::draw(SessionSetup& out) {
    if (!visible)
        return false;
    if (openRequested) {
        ImGui::OpenPopup(title);
        openRequested = false;
        scrollToChosen = true;
    }
    const float width = 36 * ImGui::GetFontSize();
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
    if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        visible = false;
        closedWithoutHosting = true;
        return false;
    }
    mapList();
    nameCheck();
    options();
    ImGui::Separator();
    const float button = 8 * ImGui::GetFontSize();
    ImGui::BeginDisabled(!problem.empty());
    const bool host = ImGui::Button("Host", ImVec2(button, 0));
    ImGui::EndDisabled();
    ImGui::SameLine();
    const bool cancel = ImGui::Button("Cancel", ImVec2(button, 0));
    bool handed = false;
    if (cancel || ImGui::IsKeyPressed(ImGuiKey_Escape)) {
        visible = false;
        closedWithoutHosting = true;
        ImGui::CloseCurrentPopup();
    } else if (host && visible && problem.empty()) {
        handOver(out);
        handed = true;
    }
    ImGui::EndPopup();
    return handed;
}

} // namespace qorsdl::editor
