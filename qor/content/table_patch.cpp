#include "qor/content/table_patch.h"

#include "qor/core/ascii_case.h"

#include <array>

namespace qor::content {
namespace {

constexpr std::array<std::string_view, 29> monsterKeys = {
    "EXPERIENCE",
    "HEALTH",
    "QUESTHEALTH",
    "SPEED",
    "RUN_MULTIPLIER",
    "RETREAT_RATIO",
    "RESUME_RATIO",
    "STATUS",
    "MOVE_SOUND_FRAME_A",
    "MOVE_SOUND_FRAME_B",
    "FLEE_RANGE",
    "MELEE_ATTACK_DAMAGE",
    "MELEE_ATTACK_DAMAGE_TYPE",
    "MELEE_ATTACK_IMPACT",
    "MELEE_ATTACK_RANGE",
    "MELEE_ATTACK_FRAME",
    "MELEE_ATTACK_MIN_DELAY",
    "MELEE_ATTACK_MAX_DELAY",
    "MELEE_ATTACK_POISON_CHANCE",
    "MELEE_ATTACK_POISON_STRENGTH",
    "MELEE_ATTACK_POISON_MAX",
    "MISSILE_NAME",
    "MISSILE_ATTACK_RANGE",
    "MISSILE_ATTACK_FRAME",
    "MISSILE_ATTACK_MIN_DELAY",
    "MISSILE_ATTACK_MAX_DELAY",
    "MELEE_STRIKE_FUNCTION",
    "DIE_FUNCTION",
    "DEAD_FUNCTION",
};

// Weapon definitions, armour definitions, and every other section.
int modifierGroup(std::string_view section) {
    if (section == "WEAPON_DEFINITIONS")
        return 0;
    if (section == "ARMOR_DEFINITIONS")
        return 1;
    return 2;
}

std::string labelWithKey(std::string_view recordName, TableMode mode, std::string_view key) {
    std::string label;
    if (!recordName.empty()) {
        label += recordName;
        label += '.';
    }
    if (mode != TableMode::Both) {
        label += modeName(mode);
        label += ' ';
    }
    label += key;
    return label;
}

} // namespace

std::string entryLabel(std::string_view recordName, const TableEntry& entry) {
    return labelWithKey(recordName, entry.mode, entry.key);
}

std::string refusalText(const TableText& table, std::string_view key) {
    return std::string(tableFileName(table.kind)) + " takes no key " + quotedStart(key) +
           " there (refused: the game would stop reading the file or refuse it)";
}

std::optional<std::size_t> findTableRecord(const TableText& table, std::string_view name, std::string_view section) {
    const auto& records = table.records;
    switch (table.kind) {
        case TableKind::GameData:
            if (!records.empty())
                return 0;
            return std::nullopt;
        case TableKind::Monster:
            for (std::size_t i = 0; i < records.size(); ++i)
                if (equalsIgnoringCase(records[i].name, name))
                    return i;
            return std::nullopt;
        case TableKind::SoundSet:
            for (std::size_t i = records.size(); i-- > 0;)
                if (records[i].name == name)
                    return i;
            return std::nullopt;
        case TableKind::Modifier:
            for (std::size_t i = 0; i < records.size(); ++i)
                if (records[i].name == name && (section.empty() || records[i].section == section))
                    return i;
            return std::nullopt;
    }
    return std::nullopt;
}

bool isKnownTableKey(const TableText& table, std::string_view section, std::string_view key) {
    switch (table.kind) {
        case TableKind::GameData:
            return true;
        case TableKind::Monster:
            for (std::string_view k : monsterKeys)
                if (equalsIgnoringCase(k, key))
                    return true;
            return false;
        case TableKind::SoundSet:
            return isSoundSetKey(key);
        case TableKind::Modifier: {
            const int group = modifierGroup(section);
            for (const TableRecord& record : table.records) {
                if (modifierGroup(record.section) != group)
                    continue;
                for (const TableEntry& entry : record.entries)
                    if (entry.key == key)
                        return true;
            }
            return false;
        }
    }
    return false;
}

TablePatchOutcome applyTablePatch(TableText& table, const TableText& patch) {
    TablePatchOutcome outcome;
    for (const TableRecord& p : patch.records) {
        const std::optional<std::size_t> found = findTableRecord(table, p.name, p.section);
        if (found) {
            for (const TableEntry& e : p.entries) {
                const std::string label = entryLabel(p.name, e);
                if (!e.key.empty() && e.key.front() == '-') {
                    const std::string_view key = std::string_view(e.key).substr(1);
                    if (!isKnownTableKey(table, p.section, key)) {
                        outcome.problems.add([&] { return label + ": " + refusalText(table, key); });
                    } else if (table.removeKey(*found, key, e.mode) > 0) {
                        outcome.removed.push_back(labelWithKey(p.name, e.mode, key));
                    } else {
                        outcome.problems.add([&] { return label + ": nothing to remove"; });
                    }
                } else if (!isKnownTableKey(table, p.section, e.key)) {
                    outcome.problems.add([&] { return label + ": " + refusalText(table, e.key); });
                } else if (table.setValue(*found, e.key, e.mode, e.value)) {
                    outcome.changed.push_back(label);
                } else {
                    outcome.problems.add(
                        [&] { return label + ": no value the game could read back (a key with nothing after it)"; });
                }
            }
            continue;
        }
        if (table.kind == TableKind::Modifier) {
            outcome.problems.add(
                [&] { return p.section + "/" + p.name + ": modifier.bin has no such record (new ones aren't added)"; });
            continue;
        }
        bool refused = false;
        for (const TableEntry& e : p.entries) {
            if (!e.key.empty() && e.key.front() == '-') {
                outcome.problems.add([&] { return p.name + " (new): a new record has nothing to remove"; });
                refused = true;
                break;
            }
            if (!isKnownTableKey(table, p.section, e.key)) {
                outcome.problems.add([&] { return p.name + " (new): " + refusalText(table, e.key); });
                refused = true;
                break;
            }
        }
        if (refused)
            continue;
        const std::size_t end = std::min(p.end, patch.text.size());
        const std::size_t begin = std::min(p.begin, end);
        table.appendText(std::string_view(patch.text).substr(begin, end - begin));
        outcome.added.push_back(p.name);
    }
    return outcome;
}

} // namespace qor::content
