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
    app.botCounts = counts;
    const BotRange range = clampBotRange(easiest, hardest);
    app.easiestBot = range.easiest;
    app.hardestBot = range.hardest;
    if (!app.localHost)
        return;
    if (!app.localBots) {
        // A negative count wants no bot of its class (1, -1, 0 still wants a warrior).
        if (botCountSum(counts) == 0)
            return;
        if (!app.itemKinds) {
            app.itemKinds = std::make_unique<qor::bot::ItemKinds>();
            qor::bot::makeItemKinds(*app.itemKinds, app.things, &app.modifiers, &app.gameData);
        }
        struct Access {
            std::string password;
            int limit = 0;
        };
        const Access access = app.localHost->withGame([](qor::server::GameHost& game) {
            // The squad keeps two places free for people; a co-op party's
            // places are all its own.
            const int keptFree = game.options.solo ? 2 : 0;
            return Access{game.options.password.substr(0, 9), static_cast<int>(game.options.maxPlayers) + keptFree};
        });
        std::filesystem::path downloads = app.mapCacheDir;
        if (downloads.empty()) {
            // Not the shared, foreseeable temporary folder: one of our own (0700).
            if (app.botMapsFolder.empty())
                app.botMapsFolder = privateBotMapsFolder();
            downloads = app.botMapsFolder;
        }
        const HostedGame game(*app.localHost);
        qor::bot::SquadOptions options =
            localSquadOptions(game, access.password, access.limit, app.gameDir / "maps", downloads);
        options.minDifficulty = static_cast<std::uint8_t>(app.easiestBot);
        options.maxDifficulty = static_cast<std::uint8_t>(app.hardestBot);
        qor::bot::SquadSeams seams;
        seams.makeSearch = finderSearch;
        app.localBots = std::make_unique<LocalBots>(std::move(options), app.things, *app.itemKinds, seams);
        logLine(fmt::format("bots: for our game at {}", qor::net::endpointText({game.joinAddress(), game.joinPort()})));
    }
    app.localBots->post(settingsCommand(static_cast<std::uint8_t>(app.easiestBot),
                                        static_cast<std::uint8_t>(app.hardestBot), std::max(counts[0], 0),
                                        std::max(counts[1], 0), std::max(counts[2], 0)));
}

void pollLocalBots(App& app) {
    if (!app.localHost) {
        app.localBots.reset();
        app.botCounts = {0, 0, 0};
        app.botsOncePlayerIn.reset();
        return;
    }
    if (app.botsOncePlayerIn &&
        app.localHost->withGame([](qor::server::GameHost& game) { return !game.awaitingSoloPlayer; })) {
        const std::array<int, 3> counts = *app.botsOncePlayerIn;
        app.botsOncePlayerIn.reset();
        setLocalBots(app, counts, app.easiestBot, app.hardestBot);
    }
    if (app.localBots)
        for (const std::string& line : app.localBots->takeLines())
            logLine(fmt::format("bots: {}", line));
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
    if (app.localBots) {
        std::vector<BotStatusLine> lines;
        for (const qor::bot::BotStatus& s : app.localBots->statuses())
            lines.push_back({s.name, s.state, s.lessons, s.deaths});
        addBotStatuses(panel, lines);
    }
    return panel;
}

std::vector<std::string> localBotNames(App& app) {
    std::vector<std::string> names;
    if (app.localBots)
        for (const qor::bot::BotStatus& s : app.localBots->statuses())
            names.push_back(s.name);
    return names;
}

} // namespace qorsdl
