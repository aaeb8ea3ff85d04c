#pragma once

// The multiplayer characters of a folder: every file with the extension
// ".plr", counted by the kind bits of their headers and listed newest first.
// Nothing here throws for bad or missing files.

#include "qor/crypto/key_table.h"
#include "qor/player/identity_sections.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qor::player {

struct CharacterEntry {
    std::filesystem::path file;
    FileInfo info;
};

// The folder's ".plr" files (any letter case; not folders), by file name
// compared as UTF-16 units (a name that is not UTF-8 by its bytes). The
// folder is created (one level) when missing.
std::vector<std::filesystem::path> listCharacterFiles(const std::filesystem::path& folder);
// How many files have a header whose characterKind shares a bit with mask.
int countCharacterFiles(const std::filesystem::path& folder, std::uint32_t mask, const StockKeys& keys = {});
int countQuestCharacters(const std::filesystem::path& folder, const StockKeys& keys = {});
int countMultiplayerCharacters(const std::filesystem::path& folder, const StockKeys& keys = {});
// The characters whose quest bit (4) equals `quest`, newest first (stable).
// A file without a valid header is left out.
std::vector<CharacterEntry> listCharacters(const std::filesystem::path& folder, bool quest, const StockKeys& keys = {});

} // namespace qor::player
