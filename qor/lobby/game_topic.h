#pragma once

#include "qor/lobby/game_info.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A game record as the text of a game channel's topic, and the rows of the
// service's game list (reply 326) read back into games.
namespace qor::lobby {

// "G1P3", the bytes 9A 03 01, then the record packed seven bits to a byte,
// ending before the packed text's first zero byte.
std::string encodeGameTopic(const std::uint8_t* bytes, std::size_t count);

// The game of the first topic marker in the text, or nothing.
std::optional<GameInfo> decodeGameTopic(std::string_view text);

// The game of one game-list row, or nothing.
std::optional<GameInfo> parseGameLine(std::string_view line);

} // namespace qor::lobby
