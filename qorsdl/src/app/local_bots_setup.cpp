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

void setLocalBots(LiveGame& game, const std::array<int, 3>& counts, int easiest, int hardest) {
    game.botCounts = counts;
    const BotRange range = clampBotRange(easiest, hardest);
    game.easiestBot = range.easiest;
    game.hardestBot = range.hardest;
    if (!game.localHost)
        return;
    if (!game.localBots) {
        // A negative count wants no bot of its class (1, -1, 0 still wants a warrior).
        if (botCountSum(counts) == 0)
            return;
        if (!game.itemKinds) {
            game.itemKinds = std::make_unique<qor::bot::ItemKinds>();
            qor::bot::makeItemKinds(*game.itemKinds, game.process.things, &game.process.modifiers,
                                    &game.process.gameData);
        }
        struct Access {
            std::string password;
            int limit = 0;
        };
        const Access access = game.localHost->withGame([](qor::server::GameHost& hosted) {
            // The squad keeps two places free for people; a co-op party's
            // places are all its own.
            const int keptFree = hosted.options.solo ? 2 : 0;
            return Access{hosted.options.password.substr(0, 9), static_cast<int>(hosted.options.maxPlayers) + keptFree};
        });
        std::filesystem::path downloads = game.process.mapCacheDir;
        if (downloads.empty()) {
            // Not the shared, foreseeable temporary folder: one of our own (0700).
            if (game.botMapsFolder.empty())
                game.botMapsFolder = privateBotMapsFolder();
            downloads = game.botMapsFolder;
        }
        const HostedGame hosted(*game.localHost);
        qor::bot::SquadOptions options =
            localSquadOptions(hosted, access.password, access.limit, game.process.gameDir / "maps", downloads);
        options.minDifficulty = static_cast<std::uint8_t>(game.easiestBot);
        options.maxDifficulty = static_cast<std::uint8_t>(game.hardestBot);
        qor::bot::SquadSeams seams;
        seams.makeSearch = finderSearch;
        game.localBots = std::make_unique<LocalBots>(std::move(options), game.process.things, *game.itemKinds, seams);
        logLine(
            fmt::format("bots: for our game at {}", qor::net::endpointText({hosted.joinAddress(), hosted.joinPort()})));
    }
    game.localBots->post(settingsCommand(static_cast<std::uint8_t>(game.easiestBot),
                                         static_cast<std::uint8_t>(game.hardestBot), std::max(counts[0], 0),
                                         std::max(counts[1], 0), std::max(counts[2], 0)));
}

void pollLocalBots(LiveGame& game) {
    if (!game.localHost) {
        game.localBots.reset();
        game.botCounts = {0, 0, 0};
        game.botsOncePlayerIn.reset();
        return;
    }
    if (game.botsOncePlayerIn &&
        game.localHost->withGame([](qor::server::GameHost& hosted) { return !hosted.awaitingSoloPlayer; })) {
        const std::array<int, 3> counts = *game.botsOncePlayerIn;
        game.botsOncePlayerIn.reset();
        setLocalBots(game, counts, game.easiestBot, game.hardestBot);
    }
    if (game.localBots)
        for (const std::string& line : game.localBots->takeLines())
            logLine(fmt::format("bots: {}", line));
}

BotsPanelState botsPanelState(LiveGame& game) {
    BotsPanelState panel;
    panel.botCounts = game.botCounts;
    panel.easiestBot = game.easiestBot;
    panel.hardestBot = game.hardestBot;
    std::optional<std::int32_t> limit;
    if (game.localHost)
        limit = game.localHost->withGame(
            [](qor::server::GameHost& hosted) { return static_cast<std::int32_t>(hosted.options.maxPlayers); });
    panel.maxBots = maxBotsFor(limit);
    if (game.localBots) {
        std::vector<BotStatusLine> lines;
        for (const qor::bot::BotStatus& s : game.localBots->statuses())
            lines.push_back({s.name, s.state, s.lessons, s.deaths});
        addBotStatuses(panel, lines);
    }
    return panel;
}

std::vector<std::string> localBotNames(LiveGame& game) {
    std::vector<std::string> names;
    if (game.localBots)
        for (const qor::bot::BotStatus& s : game.localBots->statuses())
            names.push_back(s.name);
    return names;
}

} // namespace qorsdl
