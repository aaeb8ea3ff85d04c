#include "qor/net/map_vote_message.h"

#include "qor/core/endian.h"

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
    std::vector<std::uint8_t> out{kMapVoteCode, kind, static_cast<std::uint8_t>(payload.size()),
                                  static_cast<std::uint8_t>(payload.size() >> 8)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace qor::net
