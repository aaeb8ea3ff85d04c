#pragma once
// The client messages builtins queue, as bytes: effects, music events, the
// journal changes and the clearing of inform lines.

#include "script/script_name_tables.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace qor::script {

inline constexpr std::uint8_t kMsgMessagesKill = 0xCB;
inline constexpr std::uint8_t kMsgJournalMsg = 0xD5;
inline constexpr std::uint8_t kMsgMusicEvent = 0xE5;

// Coordinates truncated toward zero, their low 16 bits little-endian; empty
// for kinds that send no message (none, screen shake).
std::vector<std::uint8_t> effectMessage(std::uint8_t code, EffectKind kind, float x1, float y1, float x2, float y2);
// Code, track byte, volume byte.
std::vector<std::uint8_t> musicEventMessage(std::int32_t track, std::int32_t volume);
std::vector<std::uint8_t> messagesKillMessage();
// 68 bytes: code, sub-kind (2 removed, 3 type changed), the name in 64
// zero-filled bytes (cut at its first NUL), the type little-endian.
std::vector<std::uint8_t> journalMessage(std::uint8_t subKind, std::string_view name, std::uint16_t type);

} // namespace qor::script
