#pragma once
// One pack's patch of one data table, applied to the table's text in place.
// Problems are listed, never thrown; the caller keeps the edited table only
// when there are none.

#include "qor/content/problem_list.h"
#include "qor/content/table_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::content {

struct TablePatchOutcome {
    std::vector<std::string> changed; // labels of the keys written
    std::vector<std::string> added;   // names of the records added
    std::vector<std::string> removed; // labels of the keys removed (without '-')
    ProblemList problems;             // one per statement or record not applied
};

// `patch` is the pack's file read with readTablePatch for the table's kind.
TablePatchOutcome applyTablePatch(TableText& table, const TableText& patch);

// The record a patch record means: "gamedata.bin" its one record,
// "monster.bin" the first of the name in any letter case, "soundset.bin" the
// last of exactly the name, "modifier.bin" the first of exactly the name (and
// section, when one is given).
std::optional<std::size_t> findTableRecord(const TableText& table, std::string_view name, std::string_view section);
// Whether a patch may write or remove the key in a record of that section.
bool isKnownTableKey(const TableText& table, std::string_view section, std::string_view key);
std::string refusalText(const TableText& table, std::string_view key);
// "Goblin.SOLO HEALTH": the record's name and '.', the marker, the key.
std::string entryLabel(std::string_view recordName, const TableEntry& entry);

} // namespace qor::content
