#include "qorsdl/src/app/local_bots_setup.h"

#include "qorsdl/src/app/app.h"

#include <fmt/format.h>

namespace qorsdl {

// The squad itself comes with the bots' front-end library; until then the
// counts and the range are kept for it and the page shows no bots.

void setLocalBots(App& app, const std::array<int, 3>& counts, int easiest, int hardest) {
    app.botCounts = counts;
    const BotRange range = clampBotRange(easiest, hardest);
    app.easiestBot = range.easiest;
    app.hardestBot = range.hardest;
    if (!app.localHost || botCountSum(counts) == 0)
        return;
    if (!app.botsNoticeShown) {
        app.botsNoticeShown = true;
        logLine("bots: not in this build");
    }
}

void pollLocalBots(App& app) {
    if (!app.localHost)
        app.botCounts = {0, 0, 0};
}

BotsPanelState botsPanelState(App& app) {
    BotsPanelState panel;
    panel.botCounts = app.botCounts;
    panel.easiestBot = app.easiestBot;
    panel.hardestBot = app.hardestBot;
    std::optional<std::int32_t> limit;
    if (app.localHost)
        limit = app.localHost->withGame(
            [](qor::server::GameHost& game) { return static_cast<std::int32_t>(game.options.maxPlayers); });
    panel.maxBots = maxBotsFor(limit);
    return panel;
}

std::vector<std::string> localBotNames(App&) {
    return {};
}

} // namespace qorsdl
