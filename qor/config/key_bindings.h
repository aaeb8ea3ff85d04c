#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::config {

// One key of the settings file: its word in the file, the code a binding
// stores, and the string-table key of its display name. Keyboard codes are
// DirectInput scan codes (extended keys with 0x80 added), mouse buttons
// 0x10000 + button, controller buttons 0x20000 + button number - 1.
struct KeyRow {
    std::string_view name;
    std::int32_t code;
    std::string_view label;
};

// One control a binding can drive, with the stock game's number for it.
struct ControlRow {
    std::string_view name;
    std::int32_t id;
};

// The key table and the control table, in their fixed order (the key-binding
// window lists the controls in this order).
extern const std::array<KeyRow, 118> keyNames;
extern const std::array<ControlRow, 40> controlNames;

// Exact lookups (letter case counts); nullptr when there is no such row.
const KeyRow* keyByName(std::string_view name);
const ControlRow* controlByName(std::string_view name);
const KeyRow* keyByCode(std::int32_t code);

// A chord of keys that drives some controls: a control counts as held while
// every key of one of its bindings is held.
struct Binding {
    std::vector<std::int32_t> keys;    // key codes, 1 to 8 when read from a file
    std::vector<std::string> controls; // control names, 0 to 8 when read from a file
};

// The most keys and the most controls one binding may have.
inline constexpr std::size_t maxBindingKeys = 8;
inline constexpr std::size_t maxBindingControls = 8;

} // namespace qor::config
