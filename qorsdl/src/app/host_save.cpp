#include "qorsdl/src/app/host_save.h"

#include "qorsdl/src/app/app.h"

#include "qor/player/kept_character_files.h"
#include "qor/player/player_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace qorsdl {
namespace {

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void keepHostSave(LiveGame& game, std::span<const std::uint8_t> bytes) {
    if (!game.session || game.characterFile.empty()) {
        logLine("save: no character file to keep the host's save in");
        return;
    }
    // What a remote host sends is checked before it may replace the file.
    try {
        // An empty one would wipe the character out.
        if (qor::player::parsePlayerFile(bytes.data(), bytes.size()).sections.empty())
            throw std::invalid_argument("no sections");
    } catch (const std::exception& e) {
        logLine(fmt::format("save: the host's save isn't a character file ({})", e.what()));
        return;
    }
    const std::string path = game.characterFile.string();
    int result = qor::player::characterNotWritten;
    try {
        result = qor::player::writeCharacterFile(game.process.saveRoot / "Save", game.characterFile, bytes.data(),
                                                 bytes.size(), game.localHost != nullptr);
    } catch (const std::exception& e) {
        logLine(fmt::format("save: {}: {}", path, e.what()));
    }
    if (result == qor::player::characterTooShort) {
        game.systemMessage(game.process.randomText("Zub.c:Zubapierror"));
        return;
    }
    if (result != qor::player::characterWritten) {
        logLine(fmt::format("save: unable to open {}", path));
        return;
    }
    // The save's own record comes with the cinematics, which this build has not.
    logLine(fmt::format("save: unable to save {}", path));
}

bool showsHostMap(const LiveGame& game) {
    if (!game.localHost || !game.session || !game.process.mapView)
        return false;
    if (game.session->client.mapsLoaded != game.shownMapSerial)
        return false;
    const auto hostMap = game.localHost->hostMapPath();
    return hostMap && sameName(std::filesystem::path(game.process.mapName).stem().string(), hostMap->stem().string());
}

bool mapRemembersWall(const LiveGame& game, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= 256 || y >= 256 || !showsHostMap(game))
        return false;
    return game.process.mapView->drawnWalls_.test(static_cast<std::size_t>((x << 8) | y));
}

bool mapRemembersObject(const LiveGame& game, std::uint16_t id) {
    if (!showsHostMap(game))
        return false;
    const auto& world = game.session->client.world;
    return (game.minimap && game.minimap->knows(world, id) != 0) || world.find(id) != nullptr;
}

} // namespace qorsdl
