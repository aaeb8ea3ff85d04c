// The map polygon each player stands in: its exit and entry handlers when the
// player walks from one into another, and the secret areas found in quests.

#include "server/players/awards.h"
#include "server/world/world.h"

#include "qor/core/float_to_int.h"
#include "qor/net/game_messages.h"

namespace qor::server {

namespace {

constexpr std::uint32_t unplaced = 0xDEADFACE;

void runPolygonHandler(Fight& fight, const MapPolygon& polygon, bool entry, std::uint32_t caller) {
    World& w = fight.world;
    if (!w.mapScript)
        return;
    const HandlerAtom* atom = entry ? polygon.enterAtom : polygon.exitAtom;
    const std::int32_t number = entry ? polygon.enterNumber : polygon.exitNumber;
    ScriptHandlerSlot slot{static_cast<std::uint32_t>(number), 0, atom};
    w.seams->script->runScriptHandler(fight, slot, caller, 0);
}

} // namespace

void World::updatePlayerRegion(Fight& fight, ServerObject& unit) {
    if (!unit.playerData)
        return;
    PlayerData& p = *unit.playerData;
    if (p.region != unplaced && unit.x == unit.prevX && unit.y == unit.prevY)
        return;
    const std::uint32_t now = polygonAt(floatToInt32(static_cast<double>(unit.x)),
                                        floatToInt32(static_cast<double>(unit.y)), p.region, false);
    if (now == 0 || now == p.region)
        return;
    MapPolygon& entered = polygons[now - 1];
    if (p.region == unplaced) {
        p.region = now;
        p.regionTag = entered.minimapGroup;
        return;
    }
    if (p.region >= 1 && p.region <= polygons.size())
        runPolygonHandler(fight, polygons[p.region - 1], false, unit.id);
    const std::uint32_t slotBit = 1u << (p.slot & 31);
    if (!(entered.visitedSlots & slotBit) && (entered.flags & 0x1) && (flags & world_flag::Quest)) {
        seams->quest->countSecret(*this, unit);
        queueMessage(informStringMessage("GeneralPrint:SecretFound", 0), 1, unit.id);
        seams->sound->playSound(*this, unit, 904); // SecretFound
        const auto notice = net::encodeToBytes(net::InformPlayerFoundSecret{unit.id & 0xFFFF});
        for (auto& [id, o] : objects)
            if (&o != &unit && o.playerData)
                queueMessage(notice, 1, id);
        entered.flags &= ~0x1u;
    }
    entered.visitedSlots |= slotBit;
    // The entry handler may change the polygon list: the polygon is looked
    // up again by number.
    runPolygonHandler(fight, polygons[now - 1], true, unit.id);
    p.region = now;
    p.regionTag = now <= polygons.size() ? polygons[now - 1].minimapGroup : 0;
}

} // namespace qor::server
