// The Game Texts window: the game's string table searched by label and by
// text, with each text's variants and speech files. Opened from a field
// that stores a label, it hands the label the user picks to that field,
// once; opened from the Window menu it only browses and copies.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "qor/core/ascii_case.h"
#include "qor/strings/text_conversion.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/core/panel_windows.h"
#include "qorsdl/src/editor/markers/marker_queries.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

namespace qorsdl {
namespace markers {

std::vector<std::int32_t> matchGameTexts(const std::vector<std::pair<std::string, std::string>>& cache,
                                         std::string_view search) {
    const std::string wanted = qor::lowerAscii(search);
    std::vector<std::int32_t> out;
    out.reserve(cache.size());
    for (std::size_t i = 0; i < cache.size(); ++i) {
        const auto& [name, text] = cache[i];
        if (wanted.empty() || name.find(wanted) != std::string::npos || text.find(wanted) != std::string::npos)
            out.push_back(static_cast<std::int32_t>(i));
    }
    return out;
}

} // namespace markers

namespace {

std::string utf8Of(const std::u16string& text) {
    return qor::strings::toUtf8(text);
}

void copyOut(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

} // namespace

bool MarkerTools::openGameTexts(MapEditor&, const std::string& current, TextPicked target) {
    GameTextsState& g = gameTexts;
    g.current = current;
    g.target = std::move(target);
    gameTextsWindowOpen = true;
    g.search.fill('\0');
    std::memcpy(g.search.data(), current.data(), std::min(current.size(), g.search.size() - 1));
    g.selected = -1;
    g.scrollToSelection = true;
    if (strings)
        for (std::size_t i = 0; i < strings->labels.size(); ++i)
            if (qor::equalsIgnoringCase(strings->labels[i].name, current))
                g.selected = static_cast<std::int32_t>(i);
    return true;
}

void MarkerTools::gameTextsWindow() {
    editor::PanelWindows windows(editor);
    GameTextsState& g = gameTexts;
    const float s = scale();
    ImGui::SetNextWindowSize(ImVec2(640 * s, 420 * s), ImGuiCond_FirstUseEver);
    const bool shown = windows.begin("Game Texts", &gameTextsWindowOpen);
    if (!gameTextsWindowOpen)
        g.target = nullptr;
    if (!shown) {
        windows.end();
        return;
    }
    if (!strings) {
        ImGui::TextWrapped("The game's string table (qor.csf) wasn't found in the game folder.");
        windows.end();
        return;
    }
    const auto& labels = strings->labels;
    if (g.cache.size() != labels.size()) {
        g.cache.clear();
        g.cache.reserve(labels.size());
        for (const auto& label : labels)
            g.cache.emplace_back(qor::lowerAscii(label.name), label.strings.empty()
                                                                  ? std::string()
                                                                  : qor::lowerAscii(utf8Of(label.strings[0].text)));
    }
    if (g.target) {
        const std::string now = g.current.empty() ? std::string() : ": now " + g.current;
        ImGui::TextColored(editor.themeColour(3), "Pick a text for the field (it stores the label)%s", now.c_str());
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::InputTextWithHint("##strsearch", "Search labels and texts", g.search.data(), g.search.size()))
        g.selected = -1;
    const std::vector<std::int32_t> matches = markers::matchGameTexts(g.cache, g.search.data());
    ImGui::TextDisabled("%zu of %zu texts", matches.size(), labels.size());

    const float listWidth = ImGui::GetContentRegionAvail().x * 0.45f;
    ImGui::BeginChild("##strlist", ImVec2(listWidth, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_ResizeX);
    std::optional<int> wantedRow;
    if (g.scrollToSelection && g.selected >= 0) {
        const auto at = std::find(matches.begin(), matches.end(), g.selected);
        if (at != matches.end())
            wantedRow = static_cast<int>(at - matches.begin());
    }
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(matches.size()));
    if (wantedRow)
        clipper.IncludeItemByIndex(*wantedRow);
    while (clipper.Step())
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const std::int32_t index = matches[static_cast<std::size_t>(row)];
            ImGui::PushID(index);
            // The label is drawn as text: a "##" in a name must not hide it.
            const bool picked = ImGui::Selectable("##row", g.selected == index, ImGuiSelectableFlags_AllowDoubleClick);
            ImGui::SameLine(0, 0);
            ImGui::TextUnformatted(labels[static_cast<std::size_t>(index)].name.c_str());
            if (picked) {
                g.selected = index;
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && g.target) {
                    auto target = std::move(g.target);
                    g.target = nullptr;
                    target(labels[static_cast<std::size_t>(index)].name);
                }
            }
            if (wantedRow && row == *wantedRow) {
                ImGui::SetScrollHereY(0.5f);
                g.scrollToSelection = false;
            }
            ImGui::PopID();
        }
    ImGui::EndChild();

    ImGui::SameLine();
    ImGui::BeginChild("##strtext", ImVec2(0, 0), ImGuiChildFlags_Borders);
    if (g.selected < 0 || static_cast<std::size_t>(g.selected) >= labels.size()) {
        ImGui::TextDisabled("Pick a text on the left.");
    } else {
        const auto& label = labels[static_cast<std::size_t>(g.selected)];
        ImGui::TextUnformatted(label.name.c_str());
        if (g.target) {
            if (ImGui::Button("Use")) {
                auto target = std::move(g.target);
                g.target = nullptr;
                target(label.name);
            }
            hoverHint("Puts this label in the field the browser was opened from.");
            ImGui::SameLine();
        }
        if (ImGui::Button("Copy Label")) {
            copyOut(label.name);
            editor.setStatus("Copied " + label.name);
        }
        if (!label.strings.empty()) {
            ImGui::SameLine();
            if (ImGui::Button("Copy Text")) {
                copyOut(utf8Of(label.strings[0].text));
                editor.setStatus("Copied the text of " + label.name);
            }
        }
        ImGui::Separator();
        for (std::size_t i = 0; i < label.strings.size(); ++i) {
            const auto& variant = label.strings[i];
            if (label.strings.size() > 1)
                ImGui::TextDisabled("Variant %zu (the game picks one at random)", i + 1);
            ImGui::PushTextWrapPos(0);
            ImGui::TextUnformatted(utf8Of(variant.text).c_str());
            ImGui::PopTextWrapPos();
            if (!variant.extra.empty())
                ImGui::TextDisabled("Speech: %s", variant.extra.c_str());
        }
    }
    ImGui::EndChild();
    windows.end();
}

} // namespace qorsdl
