#include "server/world/camper_alarm.h"

#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/net/game_messages.h"
#include "qor/tables/game_data.h"

#include <algorithm>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

std::vector<std::uint8_t> interestingIdMessage(const ServerObject& object, bool mark) {
    return net::encodeToBytes(
        net::InterestingId{object.networkNumber(), object.typeId, static_cast<std::uint8_t>(mark ? 1 : 2), 2});
}

void World::monitor(ServerObject& player, ServerObject& object, std::uint32_t kinds) {
    if (!player.playerData)
        return;
    auto& list = player.playerData->monitored;
    for (MonitoredObject& m : list)
        if (m.id == object.id) {
            m.kinds |= kinds;
            return;
        }
    list.insert(list.begin(), MonitoredObject{object.id, kinds});
    object.stateBits |= 0x1;
}

void World::unmonitor(ServerObject& player, ServerObject& object, std::uint32_t kinds) {
    if (!player.playerData)
        return;
    auto& list = player.playerData->monitored;
    const auto it = std::find_if(list.begin(), list.end(), [&](const MonitoredObject& m) { return m.id == object.id; });
    if (it == list.end())
        return;
    it->kinds &= ~kinds;
    if (it->kinds != 0)
        return;
    list.erase(it);
    // The bit says some player monitors the object: it stays while another
    // player's list still holds it.
    for (const ServerObject* other : playersHeld()) {
        if (!other->playerData)
            continue;
        const auto& theirs = other->playerData->monitored;
        if (std::any_of(theirs.begin(), theirs.end(), [&](const MonitoredObject& m) { return m.id == object.id; }))
            return;
    }
    object.stateBits &= ~0x1u;
}

void World::monitorForAll(ServerObject& object, std::uint32_t kinds) {
    std::vector<ServerObject*> players;
    for (ServerObject* p : playersHeld())
        if (!p->hasFlag(DESTROYED))
            players.push_back(p);
    for (ServerObject* p : players)
        monitor(*p, object, kinds);
}

void World::unmonitorForAll(ServerObject& object, std::uint32_t kinds) {
    std::vector<ServerObject*> players;
    for (ServerObject* p : playersHeld())
        if (p->playerData && !p->hasFlag(DESTROYED))
            players.push_back(p);
    for (ServerObject* p : players)
        unmonitor(*p, object, kinds);
}

std::vector<ServerObject*> World::playersBySlot() {
    std::vector<ServerObject*> scratch;
    const auto& all = playersBySlot(scratch);
    std::vector<ServerObject*> out;
    out.reserve(all.size());
    for (ServerObject* p : all)
        if (p && p->playerData && p->hasClass(PLAYER))
            out.push_back(p);
    return out;
}

void World::sendInterestingIdToAll(const ServerObject& object, bool mark) {
    const auto bytes = interestingIdMessage(object, mark);
    for (const ServerObject* p : playersBySlot())
        queueMessage(bytes, 1, p->id);
}

namespace {

bool takesPart(const ServerObject& unit) {
    return !unit.hasFlag(DEAD | DESTROYED) && !(unit.playerData->inputLock & 0x1);
}

} // namespace

void World::camperAlarm(std::uint32_t now, std::uint32_t& camperCheckFrame) {
    if (!(flags & (world_flag::CaptureTheFlag | world_flag::Elimination)) && !(ruleFlags & 0x2000))
        return;
    static qor::things::GameDataKey radiusKey("CamperRadiusSq");
    static qor::things::GameDataKey startKey("CamperStartTime");
    static qor::things::GameDataKey fadeKey("CamperFadeTime");
    const double radiusSq = qor::things::gameNumberByKey(gameData, radiusKey, flags, 0);
    const auto frames = [&](qor::things::GameDataKey& key) {
        return static_cast<std::uint32_t>(
            floatToInt32(static_cast<double>(qor::things::gameNumberByKey(gameData, key, flags, 0))));
    };
    const std::uint32_t start = frames(startKey);
    const std::uint32_t fade = frames(fadeKey);
    const std::vector<ServerObject*> players = playersBySlot();

    if (now - camperCheckFrame > start) {
        for (ServerObject* unit : players) {
            if (!takesPart(*unit))
                continue;
            PlayerData& p = *unit->playerData;
            const double dx = static_cast<double>(unit->x) - static_cast<double>(p.camperCheckPos[0]);
            const double dy = static_cast<double>(unit->y) - static_cast<double>(p.camperCheckPos[1]);
            if (dx * dx + dy * dy < radiusSq)
                p.camperSeen = now;
            p.camperCheckPos = {unit->x, unit->y};
        }
        camperCheckFrame = now;
    }
    for (ServerObject* unit : players) {
        if (!takesPart(*unit))
            continue;
        PlayerData& p = *unit->playerData;
        const std::uint32_t still = camperCheckFrame - p.camperSeen;
        if (still > fade) {
            if (p.camperMarked) {
                sendInterestingIdToAll(*unit, false);
                p.camperMarked = 0;
            }
        } else if (!p.camperMarked) {
            if (!(flags & world_flag::CaptureTheFlag) || (p.weaponClasses & 0x1)) // carries a flag
                seams->sound->playSound(*this, *unit, 774);                       // BigBell
            sendInterestingIdToAll(*unit, true);
            p.camperMarked = 1;
        }
    }
}

void World::resetCamper(ServerObject& unit, std::uint32_t atFrame) {
    if (!unit.playerData || !unit.hasClass(PLAYER))
        return;
    PlayerData& p = *unit.playerData;
    p.camperSeen = atFrame;
    p.camperCheckPos = {0, 0};
    if (p.camperMarked)
        sendInterestingIdToAll(unit, false);
    p.camperMarked = 0;
}

} // namespace qor::server
