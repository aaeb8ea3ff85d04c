#pragma once
// How the content tool compares names: only ASCII capitals are folded, every
// other byte (also each byte of a multi-byte character) is kept as it is.

#include <string>
#include <string_view>

namespace videotools::content {

// `text` with 'A' to 'Z' turned into 'a' to 'z'.
std::string lowerAscii(std::string_view text);

// True when `a` sorts before `b` once both are lowered: bytes compared as
// unsigned, a prefix before the longer text, equal texts not less.
bool lessNoCase(std::string_view a, std::string_view b);

} // namespace videotools::content
