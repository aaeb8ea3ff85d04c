// The lobby's watchers (signs, board, portal) and the campfire's offers,
// picks and celebrations.
#include "modes/common/lobby_finder.h"
#include "modes/delve/delve_director.h"
#include "modes/delve_data/delve_data.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <cmath>
#include <random>

namespace qor::server {

namespace {

const detail::LobbyThingTypes& vadovLobbyTypes() {
    static const detail::LobbyThingTypes types = detail::lobbyThingTypes(delveData().things);
    return types;
}

bool ownClient(const GameHost& host, std::uint8_t peer) {
    return host.peerHasExtension(peer);
}

} // namespace

std::uint16_t sparkCoordinate(float value) {
    if (!(value > 0))
        return 0;
    const double whole = std::floor(static_cast<double>(value));
    if (whole >= 4294967296.0)
        return static_cast<std::uint16_t>(std::fmod(whole, 65536.0));
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(whole) & 0xFFFFu);
}

void DelveDirector::watchLobby(GameHost& host) {
    const DelveData& data = delveData();
    if (!watchers_)
        watchers_ = std::make_unique<qor::modes::Watchers>();
    if (lobbyGroup_ < 0) {
        lobbyGroup_ = watchers_->addGroup(
            {},
            [this](const WatchEvent& e) {
                if (!e.object || e.object->destroyed())
                    return;
                rules_->call(
                    rules_->lobbyArrive,
                    {static_cast<double>(e.object->id), lobbyHost_ && ownClient(*lobbyHost_, e.peer) ? 1.0 : 0.0}, {});
            },
            -1);
        for (std::size_t i = 0; i < data.rules.strings.size(); ++i) {
            // A sign speaks its line once as a player comes near, not over
            // and over while he stands there: each saying is a line of the
            // chat besides its bubble, and the repeats filled the chat with
            // the same words.
            const std::int32_t zone = watchers_->addZone(
                lobbyGroup_, 0, 0, qor::modes::Watchers::Zone::Presence, 0, 0, 0, data.near.sign,
                [this, i](const WatchEvent& e) {
                    if (e.kind != WatchEvent::Kind::Enter)
                        return;
                    const std::uint32_t sign = i < signIds_.size() ? signIds_[i] : 0;
                    const ServerObject* object = lobbyHost_ ? lobbyHost_->world().objectById(sign) : nullptr;
                    if (!object || object->destroyed())
                        return;
                    rules_->call(rules_->lobbySign, {static_cast<double>(i + 1), static_cast<double>(sign)}, {});
                });
            signZones_.push_back(zone);
            watchers_->setZoneObject(zone, 0);
        }
        boardZone_ = watchers_->addZone(lobbyGroup_, 0, 0, 0, 0, 0, 0, data.near.board, [this](const WatchEvent& e) {
            if (e.kind != WatchEvent::Kind::Enter || !e.object || e.object->destroyed() || !e.player)
                return;
            const std::string name = e.player->name;
            const double unit = e.object->id;
            const double frame = lobbyFrame_;
            rules_->invoke(
                rules_->lobbyBoard, 0,
                [&](lua_State* L) {
                    lua_pushnumber(L, unit);
                    lua_pushlstring(L, name.data(), name.size());
                    lua_pushnumber(L, frame);
                    return 3;
                },
                [](lua_State*) {});
        });
        watchers_->setZoneObject(boardZone_, 0);
        portalZone_ = watchers_->addZone(lobbyGroup_, 0, 2, 2, 0, 0, 0, data.near.portal,
                                         [this](const WatchEvent&) { rules_->call(rules_->lobbyPortal, {}, {}); });
        watchers_->setZoneObject(portalZone_, 0);
    }
    if (lobbyWatched_)
        return;
    lobbyWatched_ = true;
    const detail::LobbyThingIds found = detail::findLobbyThings(host.world(), vadovLobbyTypes());
    signIds_.assign(signZones_.size(), 0);
    for (std::size_t i = 0; i < signZones_.size(); ++i) {
        signIds_[i] = i < found.signs.size() ? found.signs[i] : 0;
        watchers_->setZoneObject(signZones_[i], signIds_[i]);
    }
    watchers_->setZoneObject(boardZone_, found.board);
    watchers_->setZoneObject(portalZone_, found.portal);
}

void DelveDirector::runCampfire(GameHost& host) {
    const DelveData& data = delveData();
    World& world = host.world();
    const std::uint32_t frame = world.frame;
    std::mt19937 sparks(static_cast<std::uint32_t>(2654435761u * frame + 77u));
    for (std::size_t i = 0; i < celebrations_.size();) {
        Celebration& c = celebrations_[i];
        const std::uint32_t d = frame - static_cast<std::uint32_t>(c.start);
        if (d > data.every.celebration) {
            if (ServerObject* effect = world.objectById(c.objectId))
                world.deleteObject(*effect);
            celebrations_.erase(celebrations_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (data.every.sparks != 0 && d % data.every.sparks == 0)
            for (int n = 0; n < 2; ++n) {
                const std::uint32_t r1 = sparks(), r2 = sparks(), r3 = sparks();
                const float x = c.x + static_cast<float>(static_cast<int>(r1 % 121) - 60);
                const float y = c.y - 70 + static_cast<float>(d) + static_cast<float>(static_cast<int>(r2 % 31) - 15);
                const std::uint16_t sx = sparkCoordinate(x), sy = sparkCoordinate(y);
                world.queueMessage({static_cast<std::uint8_t>(0x81 + (r3 & 3)), static_cast<std::uint8_t>(sx & 0xFF),
                                    static_cast<std::uint8_t>(sx >> 8), static_cast<std::uint8_t>(sy & 0xFF),
                                    static_cast<std::uint8_t>(sy >> 8)},
                                   0, 0xFFFFFFFFu);
            }
        ++i;
    }
    const bool fire =
        (level_.room == kRoomCampfire || (level_.mystery && *level_.mystery == kMysteryFire)) && !spots_.centre.empty();
    if (!fire) {
        campfireOffers_.clear();
        return;
    }
    const float fx = spots_.centre.front().x, fy = spots_.centre.front().y;
    if (!campfireWatched_) {
        campfireWatched_ = true;
        if (!watchers_)
            watchers_ = std::make_unique<qor::modes::Watchers>();
        if (campfireGroup_ < 0)
            campfireGroup_ = watchers_->addGroup({}, {}, -1);
        watchers_->clearGroup(campfireGroup_);
        watchers_->addZone(campfireGroup_, 0, 0x15, 0, 0, fx, fy, data.near.campfire,
                           [this](const WatchEvent& e) { atCampfire(e); });
    }
    if (!campfireOffers_.empty()) {
        const float r2 = data.near.campfire * data.near.campfire;
        for (const auto& [peer, player] : host.clients) {
            ServerObject* unit = world.objectById(player.objectId);
            if (!unit || !unit->playerData || !player.inGame)
                continue;
            const auto offer = campfireOffers_.find(unit->id);
            if (offer == campfireOffers_.end())
                continue;
            const float dx = unit->x - fx, dy = unit->y - fy;
            const bool observing = (unit->playerData->stateFlags & 1u) != 0;
            if (dx * dx + dy * dy >= r2 || unit->health == 0 || observing) {
                campfireOffers_.erase(offer);
                host.sendExtensionMessage(peer, delvemap::campfireOfferMessage({}));
            }
        }
    }
    watchers_->update(campfireGroup_, host, frame);
}

void DelveDirector::atCampfire(const WatchEvent& event) {
    const bool own = lobbyHost_ && event.player ? ownClient(*lobbyHost_, event.peer) : false;
    const double unit = event.object ? event.object->id : 0;
    rules_->invoke(
        rules_->atCampfire, 0,
        [&](lua_State* L) {
            lua_pushnumber(L, static_cast<double>(event.kind));
            lua_pushnumber(L, event.peer);
            lua_pushnumber(L, unit);
            lua_pushboolean(L, own ? 1 : 0);
            return 4;
        },
        [](lua_State*) {});
}

bool DelveDirector::upgrade(GameHost& host, std::uint8_t peer, ServerObject& unit, std::uint8_t spell) {
    if (!campfireOffers_.count(unit.id) || !unit.playerData || unit.destroyed())
        return false;
    const auto client = host.clients.find(peer);
    const std::string* name = client == host.clients.end() ? nullptr : &client->second.name;
    bool raised = false;
    rules_->invoke(
        rules_->campfireUpgrade, 1,
        [&](lua_State* L) {
            lua_pushnumber(L, peer);
            lua_pushnumber(L, unit.id);
            if (name)
                lua_pushlstring(L, name->data(), name->size());
            else
                lua_pushnil(L);
            lua_pushnumber(L, spell);
            return 4;
        },
        [&](lua_State* L) { raised = lua_toboolean(L, -1) != 0; });
    return raised;
}

void DelveDirector::celebrate(World& world, const ServerObject& unit, std::uint32_t frame) {
    world.playSound(902, unit);
    std::uint32_t id = 0;
    if (ServerObject* effect = world.createObject(*things_, "LevelUp", unit.x, unit.y)) {
        effect->createdFrame = frame;
        id = effect->id;
    }
    celebrations_.push_back({unit.x, unit.y, static_cast<std::int32_t>(frame), id});
}

} // namespace qor::server
