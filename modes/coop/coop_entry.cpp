#include "modes/coop/coop_entry.h"

#include "modes/coop/client/coop_client.h"

#include <algorithm>
#include <cstdlib>

namespace qor::coop {

namespace {

// The option's text read as strtol reads it (a number beyond long
// saturates), then held to lo..hi; absent: the fallback.
std::int32_t choiceOf(const std::map<std::string, std::string>& options, const std::string& key, long lo, long hi,
                      std::int32_t fallback) {
    const auto it = options.find(key);
    if (it == options.end())
        return fallback;
    const long value = std::strtol(it->second.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

} // namespace

CoopDirector::Options directorOptions(const std::map<std::string, std::string>& options, std::uint32_t seed) {
    CoopDirector::Options o;
    o.playerClass = static_cast<std::uint8_t>(choiceOf(options, "class", 0, 2, 1));
    o.difficulty = choiceOf(options, "difficulty", 0, 3, 1);
    o.seed = seed;
    return o;
}

} // namespace qor::coop

namespace qor::modes {

void registerMode_coop(Registry& registry) {
    ModeEntry e;
    e.id = "coop";
    e.name = "Co-op Campaign";
    e.description = "The story campaign, with friends.";
    e.order = 30;
    e.minPlayers = 1;
    e.maxPlayers = 4;
    e.stockClients = true;
    e.generatedLevels = false;
    ModeOption playerClass;
    playerClass.key = "class";
    playerClass.label = "Campaign";
    playerClass.kind = ModeOption::Choice;
    playerClass.choices = {"Warrior", "Wizard", "Conjurer"};
    playerClass.defaultValue = 1;
    playerClass.inHostMenu = true;
    ModeOption difficulty;
    difficulty.key = "difficulty";
    difficulty.label = "Difficulty";
    difficulty.kind = ModeOption::Choice;
    difficulty.choices = {"Easy", "Normal", "Hard", "Nightmare"};
    difficulty.defaultValue = 1;
    difficulty.inHostMenu = true;
    e.options = {std::move(playerClass), std::move(difficulty)};
    e.opcodes = {qor::coop::kCoopCode};
    e.unlisted = true;
    e.makeServer = [](const ServerContext& context) -> std::unique_ptr<ServerMode> {
        return std::make_unique<qor::coop::CoopDirector>(qor::coop::directorOptions(context.options, context.seed),
                                                         context.log);
    };
    e.makeClient = [](qor::client::HeadlessClient& client) -> std::unique_ptr<ClientMode> {
        return std::make_unique<qor::coop::CoopClient>(client);
    };
    e.clientAtStart = false;
    registry.add(std::move(e));
}

} // namespace qor::modes
