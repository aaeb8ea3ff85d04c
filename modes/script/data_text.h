// The {field} placeholders of the data's text lines: finding them, filling
// them, and checking that a line names the fields it is meant to.
#pragma once

#include "modes/script/luau_data.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor::modes {

using TextField = std::pair<std::string_view, std::string_view>; // name, value

// The names of the text's placeholders in order, repeats kept. A placeholder
// is "{", one or more ASCII letters, digits or underscores, then "}";
// anything else that starts with a brace is plain text.
std::vector<std::string> placeholders(std::string_view text);

// The text with each placeholder that names one of the pairs (the first such
// pair) replaced by its value; others stay as written. Values are not scanned.
std::string fillText(std::string_view text, std::span<const TextField> pairs);
std::string fillText(std::string_view text, std::initializer_list<TextField> pairs);

} // namespace qor::modes
