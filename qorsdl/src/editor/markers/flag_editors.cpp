// The two bit-field widgets the marker panels share: a column of check
// boxes over a table of known bits, and the compact route-class button with
// its popup. Both only report the click; the caller builds the edit.

#include "qorsdl/src/editor/markers/marker_tools.h"

#include "mapedit/commands/marker_options.h"

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace qorsdl {

bool MarkerTools::flagsEditor(const char* id, std::span<const qor::mapedit::NamedValue> options, std::uint32_t value,
                              std::uint32_t mixed, std::uint32_t& changedBit, bool& changedOn) {
    bool changed = false;
    std::uint32_t known = 0;
    ImGui::PushID(id);
    for (const qor::mapedit::NamedValue& row : options) {
        const auto bit = static_cast<std::uint32_t>(row.value);
        known |= bit;
        const bool isMixed = (mixed & bit) != 0;
        bool ticked = (value & bit) != 0;
        std::string label = fmt::format("{} (0x{:X})", row.name, bit);
        if (label.size() > 95)
            label.resize(95);
        if (isMixed)
            ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, true);
        if (ImGui::Checkbox(label.c_str(), &ticked)) {
            changedBit = bit;
            changedOn = isMixed ? true : ticked;
            changed = true;
        }
        if (isMixed)
            ImGui::PopItemFlag();
        hoverHint(row.help.c_str());
    }
    if (const std::uint32_t other = value & ~known)
        ImGui::TextDisabled("Other bits: %s (the game doesn't read them; kept as stored)",
                            fmt::format("0x{:X}", other).c_str());
    ImGui::PopID();
    return changed;
}

bool MarkerTools::routeClassesButton(const char* id, std::uint8_t classes, std::uint8_t& newClasses) {
    bool changed = false;
    ImGui::PushID(id);
    const std::string label = fmt::format("0x{:X}##lf", classes);
    if (ImGui::SmallButton(label.c_str()))
        ImGui::OpenPopup("##linkflags");
    hoverHint("The link's route classes: click to change them.");
    if (ImGui::BeginPopup("##linkflags")) {
        ImGui::TextDisabled("Route classes of this link");
        for (const qor::mapedit::NamedValue& row : qor::mapedit::routeClassOptions()) {
            const auto bit = static_cast<std::uint8_t>(row.value);
            bool ticked = (classes & bit) != 0;
            if (ImGui::Checkbox(row.name.c_str(), &ticked)) {
                newClasses = static_cast<std::uint8_t>(ticked ? classes | bit : classes & ~bit);
                changed = true;
            }
            hoverHint(row.help.c_str());
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return changed;
}

} // namespace qorsdl
