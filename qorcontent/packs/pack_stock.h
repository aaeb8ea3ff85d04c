#pragma once
// What the pack editor reads of a game folder, and how a typed table value
// becomes the text a table stores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace videotools::content {

// The largest text data table or "qor.csf" the editor reads, and the
// largest "thing.bin": far beyond any stock file. A larger one is a message.
inline constexpr std::uint64_t kMaxPackTableFileBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMaxPackThingFileBytes = std::uint64_t{256} << 20;

// The value as the table of that kind stores it (blanks normalised), or none
// when the table can't store it, or when the saved patch would read it back
// cut short: a '#' at its start or after a blank or tab starts a comment
// there. Kind 0 to 3.
std::optional<std::string> storedTableValue(std::uint8_t kind, std::string_view text);

// Whether a table key can stand in a patch line as it is and mean itself:
// not empty, bytes '!' to '~' only, none of '=', ';' and '#', no leading '-'
// (a removal there), and not END, SOLO or ARENA in any case (the patch's own
// words).
bool isTableKeyWord(std::string_view key);

} // namespace videotools::content
