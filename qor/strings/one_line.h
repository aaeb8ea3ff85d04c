#pragma once

// Text that others chose (a player's name, a chat line, a file's text) as
// one line of a log or a console: its control characters are shown escaped,
// so that it can neither end the line nor start lines of its own.

#include <string>
#include <string_view>

namespace qor::strings {

// The text with each control character written out: "\n", "\r" and "\t" as
// such, other C0 controls and DEL as "\xNN", C1 controls and the Unicode
// line and paragraph separators as "\uNNNN". Everything else, bytes that
// are not UTF-8 included, is kept as it is.
std::string oneLine(std::string_view text);

} // namespace qor::strings
