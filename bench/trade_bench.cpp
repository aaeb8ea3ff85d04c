// Trade messages: the handler's cost per message for the common requests of
// an open shop and of a trade between players, and for refused input.
#include "server/items/inventory.h"
#include "server/items/shops.h"
#include "server/items/trades.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "testdata/thing_db_builder.h"

#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace qor::server;
using Bytes = std::vector<std::uint8_t>;

qor::things::ThingDb benchThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "CARRYCAPACITY = 100"});
    b.addTypeOfClass("Smith", "MONSTER", {"SUBCLASS = SHOPKEEPER", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "WORTH = 100", "HEALTH = 100"});
    b.addTypeOfClass("Apple", "FOOD", {"SUBCLASS = APPLE", "WORTH = 10"});
    b.addTypeOfClass("RedPotion", "FOOD", {"SUBCLASS = POTION", "WORTH = 25"});
    return b.parsed();
}

struct Bench {
    qor::things::ThingDb things = benchThings();
    qor::things::GameData data{"RepairCoefficient = 0.5;\n"};
    Simulation sim{things, [] {
                       Simulation::Options o;
                       o.seed = 1;
                       return o;
                   }()};
    World& w = *sim.world;
    Fight fight = sim.fight(0);
    ServerObject* keeper = nullptr;

    Bench() {
        w.gameData = &data;
        keeper = w.createObject(things, "Smith", 130, 100);
        keeper->shopData.make().items = {{"Sword", 20, 0, {}, {255, 255, 255, 255}},
                                         {"Apple", 20, 0, {}, {255, 255, 255, 255}},
                                         {"RedPotion", 20, 0, {}, {255, 255, 255, 255}}};
    }
    ServerObject& player(std::uint8_t slot) {
        ServerObject& p = *w.createObject(things, "Hero", 100, 100);
        p.playerData.make().slot = slot;
        p.playerData->gold = 1000000;
        ++w.playerListRevision;
        return p;
    }
    ServerObject& hold(ServerObject& p, const char* type) {
        ServerObject& item = *w.createObject(things, type, 0, 0);
        Items::of(w).addToInventory(p, item, false);
        return item;
    }
    void send(ServerObject& p, const Bytes& b) { handleTradeMessage(fight, p, b.data(), b.size()); }
    static Bytes request(std::uint8_t code, std::uint32_t arg) {
        return {tradeMessageCode, code, static_cast<std::uint8_t>(arg), static_cast<std::uint8_t>(arg >> 8)};
    }
};

// Asking a shop what an item would fetch.
void BM_TradeAskSellPrice(benchmark::State& state) {
    Bench b;
    ServerObject& p = b.player(1);
    ServerObject& sword = b.hold(p, "Sword");
    b.send(p, Bench::request(trade_code::OpenShop, b.keeper->id));
    const Bytes ask = Bench::request(trade_code::AskSellPrice, sword.id);
    for (auto _ : state) {
        b.send(p, ask);
        b.w.clientMessages.clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TradeAskSellPrice);

// An item offered and withdrawn in a trade between players (two messages).
void BM_TradeOfferWithdraw(benchmark::State& state) {
    Bench b;
    ServerObject& a = b.player(1);
    ServerObject& other = b.player(2);
    for (int i = 0; i < 3; ++i)
        b.hold(a, "Apple");
    ServerObject& sword = b.hold(a, "Sword");
    beginTrade(b.fight, a, other);
    const Bytes offer = Bench::request(trade_code::OfferItem, sword.id);
    const Bytes withdraw = Bench::request(trade_code::WithdrawItem, sword.id);
    for (auto _ : state) {
        b.send(a, offer);
        b.send(other, withdraw);
        b.w.clientMessages.clear();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TradeOfferWithdraw);

// Opening a shop of 60 goods and closing it (two messages).
void BM_TradeOpenCloseShop(benchmark::State& state) {
    Bench b;
    ServerObject& p = b.player(1);
    const Bytes open = Bench::request(trade_code::OpenShop, b.keeper->id);
    const Bytes close{tradeMessageCode, trade_code::ExitShop};
    for (auto _ : state) {
        b.send(p, open);
        b.send(p, close);
        b.w.clientMessages.clear();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TradeOpenCloseShop);

// Buying an apple and selling it back (two messages).
void BM_TradeBuySell(benchmark::State& state) {
    Bench b;
    ServerObject& p = b.player(1);
    b.keeper->shopData->items[1].count = 255;
    b.send(p, Bench::request(trade_code::OpenShop, b.keeper->id));
    std::uint32_t tradeId = p.playerData->tradeId;
    std::uint16_t appleType = 0;
    for (const TradeEntry& e : tradeById(b.w, tradeId)->stock)
        if (const ServerObject* o = tradeObject(b.w, e.id); o && o->typeAtom && o->typeAtom->view() == "Apple")
            appleType = o->typeId;
    Bytes buy{tradeMessageCode, trade_code::BuyStack, static_cast<std::uint8_t>(appleType),
              static_cast<std::uint8_t>(appleType >> 8), 1};
    Bytes sell{tradeMessageCode, trade_code::SellStack, buy[2], buy[3], 1};
    for (auto _ : state) {
        if (tradeById(b.w, tradeId)->stock.size() < 45) {
            state.PauseTiming();
            b.send(p, {tradeMessageCode, trade_code::ExitShop});
            b.keeper->shopData->items[1].count = 255;
            b.w.removeDeletedObjects(nullptr);
            b.send(p, Bench::request(trade_code::OpenShop, b.keeper->id));
            tradeId = p.playerData->tradeId;
            state.ResumeTiming();
        }
        b.send(p, buy);
        b.send(p, sell);
        b.w.clientMessages.clear();
        b.w.soundEvents.clear();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TradeBuySell);

// Hostile input: cut, unknown and misdirected messages, refused.
void BM_TradeRefusedMessage(benchmark::State& state) {
    Bench b;
    ServerObject& p = b.player(1);
    b.hold(p, "Sword");
    b.send(p, Bench::request(trade_code::OpenShop, b.keeper->id));
    const std::vector<Bytes> junk{{tradeMessageCode},
                                  {tradeMessageCode, trade_code::SellItem, 1},
                                  Bench::request(trade_code::BuyItem, 0xFFFF),
                                  Bench::request(trade_code::SellItem, 0x1234),
                                  Bench::request(200, 7),
                                  Bench::request(trade_code::OfferItem, 0xFFFF)};
    std::size_t i = 0;
    for (auto _ : state) {
        b.send(p, junk[i]);
        i = (i + 1) % junk.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TradeRefusedMessage);

} // namespace
