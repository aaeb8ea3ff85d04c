#pragma once

// Rules files: which spells, armour kinds and weapon kinds the games of one
// map allow, by game mode. A file is read into a RuleSet for one mode; the
// lines the reading did not use are kept, so that writing the set back
// loses nothing of the other modes or of what this reader does not know.
// Every map and file name here is one plain name: anything else reads and
// writes nothing.

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

struct RuleSet {
    std::array<std::uint32_t, 5> spells{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    std::uint32_t weapons = 0xFFFFFFFF;
    std::uint32_t armor = 0xFFFFFFFF;
    std::vector<std::string> otherLines;

    bool spellAllowed(std::uint32_t id) const { return id < 160 && ((spells[id / 32] >> (id % 32)) & 1) != 0; }
    bool operator==(const RuleSet&) const = default;
};

struct RuleTableRow {
    std::string_view name;
    std::string_view descriptionKey;
    std::uint32_t bit = 0;
};

// The longest line a rules or command file gives; the rest of it is skipped.
inline constexpr std::size_t kRulesLineBytes = 255;
// The most of a rules or command file that is read: thousands of lines of
// the longest, far below what would take the host's memory.
inline constexpr std::uint64_t kMaxRulesFileBytes = std::uint64_t{4} << 20;
// The rules file's section bits of every classic mode.
inline constexpr std::uint32_t kAllModes = 0x17F0;
// Loading: the user file, the map's own file, the host-wide file.
inline constexpr std::uint32_t kUserRules = 2, kMapRules = 1, kInternetRules = 4;

const std::array<RuleTableRow, 26>& armorRuleTable();
const std::array<RuleTableRow, 26>& weaponRuleTable();
// The rows ordered by bit, one per bit (the server options window's lists).
std::vector<RuleTableRow> armorRulesByBit();
std::vector<RuleTableRow> weaponRulesByBit();
std::optional<RuleTableRow> armorRuleByBit(std::uint32_t bit);
std::optional<RuleTableRow> weaponRuleByBit(std::uint32_t bit);
void setRuleBit(std::uint32_t words[], std::uint32_t bit, bool on);
// The header of the section whose bits equal the mode bits of `flags`.
std::optional<std::string_view> ruleSectionName(std::uint32_t flags);

// One line up to a line feed (not kept), cut to `limit` bytes; false at
// the end of the stream with nothing read.
bool readLimitedLine(std::istream& in, std::string& line, std::size_t limit = kRulesLineBytes);

// Why the reader passed over a line of a section that concerns its mode:
// the line is kept (otherLines) but switches nothing.
enum class RulesSkip : std::uint8_t {
    unknownSection, // "[...]" that is none of the sections: the section before it goes on
    notARule,       // a first word other than "set"
    wordCount,      // "set" without exactly three more words
    noSuchKind,     // "set" of something other than spell, weapon or armor
    noSuchSpell,    // a spell name thing.bin has no spell of
    fixedSpell,     // "off" for a spell that rules can't switch
    noSuchItem,     // a weapon or armour name rules don't switch
};
struct SkippedRulesLine {
    std::size_t number = 0; // from 1, blank lines counted
    std::string text;       // the line as read (without its line end)
    RulesSkip why = RulesSkip::notARule;
};

// A line's words as the reader splits them: at blanks, a "quoted" word
// whole.
std::vector<std::string> rulesLineWords(std::string_view line);

// Reads one file into `into`; false only when it cannot be opened.
bool readRulesFile(const std::filesystem::path& path, RuleSet& into, std::uint32_t modeBits,
                   const qor::things::ThingDb& things, bool applyItems);
// The same over text already read (the reader of readRulesFile). With
// `skipped`, every line it passes over gets an entry, in line order.
void readRulesText(std::istream& in, RuleSet& into, std::uint32_t modeBits, const qor::things::ThingDb& things,
                   bool applyItems, std::vector<SkippedRulesLine>* skipped = nullptr);
// The map's folder under the maps folder: the name's first 8 bytes; none
// when that is not one plain name.
std::optional<std::filesystem::path> mapRulesFolder(const std::filesystem::path& folder, std::string_view mapName);

RuleSet loadRules(const std::filesystem::path& folder, std::string_view mapName,
                  std::optional<std::string_view> fileName, std::uint32_t which, std::uint32_t modeFlags,
                  const qor::things::ThingDb& things, bool applyItems, bool internet);
// The text writeRulesFile writes (no file is touched).
std::string rulesFileText(const std::filesystem::path& folder, std::string_view mapName, std::string_view fileName,
                          const RuleSet& rules, std::uint32_t modeFlags, const qor::things::ThingDb& things,
                          bool internet);
bool writeRulesFile(const std::filesystem::path& folder, std::string_view mapName, std::string_view fileName,
                    const RuleSet& rules, std::uint32_t modeFlags, const qor::things::ThingDb& things, bool internet);
std::vector<std::string> listRulesFiles(const std::filesystem::path& folder, std::string_view mapName);
// Takes the allowed kinds (and the types derived from them) out of
// `disabled` and puts the others in.
void applyItemRules(const RuleSet& rules, std::set<std::string, std::less<>>& disabled);

} // namespace qor::server
