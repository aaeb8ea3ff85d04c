// The rules pages' callbacks over the in-process host: the host reads,
// lists, writes and deletes the rules files of its maps folder under the
// game lock. Without a host a rule set allows everything and no file is
// listed or written.
#include "qorsdl/src/server_options/host_callbacks.h"

#include "qorsdl/src/host/local_host.h"

namespace qorsdl {

void fillRulesCallbacks(ServerOptions::Callbacks& callbacks, HostSource source) {
    using qor::server::GameHost;
    using qor::server::RuleSet;
    const HostSource h = std::move(source);
    callbacks.mapRules = [h](const std::string& map, std::uint32_t modeFlags, const std::optional<std::string>& file) {
        return onGame(h, RuleSet{}, [&](GameHost& game) {
            return game.loadRulesFor(map, modeFlags, file ? std::optional<std::string_view>(*file) : std::nullopt);
        });
    };
    callbacks.onlineRules = [h]() -> std::optional<RuleSet> {
        LocalHost* target = h ? h() : nullptr;
        if (!target)
            return std::nullopt;
        return target->withGame([](GameHost& game) { return game.internetRules(); });
    };
    callbacks.rulesFiles = [h](const std::string& map) {
        return onGame(h, std::vector<std::string>{}, [&](GameHost& game) { return game.listRules(map); });
    };
    callbacks.saveRulesFile = [h](const std::string& map, const std::string& name, const RuleSet& rules,
                                  std::uint32_t modeFlags) {
        return onGame(h, false, [&](GameHost& game) { return game.saveRules(map, name, rules, modeFlags); });
    };
    callbacks.deleteRulesFile = [h](const std::string& map, const std::string& name) {
        onGame(h, 0, [&](GameHost& game) {
            game.deleteRules(map, name);
            return 0;
        });
    };
}

} // namespace qorsdl
