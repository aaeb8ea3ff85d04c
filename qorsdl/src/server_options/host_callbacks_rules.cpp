// The rules pages' callbacks over the in-process host: the host reads,
// lists, writes and deletes the rules files of its maps folder under the
// game lock; the thing database is the one the host plays with.
#include "qorsdl/src/server_options/host_callbacks.h"

#include "qorsdl/src/host/local_host.h"

namespace qorsdl {

void fillRulesCallbacks(ServerOptions::Callbacks& callbacks, LocalHost& host) {
    using qor::server::GameHost;
    using qor::server::RuleSet;
    LocalHost* const h = &host;
    callbacks.mapRules = [h](const std::string& map, std::uint32_t modeFlags, const std::optional<std::string>& file) {
        return h->withGame([&](GameHost& game) {
            return game.loadRulesFor(map, modeFlags, file ? std::optional<std::string_view>(*file) : std::nullopt);
        });
    };
    callbacks.onlineRules = [h] { return h->withGame([](GameHost& game) { return game.internetRules(); }); };
    callbacks.rulesFiles = [h](const std::string& map) {
        return h->withGame([&](GameHost& game) { return game.listRules(map); });
    };
    callbacks.saveRulesFile = [h](const std::string& map, const std::string& name, const RuleSet& rules,
                                  std::uint32_t modeFlags) {
        return h->withGame([&](GameHost& game) { return game.saveRules(map, name, rules, modeFlags); });
    };
    callbacks.deleteRulesFile = [h](const std::string& map, const std::string& name) {
        h->withGame([&](GameHost& game) { game.deleteRules(map, name); });
    };
    callbacks.things = host.withGame([](GameHost& game) { return &game.simulation().things; });
}

} // namespace qorsdl
