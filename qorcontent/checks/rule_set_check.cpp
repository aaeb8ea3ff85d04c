#include "qorcontent/checks/rule_set_check.h"

#include "qor/things/spells.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cstdint>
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

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front())))
        line.remove_prefix(1);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.remove_suffix(1);
    return line;
}

// Header lines the host doesn't know. It compares a header exactly, letter
// case included, so "[deathmatch]" starts no section either.
void addUnknownHeaders(std::string_view text, const std::vector<std::string>& known, TextCheck& check) {
    std::size_t number = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimmed(text.substr(at, end - at));
        at = end + 1;
        ++number;
        if (line.size() < 3 || line.front() != '[' || line.back() != ']')
            continue;
        bool isKnown = false;
        for (const std::string& header : known)
            isKnown = isKnown || header == line;
        if (!isKnown)
            check.problems.push_back(
                fmt::format("line {}: {} isn't a section the game knows: the lines after it "
                            "still count for the section before it (the sections: {})",
                            number, line, joinSome(known, 10)));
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

TextCheck checkRuleSet(std::string_view text, const GameFiles& files) {
    TextCheck check;
    if (!files.things) {
        check.problems.emplace_back("thing.bin isn't loaded: the spells can't be checked");
        return check;
    }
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
    addUnknownHeaders(text, known, check);
    return check;
}

} // namespace videotools::content
