// The "Chat" panel of the map editor.

#include "qorsdl/src/chatlog/session_chat.h"

#include <algorithm>
#include <string>

namespace qorsdl {

void SessionChat::drawPanel(ChatEditor& editor) {
    const float u = ImGui::GetFontSize() / 13.0f;
    const std::string title = unread == 0 ? std::string("Chat###Chat") : "Chat (" + std::to_string(unread) + ")###Chat";
    ImGuiWindowFlags flags = 0;
    int pushed = 0;
    if (unread != 0) {
        flags |= ImGuiWindowFlags_UnsavedDocument;
        const ImVec4 accent = editor.themeColour(14), dim = editor.themeColour(15), hover = editor.themeColour(16);
        ImGui::PushStyleColor(ImGuiCol_Tab, accent);
        ImGui::PushStyleColor(ImGuiCol_TitleBgCollapsed, accent);
        ImGui::PushStyleColor(ImGuiCol_TabDimmed, dim);
        ImGui::PushStyleColor(ImGuiCol_TitleBg, dim);
        ImGui::PushStyleColor(ImGuiCol_TabHovered, hover);
        pushed = 5;
    }
    if (focusRequest) {
        focusRequest = false;
        editor.focusPanel(title.c_str());
    }
    const bool expanded = editor.beginPanel(title.c_str(), &windowOpen, flags);
    ImGui::PopStyleColor(pushed);
    if (!expanded) {
        setOpen(false);
        editor.endPanel();
        return;
    }
    setOpen(windowOpen);

    const ImGuiStyle& style = ImGui::GetStyle();
    const float reserve = ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y;
    if (ImGui::BeginChild("##chatlines", ImVec2(0, -reserve), ImGuiChildFlags_Borders)) {
        if (lines.empty())
            ImGui::TextDisabled("%s",
                                "The game's chat shows here: what players say (team lines too), who comes "
                                "and goes.");
        for (const ChatLine& line : lines) {
            // Texts come from other players: never a format string.
            if (line.kind == ChatLine::System) {
                ImGui::PushStyleColor(ImGuiCol_Text, editor.themeColour(11));
                ImGui::TextWrapped("%s", line.text.c_str());
                ImGui::PopStyleColor();
                continue;
            }
            const std::string who = std::string(line.kind == ChatLine::Team ? "(team) " : "") +
                                    (line.name.empty() ? std::string("Someone") : line.name) + ":";
            ImGui::PushStyleColor(ImGuiCol_Text, editor.themeColour(line.kind == ChatLine::Team ? 12 : 13));
            ImGui::TextUnformatted(who.c_str());
            ImGui::PopStyleColor();
            ImGui::SameLine(0, 6 * u);
            ImGui::TextWrapped("%s", line.text.c_str());
        }
        if (added != 0 && added - 1 != lastSeen && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 4)
            ImGui::SetScrollHereY(1.0f);
        lastSeen = added == 0 ? 0 : added - 1;
    }
    ImGui::EndChild();

    const bool disabled = !send;
    ImGui::BeginDisabled(disabled);
    ImGui::SetNextItemWidth(std::max(80.0f, ImGui::GetContentRegionAvail().x - 120 * u));
    const bool entered =
        ImGui::InputTextWithHint("##chatsay", disabled ? "Not in the game" : "Say something to the players...", input,
                                 kInputBytes, ImGuiInputTextFlags_EnterReturnsTrue);
    if (entered)
        ImGui::SetKeyboardFocusHere(-1);
    ImGui::SameLine();
    ImGui::Checkbox("Team", &teamOnly);
    ImGui::SameLine();
    const bool pressed = ImGui::Button("Send");
    ImGui::EndDisabled();
    if ((pressed || entered) && !disabled && input[0] != '\0') {
        send(std::string(input), teamOnly);
        input[0] = '\0';
    }
    editor.endPanel();
}

} // namespace qorsdl
