// The Edge Rules window: the floors' lap priority with its moves, the pair
// overrides, the side seed and the reset to the stock rules. Its changes
// take effect at once for the next auto-edge and are saved with the map.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/paint_widgets.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

#include <algorithm>
#include <climits>

namespace qorsdl::editor {

bool moveInOrder(std::vector<std::int32_t>& order, std::int32_t floor, OrderMove move) {
    const auto it = std::find(order.begin(), order.end(), floor);
    if (it == order.end())
        return false;
    const std::size_t i = static_cast<std::size_t>(it - order.begin());
    switch (move) {
        case OrderMove::Up:
            if (i + 1 >= order.size())
                return false;
            std::swap(order[i], order[i + 1]);
            return true;
        case OrderMove::Down:
            if (i == 0)
                return false;
            std::swap(order[i], order[i - 1]);
            return true;
        case OrderMove::ToTop:
            if (i + 1 >= order.size())
                return false;
            order.erase(it);
            order.push_back(floor);
            return true;
    }
    return false;
}

bool addToOrder(std::vector<std::int32_t>& order, std::int32_t floor) {
    if (floor < 0 || std::find(order.begin(), order.end(), floor) != order.end())
        return false;
    order.insert(order.begin(), floor);
    return true;
}

void resetEdgeRules(qor::mapedit::FloorTools& tools, const qor::things::ThingDb& things) {
    tools.rules = qor::mapedit::EdgeRules(things);
}

void PaintTools::edgeRulesWindow() {
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    const float s = e.imgui ? e.imgui->uiScale() * e.imgui->displayScale() : 1.0f;
    ImGui::SetNextWindowSize(ImVec2(420 * s, 560 * s), ImGuiCond_FirstUseEver);
    if (!ImGui::Begin("Edge Rules", &e.edgeRulesRequested)) {
        ImGui::End();
        return;
    }
    if (!things || !e.floorTools) {
        ImGui::End();
        return;
    }
    qor::mapedit::EdgeRules& rules = e.floorTools->rules;
    EdgeRulesChoices& c = rulesChoices;
    if (c.edgeSet < 0)
        c.edgeSet = edge.edgeSet;
    const auto floorName = [&](std::int32_t f) -> std::string {
        if (f < 0 || static_cast<std::size_t>(f) >= things->floors.size())
            return "?";
        return things->floors[static_cast<std::size_t>(f)].name;
    };
    const auto edgeName = [&](std::int32_t set) -> std::string {
        if (set < 0 || static_cast<std::size_t>(set) >= things->edges.size())
            return "-";
        return things->edges[static_cast<std::size_t>(set)].name;
    };

    ImGui::TextWrapped(
        "A floor higher in this list laps over the floors below it. The defaults come from the stock "
        "maps (which floor laps over which, the edge used most for each pair); changes are saved in "
        "the map's .qxe.");
    if (ImGui::Button("Reset to the stock rules"))
        resetEdgeRules(*e.floorTools, *things);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(100 * s);
    int seed = static_cast<int>(std::min<std::uint32_t>(e.floorTools->state.seed, INT_MAX));
    if (ImGui::InputInt("Side seed", &seed, 1, 100))
        e.floorTools->state.seed = static_cast<std::uint32_t>(std::max(seed, 0));
    hoverTooltip("The seed side variants are picked with (the same seed: the same edges).");

    ImGui::SeparatorText("Priority (highest first)");
    std::vector<std::int32_t> order = rules.order();
    if (ImGui::BeginChild("##order", ImVec2(0, 260 * s), ImGuiChildFlags_Borders)) {
        const float line = ImGui::GetTextLineHeight();
        for (std::size_t i = order.size(); i-- > 0;) {
            ImGui::PushID(static_cast<int>(i));
            const std::int32_t f = order[i];
            if (SDL_Texture* t = floorThumb(f, 0)) {
                ImGui::Image(textureRef(t), ImVec2(line, line));
                ImGui::SameLine();
            }
            if (ImGui::Selectable(floorName(f).c_str(), f == c.selected))
                c.selected = f;
            ImGui::PopID();
        }
    }
    ImGui::EndChild();
    const bool listed = std::find(order.begin(), order.end(), c.selected) != order.end();
    ImGui::BeginDisabled(!listed);
    std::optional<OrderMove> move;
    if (ImGui::Button("Up"))
        move = OrderMove::Up;
    ImGui::SameLine();
    if (ImGui::Button("Down"))
        move = OrderMove::Down;
    ImGui::SameLine();
    if (ImGui::Button("To the top"))
        move = OrderMove::ToTop;
    ImGui::EndDisabled();
    if (move && moveInOrder(order, c.selected, *move))
        rules.setOrder(order);
    ImGui::TextDisabled("Add a floor the list lacks (at the bottom):");
    if (pickFloor("addfloor", c.add, true) && addToOrder(order, c.add))
        rules.setOrder(order);

    ImGui::SeparatorText("Pair overrides");
    ImGui::TextDisabled("Floor lapping:");
    pickFloor("ovover", c.lapping, false);
    ImGui::TextDisabled("over floor:");
    pickFloor("ovbase", c.base, false);
    const char* const kinds[] = {"Blend with edge", "Trim with edge", "Never laps"};
    ImGui::SetNextItemWidth(-1);
    ImGui::Combo("##kind", &c.kind, kinds, 3);
    c.kind = std::clamp(c.kind, 0, 2);
    if (c.kind < 2)
        pickEdgeSet("ovedge", c.edgeSet);
    if (c.lapping >= 0 && c.base >= 0 && c.lapping != c.base) {
        const bool laps = rules.laps(c.lapping, c.base).second;
        ImGui::TextDisabled("Now: %s, %s", laps ? "laps" : "doesn't lap",
                            edgeName(rules.lapStyle(c.lapping, c.base).edge).c_str());
        if (ImGui::Button("Set override"))
            rules.setOverride(
                c.lapping, c.base,
                qor::mapedit::LapStyle{static_cast<qor::mapedit::LapKind>(c.kind), c.kind < 2 ? c.edgeSet : -1}, true);
    }
    std::optional<std::pair<std::int32_t, std::int32_t>> removed;
    if (ImGui::BeginTable("##ov", 4, ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_RowBg)) {
        for (const auto& [pair, style] : rules.overrides()) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(floorName(pair.first).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(floorName(pair.second).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(style.kind == qor::mapedit::LapKind::Never ? "never" : edgeName(style.edge).c_str());
            ImGui::TableNextColumn();
            ImGui::PushID(pair.first * 1000 + pair.second);
            if (ImGui::SmallButton("x"))
                removed = pair;
            ImGui::PopID();
        }
        ImGui::EndTable();
    }
    if (removed)
        rules.setOverride(removed->first, removed->second, {}, false);
    ImGui::End();
}

} // namespace qorsdl::editor
