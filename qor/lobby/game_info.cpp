#include "qor/lobby/game_info.h"

#include "qor/core/byte_reader.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <algorithm>
#include <cstring>

namespace qor::lobby {

std::optional<GameInfo> decodeGameRecord(const std::uint8_t* bytes, std::size_t count) {
    if (bytes == nullptr || count < kGameRecordMinimum)
        return std::nullopt;
    GameInfo info;
    const std::uint8_t high = bytes[0] >> 4;
    info.access = (high == 1 || high == 2) ? high : 0;
    info.statusLow = bytes[0] & 0x0F;
    info.extraByte = bytes[2];
    info.players = bytes[3];
    info.maxPlayers = bytes[4];
    if (const std::uint16_t a = loadLe16(bytes + 5); a != 0xFFFF)
        info.optionalA = a;
    if (const std::uint16_t b = loadLe16(bytes + 7); b != 0xFFFF)
        info.optionalB = b;
    const std::uint16_t port = loadLe16(bytes + 9);
    info.endpoint.port = port == 0 ? kDefaultGamePort : port;
    info.map = fixedText(bytes, count, 11, 9);
    info.name = fixedText(bytes, count, 20, 15);
    std::memcpy(info.extraBytes.data(), bytes + 35, info.extraBytes.size());
    info.extraWordA = loadLe32(bytes + 55);
    info.extraWordB = loadLe32(bytes + 59);
    info.gameFlags = loadLe16(bytes + 63);
    if (info.gameFlags & kQuestFlag)
        info.questValue = loadLe16(bytes + 65);
    return info;
}

void encodeGameRecord(std::span<std::uint8_t, kGameRecordSize> out, const GameInfo& info, std::uint8_t extraByte) {
    std::uint8_t* p = out.data();
    std::fill(p + 11, p + kGameRecordSize, std::uint8_t{0});
    const std::uint8_t accessBits = info.access == 1 ? 0x10 : info.access == 2 ? 0x20 : 0x00;
    p[0] = static_cast<std::uint8_t>(accessBits | (info.statusLow & 0x0F));
    p[1] = 0xFF;
    p[2] = extraByte;
    p[3] = static_cast<std::uint8_t>(info.players);
    p[4] = static_cast<std::uint8_t>(info.maxPlayers);
    storeLe16(p + 5, info.optionalA.value_or(0xFFFF));
    storeLe16(p + 7, info.optionalB.value_or(0xFFFF));
    storeLe16(p + 9, info.endpoint.port);
    std::memcpy(p + 11, info.map.data(), std::min<std::size_t>(info.map.size(), 8));
    std::memcpy(p + 20, info.name.data(), std::min<std::size_t>(info.name.size(), 15));
    std::fill(p + 35, p + 63, std::uint8_t{0xFF});
    storeLe16(p + 63, static_cast<std::uint16_t>(info.gameFlags));
    if (info.gameFlags & kQuestFlag)
        storeLe16(p + 65, static_cast<std::uint16_t>(info.questValue));
}

GameInfo gameInfoFromServerInfo(const net::ServerInfo& info, const net::Endpoint& from) {
    GameInfo game;
    game.endpoint = from;
    game.players = info.peerCount;
    game.maxPlayers = info.playerLimit;
    game.map = fixedText(reinterpret_cast<const std::uint8_t*>(info.mapName.data()), info.mapName.size(), 0,
                         info.mapName.size());
    game.name = fixedText(info.gameName.data(), info.gameName.size(), 0, info.gameName.size());
    game.gameFlags = info.gameFlags;
    const std::uint8_t status = info.access18;
    game.statusLow = status & 0x07;
    game.access = (status & 0x10) ? 1 : (status & 0x20) ? 2 : 0;
    if (info.minPing >= 1 && info.minPing <= 0xFFFE)
        game.optionalA = info.minPing;
    if (info.maxPing >= 1 && info.maxPing <= 0xFFFE)
        game.optionalB = info.maxPing;
    if (info.gameFlags & kQuestFlag)
        game.questValue = info.reserved66;
    game.extraByte = info.access17;
    std::memcpy(game.extraBytes.data(), info.reserved46.data(), game.extraBytes.size());
    // Three bytes of the answer stand where the record keeps a 32-bit word.
    game.extraWordA = static_cast<std::uint32_t>(info.reserved5[0]) |
                      static_cast<std::uint32_t>(info.reserved5[1]) << 8 |
                      static_cast<std::uint32_t>(info.reserved5[2]) << 16;
    game.extraWordB = info.reserved30;
    return game;
}

std::optional<net::ServerInfo> readServerInfo(std::span<const std::uint8_t> datagram) {
    if (datagram.size() < 3 || datagram[0] != 0 || datagram[1] != 0 || datagram[2] != net::ServerInfo::kCode)
        return std::nullopt;
    try {
        ByteReader reader(datagram.data() + 3, datagram.size() - 3, "SERVER_INFO");
        return net::decode<net::ServerInfo>(reader);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

std::string hostOfGameChannel(std::string_view channel) {
    static constexpr std::string_view kSuffix = "'s_game";
    if (channel.size() <= 8 || channel.front() != '#' || !channel.ends_with(kSuffix))
        return {};
    return std::string(channel.substr(1, channel.size() - 1 - kSuffix.size()));
}

const char* modeName(std::uint32_t gameFlags) {
    struct Mode {
        std::uint32_t bit;
        const char* name;
    };
    static constexpr Mode kModes[] = {{0x10, "kotr"},   {0x20, "ctf"},          {0x40, "flagball"}, {0x80, "chat"},
                                      {0x100, "arena"}, {0x400, "elimination"}, {0x1000, "quest"},  {0x800, "coop"}};
    for (const Mode& mode : kModes)
        if (gameFlags & mode.bit)
            return mode.name;
    return "custom";
}

std::string fixedText(const std::uint8_t* bytes, std::size_t count, std::size_t start, std::size_t maximum) {
    if (bytes == nullptr || start >= count)
        return {};
    const std::size_t end = start + std::min(maximum, count - start);
    std::size_t stop = start;
    while (stop < end && bytes[stop] != 0)
        ++stop;
    return std::string(reinterpret_cast<const char*>(bytes + start), stop - start);
}

} // namespace qor::lobby
