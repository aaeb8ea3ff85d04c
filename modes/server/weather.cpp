// The scripts' weather (see weather.h).
#include "modes/server/weather.h"

#include "modes/script/ui_messages.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "server/host/game_host.h"

#include <lua.hpp>

#include <cmath>

namespace qor::modes::script {

namespace {

constexpr std::size_t kBusyAbove = 23;
constexpr double kNudge = 0.0000001;

bool inPlay(const qor::server::GameHost& host, std::uint8_t peer) {
    return host.clients.count(peer) && !host.noticeClients.count(peer);
}

std::uint8_t unitByte(double fraction) {
    return static_cast<std::uint8_t>(std::floor(fraction * 255 + 0.5 + kNudge));
}

// A number field of the table at idx: fallback when nil, else within low
// and high ("qor.weather: " and the text otherwise).
double weatherNumber(lua_State* L, int table, const char* field, double low, double high, double fallback,
                     const char* text) {
    lua_getfield(L, table, field);
    double value = fallback;
    if (!lua_isnil(L, -1)) {
        value = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : NAN;
        if (!(value >= low && value <= high))
            luau::luaL_error(L, "qor.weather: %s", text);
    }
    lua_pop(L, 1);
    return value;
}

} // namespace

bool peerTakesModeMessages(const qor::server::GameHost& host, std::uint8_t peer, std::uint16_t level) {
    if (!inPlay(host, peer))
        return false;
    const qor::net::HostTransport::Peer* record = host.clientRecord(peer);
    return record && record->extended && (record->features & 0x1) != 0 && record->level >= level;
}

bool channelBusy(const qor::server::GameHost& host, std::uint8_t peer) {
    return host.reliableBacklog(peer) > kBusyAbove;
}

std::vector<std::uint8_t> makeWeatherMessage(const Weather& weather, std::uint16_t fade) {
    std::vector<std::uint8_t> payload{weather.kind, weather.strength};
    appendU16(payload, weather.angle);
    payload.push_back(weather.speed);
    appendU16(payload, fade);
    return *makeModeMessage(kModeUiCode, UiMessageKind::Weather, payload);
}

void ModeWeather::set(const qor::server::GameHost* host, std::optional<std::uint8_t> peer, const Weather& weather,
                      std::uint16_t fadeFrames) {
    active = true;
    pending = true;
    if (peer) {
        if (!host || !inPlay(*host, *peer))
            return;
        auto [it, made] = peers.try_emplace(*peer);
        it->second.wanted = weather;
        it->second.fade = fadeFrames;
        return;
    }
    everyone = weather;
    fade = fadeFrames;
    for (auto& [number, entry] : peers) {
        entry.wanted = weather;
        entry.fade = fadeFrames;
    }
    if (host)
        for (const auto& [number, player] : host->clients)
            if (!host->noticeClients.count(number) && !peers.count(number))
                peers[number] = PeerWeather{everyone, fade, {}, false, false};
}

void ModeWeather::send(qor::server::GameHost& host) {
    if (!pending)
        return;
    pending = false;
    for (auto& [peer, entry] : peers) {
        if (entry.wanted == entry.sent || !peerTakesModeMessages(host, peer))
            continue;
        if (channelBusy(host, peer)) {
            pending = true;
            continue;
        }
        const std::vector<std::uint8_t> message = makeWeatherMessage(entry.wanted, entry.fresh ? 0 : entry.fade);
        if (host.sendReliable(peer, message)) {
            entry.sent = entry.wanted;
            entry.fresh = false;
            entry.sentOnce = true;
        }
    }
}

void ModeWeather::resend(const qor::server::GameHost& host, std::uint8_t peer) {
    if (!active || !inPlay(host, peer))
        return;
    auto [it, made] = peers.try_emplace(peer, PeerWeather{everyone, fade, {}, false, false});
    it->second.sent = Weather{};
    it->second.fresh = true;
    pending = true;
}

void ModeWeather::clear(qor::server::GameHost* host) {
    if (host)
        for (const auto& [peer, entry] : peers)
            if (entry.sentOnce && peerTakesModeMessages(*host, peer))
                host->sendReliable(peer, makeWeatherMessage(Weather{}, 0));
    *this = ModeWeather{};
}

void ModeWeather::dropPeer(std::uint8_t peer) {
    peers.erase(peer);
}

int qorWeather(lua_State* L) {
    std::optional<std::uint8_t> peer;
    if (!lua_isnoneornil(L, 1)) {
        const double number = lua_type(L, 1) == LUA_TNUMBER ? lua_tonumber(L, 1) : NAN;
        if (!(number >= 0 && number <= 255) || std::floor(number) != number)
            ::luaL_argerror(L, 1, "a player's peer, or nil for everyone");
        peer = static_cast<std::uint8_t>(number);
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    Weather weather;
    lua_getfield(L, 2, "kind");
    std::size_t size = 0;
    const char* kind = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &size) : nullptr;
    const std::string_view name = kind ? std::string_view(kind, size) : std::string_view();
    if (name == "none")
        weather.kind = 0;
    else if (name == "rain")
        weather.kind = 1;
    else if (name == "snow")
        weather.kind = 2;
    else if (name == "storm")
        weather.kind = 3;
    else
        luau::luaL_error(L, R"(qor.weather: kind is "rain", "snow", "storm" or "none")");
    lua_pop(L, 1);
    const double strength = weatherNumber(L, 2, "strength", 0, 1, 1, "strength is a number 0-1");
    const double fade = weatherNumber(L, 2, "fade", 0, 65535, 0, "fade is a whole number of frames, 0-65535");
    if (std::floor(fade) != fade)
        luau::luaL_error(L, "qor.weather: fade is a whole number of frames, 0-65535");
    double angle = 0, speed = 0;
    lua_getfield(L, 2, "wind");
    if (lua_istable(L, -1)) {
        const int wind = lua_gettop(L);
        angle = weatherNumber(L, wind, "angle", -1000000000, 1000000000, 0,
                              "wind.angle is a number of degrees (clockwise on screen, 0 up)");
        speed = weatherNumber(L, wind, "speed", 0, 1, 0, "wind.speed is a number 0-1");
    } else if (!lua_isnil(L, -1)) {
        luau::luaL_error(L, "qor.weather: wind is a table {angle = degrees, speed = 0..1}");
    }
    lua_pop(L, 1);
    weather.strength = weather.kind == 0 ? 0 : unitByte(strength);
    long double turn = std::fmod(static_cast<long double>(angle), 360.0L) / 360.0L;
    if (turn < 0)
        turn += 1;
    weather.angle =
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::floor(turn * 65536 + 0.5L + kNudge)) & 0xFFFF);
    weather.speed = unitByte(speed);
    ScriptedMode::Impl& mode = toolboxMode(L);
    mode.services.weather.set(mode.host, peer, weather, static_cast<std::uint16_t>(fade));
    return 0;
}

} // namespace qor::modes::script
