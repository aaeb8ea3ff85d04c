// Rules files read, written, listed and applied to the item types.

#include "server/host/rules_files.h"

#include "qor/core/files.h"
#include "qor/things/spells.h"
#include "qor/things/thing_db.h"
#include "qor/things/type_bits.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <system_error>

namespace qor::server {

namespace {

constexpr std::array<RuleTableRow, 26> kArmor = {{
    {"LeatherArmor", "modifier.db:LeatherArmorDesc", 0x8000},
    {"ChainTunic", "modifier.db:ChainTunicDesc", 0x10000},
    {"Breastplate", "modifier.db:BreastplateDesc", 0x20000},
    {"LeatherHelm", "modifier.db:LeatherHelmDesc", 0x200000},
    {"SteelHelm", "modifier.db:SteelHelmDesc", 0x400000},
    {"SteelShield", "modifier.db:SteelShieldDesc", 0x2000000},
    {"WoodenShield", "modifier.db:WoodenShieldDesc", 0x1000000},
    {"StreetShirt", "modifier.db:StreetShirtDesc", 0x400},
    {"StreetPants", "modifier.db:StreetPantsDesc", 0x4},
    {"StreetSneakers", "modifier.db:StreetSneakersDesc", 0x1},
    {"LeatherBoots", "modifier.db:LeatherBootsDesc", 0x40},
    {"LeatherArmoredBoots", "modifier.db:LeatherArmoredBootsDesc", 0x80},
    {"PlateBoots", "modifier.db:PlateBootsDesc", 0x100},
    {"MedievalPants", "modifier.db:MedievalPantsDesc", 0x8},
    {"LeatherLeggings", "modifier.db:LeatherLeggingsDesc", 0x10},
    {"ChainLeggings", "modifier.db:ChainLeggingsDesc", 0x20},
    {"PlateLeggings", "modifier.db:PlateLeggingsDesc", 0x200},
    {"MedievalShirt", "modifier.db:MedievalShirtDesc", 0x800},
    {"WizardRobe", "modifier.db:WizardRobeDesc", 0x4000},
    {"LeatherArmbands", "modifier.db:LeatherArmbandsDesc", 0x1000},
    {"PlateArms", "modifier.db:PlateArmsDesc", 0x2000},
    {"MedievalCloak", "modifier.db:MedievalCloakDesc", 0x2},
    {"ChainCoif", "modifier.db:ChainCoifDesc", 0x40000},
    {"WizardHelm", "modifier.db:WizardHelmDesc", 0x80000},
    {"ConjurerHelm", "modifier.db:ConjurerHelmDesc", 0x100000},
    {"OrnateHelm", "modifier.db:OrnateHelmDesc", 0x800000},
}};

constexpr std::array<RuleTableRow, 26> kWeapons = {{
    {"Bow", "Modifier.db:BowDesc", 0x4},
    {"CrossBow", "Modifier.db:CrossbowDesc", 0x8},
    {"Longsword", "modifier.db:LongswordDesc", 0x200},
    {"GreatSword", "modifier.db:GreatSwordDesc", 0x400},
    {"MorningStar", "modifier.db:MorningStarDesc", 0x800},
    {"BattleAxe", "modifier.db:BattleAxeDesc", 0x1000},
    {"OgreAxe", "modifier.db:OgreAxeDesc", 0x2000},
    {"Sword", "modifier.db:SwordDesc", 0x100},
    {"WarHammer", "modifier.db:WarHammerDesc", 0x4000},
    {"RoundChakram", "Modifier.db:RoundChakramDesc", 0x40},
    {"FanChakram", "modifier.db:FanChakramDesc", 0x80},
    {"Quiver", "Modifier.db:QuiverDesc", 0x2},
    {"StaffWooden", "modifier.db:StaffWoodenDesc", 0x8000},
    {"SulphorousFlareWand", "modifier.db:SulphorousFlareWandDesc", 0x10000},
    {"SulphorousShowerWand", "modifier.db:SulphorousShowerWandDesc", 0x20000},
    {"LesserFireballWand", "modifier.db:LesserFireballWandDesc", 0x80000},
    {"DemonsBreathWand", "modifier.db:LesserFireballWandDesc", 0x80000},
    {"DeathRayWand", "modifier.db:DeathRayWandDesc", 0x400000},
    {"InfinitePainWand", "modifier.db:InfinitePainWandDesc", 0x200000},
    {"FireStormWand", "modifier.db:FireStormWandDesc", 0x100000},
    {"ForceWand", "modifier.db:ForceWandDesc", 0x40000},
    {"OblivionHalberd", "modifier.db:OblivionHalberdDesc", 0x800000},
    {"OblivionHeart", "modifier.db:OblivionHeartDesc", 0x1000000},
    {"OblivionWierdling", "modifier.db:OblivionWierdlingDesc", 0x2000000},
    {"OblivionOrb", "modifier.db:OblivionOrbDesc", 0x4000000},
    {"Flag", "Modifier.db:FlagDesc", 0x1},
}};

struct Section {
    std::string_view header;
    std::uint32_t bits;
};
constexpr std::array<Section, 7> kSections = {{
    {"[ELIMINATION]", 0x400},
    {"[DEATHMATCH]", 0x100},
    {"[CAPTURE_THE_FLAG]", 0x20},
    {"[KING_OF_THE_REALM]", 0x10},
    {"[FLAGBALL]", 0x40},
    {"[COMMON]", 0x17F0},
    {"[QUEST]", 0x1000},
}};

// Spells that rules can switch: records with one of these flags.
constexpr std::uint32_t kSwitchableSpell = 0x1000000 | 0x2000000 | 0x4000000;
constexpr std::uint32_t kLastSpell = 136;
constexpr std::uint32_t kFlagBall = 0x40, kChatMap = 0x80;
constexpr std::uint32_t kWallSpell = 132;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::vector<std::string> rulesTokens(std::string_view line) {
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        if (isBlank(line[at])) {
            ++at;
            continue;
        }
        if (line[at] == '"') {
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string_view::npos) {
                tokens.emplace_back(line.substr(at + 1));
                break;
            }
            tokens.emplace_back(line.substr(at + 1, close - at - 1));
            at = close + 1;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        tokens.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return tokens;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return qor::namesMatchIgnoringCase(a, b);
}

template <std::size_t N>
const RuleTableRow* rowNamed(const std::array<RuleTableRow, N>& table, std::string_view name) {
    for (const RuleTableRow& r : table)
        if (sameIgnoringCase(r.name, name))
            return &r;
    return nullptr;
}

template <std::size_t N>
std::optional<RuleTableRow> rowWithBit(const std::array<RuleTableRow, N>& table, std::uint32_t bit) {
    for (const RuleTableRow& r : table)
        if (r.bit == bit)
            return r;
    return std::nullopt;
}

template <std::size_t N>
std::vector<RuleTableRow> rowsByBit(const std::array<RuleTableRow, N>& table, std::uint32_t first,
                                    std::uint32_t count) {
    std::vector<RuleTableRow> out;
    for (std::uint32_t i = 0; i < count; ++i)
        if (auto r = rowWithBit(table, first << i))
            out.push_back(*r);
    return out;
}

bool switchableSpell(const qor::things::ThingDb& things, std::uint32_t id) {
    const qor::things::SpellRecord* record = things.spell(id);
    return record && (record->flags & kSwitchableSpell) != 0;
}

// Applies one rule line; the reason when the line is no rule that applies.
std::optional<RulesSkip> applyRule(const std::vector<std::string>& tokens, RuleSet& rules,
                                   const qor::things::ThingDb& things, bool applyItems) {
    if (!sameIgnoringCase(tokens[0], "set"))
        return RulesSkip::notARule;
    if (tokens.size() != 4)
        return RulesSkip::wordCount;
    const bool off = sameIgnoringCase(tokens[3], "off");
    if (sameIgnoringCase(tokens[1], "spell")) {
        const std::optional<std::uint32_t> id = qor::things::spellId(tokens[2]);
        if (!id || *id == 0 || !things.spell(*id))
            return RulesSkip::noSuchSpell;
        if (!off)
            return std::nullopt;
        if (!switchableSpell(things, *id))
            return RulesSkip::fixedSpell;
        setRuleBit(rules.spells.data(), *id, false);
        return std::nullopt;
    }
    const bool armor = sameIgnoringCase(tokens[1], "armor");
    if (!armor && !sameIgnoringCase(tokens[1], "weapon"))
        return RulesSkip::noSuchKind;
    // Reading for the spells alone, the item lines are not this reading's.
    if (!applyItems)
        return RulesSkip::notARule;
    const RuleTableRow* row = armor ? rowNamed(kArmor, tokens[2]) : rowNamed(kWeapons, tokens[2]);
    if (!row || row->bit == 0)
        return RulesSkip::noSuchItem;
    std::uint32_t& word = armor ? rules.armor : rules.weapons;
    word = off ? (word & ~row->bit) : (word | row->bit);
    return std::nullopt;
}

// "[...]" on a line of its own, blanks around it apart.
bool looksLikeHeader(std::string_view line) {
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    return line.size() >= 3 && line.front() == '[' && line.back() == ']';
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

const std::array<RuleTableRow, 26>& armorRuleTable() {
    return kArmor;
}
const std::array<RuleTableRow, 26>& weaponRuleTable() {
    return kWeapons;
}
std::vector<RuleTableRow> armorRulesByBit() {
    return rowsByBit(kArmor, 0x1, 26);
}
std::vector<RuleTableRow> weaponRulesByBit() {
    return rowsByBit(kWeapons, 0x4, 25);
}
std::optional<RuleTableRow> armorRuleByBit(std::uint32_t bit) {
    return rowWithBit(kArmor, bit);
}
std::optional<RuleTableRow> weaponRuleByBit(std::uint32_t bit) {
    return rowWithBit(kWeapons, bit);
}

void setRuleBit(std::uint32_t words[], std::uint32_t bit, bool on) {
    const std::uint32_t mask = 1u << (bit % 32);
    words[bit / 32] = on ? (words[bit / 32] | mask) : (words[bit / 32] & ~mask);
}

std::optional<std::string_view> ruleSectionName(std::uint32_t flags) {
    for (const Section& s : kSections)
        if (s.bits == (flags & kAllModes))
            return s.header;
    return std::nullopt;
}

bool readLimitedLine(std::istream& in, std::string& line, std::size_t limit) {
    line.clear();
    bool any = false;
    std::istream::int_type c;
    while ((c = in.get()) != std::istream::traits_type::eof()) {
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
    }
    return any;
}

std::vector<std::string> rulesLineWords(std::string_view line) {
    return rulesTokens(line);
}

void readRulesText(std::istream& in, RuleSet& into, std::uint32_t modeBits, const qor::things::ThingDb& things,
                   bool applyItems, std::vector<SkippedRulesLine>* skipped) {
    std::uint32_t section = kAllModes;
    std::string line;
    std::size_t number = 0;
    while (readLimitedLine(in, line)) {
        ++number;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const std::vector<std::string> tokens = rulesTokens(line);
        if (tokens.empty())
            continue;
        bool consumed = false;
        const auto header =
            std::find_if(kSections.begin(), kSections.end(), [&](const Section& s) { return s.header == tokens[0]; });
        if (header != kSections.end()) {
            section = header->bits;
            consumed = section == modeBits;
        } else if ((section & modeBits) != 0) {
            const std::optional<RulesSkip> why = applyRule(tokens, into, things, applyItems);
            // A spell rules can't switch reads as a rule that changes nothing.
            if (!why || *why == RulesSkip::fixedSpell)
                consumed = section == modeBits;
            // A "set" line taken for not a rule is an item line of a reading
            // for the spells alone: not this reading's to report.
            const bool itemsLeftOut = !applyItems && why == RulesSkip::notARule && sameIgnoringCase(tokens[0], "set");
            if (why && skipped && !itemsLeftOut)
                skipped->push_back({number, line, looksLikeHeader(line) ? RulesSkip::unknownSection : *why});
        }
        if (!consumed)
            into.otherLines.push_back(line);
    }
}

bool readRulesFile(const std::filesystem::path& path, RuleSet& into, std::uint32_t modeBits,
                   const qor::things::ThingDb& things, bool applyItems) {
    // Opened without waiting (a FIFO is refused) and within the bound.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(path, kMaxRulesFileBytes);
    } catch (const std::exception&) {
        return false;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    readRulesText(in, into, modeBits, things, applyItems);
    return true;
}

std::optional<std::filesystem::path> mapRulesFolder(const std::filesystem::path& folder, std::string_view mapName) {
    const std::string_view map8 = mapName.substr(0, 8);
    if (!qor::isPlainFileName(map8))
        return std::nullopt;
    return folder / std::string(map8);
}

RuleSet loadRules(const std::filesystem::path& folder, std::string_view mapName,
                  std::optional<std::string_view> fileName, std::uint32_t which, std::uint32_t modeFlags,
                  const qor::things::ThingDb& things, bool applyItems, bool internet) {
    RuleSet rules;
    const std::uint32_t bits = modeFlags & kAllModes;
    const std::optional<std::filesystem::path> own = mapRulesFolder(folder, mapName);
    bool userRead = false;
    if ((which & kUserRules) && own) {
        const std::string_view name = fileName ? *fileName : std::string_view("user.rul");
        if (qor::isPlainFileName(name))
            userRead = readRulesFile(*own / std::string(name), rules, bits, things, applyItems);
    }
    if ((which & kMapRules) && !userRead && own) {
        const std::string map8(mapName.substr(0, 8));
        readRulesFile(*own / (map8 + ".rul"), rules, bits, things, applyItems);
    }
    if (internet && (which & kInternetRules))
        readRulesFile(folder.parent_path() / "internet.rul", rules, bits, things, applyItems);
    if (modeFlags & kFlagBall)
        setRuleBit(rules.spells.data(), kWallSpell, false);
    return rules;
}

std::string rulesFileText(const std::filesystem::path& folder, std::string_view mapName, std::string_view fileName,
                          const RuleSet& rules, std::uint32_t modeFlags, const qor::things::ThingDb& things,
                          bool internet) {
    RuleSet r1, r2;
    if (internet) {
        r1 = loadRules(folder, mapName, std::nullopt, kInternetRules, modeFlags, things, true, true);
        r2 = sameIgnoringCase(fileName, "user.rul")
                 ? loadRules(folder, "", std::nullopt, 0, modeFlags, things, true, false)
                 : loadRules(folder, mapName, std::nullopt, kUserRules | kMapRules, modeFlags, things, true, false);
    }
    std::ostringstream out;
    for (const std::string& line : rules.otherLines)
        out << line << '\n';
    if (const auto header = ruleSectionName(modeFlags))
        out << *header;
    out << '\n';
    for (std::uint32_t id = 1; id <= kLastSpell; ++id) {
        if (!switchableSpell(things, id) || rules.spellAllowed(id))
            continue;
        if (internet && !(r1.spellAllowed(id) || !r2.spellAllowed(id)))
            continue;
        out << "set spell \"" << qor::things::spellName(id) << "\" off\n";
    }
    for (std::uint32_t i = 0; i < 26; ++i) {
        const std::uint32_t bit = 1u << i;
        if (!(rules.armor & bit))
            if (auto row = armorRuleByBit(bit))
                out << "set Armor \"" << row->name << "\" off\n";
    }
    for (std::uint32_t i = 0; i < 27; ++i) {
        const std::uint32_t bit = 1u << i;
        if (!(rules.weapons & bit))
            if (auto row = weaponRuleByBit(bit))
                out << "set weapon \"" << row->name << "\" off\n";
    }
    return out.str();
}

bool writeRulesFile(const std::filesystem::path& folder, std::string_view mapName, std::string_view fileName,
                    const RuleSet& rules, std::uint32_t modeFlags, const qor::things::ThingDb& things, bool internet) {
    if (modeFlags & kChatMap)
        return false;
    const std::optional<std::filesystem::path> own = mapRulesFolder(folder, mapName);
    if (!own || !qor::isPlainFileName(fileName))
        return false;
    const std::string text = rulesFileText(folder, mapName, fileName, rules, modeFlags, things, internet);
    // Replaced whole: a kill mid-write leaves the old file or the new one.
    try {
        qor::writeFile(*own / lowered(fileName), text.data(), text.size());
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

std::vector<std::string> listRulesFiles(const std::filesystem::path& folder, std::string_view mapName) {
    std::vector<std::string> names;
    const std::optional<std::filesystem::path> own = mapRulesFolder(folder, mapName);
    if (!own)
        return names;
    const std::string_view map8 = mapName.substr(0, 8);
    std::error_code ec;
    std::filesystem::directory_iterator it(*own, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        if (!sameIgnoringCase(p.extension().string(), ".rul"))
            continue;
        const std::string stem = p.stem().string();
        if (sameIgnoringCase(stem, map8) || sameIgnoringCase(stem, "user"))
            continue;
        names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void applyItemRules(const RuleSet& rules, std::set<std::string, std::less<>>& disabled) {
    const qor::things::DerivedTypePairs derived = qor::things::derivedTypes();
    auto treat = [&](std::string_view name, bool allowed) {
        auto one = [&](std::string_view n) {
            if (allowed) {
                if (auto it = disabled.find(n); it != disabled.end())
                    disabled.erase(it);
            } else {
                disabled.emplace(n);
            }
        };
        one(name);
        for (const auto& [type, like] : derived)
            if (like == name)
                one(type);
    };
    for (const RuleTableRow& r : kWeapons)
        treat(r.name, (rules.weapons & r.bit) != 0 || r.bit == 0x1);
    for (const RuleTableRow& r : kArmor)
        treat(r.name, (rules.armor & r.bit) != 0);
}

} // namespace qor::server
