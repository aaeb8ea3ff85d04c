// What the Mod Preview's screen passes to the UI: clicks on its elements,
// keys over them (from UI API 2), and the wheel, drags and releases (from
// UI API 3). Points are in screen units.

#include "qorsdl/src/editor/mod_panel/mod_panel.h"

#include "modes/client/script_ui_client.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace qorsdl {

namespace {

struct PreviewKey {
    ImGuiKey key;
    const char* name;
};

// In the order they are given to the UI.
constexpr PreviewKey kPreviewKeys[] = {
    {ImGuiKey_0, "0"},
    {ImGuiKey_1, "1"},
    {ImGuiKey_2, "2"},
    {ImGuiKey_3, "3"},
    {ImGuiKey_4, "4"},
    {ImGuiKey_5, "5"},
    {ImGuiKey_6, "6"},
    {ImGuiKey_7, "7"},
    {ImGuiKey_8, "8"},
    {ImGuiKey_9, "9"},
    {ImGuiKey_UpArrow, "up"},
    {ImGuiKey_DownArrow, "down"},
    {ImGuiKey_LeftArrow, "left"},
    {ImGuiKey_RightArrow, "right"},
    {ImGuiKey_Enter, "enter"},
    {ImGuiKey_Escape, "escape"},
    {ImGuiKey_Tab, "tab"},
    {ImGuiKey_Space, "space"},
    {ImGuiKey_F1, "f1"},
    {ImGuiKey_F2, "f2"},
    {ImGuiKey_F3, "f3"},
    {ImGuiKey_F4, "f4"},
    {ImGuiKey_F5, "f5"},
    {ImGuiKey_F6, "f6"},
    {ImGuiKey_F7, "f7"},
    {ImGuiKey_F8, "f8"},
    {ImGuiKey_F9, "f9"},
    {ImGuiKey_F10, "f10"},
    {ImGuiKey_F11, "f11"},
    {ImGuiKey_F12, "f12"},
};
static_assert(std::size(kPreviewKeys) == 30);

// A wheel turn this large a frame is no hand's: one frame's share stays
// within it, so that whole steps fit an int.
constexpr float kMaxWheel = 1000;

bool holds(const qor::modes::script::UiWindow& w, std::array<float, 2> m) {
    return static_cast<float>(w.x) <= m[0] && m[0] < static_cast<float>(w.x) + static_cast<float>(w.w) &&
           static_cast<float>(w.y) <= m[1] && m[1] < static_cast<float>(w.y) + static_cast<float>(w.h);
}

} // namespace

void ModPanel::previewKeys(std::array<float, 2> mouse) {
    if (ImGui::GetIO().WantTextInput)
        return;
    for (const PreviewKey& key : kPreviewKeys) {
        if (!ImGui::IsKeyPressed(key.key, false))
            continue;
        // Given by name: the key's hook may change the element list.
        std::string target;
        const auto& elements = preview.windows();
        for (auto it = elements.rbegin(); it != elements.rend(); ++it)
            if (holds(*it, mouse)) {
                target = it->id;
                break;
            }
        if (!target.empty())
            preview.key(target, key.name);
    }
}

void ModPanel::previewClick(const std::string& element, int button, std::array<float, 2> mouse) {
    std::array<float, 2> position{0, 0};
    for (const auto& w : preview.windows())
        if (w.id == element) {
            position = {static_cast<float>(w.x), static_cast<float>(w.y)};
            break;
        }
    if (preview.uiApi() > 2) {
        press = {};
        press.element = element;
        press.button = button;
        press.start = press.last = mouse;
        press.elementPos = position;
        press.active = true;
    }
    preview.click(element, mouse[0] - position[0], mouse[1] - position[1], button);
}

void ModPanel::previewPointer(bool hovered, int button, std::array<float, 2> mouse) {
    const float turned = ImGui::GetIO().MouseWheel;
    if (hovered && turned != 0 && std::isfinite(turned)) {
        if (const auto* element = preview.windowAt(mouse[0], mouse[1])) {
            wheelRest += std::clamp(turned, -kMaxWheel, kMaxWheel);
            const float whole = std::trunc(wheelRest);
            wheelRest -= whole;
            const int steps = static_cast<int>(whole);
            if (steps != 0) {
                const std::string name = element->id;
                preview.wheel(name, mouse[0] - static_cast<float>(element->x),
                              mouse[1] - static_cast<float>(element->y), steps);
            }
        } else {
            wheelRest = 0;
        }
    }
    if (!press.active || button != 0)
        return;
    const float ex = press.elementPos[0], ey = press.elementPos[1];
    if (ImGui::IsMouseReleased(press.button == 2 ? ImGuiMouseButton_Right : ImGuiMouseButton_Left)) {
        const PreviewPress ended = press;
        press.active = false;
        if (ended.dragging)
            preview.drag(ended.element, 2, mouse[0] - ex, mouse[1] - ey, ended.button);
        if (const auto* element = preview.windowAt(mouse[0], mouse[1])) {
            const std::string name = element->id;
            preview.mouseUp(name, mouse[0] - static_cast<float>(element->x), mouse[1] - static_cast<float>(element->y),
                            ended.button);
        }
        return;
    }
    if (mouse == press.last)
        return;
    if (!press.dragging) {
        if (std::hypot(mouse[0] - press.start[0], mouse[1] - press.start[1]) < 3)
            return;
        press.dragging = true;
        preview.drag(press.element, 0, press.start[0] - ex, press.start[1] - ey, press.button);
    }
    press.last = mouse;
    preview.drag(press.element, 1, mouse[0] - ex, mouse[1] - ey, press.button);
}

} // namespace qorsdl
