#pragma once
// The content packs' rewrites of the stock tables. Start-up passes
// tablePatch(...) or stringPatch() to each table loader, which applies it to
// the bytes it read (deciphered, for the enciphered tables) before parsing.
// With no pack loaded they leave the bytes exactly as they are.

#include "qor/core/byte_patch.h"

#include <cstdint>
#include <vector>

namespace qor::content {

// Table numbers of applyTablePatches. A pack's patch for a table is the
// table's file name with ".patch" in place of ".bin".
inline constexpr int kGameDataTable = 0; // "gamedata.bin"
inline constexpr int kMonsterTable = 1;  // "monster.bin"
inline constexpr int kSoundSetTable = 2; // "soundset.bin"
inline constexpr int kModifierTable = 3; // "modifier.bin"

// Rewrites the string file's bytes with the loaded packs' string patches.
// Returns whether any loaded pack carries strings; the string table ignores
// the answer. Never throws for a bad pack: its problem is reported and the
// bytes stay as they were read.
bool applyStringPatches(std::vector<std::uint8_t>& bytes);

// Rewrites a text table's deciphered text with the loaded packs' patches for
// that table, pack by pack in load order. Returns whether any pack applied a
// patch; loaders ignore the answer and parse whatever `text` then holds.
bool applyTablePatches(int table, std::vector<std::uint8_t>& text);

// The patches above as loader arguments.
BytePatch stringPatch();
BytePatch tablePatch(int table);

} // namespace qor::content
