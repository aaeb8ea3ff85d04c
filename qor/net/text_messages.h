#pragma once

// How the system's client fills the messages that carry text: chat
// (MSG_TEXT_MESSAGE) and console commands (MSG_SERVER_CMD).

#include "qor/net/game_messages.h"

#include <cstdint>
#include <string_view>

namespace qor::net {

// The most characters a chat text carries, its zero character not counted.
inline constexpr std::size_t kMaxChatCharacters = 200;
// The largest map file a download may announce.
inline constexpr std::uint32_t kMaxMapDownloadSize = 0x4000000;

// 8-bit characters (flag 0x02) when every character is below 128, otherwise
// 16-bit ones (flag 0x04), with the caller's own flag bits; cut to 200
// characters and ended with a zero character. x and y 0xFFFF: no place.
TextMessage makeTextMessage(std::uint16_t speaker, std::u16string_view text, std::uint16_t x = 0xFFFF,
                            std::uint16_t y = 0xFFFF, std::uint8_t flags = 0);

// The text as 16-bit units and one zero unit; at most 255 units are sent.
ServerCmd makeServerCmd(std::uint16_t playerId, std::u16string_view text);

} // namespace qor::net
