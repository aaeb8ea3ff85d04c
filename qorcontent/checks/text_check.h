#pragma once
// The game's plain text files as the content tool's text editor sees them:
// the kind of a file by its name, and the result every check of an edited
// text gives (what the game reads, and what it would drop or misread).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace videotools::content {

enum class TextKind : std::uint8_t {
    ruleSet = 0,
    mapCycle = 1,
    messageOfTheDay = 2,
    windowFile = 3,
    modeManifest = 4,
    plainText = 5,
};

// What a check of a text found; it holds copies of all text.
struct TextCheck {
    // One line each, in the order found: what the game would drop or
    // misread. Empty: nothing would be.
    std::vector<std::string> problems;
    // (what, value), in order: what the game reads from the text.
    std::vector<std::pair<std::string, std::string>> facts;
};

// ".rul" and ".wnd" files by extension, "mapcycle.txt", "motd.txt" and
// "mode.json" by file name (ASCII letter case ignored); anything else is
// plain text.
TextKind textKindOf(const std::filesystem::path& file);
// "rule set", "map cycle", ...; "text" for plain text and any other value.
std::string_view textKindName(TextKind kind);

// "none" for no names; else at most `most` of them joined by ", ", with
// " and N more" when names were left out.
std::string joinSome(const std::vector<std::string>& names, std::size_t most);

// The line without C-locale white space at either end.
std::string_view trimmedLine(std::string_view line);

// A line as a problem quotes it: trimmed, and no more than its first
// kQuotedLineBytes (cut before a character that would not fit whole, and
// then ended with "..."), however long the line.
inline constexpr std::size_t kQuotedLineBytes = 120;
std::string quotedLine(std::string_view line);

} // namespace videotools::content
