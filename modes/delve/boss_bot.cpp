// The boss's bot.

#include "modes/delve/boss_bot.h"

namespace qor::server {

std::unique_ptr<qor::bot::Bot> makeBossBot(const qor::client::PlayerProfile& profile,
                                           const qor::things::ThingDb* things, const qor::bot::ItemKinds* kinds,
                                           const std::filesystem::path& mapsFolder,
                                           const std::filesystem::path& downloadFolder,
                                           std::unique_ptr<qor::bot::Brain> brain) {
    return std::make_unique<qor::bot::Bot>(profile, things, kinds, mapsFolder, downloadFolder, brain);
}

} // namespace qor::server
