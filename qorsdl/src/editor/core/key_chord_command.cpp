#include "qorsdl/src/editor/core/key_chord_command.h"

#include "qorsdl/src/imgui_host/key_names.h"

namespace qorsdl::editor {

using qor::mapedit::Chord;

const Command* commandOfKeyChord(const CommandRegistry& registry, ImGuiKeyChord chord) {
    Chord asked;
    asked.ctrl = (chord & ImGuiMod_Ctrl) != 0;
    asked.shift = (chord & ImGuiMod_Shift) != 0;
    asked.alt = (chord & ImGuiMod_Alt) != 0;
    asked.key = shortcutKeyName(static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_));
    if (asked.key.empty())
        return nullptr;
    return registry.byShortcut(asked);
}

} // namespace qorsdl::editor
