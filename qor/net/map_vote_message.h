#pragma once

// MSG_ZIRIVO_MAPVOTE: the code, a kind byte, a u16 payload length and the
// payload. Host and client give the kinds their meaning.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qor::net {

inline constexpr std::uint8_t kMapVoteCode = 0xF3;

struct MapVoteMessage {
    std::uint8_t kind = 0;
    std::span<const std::uint8_t> payload;
};

// None unless the bytes hold the code, the kind, the length and at least
// that many payload bytes (bytes behind the payload are not part of it).
std::optional<MapVoteMessage> readMapVoteMessage(const std::uint8_t* data, std::size_t size);

std::vector<std::uint8_t> makeMapVoteMessage(std::uint8_t kind, std::span<const std::uint8_t> payload);

} // namespace qor::net
