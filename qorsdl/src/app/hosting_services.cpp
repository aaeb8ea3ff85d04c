#include "qorsdl/src/app/hosting_services.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/local_bots_setup.h"
#include "qorsdl/src/hosting/join_address.h"
#include "qorsdl/src/hosting/server_settings.h"

#include "qor/lobby/game_info.h"
#include "qor/lobby/host_listing.h"
#include "qor/net/port_mapper.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace qorsdl {

namespace {

// The fixed value the listing's game channel is made with.
constexpr std::uint32_t kListingJoinValue = 0x00D400C0;
constexpr std::uint64_t kListingRefreshMs = 2000;

std::string cutName(const std::string& name) {
    std::string cut = name.substr(0, std::min(name.find('\0'), std::size_t{22}));
    return cut;
}

} // namespace

void readServerSettings(Process& process, HostSettings& s) {
    s.updateRate = process.settings.serverUpdateRate;
    s.mapVote = process.settings.serverMapVote ? 1 : 0;
    if (!process.config)
        return;
    const qor::config::Config& stock = *process.config;
    if (const auto name = stock.get("ServerName"))
        s.serverName = name->substr(0, kServerNameLength);
    if (const auto limit = maxPlayersSetting(stock.get("MaxPlayers")))
        s.maxPlayers = static_cast<int>(*limit);
    if (const auto password = stock.get("SysopPassword"))
        s.sysopPassword = *password;
    s.sendMotd = settingSwitch(stock.get("SendMessageOfTheDay"));
    s.mapCycle = settingSwitch(stock.get("MapCycle"));
    s.itemRespawn = settingSwitch(stock.get("ItemRespawn"));
    s.camperAlarm = settingSwitch(stock.get("CamperAlarm"));
    if (const auto lessons = settingList(stock, "LessonLimit"); !lessons.empty()) {
        const auto slots = limitSlots(lessons, 999);
        for (std::size_t i = 0; i < 5; ++i)
            s.lessonLimits[i] = static_cast<std::uint16_t>(slots[i]);
        s.lessonLimitsSet = true;
    }
    if (const auto times = settingList(stock, "TimeLimit"); !times.empty()) {
        const auto slots = limitSlots(times, 255);
        for (std::size_t i = 0; i < 5; ++i)
            s.timeLimits[i] = static_cast<std::uint8_t>(slots[i]);
        s.timeLimitsSet = true;
    }
}

HostSettings hostSettingsOf(const Process& process, HostSettings settings) {
    settings.exactMaths = process.settings.exactMaths;
    // The community site that publishes the leaderboards is where players
    // get this program's client too: the one address a host names.
    settings.webHub = process.settings.leaderboardSite;
    return settings;
}

std::unique_ptr<LocalHost> makeLocalHost(Process& process, const HostSettings& settings) {
    const HostSettings copy = hostSettingsOf(process, settings);
    return std::make_unique<LocalHost>(process.things, &process.modifiers, process.gameData, process.strings.get(),
                                       process.gameDir, copy);
}

void resetPortMapping(LiveGame& game, bool map) {
    if (game.portMapper)
        qor::net::PortMapper::retire(std::move(game.portMapper));
    game.upnpNoticeShown = false;
    // The command line's loopback switch and the host's own socket both
    // decide: a host that only this machine can reach has nothing to map.
    if (game.localHost && map && !game.process.options.loopback && !game.localHost->loopbackOnly())
        game.portMapper = std::make_unique<qor::net::PortMapper>(game.localHost->boundPort());
}

ListingDecision listingDecision(FrontMenus& front, bool wanted) {
    return decideListing(front.onlineLogin ? &*front.onlineLogin : nullptr, front.process.lobbyAllowed, wanted);
}

void startListing(LiveGame& game, const std::string& name, const std::string& password) {
    game.listing = std::make_unique<qor::lobby::HostListing>(name, password, static_cast<std::int32_t>(SDL_GetTicks()),
                                                             kListingJoinValue, game.process.lobbySettings);
    game.nextListingInfoAt = 0;
    game.listingWatch = ListingWatch{};
    game.listingNotice.clear();
}

void reportPortInUse(LiveGame& game) {
    if (!game.localHost)
        return;
    const std::uint16_t requested = static_cast<std::uint16_t>(game.localHost->portWord() >> 16);
    if (const auto notice = portInUseNotice(requested, game.localHost->boundPort())) {
        logLine(fmt::format("hosting: {}", *notice));
        if (game.process.console)
            game.process.console->print(*notice, 6);
    }
}

qor::lobby::GameInfo gameRecordOfSummary(const qor::server::ListingSummary& summary) {
    qor::lobby::GameInfo record;
    record.name = summary.name;
    record.map = summary.map;
    record.endpoint.port = summary.port;
    record.players = summary.players;
    record.maxPlayers = summary.maxPlayers;
    record.gameFlags = summary.modes;
    record.access = summary.access;
    record.statusLow = summary.refusedClasses;
    // The record keeps a ping bound in 16 bits; 0 and 0xFFFF stand for none.
    const auto bound = [](const std::optional<std::int64_t>& ping) -> std::optional<std::uint16_t> {
        if (ping && *ping >= 1 && *ping <= 0xFFFE)
            return static_cast<std::uint16_t>(*ping);
        return std::nullopt;
    };
    record.optionalA = bound(summary.minPing);
    record.optionalB = bound(summary.maxPing);
    record.questValue = static_cast<std::uint32_t>(summary.questStage);
    record.channel = summary.textA;
    record.hostLogin = summary.textB;
    record.extraByte = summary.flag;
    record.extraBytes = summary.filler;
    record.extraWordA = static_cast<std::uint32_t>(summary.last);
    record.extraWordB = static_cast<std::uint32_t>(summary.last);
    return record;
}

qor::lobby::GameInfo hostedGameRecord(LocalHost& host, const std::vector<std::string>& botNames) {
    qor::lobby::GameInfo record;
    host.withGame([&](qor::server::GameHost& hosted) {
        record = gameRecordOfSummary(hosted.listingSummary());
        std::uint32_t players = 0;
        for (const auto& [peer, player] : hosted.clients)
            if (std::find(botNames.begin(), botNames.end(), cutName(player.name)) == botNames.end())
                ++players;
        record.players = players;
    });
    record.endpoint.port = host.boundPort();
    return record;
}

void updateListing(LiveGame& game) {
    const std::uint64_t now = SDL_GetTicks();
    if (now >= game.nextListingInfoAt) {
        game.nextListingInfoAt = now + kListingRefreshMs;
        const qor::lobby::GameInfo record = hostedGameRecord(*game.localHost, localBotNames(game));
        std::array<std::uint8_t, qor::lobby::kGameRecordSize> bytes{};
        qor::lobby::encodeGameRecord(bytes, record, 0);
        game.listing->update(bytes.data(), bytes.size());
    }
    game.listing->poll(static_cast<std::int32_t>(now));
    if (const auto line = game.listingWatch.listedChange(game.listing->listed()))
        logLine(*line);
    if (const auto line = game.listingWatch.errorChange(game.listing->status())) {
        logLine(*line);
        if (game.listing->status() == qor::lobby::ListingSession::kUnsupportedText)
            game.listingNotice =
                "This lobby server lists no games: players there won't see this one. They can "
                "join it by address: " +
                joinAddressToGive(game.localHost->loopbackOnly(), game.localHost->boundPort()) + ".";
    }
    tellListingNotice(game);
}

// Only three lines are drawn over the game, and the arrival brings its own
// (the join, the map's greeting): a notice told before the player is in the
// game is pushed off before the map is up, so it waits until then.
void tellListingNotice(LiveGame& game) {
    if (game.listingNotice.empty() || !game.session || game.session->client.state != qor::client::ClientState::InGame ||
        game.gameEnteredAt == 0)
        return;
    game.systemMessage(std::exchange(game.listingNotice, {}));
}

void pollHosting(LiveGame& game) {
    if (!game.localHost)
        return;
    game.localHost->pump();
    if (const auto error = game.localHost->takeError())
        logLine(fmt::format("hosting: {}", *error));
    try {
        for (const std::string& line : game.localHost->takeLines()) {
            logLine(fmt::format("host: {}", line));
            if (game.process.console)
                game.process.console->print(line, 4);
        }
        if (game.listing)
            updateListing(game);
    } catch (const std::exception& e) {
        logLine(fmt::format("hosting: {}", e.what()));
    }
}

void reportPortMapping(LiveGame& game) {
    if (!game.localHost) {
        if (game.portMapper)
            qor::net::PortMapper::retire(std::move(game.portMapper));
        game.upnpNoticeShown = false;
        return;
    }
    if (!game.portMapper || game.upnpNoticeShown)
        return;
    const int outcome = game.portMapper->state();
    if (outcome == qor::net::PortMapper::kWorking)
        return;
    if (outcome == qor::net::PortMapper::kMapped) {
        logLine(fmt::format("UPnP: {}", game.portMapper->status()));
        game.upnpNoticeShown = true;
        return;
    }
    // A failure is told once the player is in the game, where the notice is seen.
    if (!game.session || game.session->client.state != qor::client::ClientState::InGame)
        return;
    const std::string port = std::to_string(game.portMapper->port());
    const std::string message = game.portMapper->status();
    logLine(fmt::format("UPnP: port {} not mapped: {}", port, message));
    game.systemMessage("Players outside your network may not be able to join: forward UDP port " + port +
                       " on your router to this computer (UPnP: " + message + ").");
    game.upnpNoticeShown = true;
}

void endHosting(LiveGame& game) {
    game.listing.reset();
    if (game.localHost)
        LocalHost::finish(game.localHost);
    game.localHost.reset();
    reportPortMapping(game);
}

} // namespace qorsdl
