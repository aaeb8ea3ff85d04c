#pragma once

// Character files written from bytes rather than from a PlayerFile: the one
// a host sends at the end of a game or on a save, and the front end's own
// sections added to the one the host has just written for a solo save.

#include "qor/crypto/key_table.h"
#include "qor/player/identity_sections.h"
#include "qor/player/list_sections.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace qor::player {

enum WriteCharacterResult : int {
    characterWritten = 0,
    characterTooShort = 1, // below 700 bytes without force; nothing touched
    characterNotWritten = 2,
};

// Writes a host's plain character-file bytes, zero-padded to whole blocks and
// enciphered, creating the folder (one level). Bytes that do not parse as a
// character file give characterNotWritten and the old file stays; the file is
// replaced through a temporary file.
int writeCharacterFile(const std::filesystem::path& folder, const std::filesystem::path& file, const std::uint8_t* data,
                       std::size_t size, bool force, const StockKeys& keys = {});

// Adds GUI, FileInfo and Music to a character file the host has written.
// False, with nothing written, when a writer refuses a record, when the file
// is missing, does not load, already holds any of the three sections or
// would not load with them added.
bool appendClientSections(const std::filesystem::path& file, const Gui& gui, const FileInfo& info, const Music& music,
                          const StockKeys& keys = {});

} // namespace qor::player
