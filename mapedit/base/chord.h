#pragma once

// A keyboard shortcut as the editor stores, shows and matches it. Key names
// are the platform layer's names for keycodes ("K", "F7", "Left"), kept as
// text so that this layer needs no SDL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::mapedit {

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

// The chord of a key press: ctrl for either Ctrl key (modifier mask 0x00C0),
// shift for either Shift key (0x0003), alt for either Alt key (0x0300); the
// GUI keys do not count. A modifier key pressed on its own is given with an
// empty key name and forms no shortcut.
Chord chordOfKeyPress(std::uint16_t modifiers, std::string_view keyName);

// Without leading and trailing spaces, tabs, line feeds and carriage returns.
std::string_view trimSpace(std::string_view text);

} // namespace qor::mapedit
