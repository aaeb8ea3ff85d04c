#include "qor/net/map_vote_message.h"

#include "qor/core/endian.h"

#include <algorithm>
#include <stdexcept>

namespace qor::net {

std::optional<MapVoteMessage> readMapVoteMessage(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || data[0] != kMapVoteCode)
        return std::nullopt;
    const std::size_t length = qor::loadLe16(data + 2);
    if (size - 4 < length)
        return std::nullopt;
    return MapVoteMessage{data[1], std::span<const std::uint8_t>(data + 4, length)};
}

std::vector<std::uint8_t> makeMapVoteMessage(std::uint8_t kind, std::span<const std::uint8_t> payload) {
    if (payload.size() > 0xFFFF)
        throw std::invalid_argument("map vote payload longer than 65535 bytes");
    // Sized once and filled in place: growing a four-byte vector by insert trips
    // a false bounds warning in the standard library's copy.
    std::vector<std::uint8_t> out(4 + payload.size());
    out[0] = kMapVoteCode;
    out[1] = kind;
    out[2] = static_cast<std::uint8_t>(payload.size());
    out[3] = static_cast<std::uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), out.begin() + 4);
    return out;
}

} // namespace qor::net
