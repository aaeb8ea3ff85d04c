// A lobby game record and a discovery answer over arbitrary bytes.

#include "qor/lobby/game_info.h"

#include <array>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::lobby;
    if (auto game = decodeGameRecord(data, size)) {
        if (size < kGameRecordMinimum || game->map.size() > 9 || game->name.size() > 15 || game->access > 2 ||
            game->endpoint.port == 0 || game->players > 255)
            std::abort();
        std::array<std::uint8_t, kGameRecordSize> again{};
        encodeGameRecord(again, *game, game->extraByte);
        const auto back = decodeGameRecord(again.data(), again.size());
        if (!back || back->players != game->players || back->access != game->access ||
            back->name != game->name.substr(0, 15) || back->gameFlags != (game->gameFlags & 0xFFFF))
            std::abort();
    }
    if (auto info = readServerInfo(std::span<const std::uint8_t>(data, size))) {
        const GameInfo game = gameInfoFromServerInfo(*info, {0x7F000001, 18590});
        if (game.map.size() > 9 || game.access > 2 || game.statusLow > 7 || game.extraWordA > 0xFFFFFF ||
            game.name.size() > size || (game.optionalA && (*game.optionalA == 0 || *game.optionalA == 0xFFFF)))
            std::abort();
    }
    return 0;
}
