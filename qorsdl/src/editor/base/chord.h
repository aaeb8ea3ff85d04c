#pragma once

// A keyboard shortcut as the editor stores, shows and matches it. Key names
// are the platform layer's names for keycodes ("K", "F7", "Left"), kept as
// text so that this layer needs no SDL.

#include <optional>
#include <string>
#include <string_view>

namespace qorsdl::editor {

struct Chord {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    // Empty: no shortcut, whatever the flags say.
    std::string key;

    bool empty() const { return key.empty(); }
};

// Same flags, and key names equal after ASCII lower-casing.
bool chordsEqual(const Chord& a, const Chord& b);

// "Ctrl+Shift+S", "ctrl + k", "F11", "Ctrl++". Blank text is a valid empty
// chord; an unknown modifier word or a trailing plus sign gives none.
std::optional<Chord> parseChord(std::string_view text);

// "Ctrl+", "Shift+", "Alt+" in this order, then the key; empty without a key.
std::string formatChord(const Chord& chord);

// Without leading and trailing spaces, tabs, line feeds and carriage returns.
std::string_view trimSpace(std::string_view text);

} // namespace qorsdl::editor
