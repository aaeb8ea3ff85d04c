// The Session panel and the host's popup of requests to edit. Every text a
// peer sent (names, notes, notices, key names, diagnostics) reaches Dear
// ImGui as a "%s" argument or as draw-list text, and every row is drawn
// under its member id or its key, so equal labels stay apart.

#include "qorsdl/src/editor/session_face/session_face.h"

#include "mapedit/base/session_tables.h"
#include "qorsdl/src/editor/view/member_badge.h"
#include "qorsdl/src/imgui_host/dock_layout.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qorsdl::editor {

using qor::mapedit::memberColour;
using qor::mapedit::playTestModes;
namespace {

constexpr std::size_t tooltipNames = 20;

ImVec4 paletteColour(int index) {
    return themeColor(palette().colours[static_cast<std::size_t>(index)]);
}

ImVec4 memberText(std::uint32_t id) {
    return themeColor(ImGui::ColorConvertU32ToFloat4(memberColour(id)));
}

void pushKeyId(const qor::mapedit::ElementKey& key) {
    ImGui::PushID(key.kind);
    ImGui::PushID(key.a);
    ImGui::PushID(key.b);
    ImGui::PushID(key.name.c_str());
}

void popKeyId() {
    for (int i = 0; i < 4; ++i)
        ImGui::PopID();
}

} // namespace

std::string doingText(std::uint8_t state, const std::vector<qor::mapedit::ElementKey>& held) {
    std::string text(qor::mapedit::memberStateName(state));
    if (!held.empty()) {
        text += ": " + qor::mapedit::elementName(held.front());
        if (held.size() > 1)
            text += " +" + std::to_string(held.size() - 1);
    }
    return text;
}

std::string heldTooltip(const std::vector<qor::mapedit::ElementKey>& held) {
    std::string text;
    const std::size_t shown = std::min(held.size(), tooltipNames);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += '\n';
        text += qor::mapedit::elementName(held[i]);
    }
    if (held.size() > shown)
        text += "\n... " + std::to_string(held.size() - shown) + " more";
    return text;
}

std::string joinAddressText(std::uint16_t port, bool loopbackOnly) {
    if (port == 0)
        return {};
    const std::string here = "127.0.0.1:" + std::to_string(port);
    if (loopbackOnly)
        return "Others join at " + here + " (this computer only)";
    return "Others join at this computer's address, port " + std::to_string(port) + " (" + here + " from here)";
}

void SessionFace::sessionPanel(MapEditor& e) {
    if (!sessionPanelOpen || !e.imgui || !e.imgui->initialised())
        return;
    DockLayout& dock = e.imgui->dock();
    if (dock.beginPanel("Session", &sessionPanelOpen))
        drawSessionContents();
    dock.endPanel();
}

void SessionFace::drawSessionContents() {
    MapEditor& e = editor_;
    const auto& hello = client.hello();
    const int myRole = client.role();
    const bool host = myRole == 3;
    ImGui::Text("Map: %s   version %u", e.mapName.c_str(), hello ? client.publishedVersion() : 0u);
    if (!e.sessionMapNote.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled("%s", e.sessionMapNote.c_str());
        ImGui::PopTextWrapPos();
    }
    const char* roleText = host ? " (host)" : myRole == 2 ? " (editor)" : " (viewer: ask to edit)";
    ImGui::Text("You: %s%s", ownName().c_str(), roleText);
    if (!client.inStep())
        ImGui::TextColored(paletteColour(1), "Catching up with the session...");
    if (playTestRunning())
        ImGui::TextColored(paletteColour(3), "A play-test round is running: editing waits");
    if (hello) {
        const bool sandbox = (hello->flags & 1) != 0;
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled("%s%s", sandbox ? "Sandbox: players can't die" : "Players can die",
                            (hello->flags & 8) != 0 ? "  |  object changes published automatically" : "");
        ImGui::PopTextWrapPos();
    }
    if (host) {
        const std::string joinAt = joinAddressText(joinPort, joinLoopbackOnly);
        if (!joinAt.empty())
            ImGui::TextWrapped("%s", joinAt.c_str());
    }
    if (!hostLine.empty())
        ImGui::TextWrapped("Host: %s", hostLine.c_str());

    if (!host && myRole < 2) {
        ImGui::SeparatorText("Edit rights");
        ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 110, 20.0f));
        ImGui::InputTextWithHint("##reason", "why (optional)", editRequestNote.data(), editRequestNote.size());
        ImGui::SameLine();
        if (ImGui::Button("Request edit"))
            askToEdit();
    }

    ImGui::SeparatorText("People");
    memberRows();
    if (host)
        hostSections();

    const auto& diagnostics = client.scriptDiagnostics();
    if (diagnostics.summary || (diagnostics.diagnostics && !diagnostics.diagnostics->empty())) {
        ImGui::SeparatorText("Script");
        if (diagnostics.summary)
            ImGui::TextWrapped("%s", diagnostics.summary->c_str());
        if (diagnostics.diagnostics) {
            const auto& entries = *diagnostics.diagnostics;
            for (std::size_t i = 0; i < std::min<std::size_t>(entries.size(), 8); ++i)
                ImGui::TextColored(paletteColour(entries[i].error ? 0 : 1), "line %u: %s", entries[i].line,
                                   entries[i].message.c_str());
        }
    }

    ImGui::SeparatorText("Session log");
    const auto& notices = client.notices();
    const std::size_t first = notices.size() > 12 ? notices.size() - 12 : 0;
    for (std::size_t i = first; i < notices.size(); ++i)
        ImGui::TextWrapped("%s", notices[i].c_str());

    if (host) {
        // The host's way to end the session where the session is shown:
        // the sharing ends, the editor stays on the map (asked first).
        ImGui::Separator();
        if (ImGui::Button("End Session..."))
            e.requestEndSession();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("End the session for everyone in it and go on editing the map here (asked first).");
    }
}

void SessionFace::memberRows() {
    const bool host = client.role() == 3;
    const float line = ImGui::GetTextLineHeight();
    const auto editorState = [&](std::uint32_t id) {
        return std::find_if(client.editors().begin(), client.editors().end(),
                            [&](const auto& s) { return s.memberId == id; });
    };
    const auto heldBy = [&](std::uint32_t id) {
        const qor::mapedit::ElementKeys keys = lockCopy.heldBy(id);
        return std::vector<qor::mapedit::ElementKey>(keys.begin(), keys.end());
    };

    // The columns are as wide as their texts; a panel too narrow for them
    // scrolls sideways rather than cutting names, roles and states.
    const ImGuiStyle& style = ImGui::GetStyle();
    const auto textWidth = [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; };
    const auto buttonWidth = [&](const char* label) {
        return ImGui::CalcTextSize(label).x + 2 * style.FramePadding.x + style.ItemSpacing.x;
    };
    std::array<float, 5> widths{textWidth("Name"), textWidth("Role"), textWidth("Doing"), textWidth("Client"), 0.0f};
    bool others = false;
    for (const auto& member : client.roster()) {
        widths[0] = std::max(widths[0], line + style.ItemSpacing.x + textWidth(member.name));
        widths[1] = std::max(widths[1], textWidth(std::string(qor::mapedit::roleName(member.role))));
        const auto state = editorState(member.memberId);
        if (state != client.editors().end())
            widths[2] = std::max(widths[2], textWidth(doingText(state->state, heldBy(member.memberId))));
        widths[3] = std::max(widths[3], textWidth(member.stockClient ? "stock" : "QoR Core"));
        others = others || member.memberId != memberId;
    }
    // The most a row shows: the host's answer and the follow buttons, side
    // by side when the panel has the room, else one above the other, so
    // that no button ends up behind a scrollbar. The Doing column gives way
    // first (its text wrapped over lines), then the Client column goes
    // (into the name's tooltip); only when the rest does not fit does the
    // table scroll sideways.
    const float region = ImGui::GetContentRegionAvail().x;
    const auto totalWidth = [&](float doing, bool withClient) {
        float total = 0.0f;
        for (std::size_t i = 0; i < widths.size(); ++i)
            if (i != 3 || withClient)
                total += (i == 2 ? doing : widths[i]) + 2 * style.CellPadding.x;
        return total;
    };
    // Wrapped when need be, never narrower than the state's word.
    const float doingLeast = textWidth("editing:");
    bool stacked = false;
    if (others) {
        widths[4] = (host ? buttonWidth("Let edit") : 0.0f) + buttonWidth("Unfollow") + buttonWidth("Jump in");
        if (totalWidth(widths[2], true) > region) {
            stacked = true;
            widths[4] =
                std::max({host ? buttonWidth("Let edit") : 0.0f, buttonWidth("Unfollow"), buttonWidth("Jump in")});
        }
    }
    bool clientShown = true;
    bool sideways = totalWidth(doingLeast, true) > region;
    if (sideways && totalWidth(doingLeast, false) <= region) {
        clientShown = false;
        sideways = false;
    }
    const float rowHeight = (stacked ? 3 * ImGui::GetFrameHeightWithSpacing() : line) + 2 * style.CellPadding.y;
    const ImVec2 size(0.0f, sideways ? static_cast<float>(client.roster().size() + 1) * rowHeight +
                                           style.ScrollbarSize + 2 * style.CellPadding.y
                                     : 0.0f);
    if (!ImGui::BeginTable("##roster", 5,
                           ImGuiTableFlags_RowBg | (sideways ? ImGuiTableFlags_ScrollX : ImGuiTableFlags_None), size))
        return;
    const char* titles[] = {"Name", "Role", "Doing", "Client", ""};
    for (std::size_t i = 0; i < widths.size(); ++i)
        if (i == 2 && !sideways)
            ImGui::TableSetupColumn(titles[i], ImGuiTableColumnFlags_WidthStretch);
        else
            ImGui::TableSetupColumn(
                titles[i],
                ImGuiTableColumnFlags_WidthFixed | (i == 3 && !clientShown ? ImGuiTableColumnFlags_Disabled : 0),
                std::max(widths[i], 1.0f));
    ImGui::TableHeadersRow();
    for (const auto& member : client.roster()) {
        ImGui::PushID(static_cast<int>(member.memberId));
        ImGui::TableNextRow();
        const auto state = editorState(member.memberId);
        const bool isEditor = state != client.editors().end();

        ImGui::TableNextColumn();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        if (isEditor) {
            ImGui::Dummy(ImVec2(line, line));
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            drawMemberBadge(draw, member.memberId, state->state == 1, ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2), line);
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Editing the map (the pencil marks their character in the game)");
        } else {
            ImGui::Dummy(ImVec2(10, 10));
            draw->AddRectFilled(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), memberColour(member.memberId));
        }
        ImGui::SameLine();
        ImGui::Text("%s", member.name.c_str());
        if (!clientShown && ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", member.stockClient ? "Client: stock" : "Client: QoR Core");

        ImGui::TableNextColumn();
        ImGui::Text("%s", std::string(qor::mapedit::roleName(member.role)).c_str());

        ImGui::TableNextColumn();
        if (!isEditor) {
            ImGui::TextDisabled("-");
        } else {
            const std::vector<qor::mapedit::ElementKey> held = heldBy(member.memberId);
            const ImVec4 colour = state->state == 1   ? paletteColour(17)
                                  : state->state == 2 ? paletteColour(18)
                                                      : memberText(member.memberId);
            const std::string doing = doingText(state->state, held);
            // A narrow column wraps the text rather than cutting it.
            ImGui::PushStyleColor(ImGuiCol_Text, colour);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(doing.c_str(), doing.c_str() + doing.size());
            ImGui::PopTextWrapPos();
            ImGui::PopStyleColor();
            if (held.size() > 1 && ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", heldTooltip(held).c_str());
        }

        ImGui::TableNextColumn();
        ImGui::Text("%s", member.stockClient ? "stock" : "QoR Core");

        ImGui::TableNextColumn();
        const bool own = member.memberId == memberId;
        if (host && !own) {
            if (member.role == 2) {
                if (ImGui::SmallButton("Revoke"))
                    client.revokeEdit(member.memberId);
            } else if (member.role == 1) {
                if (ImGui::SmallButton("Let edit"))
                    answerRequest(member.memberId, 1);
            }
        }
        if (!own)
            followButtons(member, stacked);
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void SessionFace::hostSections() {
    const std::vector<qor::mapedit::EditRequest> requests = client.editRequests();
    if (!requests.empty()) {
        ImGui::SeparatorText("Asking to edit");
        for (const auto& request : requests) {
            ImGui::PushID(static_cast<int>(request.memberId));
            ImGui::TextWrapped("%s%s%s", request.name.c_str(), request.note.empty() ? "" : ": ", request.note.c_str());
            if (ImGui::SmallButton("Approve"))
                answerRequest(request.memberId, 1);
            ImGui::SameLine();
            if (ImGui::SmallButton("Always"))
                answerRequest(request.memberId, 2);
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("Approve, and let this player edit whenever they join.");
            ImGui::SameLine();
            if (ImGui::SmallButton("Deny"))
                answerRequest(request.memberId, 0);
            ImGui::PopID();
        }
    }

    ImGui::SeparatorText("Publish");
    if (ImGui::Button("Publish (map change)"))
        publishSession();
    ImGui::SameLine();
    if (ImGui::Button("Objects only"))
        publishObjects();
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
            "Write the working objects for players who join later, without a map change (the game "
            "already has them).");

    ImGui::SeparatorText("Play-test round");
    const auto& modes = playTestModes();
    playTestMode = std::clamp(playTestMode, 0, static_cast<int>(modes.size()) - 1);
    ImGui::SetNextItemWidth(160);
    if (ImGui::BeginCombo("Mode", modes[static_cast<std::size_t>(playTestMode)].name)) {
        for (int row = 0; row < static_cast<int>(modes.size()); ++row)
            if (ImGui::Selectable(modes[static_cast<std::size_t>(row)].name, row == playTestMode))
                playTestMode = row;
        ImGui::EndCombo();
    }
    ImGui::Checkbox("Players can die", &playTestPlayersCanDie);
    if (playTestRunning()) {
        if (ImGui::Button("End play-test"))
            endPlayTest();
    } else {
        if (ImGui::Button("Start play-test"))
            startPlayTest();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip(
                "Publishes what's pending, then the map's real mode for everyone; editing waits till "
                "it ends.");
    }

    if (client.hello())
        settingsSection();

    if (!lockCopy.locks.empty()) {
        ImGui::SeparatorText("Locks");
        for (const auto& [key, lock] : lockCopy.locks) {
            pushKeyId(key);
            ImGui::TextColored(memberText(lock.holder), "%s", client.memberName(lock.holder).c_str());
            ImGui::SameLine();
            ImGui::Text("%s", qor::mapedit::elementName(key).c_str());
            ImGui::SameLine();
            if (ImGui::SmallButton("Force release"))
                client.unlockElement(key);
            popKeyId();
        }
    }
}

std::uint8_t settingsFlags(std::uint8_t helloFlags) {
    return static_cast<std::uint8_t>(helloFlags & ~4u);
}

void SessionFace::settingsSection() {
    const auto& hello = *client.hello();
    ImGui::SeparatorText("Settings");
    int others = hello.othersMayEdit ? 1 : 0;
    std::uint8_t flags = settingsFlags(hello.flags);
    bool changed = ImGui::RadioButton("Only me", &others, 0);
    ImGui::SameLine();
    changed |= ImGui::RadioButton("Others when I approve", &others, 1);
    const auto flagBox = [&](const char* label, std::uint8_t bit) {
        bool on = (flags & bit) != 0;
        if (!ImGui::Checkbox(label, &on))
            return false;
        flags = static_cast<std::uint8_t>(on ? flags | bit : flags & ~bit);
        return true;
    };
    changed |= flagBox("Players can't die", 1);
    changed |= flagBox("Live view", 2);
    ImGui::SameLine();
    changed |= flagBox("Creatures too", 16);
    changed |= flagBox("Publish objects automatically", 8);
    if (changed)
        client.setSettings(others == 1, flags);
}

void SessionFace::editRequestPopup(MapEditor& e) {
    if (!e.imgui || !e.imgui->initialised())
        return;
    drawRequestPopup({e.viewPos[0] + e.viewSize[0], e.viewPos[1]});
}

void SessionFace::drawRequestPopup(std::array<float, 2> mapTopRight) {
    if (client.role() != 3 || client.editRequests().empty())
        return;
    // A copy: an answer changes the client's list.
    const std::vector<qor::mapedit::EditRequest> requests = client.editRequests();
    const auto& first = requests.front();
    ImGui::SetNextWindowPos(ImVec2(mapTopRight[0] - 12, mapTopRight[1] + 12), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::SetNextWindowBgAlpha(0.92f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_AlwaysAutoResize;
    if (ImGui::Begin(requestPopupName, nullptr, flags)) {
        ImGui::PushID(static_cast<int>(first.memberId));
        ImGui::TextColored(memberText(first.memberId), "%s", first.name.c_str());
        ImGui::SameLine(0, 4);
        ImGui::Text("asks to edit%s%s", first.note.empty() ? "" : ": ", first.note.c_str());
        if (ImGui::Button("Approve"))
            answerRequest(first.memberId, 1);
        ImGui::SameLine(0, 2);
        if (ImGui::ArrowButton("##approveHow", ImGuiDir_Down))
            ImGui::OpenPopup("##approveMenu");
        if (ImGui::BeginPopup("##approveMenu")) {
            if (ImGui::MenuItem("For this session"))
                answerRequest(first.memberId, 1);
            if (ImGui::MenuItem("Always for this player"))
                answerRequest(first.memberId, 2);
            ImGui::EndPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Deny"))
            answerRequest(first.memberId, 0);
        if (requests.size() > 1) {
            ImGui::SameLine();
            ImGui::Text("(+%zu more: Session panel)", requests.size() - 1);
        }
        ImGui::PopID();
    }
    ImGui::End();
}

} // namespace qorsdl::editor
