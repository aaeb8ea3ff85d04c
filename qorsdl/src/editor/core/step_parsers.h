#pragma once

// The readers of automation steps' arguments. The step text is the user's
// own command line, but every reader stays inside the text it is given and
// clamps what it reads, so a careless script cannot crash the editor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl::editor {

// Reads numbers from left to right: one is read where one starts, any other
// character is skipped. At most `limit` numbers; none that is not finite.
std::vector<double> scanNumbers(std::string_view text, std::size_t limit = 16);

// A decimal integer after optional blanks and a sign, saturating at the
// 32-bit bounds; 0 when no digit follows.
std::int32_t readWaitCount(std::string_view text);

// "@keyword:a,b,..." with the view centre added to the first two fields
// ("camera:") or four (any other keyword), x to the odd fields and y to the
// even ones, written back as "%f"; the result has no at sign. A step that
// does not start with "@" or has no ":" comes back as it is.
std::string rewriteViewRelative(std::string_view step, float centreX, float centreY);

// "WINDOW,dx,dy,w,h" split at the fourth comma from the end, so that the
// name may hold commas itself.
struct FloatArguments {
    std::string window;
    float dx = 0, dy = 0, w = 0, h = 0;
};
std::optional<FloatArguments> parseFloatArguments(std::string_view text);

// "NAME,X,Y,A,B,C,TYPE,D,E,P,Q": NAME and TYPE at most 63 bytes without a
// comma, P and Q hexadecimal. Reading stops at the first field that does not
// fit; fields not read keep their defaults. None when NAME, X and Y are not
// all read.
struct LiveFields {
    std::string name;
    float x = 0, y = 0;
    int a = 0, b = 0, c = 1;
    std::string type;
    int d = 7, e = 0;
    std::uint32_t p = 0, q = 0;
};
std::optional<LiveFields> parseLiveFields(std::string_view text);

// "[NAME,]TEXT": the name before the first comma, none when there is no
// comma or the name is empty (then the whole text is the line).
struct ChatArguments {
    std::optional<std::string> name;
    std::string text;
};
ChatArguments parseChatArguments(std::string_view text);

} // namespace qorsdl::editor
