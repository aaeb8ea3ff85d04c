#pragma once

// Character files as the game host moves them: the lenient split of what a
// client or a save hands in, the cut of a collected file to the host's
// sections for a client, and the next-extent counter a save carries.

#include "qor/crypto/key_table.h"
#include "qor/player/player_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qor::server {

// A new world's next-extent counter, and what a file without one gives.
inline constexpr std::uint32_t firstRunTimeExtent = 1000000000;

// Splits deciphered section bytes. Fewer than 4 bytes, or a zero id at the
// start, give an empty file; a length field or data running past the end
// give none. Padding is not checked and what follows a zero id is ignored.
std::optional<qor::player::PlayerFile> splitPlayerSections(const std::uint8_t* data, std::size_t size);

// The file's encoding cut after its host sections (and the zero id that
// ends them when it fits): what the host sends a client as its character.
std::vector<std::uint8_t> encodePlayerSections(const qor::player::PlayerFile& file);

// The next-extent counter stored in an enciphered character file's GameData
// section (version 5, not 0); firstRunTimeExtent outside a solo game and
// for anything that cannot be read. Never throws for bad bytes.
std::uint32_t readNextExtent(const std::uint8_t* data, std::size_t size, bool solo, const StockKeys& keys = {});

} // namespace qor::server
