// An invisible light's key sequences: what it does now, the colours it
// fades through, the intensities it pulses through and the cone widths it
// sweeps through, each change one edit.

#include "qorsdl/src/editor/props/property_panel.h"

#include "qorsdl/src/editor/props/imgui_text.h"

#include "qorsdl/src/editor/overlay/overlay_drawing.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qorsdl {

using qor::map::xfer::InvisibleLight;
using qor::mapedit::DocObject;

namespace {

std::size_t keysBeforeBlank(const std::array<std::uint8_t, 16>& keys) {
    return static_cast<std::size_t>(std::find(keys.begin(), keys.end(), 0) - keys.begin());
}

bool black(const qor::map::xfer::Colour& c) {
    return c.red == 0 && c.green == 0 && c.blue == 0;
}

} // namespace

void PropertyPanel::lightKeys(std::uint32_t id) {
    const auto it = editor.document.objects.find(id);
    if (it == editor.document.objects.end())
        return;
    const auto* light = std::get_if<InvisibleLight>(&it->second.xfer);
    if (!light)
        return;
    if (!section("Light keys", "lkeys", ImGuiTreeNodeFlags_DefaultOpen))
        return;
    const InvisibleLight record = *light;
    const DocObject object = it->second;
    const double t = std::floor(static_cast<double>(editor.now()) * 15 / 500);
    const auto colour = lightColourAt(record, t);
    const float intensity = lightIntensityAt(record, t);
    const bool anti = record.anti != 0;

    const float s = scale();
    const float side = 2 * 22 * s;
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(corner, ImVec2(corner.x + side, corner.y + side), 0xFF0C0A0A);
    if (std::isfinite(intensity)) {
        const float r = 22 * s * std::clamp(std::fabs(intensity) / 31, 0.1f, 1.0f);
        list->AddCircleFilled(ImVec2(corner.x + side / 2, corner.y + side / 2), r,
                              IM_COL32(colour[0], colour[1], colour[2], anti ? 0x5A : 0xDC));
    }
    ImGui::Dummy(ImVec2(side, side));
    ImGui::SameLine();
    char line[160];
    if (std::isfinite(intensity))
        std::snprintf(line, sizeof line, "now: colour %d %d %d, intensity %.1f, reach %.0f%s", colour[0], colour[1],
                      colour[2], intensity, lightReach(intensity), anti ? " (anti-light)" : "");
    else
        std::snprintf(line, sizeof line, "now: colour %d %d %d, intensity -, reach -%s", colour[0], colour[1],
                      colour[2], anti ? " (anti-light)" : "");
    props::disabledText(line);
    if (const auto cone = lightConeAt(editor.document, fieldContext.things, object, t); cone && cone->valid) {
        std::snprintf(line, sizeof line, "cone: facing %d, %d either side%s",
                      static_cast<int>(cone->direction / 65536.0 * 360),
                      static_cast<int>(cone->penumbra / 65536.0 * 360), cone->penumbra < 1 ? " (lights nothing)" : "");
        props::disabledText(line);
    }
    const bool anyKey =
        std::any_of(record.colorKeys.begin(), record.colorKeys.end(), [](const auto& c) { return !black(c); }) ||
        std::any_of(record.intensityKeys.begin(), record.intensityKeys.end(), [](auto v) { return v != 0; }) ||
        std::any_of(record.coneKeys.begin(), record.coneKeys.end(), [](auto v) { return v != 0; });
    if ((record.anim & 0xC0) != 0 && !anyKey)
        props::colouredText(editor.themeColour(editor::paletteCaution),
                            "It won't turn or aim without a colour, intensity or cone key.");

    ImGui::TextUnformatted("Colour sequence");
    props::tooltip(
        "The colours it fades through, a colour step apart; black ends the list. Fewer than 2: no animation.");
    std::size_t n = 0;
    while (n < 16 && !black(record.colorKeys[n]))
        ++n;
    const std::size_t slots = std::min<std::size_t>(n + 1, 16);
    for (std::size_t i = 0; i < slots; ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (i % 8 != 0)
            ImGui::SameLine();
        const auto& key = record.colorKeys[i];
        const std::array<std::uint8_t, 3> shown =
            i < n ? std::array<std::uint8_t, 3>{key.red, key.green, key.blue} : std::array<std::uint8_t, 3>{0, 0, 0};
        const auto picked = colourBox("##ck", shown, ImGuiColorEditFlags_NoInputs);
        props::tooltip(i < n ? "A key (right click: remove it)" : "Add a key");
        const bool remove = i < n && ImGui::IsItemClicked(ImGuiMouseButton_Right);
        ImGui::PopID();
        if (picked) {
            qor::map::xfer::Colour c{(*picked)[0], (*picked)[1], (*picked)[2]};
            if (black(c))
                c = {1, 1, 1};
            editObject(id, "Set light colour key",
                       [&](DocObject& o) { std::get<InvisibleLight>(o.xfer).colorKeys[i] = c; });
        } else if (remove) {
            editObject(id, "Remove light colour key", [&](DocObject& o) {
                auto& keys = std::get<InvisibleLight>(o.xfer).colorKeys;
                std::copy(keys.begin() + static_cast<std::ptrdiff_t>(i) + 1, keys.end(),
                          keys.begin() + static_cast<std::ptrdiff_t>(i));
                keys[15] = {0, 0, 0};
            });
        }
    }
    keyList("Intensity keys", "Intensities it pulses through, an intensity step apart (0 ends the list).",
            record.intensityKeys, &InvisibleLight::intensityKeys, id);
    keyList("Cone keys",
            "Cone widths in degrees it sweeps through, a cone step apart (0 ends the list). (The old editor took "
            "these for radius keys.)",
            record.coneKeys, &InvisibleLight::coneKeys, id);
}

void PropertyPanel::keyList(const std::string& title, const std::string& help, const std::array<std::uint8_t, 16>& keys,
                            std::array<std::uint8_t, 16> InvisibleLight::*member, std::uint32_t id) {
    ImGui::PushID(title.c_str());
    ImGui::TextUnformatted(title.c_str());
    props::tooltip(help);
    const std::size_t n = keysBeforeBlank(keys);
    const std::size_t slots = std::min<std::size_t>(n + 1, 16);
    for (std::size_t i = 0; i < slots; ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (i % 8 != 0)
            ImGui::SameLine();
        const auto typed = compactIntBox("##k", i < n ? keys[i] : 0, 34);
        ImGui::PopID();
        if (typed) {
            const auto v = static_cast<std::uint8_t>(std::clamp(*typed, 0, 255));
            editObject(id, "Set " + title, [&](DocObject& o) { (std::get<InvisibleLight>(o.xfer).*member)[i] = v; });
        }
    }
    ImGui::PopID();
}

} // namespace qorsdl
