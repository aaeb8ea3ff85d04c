#include "qorsdl/src/app/hosting_services.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/local_bots_setup.h"
#include "qorsdl/src/hosting/server_settings.h"

#include "qor/lobby/game_info.h"
#include "qor/lobby/host_listing.h"
#include "qor/net/port_mapper.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <exception>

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

void readServerSettings(App& app, HostSettings& s) {
    s.updateRate = app.process.settings.serverUpdateRate;
    s.mapVote = app.process.settings.serverMapVote ? 1 : 0;
    if (!app.process.config)
        return;
    const qor::config::Config& stock = *app.process.config;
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

std::unique_ptr<LocalHost> makeLocalHost(App& app, const HostSettings& settings) {
    HostSettings copy = settings;
    copy.exactMaths = app.process.settings.exactMaths;
    return std::make_unique<LocalHost>(app.process.things, &app.process.modifiers, app.process.gameData,
                                       app.process.strings.get(), app.process.gameDir, copy);
}

void resetPortMapping(App& app, bool map) {
    if (app.game.portMapper)
        qor::net::PortMapper::retire(std::move(app.game.portMapper));
    app.game.upnpNoticeShown = false;
    // The command line's loopback switch and the host's own socket both
    // decide: a host that only this machine can reach has nothing to map.
    if (app.game.localHost && map && !app.process.options.loopback && !app.game.localHost->loopbackOnly())
        app.game.portMapper = std::make_unique<qor::net::PortMapper>(app.game.localHost->boundPort());
}

ListingDecision listingDecision(App& app, bool wanted) {
    return decideListing(app.front.onlineLogin ? &*app.front.onlineLogin : nullptr, app.process.lobbyAllowed, wanted);
}

void startListing(App& app, const std::string& name, const std::string& password) {
    app.game.listing = std::make_unique<qor::lobby::HostListing>(
        name, password, static_cast<std::int32_t>(SDL_GetTicks()), kListingJoinValue, app.process.lobbySettings);
    app.game.nextListingInfoAt = 0;
    app.game.listingWatch = ListingWatch{};
}

void reportPortInUse(App& app) {
    if (!app.game.localHost)
        return;
    const std::uint16_t requested = static_cast<std::uint16_t>(app.game.localHost->portWord() >> 16);
    if (const auto notice = portInUseNotice(requested, app.game.localHost->boundPort()))
        logLine(fmt::format("hosting: {}", *notice));
}

qor::lobby::GameInfo hostedGameRecord(LocalHost& host, const std::vector<std::string>& botNames) {
    qor::lobby::GameInfo record;
    record.extraBytes.fill(0xFF);
    record.extraWordA = 0xFFFFFFFFu;
    record.extraWordB = 0xFFFFFFFFu;
    record.endpoint.port = qor::lobby::kDefaultGamePort;
    host.withGame([&](qor::server::GameHost& hosted) {
        record = qor::lobby::gameInfoFromServerInfo(hosted.transport.serverInfo, record.endpoint);
        std::uint32_t players = 0;
        for (const auto& [peer, player] : hosted.clients)
            if (std::find(botNames.begin(), botNames.end(), cutName(player.name)) == botNames.end())
                ++players;
        record.players = players;
    });
    record.endpoint.port = host.boundPort();
    return record;
}

void updateListing(App& app) {
    const std::uint64_t now = SDL_GetTicks();
    if (now >= app.game.nextListingInfoAt) {
        app.game.nextListingInfoAt = now + kListingRefreshMs;
        const qor::lobby::GameInfo record = hostedGameRecord(*app.game.localHost, localBotNames(app));
        std::array<std::uint8_t, qor::lobby::kGameRecordSize> bytes{};
        qor::lobby::encodeGameRecord(bytes, record, 0);
        app.game.listing->update(bytes.data(), bytes.size());
    }
    app.game.listing->poll(static_cast<std::int32_t>(now));
    if (const auto line = app.game.listingWatch.listedChange(app.game.listing->listed()))
        logLine(*line);
    if (const auto line = app.game.listingWatch.errorChange(app.game.listing->status()))
        logLine(*line);
}

void pollHosting(App& app) {
    if (!app.game.localHost)
        return;
    app.game.localHost->pump();
    if (const auto error = app.game.localHost->takeError())
        logLine(fmt::format("hosting: {}", *error));
    try {
        for (const std::string& line : app.game.localHost->takeLines())
            logLine(fmt::format("host: {}", line));
        if (app.game.listing)
            updateListing(app);
    } catch (const std::exception& e) {
        logLine(fmt::format("hosting: {}", e.what()));
    }
}

void reportPortMapping(App& app) {
    if (!app.game.localHost) {
        if (app.game.portMapper)
            qor::net::PortMapper::retire(std::move(app.game.portMapper));
        app.game.upnpNoticeShown = false;
        return;
    }
    if (!app.game.portMapper || app.game.upnpNoticeShown)
        return;
    const int outcome = app.game.portMapper->state();
    if (outcome == qor::net::PortMapper::kWorking)
        return;
    if (outcome == qor::net::PortMapper::kMapped) {
        logLine(fmt::format("UPnP: {}", app.game.portMapper->status()));
        app.game.upnpNoticeShown = true;
        return;
    }
    // A failure is told once the player is in the game, where the notice is seen.
    if (!app.game.session || app.game.session->client.state != qor::client::ClientState::InGame)
        return;
    const std::string port = std::to_string(app.game.portMapper->port());
    const std::string message = app.game.portMapper->status();
    logLine(fmt::format("UPnP: port {} not mapped: {}", port, message));
    app.game.systemMessage("Players outside your network may not be able to join: forward UDP port " + port +
                           " on your router to this computer (UPnP: " + message + ").");
    app.game.upnpNoticeShown = true;
}

} // namespace qorsdl
