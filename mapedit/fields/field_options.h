#pragma once

// The named choices and bits the field lists offer, the lists built from
// them, and the record version the editor writes for each kind.

#include "mapedit/fields/field_desc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::mapedit {

struct OptionRow {
    std::uint32_t value = 0;
    std::string name;
    std::string help;
};

struct TeamRow {
    std::uint32_t value = 0;
    std::string name;
};

// Built on first use, kept until the program ends; the order is the panel's.
const std::vector<TeamRow>& teamTable();
const std::vector<OptionRow>& objectStatusTable();
const std::vector<OptionRow>& objectFlagTable();
const std::vector<OptionRow>& objectClassTable();
const std::vector<OptionRow>& spellUseTable();

// The version the editor writes for a record kind (byte-for-byte name
// match); 60 for every kind not listed.
std::uint16_t newestRecordVersion(std::string_view kindName);

std::vector<NamedValue> optionsFromTable(const std::vector<OptionRow>& table);
// Values 0 to n - 1 in array order, helps empty.
std::vector<NamedValue> optionsFromNames(const char* const* names, std::size_t n);
std::vector<NamedValue> teamOptions();
// AI actions 0 to 37 (the invalid action 38 is not offered), nameless ones
// left out.
std::vector<std::string> actionNames();
// The enchantments in their numbering, empty names left out.
std::vector<std::string> enchantmentNames();

} // namespace qor::mapedit
