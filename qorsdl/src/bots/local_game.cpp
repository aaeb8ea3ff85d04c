#include "qorsdl/src/bots/local_game.h"

namespace qorsdl {

qor::bot::SquadOptions localSquadOptions(const LocalGame& game, std::string password, std::optional<int> playerLimit,
                                         std::filesystem::path mapsFolder, std::filesystem::path downloadFolder) {
    qor::bot::SquadOptions o;
    o.serverAddress = game.joinAddress();
    o.serverPort = game.joinPort();
    o.password = std::move(password);
    o.tauntChance = 0.3f;
    o.watchWhenAlone = true;
    o.waitingLines = true;
    o.playerLimit = playerLimit;
    o.mapsFolder = std::move(mapsFolder);
    o.downloadFolder = std::move(downloadFolder);
    return o;
}

std::filesystem::path botMapsFolder(const std::filesystem::path& userFolder) {
    if (!userFolder.empty())
        return userFolder;
    return std::filesystem::temp_directory_path() / "qorsdl-botmaps";
}

} // namespace qorsdl
