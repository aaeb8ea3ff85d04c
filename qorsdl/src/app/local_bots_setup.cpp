#include "qorsdl/src/app/local_bots_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/bot_game_search.h"
#include "qorsdl/src/bots/local_game.h"

#include "qor/net/endpoint.h"

#include <fmt/format.h>

namespace qorsdl {

namespace {

// The hosted game as the bots see it: the loopback address at its port.
class HostedGame : public LocalGame {
public:
    explicit HostedGame(LocalHost& host) : host_(host) {}
    std::uint32_t joinAddress() const override { return 0x7F000001; }
    std::uint16_t joinPort() const override { return host_.boundPort(); }
    void post(std::function<void()> closure) override { host_.runOnHost(std::move(closure)); }

private:
    LocalHost& host_;
};

} // namespace

void setLocalBots(App& app, const std::array<int, 3>& counts, int easiest, int hardest) {
    app.game.botCounts = counts;
    const BotRange range = clampBotRange(easiest, hardest);
    app.game.easiestBot = range.easiest;
    app.game.hardestBot = range.hardest;
    if (!app.game.localHost)
        return;
    if (!app.game.localBots) {
        // A negative count wants no bot of its class (1, -1, 0 still wants a warrior).
        if (botCountSum(counts) == 0)
            return;
        if (!app.game.itemKinds) {
            app.game.itemKinds = std::make_unique<qor::bot::ItemKinds>();
            qor::bot::makeItemKinds(*app.game.itemKinds, app.process.things, &app.process.modifiers,
                                    &app.process.gameData);
        }
        struct Access {
            std::string password;
            int limit = 0;
        };
        const Access access = app.game.localHost->withGame([](qor::server::GameHost& hosted) {
            // The squad keeps two places free for people; a co-op party's
            // places are all its own.
            const int keptFree = hosted.options.solo ? 2 : 0;
            return Access{hosted.options.password.substr(0, 9), static_cast<int>(hosted.options.maxPlayers) + keptFree};
        });
        std::filesystem::path downloads = app.process.mapCacheDir;
        if (downloads.empty()) {
            // Not the shared, foreseeable temporary folder: one of our own (0700).
            if (app.game.botMapsFolder.empty())
                app.game.botMapsFolder = privateBotMapsFolder();
            downloads = app.game.botMapsFolder;
        }
        const HostedGame game(*app.game.localHost);
        qor::bot::SquadOptions options =
            localSquadOptions(game, access.password, access.limit, app.process.gameDir / "maps", downloads);
        options.minDifficulty = static_cast<std::uint8_t>(app.game.easiestBot);
        options.maxDifficulty = static_cast<std::uint8_t>(app.game.hardestBot);
        qor::bot::SquadSeams seams;
        seams.makeSearch = finderSearch;
        app.game.localBots =
            std::make_unique<LocalBots>(std::move(options), app.process.things, *app.game.itemKinds, seams);
        logLine(fmt::format("bots: for our game at {}", qor::net::endpointText({game.joinAddress(), game.joinPort()})));
    }
    app.game.localBots->post(settingsCommand(static_cast<std::uint8_t>(app.game.easiestBot),
                                             static_cast<std::uint8_t>(app.game.hardestBot), std::max(counts[0], 0),
                                             std::max(counts[1], 0), std::max(counts[2], 0)));
}

void pollLocalBots(App& app) {
    if (!app.game.localHost) {
        app.game.localBots.reset();
        app.game.botCounts = {0, 0, 0};
        app.game.botsOncePlayerIn.reset();
        return;
    }
    if (app.game.botsOncePlayerIn &&
        app.game.localHost->withGame([](qor::server::GameHost& hosted) { return !hosted.awaitingSoloPlayer; })) {
        const std::array<int, 3> counts = *app.game.botsOncePlayerIn;
        app.game.botsOncePlayerIn.reset();
        setLocalBots(app, counts, app.game.easiestBot, app.game.hardestBot);
    }
    if (app.game.localBots)
        for (const std::string& line : app.game.localBots->takeLines())
            logLine(fmt::format("bots: {}", line));
}

BotsPanelState botsPanelState(App& app) {
    BotsPanelState panel;
    panel.botCounts = app.game.botCounts;
    panel.easiestBot = app.game.easiestBot;
    panel.hardestBot = app.game.hardestBot;
    std::optional<std::int32_t> limit;
    if (app.game.localHost)
        limit = app.game.localHost->withGame(
            [](qor::server::GameHost& hosted) { return static_cast<std::int32_t>(hosted.options.maxPlayers); });
    panel.maxBots = maxBotsFor(limit);
    if (app.game.localBots) {
        std::vector<BotStatusLine> lines;
        for (const qor::bot::BotStatus& s : app.game.localBots->statuses())
            lines.push_back({s.name, s.state, s.lessons, s.deaths});
        addBotStatuses(panel, lines);
    }
    return panel;
}

std::vector<std::string> localBotNames(App& app) {
    std::vector<std::string> names;
    if (app.game.localBots)
        for (const qor::bot::BotStatus& s : app.game.localBots->statuses())
            names.push_back(s.name);
    return names;
}

} // namespace qorsdl
