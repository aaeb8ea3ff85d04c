#pragma once

#include "qor/net/connection_messages.h"
#include "qor/net/endpoint.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What a host publishes about its game, and the 69-byte record that carries it
// in a lobby game channel's topic.
namespace qor::lobby {

inline constexpr std::size_t kGameRecordSize = 69;
// Records shorter than this hold no game.
inline constexpr std::size_t kGameRecordMinimum = 67;
// The game port when a record gives none.
inline constexpr std::uint16_t kDefaultGamePort = 18590;
// The game flag that marks a quest, which carries a quest value.
inline constexpr std::uint32_t kQuestFlag = 0x1000;

struct GameInfo {
    std::string name;
    std::string map;
    net::Endpoint endpoint;
    std::uint32_t players = 0;
    std::uint32_t maxPlayers = 0;
    std::uint32_t gameFlags = 0;
    std::uint8_t access = 0; // 0 open, 1 closed, 2 the third access state
    std::uint8_t statusLow = 0;
    std::optional<std::uint16_t> optionalA;
    std::optional<std::uint16_t> optionalB;
    std::uint32_t questValue = 0;
    std::string channel;
    std::string hostLogin;
    std::uint8_t extraByte = 0;
    std::array<std::uint8_t, 20> extraBytes{};
    std::uint32_t extraWordA = 0;
    std::uint32_t extraWordB = 0;

    friend bool operator==(const GameInfo&, const GameInfo&) = default;
};

// The game of a record; nothing when fewer than 67 bytes are given. The
// address stays 0 and the lobby texts empty: the record does not hold them.
std::optional<GameInfo> decodeGameRecord(const std::uint8_t* bytes, std::size_t count);

// Writes the record, with `extraByte` at offset 2 (the carried extra fields
// are not posted: their bytes are all 0xFF).
void encodeGameRecord(std::span<std::uint8_t, kGameRecordSize> out, const GameInfo& info, std::uint8_t extraByte);

// The game a host describes in its answer to a discovery ping, sent from
// `from`. The status byte's low three bits are carried; 0 and 0xFFFF in the
// two optional values mean absent.
GameInfo gameInfoFromServerInfo(const net::ServerInfo& info, const net::Endpoint& from);

// The SERVER_INFO answer in a whole datagram (00 00 0D, then the payload), or
// nothing when the datagram is no such answer or its payload is too short.
std::optional<net::ServerInfo> readServerInfo(std::span<const std::uint8_t> datagram);

// The host's login in a game channel's name ("#" login "'s_game"), or empty.
std::string hostOfGameChannel(std::string_view channel);

// A short name of the game's mode, from its flags.
const char* modeName(std::uint32_t gameFlags);

// The text from `start` to the first zero byte, `maximum` bytes or the end of
// the bytes, whichever comes first.
std::string fixedText(const std::uint8_t* bytes, std::size_t count, std::size_t start, std::size_t maximum);

} // namespace qor::lobby
