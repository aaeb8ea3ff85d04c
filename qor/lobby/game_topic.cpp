#include "qor/lobby/game_topic.h"

#include "qor/lobby/line_words.h"
#include "qor/lobby/seven_bit.h"

namespace qor::lobby {

namespace {

constexpr std::size_t kMarkerSize = 7;
// The packed text must carry at least this many payload bits (77 bytes).
constexpr std::size_t kTopicBits = 536;

} // namespace

std::string encodeGameTopic(const std::uint8_t* bytes, std::size_t count) {
    std::string text = "G1P3\x9A\x03\x01";
    for (std::uint8_t b : packSevenBit(bytes, count)) {
        if (b == 0)
            break;
        text += static_cast<char>(b);
    }
    return text;
}

std::optional<GameInfo> decodeGameTopic(std::string_view text) {
    if (text.size() <= 3)
        return std::nullopt;
    std::size_t at = text.find("G1P3");
    if (at == std::string_view::npos)
        at = text.find("g1P3");
    if (at == std::string_view::npos || text.size() - at < kMarkerSize)
        return std::nullopt;
    const std::string_view packed = text.substr(at + kMarkerSize);
    if (packed.size() * 7 < kTopicBits)
        return std::nullopt;
    const auto record =
        unpackSevenBit(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size(), kGameRecordSize);
    return decodeGameRecord(record.data(), record.size());
}

std::optional<GameInfo> parseGameLine(std::string_view line) {
    std::string_view rest = line;
    if (!rest.empty() && rest.front() == ':') {
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos || space + 1 >= rest.size())
            return std::nullopt;
        rest.remove_prefix(space + 1);
    }
    if (nextToken(rest) != "326")
        return std::nullopt;
    nextToken(rest); // the recipient
    const std::string_view channel = nextToken(rest);
    if (channel.empty())
        return std::nullopt;
    for (int i = 0; i < 5; ++i)
        if (nextToken(rest).empty())
            return std::nullopt;
    const std::string_view address = nextToken(rest);
    if (address.empty() || address.front() < '0' || address.front() > '9')
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : address) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    std::optional<GameInfo> game = decodeGameTopic(rest);
    if (!game)
        return std::nullopt;
    game->endpoint.address = static_cast<std::uint32_t>(value);
    game->channel = std::string(channel);
    game->hostLogin = hostOfGameChannel(channel);
    return game;
}

} // namespace qor::lobby
