#include "script/name_references.h"

#include "qor/script/builtin_table.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace qor::script {

namespace {

struct KindTexts {
    std::string_view name;
    std::string_view title;
};

constexpr KindTexts kKinds[kRefKindCount] = {
    {"effect", "Effect names (the ones Effect sends)"},
    {"sound", "Sound names (the game's sound table)"},
    {"thing type", "Thing types (thing.bin)"},
    {"spell", "Spell names"},
    {"spell", "Spell names, or NULL for an empty slot"},
    {"enchantment", "Enchantment names"},
    {"class", "Class names (HasClass's table)"},
    {"subclass", "Subclass names (HasSubclass's tables)"},
    {"dialog type", "Dialog types"},
    {"text key", "Text keys (the string table, qor.csf)"},
    {"journal entry", "Journal entries (qor.csf's Journal: texts)"},
    {"portrait", "Portraits (thing.bin's named images)"},
    {"object", "Objects on this map (their script names)"},
    {"waypoint", "Waypoints on this map"},
    {"object group", "Object groups on this map"},
    {"waypoint group", "Waypoint groups on this map"},
    {"wall group", "Wall groups on this map"},
};

constexpr RefArgument kRefArguments[] = {
    {"AudioEvent", 0, 1},
    {"Print", 0, 9},
    {"PrintToAll", 0, 9},
    {"Chat", 1, 9},
    {"CreateObject", 0, 2},
    {"AwardSpell", 1, 3},
    {"GroupAwardSpell", 1, 3},
    {"Enchant", 1, 5},
    {"GroupEnchant", 1, 5},
    {"Object", 0, 12},
    {"HasClass", 1, 6},
    {"HasEnchant", 1, 5},
    {"EnchantOff", 1, 5},
    {"Unused5e", 0, 9},
    {"Effect", 0, 0},
    {"Waypoint", 0, 13},
    {"WaypointGroup", 0, 15},
    {"ObjectGroup", 0, 14},
    {"WallGroup", 0, 16},
    {"ChatTimerSeconds", 1, 9},
    {"ChatTimer", 1, 9},
    {"SetDialog", 1, 8},
    {"StoryPic", 1, 11},
    {"TellStory", 0, 1},
    {"TellStory", 1, 9},
    {"CastSpellObjectObject", 0, 3},
    {"CastSpellObjectLocation", 0, 3},
    {"CastSpellLocationObject", 0, 3},
    {"CastSpellLocationLocation", 0, 3},
    {"JournalEntry", 1, 10},
    {"JournalDelete", 1, 10},
    {"JournalEdit", 1, 10},
    {"HasSubclass", 1, 7},
    {"TrapSpells", 1, 4},
    {"TrapSpells", 2, 4},
    {"TrapSpells", 3, 4},
    {"SetShopkeeperText", 1, 9},
};

bool bytesLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

} // namespace

std::string_view refKindName(RefKind kind) noexcept {
    return kind < kRefKindCount ? kKinds[kind].name : std::string_view("value");
}

std::string_view refListTitle(RefKind kind) noexcept {
    return kind < kRefKindCount ? kKinds[kind].title : std::string_view("Values");
}

std::optional<RefKind> argumentRefKind(unsigned builtin, std::size_t argumentPosition) {
    static const std::map<std::pair<unsigned, std::size_t>, RefKind> byArgument = [] {
        std::map<std::pair<unsigned, std::size_t>, RefKind> m;
        for (const RefArgument& row : kRefArguments)
            if (std::optional<unsigned> index = builtinIndex(row.builtin))
                m[{*index, row.argument}] = row.kind;
        return m;
    }();
    auto it = byArgument.find({builtin, argumentPosition});
    if (it == byArgument.end())
        return std::nullopt;
    return it->second;
}

std::string asciiLower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return lowered;
}

bool entryBefore(const ValueSet::Entry& a, const ValueSet::Entry& b) {
    std::string la = asciiLower(a.name);
    std::string lb = asciiLower(b.name);
    if (la != lb)
        return bytesLess(la, lb);
    return bytesLess(a.name, b.name);
}

ValueSet::ValueSet(RefKind k, MatchMode mode, std::vector<Entry> list)
    : kind(k), matchMode(mode), entries(std::move(list)) {
    std::stable_sort(entries.begin(), entries.end(), entryBefore);
    lowerNames.reserve(entries.size());
    lowerDetails.reserve(entries.size());
    for (const Entry& e : entries) {
        lowerNames.push_back(asciiLower(e.name));
        lowerDetails.push_back(asciiLower(e.detail));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        nameIndex.try_emplace(matchMode == MatchMode::caseless ? lowerNames[i] : entries[i].name, i);
        for (const std::string& alias : entries[i].aliases) {
            if (matchMode == MatchMode::qualified)
                aliasIndex.try_emplace(alias, i);
            else if (matchMode == MatchMode::caseless)
                nameIndex.try_emplace(asciiLower(alias), i);
            else
                nameIndex.try_emplace(alias, i);
        }
    }
}

const ValueSet::Entry* ValueSet::find(std::string_view name) const {
    const TextIndex* index = &nameIndex;
    std::string lowered;
    if (matchMode == MatchMode::caseless) {
        lowered = asciiLower(name);
        name = lowered;
    } else if (matchMode == MatchMode::qualified && name.find(':') != std::string_view::npos) {
        index = &aliasIndex;
    }
    auto it = index->find(name);
    return it == index->end() ? nullptr : &entries[it->second];
}

std::string ValueSet::key(std::string_view name) const {
    return matchMode == MatchMode::caseless ? asciiLower(name) : std::string(name);
}

void ValueSet::addNote(std::string_view name, std::string text) {
    notes.emplace_back(asciiLower(name), std::move(text));
}

std::optional<std::string_view> ValueSet::note(std::string_view name) const {
    std::string lowered = asciiLower(name);
    for (const auto& [noteName, text] : notes)
        if (noteName == lowered)
            return text;
    return std::nullopt;
}

void publishList(NameLists& lists, ValueSet& set) {
    if (set.kind >= kRefKindCount)
        throw std::invalid_argument("publishList: kind " + std::to_string(set.kind) + " has no slot");
    RefKind kind = set.kind;
    lists[kind] = std::make_shared<const ValueSet>(std::move(set));
    set = ValueSet();
}

std::shared_ptr<const ValueSet> listOf(const NameLists& lists, RefKind kind) {
    return kind < kRefKindCount ? lists[kind] : nullptr;
}

std::shared_ptr<const ValueSet> nonEmptyList(const NameLists& lists, RefKind kind) {
    std::shared_ptr<const ValueSet> list = listOf(lists, kind);
    return list && !list->entries.empty() ? list : nullptr;
}

} // namespace qor::script
