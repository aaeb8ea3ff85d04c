// Feeds arbitrary trade messages from three players to a world with a
// shopkeeper (and one out of reach) while two of the players trade: no crash,
// and no gold or item of the players appears or vanishes except by the
// shop's own purchases, sales and repairs, each at its price.
//
// Input: records of {sender byte, length byte, message bytes}. A message
// whose fourth byte is 0xFF takes its argument from the third byte as an
// index into the objects and types the world knows at that moment.

#include "server/items/inventory.h"
#include "server/items/shops.h"
#include "server/items/trades.h"
#include "server/world/player_data.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "testdata/thing_db_builder.h"

#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace {

using qor::server::ServerObject;
using qor::server::Trade;
using qor::server::TradeEntry;
using qor::server::World;
namespace code = qor::server::trade_code;

qor::things::ThingDb makeThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "CARRYCAPACITY = 100"});
    b.addTypeOfClass("Smith", "MONSTER", {"SUBCLASS = SHOPKEEPER", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "WORTH = 100", "HEALTH = 100"});
    b.addTypeOfClass("SteelHelm", "ARMOR", {"SUBCLASS = HELMET", "WORTH = 500", "HEALTH = 50"});
    b.addTypeOfClass("Apple", "FOOD", {"SUBCLASS = APPLE", "WORTH = 10"});
    b.addTypeOfClass("GoldKey", "KEY", {"WORTH = 90"});
    b.addTypeOfClass("Glyph", "OBSTACLE", {"WORTH = 20"});
    b.addTypeOfClass("FlareStaff", "WAND", {"SUBCLASS = STAFF_SULPHOROUS_FLARE", "WORTH = 300"});
    return b.parsed();
}

struct Ledger {
    std::set<std::uint32_t> items; // in the players' inventories and window sides
    std::uint64_t gold = 0;        // in the players' purses and escrow
    std::map<std::uint32_t, std::uint32_t> stockPrice;
    std::map<std::uint32_t, std::uint32_t> offerValue; // the players' offers
};

Ledger ledger(World& world, const std::vector<ServerObject*>& players) {
    Ledger l;
    for (const ServerObject* p : players) {
        l.gold += p->playerData->gold;
        l.items.insert(p->inventory.begin(), p->inventory.end());
    }
    for (const Trade& t : world.trades) {
        for (const TradeEntry& e : t.stock)
            l.stockPrice[e.id] = e.price;
        const auto side = [&](std::uint32_t party, const std::vector<TradeEntry>& offers, std::uint32_t gold) {
            if (!qor::server::isPlayerUnit(qor::server::tradeObject(world, party)))
                return;
            l.gold += gold;
            for (const TradeEntry& e : offers) {
                l.items.insert(e.id);
                l.offerValue[e.id] = e.price;
            }
        };
        side(t.partyA, t.offersA, t.goldA);
        side(t.partyB, t.offersB, t.goldB);
    }
    return l;
}

bool deletedNow(const World& world, std::uint32_t id) {
    const auto it = world.objects.find(id);
    return it != world.objects.end() && it->second.deleted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qor::things::ThingDb things = makeThings();
    static const qor::things::GameData numbers{"RepairCoefficient = 0.5;\n"};
    qor::server::Simulation::Options options;
    options.seed = 1;
    qor::server::Simulation sim(things, options);
    World& world = *sim.world;
    world.gameData = &numbers;

    const auto make = [&](const char* type, float x, float y) -> ServerObject& {
        ServerObject* o = world.createObject(things, type, x, y);
        if (!o)
            std::abort();
        return *o;
    };
    ServerObject& keeper = make("Smith", 130, 100);
    qor::server::ShopItem sword{"Sword", 3, 0, {}, {255, 255, 255, 255}};
    qor::server::ShopItem helm{"SteelHelm", 1, 0, {}, {255, 255, 255, 255}};
    qor::server::ShopItem apple{"Apple", 2, 0, {}, {255, 255, 255, 255}};
    keeper.shopData.make().items = {sword, helm, apple};
    make("Smith", 900, 900).shopData.make().items = {sword};
    std::vector<ServerObject*> players;
    for (std::uint8_t slot = 0; slot < 3; ++slot) {
        ServerObject& p = make("Hero", 100, 100 + 10.0f * slot);
        qor::server::PlayerData& pd = p.playerData.make();
        pd.slot = slot;
        pd.gold = 1000;
        players.push_back(&p);
        for (const char* type : {"Sword", "Apple", "GoldKey", "SteelHelm"}) {
            ServerObject& item = make(type, 0, 0);
            item.health = item.maxHealth / 2;
            qor::server::Items::of(world).addToInventory(p, item, false);
        }
    }
    ++world.playerListRevision;
    qor::server::Fight fight = sim.fight(0);
    qor::server::beginTrade(fight, *players[1], *players[2]);

    std::size_t at = 0;
    std::vector<std::uint8_t> msg;
    while (at + 2 <= size) {
        ServerObject& sender = *players[data[at] % 3];
        const std::size_t length = std::min<std::size_t>(data[at + 1] % 16, size - at - 2);
        msg.assign(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        if (msg.size() >= 4 && msg[3] == 0xFF) {
            std::vector<std::uint32_t> known{keeper.id};
            for (const auto& entry : world.objects)
                known.push_back(entry.first);
            for (const auto& entry : world.tradeStore)
                known.push_back(entry.first);
            for (const auto& type : things.types)
                known.push_back(static_cast<std::uint32_t>(&type - things.types.data()) + 1);
            const std::uint32_t arg = known[msg[2] % known.size()];
            msg[2] = static_cast<std::uint8_t>(arg);
            msg[3] = static_cast<std::uint8_t>(arg >> 8);
        }
        const std::uint8_t sub = msg.size() >= 2 ? msg[1] : 0;

        const Ledger before = ledger(world, players);
        std::map<std::uint32_t, std::uint32_t> sellPrice;
        if (const Trade* t = qor::server::tradeById(world, sender.playerData->tradeId))
            for (std::uint32_t id : sender.inventory)
                if (const ServerObject* o = world.objectById(id))
                    sellPrice[id] = static_cast<std::uint32_t>(
                        qor::server::tradePrice(world, fight.modifiers, qor::server::price_mode::Sell, t, *o));

        qor::server::handleTradeMessage(fight, sender, msg.data(), msg.size());

        const Ledger after = ledger(world, players);
        std::int64_t expected = 0;
        for (std::uint32_t id : before.items) {
            if (after.items.count(id))
                continue;
            if ((sub == code::SellItem || sub == code::SellStack) && deletedNow(world, id) && sellPrice.count(id))
                expected += sellPrice[id];
            else if (sub == code::Accept && after.stockPrice.count(id) && before.offerValue.count(id))
                expected += before.offerValue.at(id);
            else
                std::abort(); // an item of a player vanished
        }
        for (std::uint32_t id : after.items) {
            if (before.items.count(id))
                continue;
            if ((sub == code::BuyItem || sub == code::BuyStack) && before.stockPrice.count(id))
                expected -= before.stockPrice.at(id);
            else
                std::abort(); // an item appeared from nowhere
        }
        const std::int64_t delta = static_cast<std::int64_t>(after.gold) - static_cast<std::int64_t>(before.gold);
        if (sub == code::RepairItem && before.items == after.items) {
            if (delta > 0)
                std::abort();
        } else if (delta != expected) {
            std::abort();
        }
    }
    // Everything stored belongs to a trade.
    std::size_t listed = 0;
    for (const Trade& t : world.trades)
        listed += t.stock.size() + t.offersA.size() + t.offersB.size();
    if (world.tradeStore.size() > listed)
        std::abort();
    qor::server::cancelAllTrades(fight);
    if (!world.tradeStore.empty() && world.trades.empty())
        std::abort();
    return 0;
}
