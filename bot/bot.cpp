#include "bot/bot.h"

#include "qor/things/thing_db.h"
#include "qor/things/thing_type.h"

#include <cmath>

namespace qor::bot {

namespace {
constexpr std::uint32_t kClassElevator = 1u << 14;
constexpr std::uint32_t kClassFlag = 1u << 28;
} // namespace

Bot::Bot(qor::client::PlayerProfile profile, const qor::things::ThingDb* things, const ItemKinds* kinds,
         std::filesystem::path mapsFolder, std::filesystem::path downloadFolder, std::unique_ptr<Brain>& newBrain)
    : client(std::move(profile), things, std::move(mapsFolder), std::move(downloadFolder)),
      body(&client),
      brain(std::move(newBrain)),
      itemKinds(kinds) {}

void Bot::rebuildMapLists() {
    mapItems.clear();
    flagBases.clear();
    mapObelisks.clear();
    mapLifts.clear();
    static const ItemKinds empty;
    const ItemKinds& kinds = itemKinds ? *itemKinds : empty;
    const qor::things::ThingDb* things = client.things;
    for (const qor::client::MapObject& object : client.mapObjects) {
        const bool inTable = object.type >= 1 && object.type <= kinds.kinds.size();
        if (!inTable && !things)
            continue;
        const ItemKind& e = kinds.of(object.type);
        if (e.kind != 0 && !e.missile) {
            const std::uint8_t usable = (e.classMask >> (client.profile.playerClass & 7)) & 1;
            mapItems.push_back({0, object.type, e.kind, object.x, object.y, usable, e.value, e.slot});
        }
        std::uint32_t classBits = 0;
        if (things && object.type >= 1 && object.type <= things->types.size())
            classBits = things->types[object.type - 1u].classBits();
        if ((classBits & kClassFlag) && object.headerByte != 0)
            flagBases.push_back({object.headerByte, object.x, object.y});
        const auto extent = static_cast<std::uint16_t>(object.extent & 0x7FFF);
        if (e.obelisk)
            mapObelisks.push_back({extent, object.x, object.y, object.headerByte, e.obeliskUpdate});
        if (classBits & kClassElevator)
            mapLifts.push_back({extent, object.x, object.y, 1});
    }
}

void Bot::step(std::uint32_t now) {
    const std::int64_t inputFrame = client.inputRecord.ticks;
    if (inputFrame != lastInputFrame) {
        lastInputFrame = inputFrame;
        if (client.mapsLoaded != mapSerial) {
            mapSerial = client.mapsLoaded;
            rebuildMapLists();
        }
        static const ItemKinds empty;
        view.refresh(client, itemKinds ? *itemKinds : empty, spellCache);
        view.halted = halted;
        view.mapItems = &mapItems;
        view.flagBases = &flagBases;
        for (const MapObelisk& o : mapObelisks) {
            ObeliskSpot spot{o.x, o.y, o.team, o.givesByStanding, 0, 0};
            if (auto it = client.world.tagged.find(o.extent);
                it != client.world.tagged.end() && it->second.obeliskChargeKnown) {
                spot.chargeKnown = 1;
                spot.charge = obeliskChargeOf(it->second.obeliskCharge);
            }
            view.obelisks.push_back(spot);
        }
        for (const MapLift& l : mapLifts) {
            LiftSpot spot{l.x, l.y, 1};
            if (auto it = client.world.tagged.find(l.extent); it != client.world.tagged.end() && it->second.frameKnown)
                spot.atRest = it->second.frame < 6;
            view.lifts.push_back(spot);
        }
        view.order = order;
        view.orderTarget = orderTarget;
        view.orderIds.assign(orderIds.begin(), orderIds.end());
        view.spareIds.assign(spareIds.begin(), spareIds.end());
        if (brain)
            brain->think(view, body);
        lastFlags.assign(view.flags.begin(), view.flags.end());
    }
    client.step(now);
}

} // namespace qor::bot
