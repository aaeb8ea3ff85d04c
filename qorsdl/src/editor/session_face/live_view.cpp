// The running game's players over the map: picking one under the mouse,
// following it with the camera, its menu, jumping in beside it or playing
// from a point, and the markers of the other editors.

#include "qorsdl/src/editor/session_face/session_face.h"

#include "mapedit/base/session_tables.h"
#include "qorsdl/src/editor/view/label_stack.h"
#include "qorsdl/src/editor/view/member_badge.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorsdl::editor {

using qor::mapedit::memberColour;
namespace {

// The editor's drag state while the middle button pans the view.
constexpr std::int32_t panning = 1;

bool finite(float x, float y) {
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace

bool presenceDrawable(const qor::mapedit::SessionPresence& p) {
    return finite(p.x, p.y) && std::isfinite(p.brushRadius) && p.brushRadius <= presenceRadiusCap;
}

std::optional<LiveUnit> SessionFace::livePlayerAt(std::array<float, 2> areaPos, std::array<float, 2> point) const {
    const MapEditor& e = editor_;
    if (!e.settings.layers.livePlayers)
        return std::nullopt;
    const float zoom = e.zoom;
    const float left = e.viewCentre[0] - e.viewSize[0] / (2 * zoom);
    const float top = e.viewCentre[1] - e.viewSize[1] / (2 * zoom);
    const LiveUnit* best = nullptr;
    float bestValue = 100;
    for (const LiveUnit& unit : e.liveUnits) {
        if (!unit.player || !finite(unit.x, unit.y))
            continue;
        const float sx = areaPos[0] + (unit.x - left) * zoom;
        const float sy = areaPos[1] + (unit.y - top) * zoom;
        const float dx = sx - point[0], dy = sy - point[1];
        float value = dx * dx + dy * dy;
        // A click anywhere on the standing character counts.
        if (const auto height = e.ui->liveUnitHeight(e, unit.id);
            height && std::isfinite(*height) && std::abs(dx) <= std::max(14 * zoom, 10.0f)) {
            const float half = *height * zoom * 0.5f;
            if (std::abs((sy - half) - point[1]) <= 4 + half)
                value = std::min(dx * dx * 0.25f, value);
        }
        if (value <= bestValue) {
            bestValue = value;
            best = &unit;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

std::optional<std::uint16_t> SessionFace::liveUnitAt(const MapEditor&, std::array<float, 2> areaPos,
                                                     std::array<float, 2> mouse) const {
    if (const auto unit = livePlayerAt(areaPos, mouse))
        return unit->id;
    return std::nullopt;
}

std::optional<LiveUnit> SessionFace::livePlayerNamed(const std::string& name) const {
    for (const LiveUnit& unit : editor_.liveUnits)
        if (unit.player && unit.name == name && finite(unit.x, unit.y))
            return unit;
    return std::nullopt;
}

void SessionFace::follow(const LiveUnit& unit, const std::string& text) {
    following = true;
    followedId = unit.id;
    if (!text.empty())
        status(text);
}

void SessionFace::stopFollowing() {
    following = false;
}

bool SessionFace::updateFollow(std::array<float, 2> areaPos, bool takesInput, const FollowInput& input) {
    MapEditor& e = editor_;
    if (following) {
        const auto unit = std::find_if(e.liveUnits.begin(), e.liveUnits.end(), [&](const LiveUnit& u) {
            return u.player && u.id == followedId && finite(u.x, u.y);
        });
        if (unit == e.liveUnits.end()) {
            following = false;
            status("The player you followed left the game");
        } else if (e.dragMode == panning || input.rightPanning || (takesInput && input.escape)) {
            following = false;
            status("Stopped following " + unit->name);
        } else {
            e.viewCentre = {unit->x, unit->y};
            e.viewPlaced = true;
        }
    }
    if (takesInput && !e.pickRequest && input.clicked)
        if (const auto unit = livePlayerAt(areaPos, input.mouse)) {
            follow(*unit, "Following " + unit->name + " (pan or Escape stops; right-click: Jump in here)");
            return true;
        }
    return false;
}

bool SessionFace::followStep(MapEditor&, std::array<float, 2> areaPos, bool hovered) {
    FollowInput input;
    if (ImGui::GetCurrentContext()) {
        const ImGuiIO& io = ImGui::GetIO();
        input.mouse = {io.MousePos.x, io.MousePos.y};
        input.clicked = ImGui::IsMouseClicked(ImGuiMouseButton_Left);
        input.escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
        input.rightPanning =
            ImGui::IsMouseDown(ImGuiMouseButton_Right) && ImGui::IsMouseDragging(ImGuiMouseButton_Right, 4);
    }
    return updateFollow(areaPos, hovered, input);
}

SessionFace::JumpInItem SessionFace::jumpInItem(const LiveUnit& unit) const {
    if (unit.name == ownName())
        return {false, "That's you"};
    return {!playTestRunning(), "Your character into the game beside this player, and play (F2 comes back)"};
}

void SessionFace::liveMenu() {
    MapEditor& e = editor_;
    if (!ImGui::GetCurrentContext())
        return;
    if (e.chosenLiveUnit && !ImGui::IsPopupOpen("##livemenu"))
        ImGui::OpenPopup("##livemenu");
    if (!ImGui::BeginPopup("##livemenu")) {
        e.chosenLiveUnit.reset();
        return;
    }
    if (!e.chosenLiveUnit) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    const LiveUnit unit = *e.chosenLiveUnit;
    ImGui::TextDisabled("%s%s", unit.name.c_str(), unit.stockClient ? "  [stock]" : "  [QoR Core]");
    ImGui::Separator();
    if (following && followedId == unit.id) {
        if (ImGui::MenuItem("Stop following")) {
            stopFollowing();
            e.chosenLiveUnit.reset();
        }
    } else if (ImGui::MenuItem("Follow")) {
        follow(unit, "Following " + unit.name + " (pan or Escape stops)");
        e.chosenLiveUnit.reset();
    }
    const JumpInItem item = jumpInItem(unit);
    if (ImGui::MenuItem("Jump in here", nullptr, false, item.enabled)) {
        jumpIn(e, unit);
        e.chosenLiveUnit.reset();
    }
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", item.tooltip);
    ImGui::EndPopup();
}

void SessionFace::followButtons(const qor::mapedit::SessionRosterEntry& member, bool stacked) {
    const auto unit = livePlayerNamed(member.name);
    if (!unit)
        return;
    if (!stacked)
        ImGui::SameLine();
    const bool followingThis = following && followedId == unit->id;
    if (ImGui::SmallButton(followingThis ? "Unfollow" : "Follow")) {
        if (followingThis)
            stopFollowing();
        else
            follow(*unit, {});
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("The camera follows this player in the game (pan or Escape stops).");
    if (!stacked)
        ImGui::SameLine();
    ImGui::BeginDisabled(playTestRunning());
    if (ImGui::SmallButton("Jump in"))
        jumpIn(editor_, *unit);
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("Your character into the game beside this player, and play (F2 comes back).");
}

void SessionFace::jumpIn(MapEditor& e, const LiveUnit& unit) {
    client.jumpIn(unit.id);
    following = false;
    status("Jumping in beside " + unit.name);
    if (e.sessionLink.toGame)
        e.sessionLink.toGame();
    else if (e.sessionLink.playHere)
        e.sessionLink.playHere();
}

void SessionFace::playFrom(float x, float y) {
    MapEditor& e = editor_;
    following = false;
    status(fmt::format("Playing in the session from {:.0f}, {:.0f}", x, y));
    if (e.sessionLink.playFrom)
        e.sessionLink.playFrom(x, y);
    else if (e.sessionLink.playHere)
        e.sessionLink.playHere();
}

void SessionFace::drawPresence(ImDrawList* draw, std::array<float, 2> areaPos, std::array<float, 2> areaSize) {
    const MapEditor& e = editor_;
    if (!draw || !ImGui::GetCurrentContext())
        return;
    const float zoom = e.zoom;
    const float left = e.viewCentre[0] - areaSize[0] / (2 * zoom);
    const float top = e.viewCentre[1] - areaSize[1] / (2 * zoom);
    const float right = left + areaSize[0] / zoom, bottom = top + areaSize[1] / zoom;
    const float s = ImGui::GetFontSize();
    const float n = std::round(1.2f * s);
    std::vector<std::pair<ImVec2, ImVec2>> placed;
    for (const auto& [id, presence] : client.presences()) {
        if (id == memberId || presence.flag == 0 || !presenceDrawable(presence))
            continue;
        if (presence.x < left - 60 || presence.x > right + 60 || presence.y < top - 60 || presence.y > bottom + 60)
            continue;
        const ImU32 colour = memberColour(id);
        const ImVec2 p(areaPos[0] + (presence.x - left) * zoom, areaPos[1] + (presence.y - top) * zoom);
        draw->AddLine(ImVec2(p.x - 7, p.y), ImVec2(p.x + 7, p.y), colour, 2);
        draw->AddLine(ImVec2(p.x, p.y - 7), ImVec2(p.x, p.y + 7), colour, 2);
        if (presence.brushRadius > 0)
            draw->AddCircle(p, presence.brushRadius * zoom, colour, 0, 1);
        const auto who = id;
        const auto state = std::find_if(client.editors().begin(), client.editors().end(),
                                        [&](const auto& st) { return st.memberId == who; });
        const bool idle = state != client.editors().end() && state->state == 1;
        const std::string label = client.memberName(id) + (idle ? "  (idle)" : "");
        const float width = ImGui::CalcTextSize(label.c_str()).x;
        // Labels of members at one spot make way for each other upwards.
        ImVec2 boxMin(p.x + 8, p.y + 4), boxMax(p.x + 14 + n + width, p.y + 6 + s);
        const float lift = labelLift(boxMin, boxMax, placed);
        boxMin.y -= lift;
        boxMax.y -= lift;
        placed.emplace_back(boxMin, boxMax);
        const float y = p.y - lift;
        draw->AddRectFilled(boxMin, boxMax, IM_COL32(0, 0, 0, 160), 3);
        drawMemberBadge(draw, id, idle, ImVec2(p.x + 10 + n / 2, y + 5 + s / 2), n);
        draw->AddText(ImVec2(p.x + 12 + n, y + 5), idle ? IM_COL32(170, 170, 170, 255) : colour, label.c_str());
    }
}

} // namespace qorsdl::editor
