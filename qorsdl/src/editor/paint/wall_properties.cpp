// The Properties panel of the selected walls: the first wall's values
// shown, every change made to all the selected walls as one edit.

#include "qorsdl/src/editor/paint/paint_tools.h"

#include "mapedit/commands/wall_commands.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/editor/paint/paint_widgets.h"
#include "qorsdl/src/imgui_host/panel_helpers.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <climits>

namespace qorsdl::editor {

void fieldLabel(float labelWidth, const char* label) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("%s", label);
    ImGui::SameLine(labelWidth);
    ImGui::SetNextItemWidth(-1);
}

std::optional<int> PaintTools::numberField(const char* label, int value, int min, int max) {
    const ImGuiID id = ImGui::GetID(label);
    NumberFieldState& state = numberFields[id];
    state.begin(static_cast<std::uint64_t>(ImGui::GetFrameCount()), value);
    ImGui::InputInt(label, &state.buffer, 1, 100);
    const bool deactivated = ImGui::IsItemDeactivatedAfterEdit();
    const bool active = ImGui::IsItemActive();
    return state.end(value, min, max, deactivated, active);
}

qor::mapedit::Edit PaintTools::wallVariantEdit(const std::set<qor::mapedit::Cell>& cells, int variant) const {
    if (!editor_.context.things)
        return {};
    return wallChangeEdit(
        editor_.document, *editor_.context.things, cells, "Wall variant",
        [variant](qor::mapedit::WallState& s) { s.wall.variant = static_cast<std::uint8_t>(variant); });
}

void PaintTools::wallProperties(const std::set<qor::mapedit::Cell>& cells) {
    MapEditor& e = editor_;
    const qor::things::ThingDb* things = e.context.things;
    if (cells.empty() || !things)
        return;
    const auto first = e.document.wallAt(*cells.begin());
    if (!first)
        return;
    const float scale = e.imgui ? e.imgui->uiScale() * e.imgui->displayScale() : 1.0f;
    const float column = 110 * scale;
    const auto change = [&](const std::string& label, const std::function<void(qor::mapedit::WallState&)>& fn,
                            bool secretOnly = false) {
        e.apply(wallChangeEdit(e.document, *things, cells, label, fn, secretOnly));
    };

    ImGui::SeparatorText(wallHeading(*things, cells.size(), first->wall.material).c_str());
    if (cells.size() == 1) {
        fieldLabel(column, "Cell");
        ImGui::Text("%d, %d", first->wall.x, first->wall.y);
    }

    fieldLabel(column, "Material");
    std::int32_t material = first->wall.material;
    if (wallPicker("propmat", material)) {
        const auto m = static_cast<std::uint8_t>(material);
        change("Wall material " + things->walls[m].name, [m](qor::mapedit::WallState& s) { s.wall.material = m; });
    }

    fieldLabel(column, "Facing");
    if (ImGui::BeginCombo("##facing", facingPreview(first->wall.facing).c_str())) {
        for (int f = 0; f <= 10; ++f)
            if (ImGui::Selectable(facingName(f), (first->wall.facing & 0x7F) == f)) {
                const auto facing = static_cast<std::uint8_t>(f);
                change("Wall facing", [facing](qor::mapedit::WallState& s) {
                    s.wall.facing = static_cast<std::uint8_t>((s.wall.facing & 0x80) | facing);
                });
            }
        ImGui::EndCombo();
    }

    fieldLabel(column, "Variant");
    const int count = qor::mapedit::wallVariationCount(*things, first->wall.material, first->wall.facing & 0x7F);
    int variant = variantPreview.active ? variantPreview.previewed : first->wall.variant;
    ImGui::SliderInt("##variant", &variant, 0, std::max(count - 1, 0), "%d");
    const bool sliderActive = ImGui::IsItemActive();
    const bool deactivated = ImGui::IsItemDeactivated();
    const bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    switch (variantPreview.step(sliderActive, deactivated, escape, variant)) {
        case VariantPreview::Action::Show: {
            const int v = variantPreview.previewed;
            const std::set<qor::mapedit::Cell> shown = cells;
            e.ui->setPreview(
                e, {-1.0f, static_cast<float>(v), static_cast<float>(cells.size()), 0.0f},
                [this, shown, v](std::optional<qor::mapedit::Selection>&) { return wallVariantEdit(shown, v); });
            break;
        }
        case VariantPreview::Action::Cancel:
            e.ui->dropPreview(e);
            e.setStatus("Wall variant cancelled");
            break;
        case VariantPreview::Action::Commit:
            e.ui->dropPreview(e);
            e.apply(wallVariantEdit(cells, variantPreview.finalValue));
            break;
        case VariantPreview::Action::None:
            break;
    }

    fieldLabel(column, "Minimap group");
    if (const auto group = numberField("##group", first->wall.minimapGroup, 0, 255)) {
        const auto g = static_cast<std::uint8_t>(*group);
        change("Wall minimap group", [g](qor::mapedit::WallState& s) { s.wall.minimapGroup = g; });
    }
    if (ImGui::SmallButton("From polygons"))
        change("Wall minimap group from polygons", [&e](qor::mapedit::WallState& s) {
            s.wall.minimapGroup = qor::mapedit::minimapGroupAt(e.document, {s.wall.x, s.wall.y});
        });
    hoverTooltip("The polygon round each wall gives its group (as the game's save does), else 100.");

    bool window = first->window, breakable = first->destructable, secret = first->hasSecret;
    if (ImGui::Checkbox("Window", &window))
        change(window ? "Make a window" : "No window", [window](qor::mapedit::WallState& s) { s.window = window; });
    hoverTooltip("Sight passes it. Straight pieces (facing 0 or 1) draw the window picture; others look plain.");
    ImGui::SameLine();
    if (ImGui::Checkbox("Breakable", &breakable))
        change(breakable ? "Make breakable" : "Not breakable",
               [breakable](qor::mapedit::WallState& s) { s.destructable = breakable; });
    ImGui::SameLine();
    if (ImGui::Checkbox("Secret", &secret))
        change(secret ? "Make secret" : "Not secret", [secret](qor::mapedit::WallState& s) {
            if (secret)
                makeSecret(s);
            else
                s.hasSecret = false;
        });

    if (!first->hasSecret)
        return;
    const qor::map::SecretWall& record = first->secret;
    ImGui::SeparatorText("Secret wall");
    struct Flag {
        const char* label;
        std::uint8_t bit;
        const char* hint;
    };
    static constexpr std::array<Flag, 4> flags = {{
        {"Opens when touched", 2, "A player or monster walking into it opens it (and paths go through it)."},
        {"Moves on its own", 4, "After its wait it closes again (or, with the next flag, opens again)."},
        {"Timer opens it", 8,
         "With 'moves on its own': the timer opens it when shut. Also: an old map's wall with no state starts open."},
        {"Scripted", 1, "Marked for scripts (no engine effect)."},
    }};
    for (const Flag& f : flags) {
        bool on = (record.flags & f.bit) != 0;
        if (ImGui::Checkbox(f.label, &on)) {
            const std::uint8_t bit = f.bit;
            change(
                "Secret wall flags",
                [bit, on](qor::mapedit::WallState& s) {
                    s.secret.flags = static_cast<std::uint8_t>(on ? s.secret.flags | bit : s.secret.flags & ~bit);
                },
                true);
        }
        hoverTooltip(f.hint);
    }
    const auto shown = [](std::uint32_t stored) {
        return static_cast<std::int32_t>(stored) < 0 ? INT_MAX : static_cast<int>(stored);
    };
    fieldLabel(column, "Wait (seconds)");
    if (const auto wait = numberField("##wait", shown(record.wait), 0, 100000)) {
        const auto w = static_cast<std::uint32_t>(*wait);
        change(
            "Secret wall wait", [w](qor::mapedit::WallState& s) { s.secret.wait = w; }, true);
    }
    fieldLabel(column, "State");
    static constexpr std::array<const char*, 5> states = {"0 (old map: by flag 8)", "1 shut", "2 closing", "3 open",
                                                          "4 opening"};
    int state = std::min<int>(record.state, 4);
    if (ImGui::Combo("##state", &state, states.data(), static_cast<int>(states.size())) && state != record.state) {
        const auto v = static_cast<std::uint8_t>(state);
        change(
            "Secret wall state", [v](qor::mapedit::WallState& s) { setSecretState(s.secret, v); }, true);
    }
    hoverTooltip("How it starts: shut, or open (fully open, seen by everyone, as the stock maps store an open one).");
    if (ImGui::TreeNode("Advanced")) {
        fieldLabel(column, "How far open");
        if (const auto by = numberField("##openby", record.openAmount, 0, 23)) {
            const auto b = static_cast<std::uint8_t>(*by);
            change(
                "Secret wall opening", [b](qor::mapedit::WallState& s) { s.secret.openAmount = b; }, true);
        }
        fieldLabel(column, "Timer (frames)");
        if (const auto timer = numberField("##timer", shown(record.timer), 0, INT_MAX)) {
            const auto t = static_cast<std::uint32_t>(*timer);
            change(
                "Secret wall timer", [t](qor::mapedit::WallState& s) { s.secret.timer = t; }, true);
        }
        fieldLabel(column, "Seen by");
        ImGui::Text("0x%08X", record.seenBy);
        hoverTooltip("Which players have seen it open (bit per player); 0xFFFFFFFF for one that starts open.");
        ImGui::TreePop();
    }
}

} // namespace qorsdl::editor
