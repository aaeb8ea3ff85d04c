#pragma once

// One action of the map editor that a menu, the palette, a shortcut or an
// automation step can start. The function objects capture the editor or the
// tool that registered them; the registry that holds them is destroyed with
// the editor, after which none of them is called.

#include "mapedit/base/chord.h"

#include <functional>
#include <string>

namespace qor::mapedit {

struct Command {
    // A group word, a dot and a lower-camel-case name ("file.saveAs").
    std::string id;
    std::string label;
    // The top-level menu: "File", "Edit", "Select", "View", "Tools", "Window", "Help".
    std::string menu;
    Chord defaultChord;
    std::string hint;
    // Empty: the command can never run.
    std::function<void()> action;
    // When present, whether the command can run now.
    std::function<bool()> enabledTest;
    // When present, whether the menu shows a tick.
    std::function<bool()> checkedTest;
};

} // namespace qor::mapedit
