#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

// The advance of a code point, as a font gives it at one size.
using AdvanceFunction = std::function<float(char32_t)>;

// General line breaking: breaks at LF and CR (a CR LF pair is one break) and,
// for a width above 0, at the last space that lets the line fit (the space
// dropped) or before the code point that does not fit; a code point wider
// than the width stays alone on its line. Lines are byte ranges of the text,
// in order; empty text gives one empty line.
std::vector<std::string> wrapText(std::string_view text, const AdvanceFunction& advance, float width);

// Word wrapping for text fields: lines end at a LF or at the last space that
// fits (dropped); a first word too wide for the line stays whole. CR is kept
// but not measured. A text ending with a LF ends with an empty line.
std::vector<std::string> wrapWords(std::string_view text, const AdvanceFunction& advance, float width);

// Paragraph wrapping: paragraphs between LF and CR (empty ones skipped), each
// broken at the last space that fits, else before the first code point that
// does not; a first code point wider than the width makes a line by itself.
// At most maxLines lines.
std::vector<std::string> wrapParagraphs(std::string_view text, std::size_t maxLines, const AdvanceFunction& advance,
                                        float width);

} // namespace qorsdl
