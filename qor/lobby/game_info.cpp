#include "qor/lobby/game_info.h"

#include "qor/core/endian.h"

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
