#pragma once
// The exact texts of a content pack's files as the content tool writes them:
// the four table patches, "strings.patch", "thing.patch" and "pack.txt".
// The game's own patch readers are the one reader of these texts; what is
// written here is what they read back.

#include "qorcontent/packs/pack_editor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace videotools::content {

// The key with its mode word in front: "SOLO HEALTH", "ARENA HEALTH"; the key
// alone for mode 0 (and any other value).
std::string withModeWord(std::uint8_t mode, std::string_view key);

// The pack's name as it stands in a header line or in "pack.txt": every
// control character (a line feed or CR would end the line there) written as
// '?'.
std::string packNameText(std::string_view name);

// ", " and the name for a pack with a name; nothing otherwise.
std::string packSuffix(std::string_view name);

// "title = <name>" and LF: the "pack.txt" of a pack folder saved for the
// first time.
std::string packTitleText(std::string_view name);

// One key line of a table patch: the indent, the mode word and a blank,
// '-' for a key taken away, the key; then " = value;" for gamedata.bin and
// modifier.bin (an empty value for a key taken away), " value" (or " -")
// for monster.bin and soundset.bin; then LF.
std::string tableEditLine(const TableEdit& edit, std::string_view indent);

// The blocks of the records of one section, in the order of each record's
// first edit among `edits` (the edits of one table, in list order): the
// indent and the record's name, its key lines indented four more, the
// indent and "END".
std::string tableRecordBlocks(const std::vector<const TableEdit*>& edits, std::string_view section,
                              std::string_view indent);

} // namespace videotools::content
