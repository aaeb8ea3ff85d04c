#include "qorcontent/checks/rule_set_check.h"

#include "qorcontent/checks/command_file_check.h"

#include "qor/core/files.h"
#include "qor/things/spells.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace videotools::content {

namespace {

// The modes that have a row, in the order of the rows.
constexpr std::array<std::uint32_t, 6> kModes = {0x400, 0x100, 0x20, 0x10, 0x40, 0x1000};
constexpr std::uint32_t kLastCheckedSpell = 159;

template <std::size_t N>
std::vector<std::string> rowsOff(const std::array<qor::server::RuleTableRow, N>& table, std::uint32_t kept) {
    std::vector<std::string> off;
    for (const qor::server::RuleTableRow& row : table)
        if (!(kept & row.bit))
            off.emplace_back(row.name);
    return off;
}

template <std::size_t N>
std::vector<std::string> rowNames(const std::array<qor::server::RuleTableRow, N>& table) {
    std::vector<std::string> names;
    for (const qor::server::RuleTableRow& row : table)
        names.emplace_back(row.name);
    return names;
}

// A command file (run by the console's execrul) loads a map by name: say
// when the folder has none of that name.
std::string mapNote(const std::vector<std::string>& words, const GameFiles& files) {
    if (words.size() < 2 || !qor::namesMatchIgnoringCase(words[0], "load"))
        return {};
    for (const std::filesystem::path& map : files.maps)
        if (qor::namesMatchIgnoringCase(map.stem().string(), words[1]))
            return {};
    return fmt::format("; run as a command (execrul), it loads no map either: maps has no {}", words[1]);
}

// Every line the host's reader passes over, read once with every section
// counting, in line order. With `consoleToo`, a console command that is no
// rule is left to the console's check beside this one.
void addSkippedLines(std::string_view text, const std::vector<std::string>& known, const GameFiles& files,
                     bool consoleToo, TextCheck& check) {
    std::vector<qor::server::SkippedRulesLine> skipped;
    qor::server::RuleSet scratch;
    std::istringstream in{std::string(text)};
    qor::server::readRulesText(in, scratch, qor::server::kAllModes, *files.things, /*applyItems=*/true, &skipped);
    for (const qor::server::SkippedRulesLine& line : skipped) {
        if (consoleToo && line.why == qor::server::RulesSkip::notARule)
            continue;
        const std::vector<std::string> words = qor::server::rulesLineWords(line.text);
        const std::string shown = quotedLine(line.text);
        const std::string head = fmt::format("line {}: {}", line.number, shown);
        switch (line.why) {
            case qor::server::RulesSkip::unknownSection:
                check.problems.push_back(
                    fmt::format("{} isn't a section the game knows: the lines after it "
                                "still count for the section before it (the sections: {})",
                                head, joinSome(known, 10)));
                break;
            case qor::server::RulesSkip::notARule:
                check.problems.push_back(
                    fmt::format("{}: the game skips it: a rule begins with set{}", head, mapNote(words, files)));
                break;
            case qor::server::RulesSkip::wordCount:
                check.problems.push_back(fmt::format(
                    "{}: the game skips it: a rule is four words, set, spell, weapon or armor, a name and on or off",
                    head));
                break;
            case qor::server::RulesSkip::noSuchKind:
                check.problems.push_back(
                    fmt::format("{}: the game skips it: set takes spell, weapon or armor, not {}", head, words[1]));
                break;
            case qor::server::RulesSkip::noSuchSpell:
                check.problems.push_back(
                    fmt::format("{}: the game skips it: thing.bin has no spell {}", head, words[2]));
                break;
            case qor::server::RulesSkip::fixedSpell:
                check.problems.push_back(
                    fmt::format("{}: the game keeps {} on: rules don't switch that spell", head, words[2]));
                break;
            case qor::server::RulesSkip::noSuchItem: {
                const bool armour = qor::namesMatchIgnoringCase(words[1], "armor");
                const std::vector<std::string> names =
                    rowNames(armour ? qor::server::armorRuleTable() : qor::server::weaponRuleTable());
                check.problems.push_back(fmt::format("{}: the game skips it: rules switch no {} {} (they switch: {})",
                                                     head, armour ? "armour" : "weapon", words[2], joinSome(names, 8)));
                break;
            }
        }
    }
}

} // namespace

qor::server::RuleSet rulesForMode(std::string_view text, std::uint32_t mode, const qor::things::ThingDb& things) {
    // The set the host starts a game of the mode from (no file is read: the
    // mode's own adjustments only reset bits, which the text's spell lines
    // never set again), then the text read into it as a file is read.
    qor::server::RuleSet rules =
        qor::server::loadRules({}, "", std::nullopt, 0, mode, things, /*applyItems=*/true, /*internet=*/false);
    std::istringstream in{std::string(text)};
    qor::server::readRulesText(in, rules, mode & qor::server::kAllModes, things, /*applyItems=*/true);
    return rules;
}

TextCheck checkRuleSet(std::string_view text, const GameFiles& files, const std::filesystem::path& file) {
    // The same extension serves the console's command files, and a map's
    // rules may hold console lines too: the game still reads the set lines.
    TextCheck check;
    // Without the spells nothing the text says can be checked, its console
    // lines' sets included: one problem says so rather than a partial check
    // that reads as clean.
    if (!files.things) {
        check.problems.emplace_back("thing.bin isn't loaded: the spells can't be checked");
        return check;
    }
    const bool console = isCommandFile(text);
    const qor::things::ThingDb& things = *files.things;
    std::vector<std::string> known{std::string(*qor::server::ruleSectionName(qor::server::kAllModes))};
    for (const std::uint32_t mode : kModes) {
        const std::string header(*qor::server::ruleSectionName(mode));
        known.push_back(header);
        const qor::server::RuleSet rules = rulesForMode(text, mode, things);
        std::vector<std::string> spells;
        for (std::uint32_t id = 1; id <= kLastCheckedSpell; ++id) {
            const std::string_view name = qor::things::spellName(id);
            if (!name.empty() && things.spell(id) && !rules.spellAllowed(id))
                spells.emplace_back(name);
        }
        check.facts.emplace_back(header.substr(1, header.size() - 2),
                                 fmt::format("spells off: {}; weapons off: {}; armour off: {}", joinSome(spells, 8),
                                             joinSome(rowsOff(qor::server::weaponRuleTable(), rules.weapons), 8),
                                             joinSome(rowsOff(qor::server::armorRuleTable(), rules.armor), 8)));
    }
    addSkippedLines(text, known, files, console, check);
    if (console) {
        TextCheck commands = checkCommandFile(text, files, file);
        for (std::string& problem : commands.problems)
            check.problems.push_back(std::move(problem));
        for (auto& fact : commands.facts)
            check.facts.push_back(std::move(fact));
    }
    return check;
}

} // namespace videotools::content
