#pragma once
// A game text is its bytes, a zero among them (which a text field would take
// for the text's end): the field shows each zero byte as U+2400 (the symbol
// for a null) and gives it back as the zero byte, so nothing is lost or
// converted between reading and writing.

#include <string>
#include <string_view>

namespace videotools::gui {

inline constexpr std::string_view kZeroMark = "\xE2\x90\x80";

// The bytes with every zero byte as kZeroMark.
std::string zerosShown(std::string_view bytes);
// The shown text with every kZeroMark as a zero byte.
std::string zerosKept(std::string_view shown);
// False when the bytes hold both a zero byte and kZeroMark: the two couldn't
// be told apart again.
bool zerosShowable(std::string_view bytes);

} // namespace videotools::gui
