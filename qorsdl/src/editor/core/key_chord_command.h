#pragma once

// The command a key chord of a panel's code editor stands for. The code
// editors hand their panels the chords they do not use themselves; each
// panel keeps its own word on which menus' commands it lets run.

#include "mapedit/base/command_registry.h"

#include <imgui.h>

namespace qorsdl::editor {

using qor::mapedit::Command;
using qor::mapedit::CommandRegistry;

// The command whose shortcut is the chord's ctrl, shift and alt (either key
// of each) with its key under the name shortcuts store it; none for a key
// without a name or a chord no command has.
const Command* commandOfKeyChord(const CommandRegistry& registry, ImGuiKeyChord chord);

} // namespace qorsdl::editor
