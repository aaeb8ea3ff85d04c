#pragma once

// The bot that plays a level's boss, made as the squad makes its bots.

#include "bot/bot.h"
#include "client/client_types.h"

#include <filesystem>
#include <memory>

namespace qor::server {

std::unique_ptr<qor::bot::Bot> makeBossBot(const qor::client::PlayerProfile& profile,
                                           const qor::things::ThingDb* things, const qor::bot::ItemKinds* kinds,
                                           const std::filesystem::path& mapsFolder,
                                           const std::filesystem::path& downloadFolder,
                                           std::unique_ptr<qor::bot::Brain> brain);

} // namespace qor::server
