#pragma once
// The content packs' rewrites of the stock string file and text tables.
// Start-up passes tablePatch(...) or stringPatch() to each table loader, which
// applies it to the bytes it read (deciphered, for the enciphered tables)
// before parsing. With no pack installed they leave the bytes exactly as they
// are. Each pack's patch of a file lands whole or not at all; later packs
// win; every outcome is reported once through the packs' report channel.

#include "qor/content/pack.h"
#include "qor/core/byte_patch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::content {

// Table numbers of applyTablePatches (the TableKind values). A pack's patch
// for a table is the table's file name with ".patch" in place of ".bin".
inline constexpr int kGameDataTable = 0; // "gamedata.bin"
inline constexpr int kMonsterTable = 1;  // "monster.bin"
inline constexpr int kSoundSetTable = 2; // "soundset.bin"
inline constexpr int kModifierTable = 3; // "modifier.bin"

// Rewrites the string file's bytes with the installed packs' string patches.
// Returns whether any installed pack carries strings. Never throws for a bad
// pack: its problems are reported and the bytes keep the other packs' work.
bool applyStringPatches(std::vector<std::uint8_t>& bytes);

// Rewrites a text table's deciphered text with the installed packs' patches
// for that table, pack by pack. Returns whether any pack carries a patch of
// it; loaders parse whatever `text` then holds. A stock text that the
// "modifier.bin" reader refuses throws its FormatError (the loader's own
// parse would fail too).
bool applyTablePatches(int table, std::vector<std::uint8_t>& text);

// The patches above as loader arguments.
BytePatch stringPatch();
BytePatch tablePatch(int table);

// The steps behind them, over a given pack list, adding report lines.
bool patchStrings(std::vector<std::uint8_t>& bytes, const std::vector<Pack>& packs, std::vector<std::string>& lines);
bool patchTable(TableKind kind, std::vector<std::uint8_t>& bytes, const std::vector<Pack>& packs,
                std::vector<std::string>& lines);

} // namespace qor::content
