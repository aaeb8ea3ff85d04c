#pragma once
// The record tree's own rules: which sub-heading a thing type falls under and
// what a string shows beside its label. RecordIndex::build and
// RecordIndex::addPackTypes (record_index.h) are made of them.

#include "qor/strings/string_table.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace videotools::content {

// The sub-heading of the types a content pack adds, first under "Things".
inline constexpr std::string_view kNewTypesGroup = "New types (this pack)";

// A string's detail holds at most this many bytes.
inline constexpr std::size_t kStringDetailBytes = 60;

// The sub-heading of a type with these CLASS bits: the first of the tree's
// twenty kinds ("Players", "Monsters", "Weapons" ... "Scenery") whose bits
// it has, else the game's name of its lowest bit ("HOLE"), else "No class".
std::string_view thingClassGroup(std::uint32_t classBits);

// The label's first text as UTF-8, cut between characters with "..." when
// longer than kStringDetailBytes; empty for a label without texts.
std::string stringDetail(const qor::strings::StringTable::Label& label);

} // namespace videotools::content
