// Trades: the trade list and store, how trades begin and end, the trade
// message's routing and its refusals, and the trade window between players
// and with a shop.

#include "server/tests/trade_fixture.h"

#include <functional>

namespace qor::server::test {
namespace {

TEST_F(TradeTest, TradeIdsCountUpAndTheListHoldsSixtyFour) {
    const std::uint32_t scriptIds = w().nextScriptId;
    for (std::uint32_t i = 1; i <= 64; ++i) {
        Trade* t = newTrade(w());
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->id, i);
        EXPECT_EQ(w().trades.front().id, i); // the newest at the front
    }
    EXPECT_EQ(w().nextScriptId, scriptIds + 128);
    EXPECT_EQ(newTrade(w()), nullptr);
    EXPECT_EQ(tradeById(w(), 0), nullptr);
    EXPECT_EQ(tradeById(w(), 65), nullptr);
    endTrade(w(), 3);
    EXPECT_EQ(tradeById(w(), 3), nullptr);
    EXPECT_EQ(newTrade(w())->id, 65u); // the counter never reuses an id
}

TEST_F(TradeTest, ASixtyFifthTradeIsSilentlyDropped) {
    for (int i = 0; i < 64; ++i)
        newTrade(w());
    ServerObject& a = player(1);
    ServerObject& b = player(2);
    Fight f = ctx();
    EXPECT_EQ(beginTrade(f, a, b), nullptr);
    EXPECT_EQ(a.playerData->tradeId, 0u);
    EXPECT_TRUE(sent(a.id).empty());
}

TEST_F(TradeTest, TheStoreTakesObjectsOutOfTheWorldAndGivesThemBack) {
    ServerObject& sword = make("Sword");
    sword.health = 42;
    const std::uint32_t id = sword.id;
    takeIntoTradeStore(w(), id);
    EXPECT_EQ(w().objectById(id), nullptr);
    EXPECT_EQ(w().objects.count(id), 0u);
    ServerObject* stored = tradeObject(w(), id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->health, 42);

    // A stored id is never handed out to a new object.
    w().nextObjectId = 40000;
    w().freeObjectIds.push_back(id);
    ServerObject& other = make("Apple");
    EXPECT_NE(other.id, id);

    ServerObject* back = restoreFromTradeStore(w(), id);
    ASSERT_EQ(back, stored); // the same node, the same address
    EXPECT_EQ(w().objectById(id), back);
    EXPECT_EQ(tradeObject(w(), id), back);
    EXPECT_TRUE(w().tradeStore.empty());
    EXPECT_EQ(tradeObject(w(), 0), nullptr);
}

TEST_F(TradeTest, EndingAShopTradeDestroysItsGoodsAndFreesTheirIds) {
    ServerObject& p = player(1);
    ServerObject& k = shopkeeper({goods("Sword", 2)});
    send(p, request(trade_code::OpenShop, k.id));
    Trade* t = tradeOf(p);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->stock.size(), 2u);
    const std::uint32_t first = t->stock[0].id, second = t->stock[1].id;
    EXPECT_EQ(w().objectById(first), nullptr); // the goods wait outside the world
    endTrade(w(), t->id);
    EXPECT_TRUE(w().tradeStore.empty());
    EXPECT_NE(std::find(w().freeObjectIds.begin(), w().freeObjectIds.end(), first), w().freeObjectIds.end());
    EXPECT_NE(std::find(w().freeObjectIds.begin(), w().freeObjectIds.end(), second), w().freeObjectIds.end());
}

TEST_F(TradeTest, OpeningAShopSendsTheStartAndTheGoods) {
    ServerObject& p = player(1);
    ServerObject& k = shopkeeper({goods("Sword", 1)});
    k.name = handlerAtom("map:Shop_Keeper_Of_The_Great_Hall");
    k.shopData->greeting = "Map:Hello";
    send(p, request(trade_code::OpenShop, k.id));
    const auto start = tradeSent(p.id, trade_code::StartShop);
    ASSERT_EQ(start.size(), 1u);
    const auto m = decoded<net::TradeStartShop>(start[0]);
    EXPECT_EQ(m.shopkeeper, k.typeId);
    // The text of the key NPC:ShopKeeperOfTheGreatHall, cut to 24 characters.
    EXPECT_EQ(net::textOf(m.shopkeeperName), u"NPC:ShopKeeperOfTheGreat");
    EXPECT_EQ(net::textOf(m.text54), "Map:Hello");
    const auto items = tradeSent(p.id, trade_code::ShopAddItem);
    ASSERT_EQ(items.size(), 1u);
    const ServerObject* sword = tradeObject(w(), tradeOf(p)->stock[0].id);
    ASSERT_EQ(items[0].size(), 18u);
    const auto entry = decoded<net::TradeShopAddItem>(items[0]);
    EXPECT_EQ(entry.type, sword->typeId);
    EXPECT_EQ(entry.item, sword->id & 0xFFFF);
    EXPECT_EQ(entry.value6, 100u);
    EXPECT_EQ(u16At(items[0], 2), sword->typeId); // the type before the id
    EXPECT_FALSE(p.hasFlag(NO_UPDATE));           // held still only in solo games
}

TEST_F(TradeTest, AShopkeeperWithoutAScriptNameIsNamedByItsType) {
    ServerObject& p = player(1);
    ServerObject& k = shopkeeper();
    send(p, request(trade_code::OpenShop, k.id));
    const auto start = tradeSent(p.id, trade_code::StartShop);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(net::textOf(decoded<net::TradeStartShop>(start[0]).shopkeeperName), u"NPC:Smith");
}

TEST_F(TradeTest, OpenShopRefusals) {
    struct Case {
        const char* what;
        std::function<void(ServerObject& p, ServerObject& k, Bytes& msg)> setUp;
    };
    const Case cases[] = {
        {"exit pending", [&](ServerObject&, ServerObject&, Bytes&) { w().setPendingEvent(1, 0, 0, 0); }},
        {"input locked", [](ServerObject& p, ServerObject&, Bytes&) { p.playerData->inputLock = 0x2; }},
        {"out of reach", [](ServerObject&, ServerObject& k, Bytes&) { k.x = 100 + 20 + shopReach + 5; }},
        {"cut message", [](ServerObject&, ServerObject&, Bytes& msg) { msg.resize(3); }},
        {"not a shopkeeper", [](ServerObject&, ServerObject& k, Bytes&) { k.subclasses = 0; }},
        {"destroyed", [](ServerObject&, ServerObject& k, Bytes&) { k.flags |= DESTROYED; }},
    };
    for (const Case& c : cases) {
        w().trades.clear();
        w().setPendingEvent(0, 0, 0, 0);
        ServerObject& p = player(1);
        ServerObject& k = shopkeeper({goods("Sword", 1)});
        Bytes msg = request(trade_code::OpenShop, k.id);
        c.setUp(p, k, msg);
        send(p, msg);
        EXPECT_EQ(p.playerData->tradeId, 0u) << c.what;
        EXPECT_TRUE(w().trades.empty()) << c.what;
        EXPECT_TRUE(tradeSent(p.id, trade_code::StartShop).empty()) << c.what;
    }
}

TEST_F(TradeTest, AskingToTradeAgain) {
    ServerObject& p = player(1);
    ServerObject& k = shopkeeper();
    ServerObject& other = shopkeeper({}, 100, 130);
    send(p, request(trade_code::OpenShop, k.id));
    const std::uint32_t id = p.playerData->tradeId;
    ASSERT_NE(id, 0u);
    clearOutput();
    send(p, request(trade_code::OpenShop, k.id)); // the same party: nothing
    EXPECT_TRUE(sent(p.id).empty());
    send(p, request(trade_code::OpenShop, other.id));
    EXPECT_TRUE(told(p, "Trade.c:StarterAlreadyTrading"));
    EXPECT_EQ(p.playerData->tradeId, id);
    EXPECT_EQ(w().trades.size(), 1u);
}

TEST_F(TradeTest, PlayersSwapItemsThroughTheWindow) {
    ServerObject& a = player(1, 500);
    ServerObject& b = player(2, 70);
    a.playerData->playerName = u"Abcdefghijklmnopqrstuvwxyz0123"; // 30 characters
    ServerObject& sword = hold(a, "Sword");
    ServerObject& helm = hold(b, "SteelHelm");
    Fight f = ctx();
    Trade* t = beginTrade(f, a, b);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(a.playerData->tradeId, t->id);
    EXPECT_EQ(b.playerData->tradeId, t->id);
    const auto startB = tradeSent(b.id, trade_code::StartPlayerTrade);
    ASSERT_EQ(startB.size(), 1u);
    EXPECT_EQ(net::textOf(decoded<net::TradeStartP2p>(startB[0]).otherName), u"Abcdefghijklmnopqrstuvwx");

    send(a, request(trade_code::OfferItem, sword.id));
    send(b, request(trade_code::OfferItem, helm.id));
    EXPECT_TRUE(a.inventory.empty());
    EXPECT_EQ(w().objectById(sword.id), nullptr);
    // Between players no gold moves and the values stay 0.
    EXPECT_EQ(t->valueA, 0u);
    EXPECT_EQ(t->goldA, 0u);
    const auto added = tradeSent(a.id, trade_code::AddItemToTrade);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(decoded<net::TradeAddItem>(added[0]).side, 1); // a's own offer
    const auto theirs = decoded<net::TradeAddItem>(added[1]);
    EXPECT_EQ(theirs.side, 0);
    EXPECT_EQ(theirs.type, helm.typeId);
    EXPECT_EQ(theirs.item, helm.id & 0xFFFF);
    EXPECT_EQ(u16At(added[1], 5), helm.id & 0xFFFF); // the type before the id

    send(a, request(trade_code::Accept, 0));
    EXPECT_EQ(t->acceptedA, 1);
    send(b, request(trade_code::Accept, 0));
    EXPECT_EQ(typesIn(a), std::vector<std::string>{"SteelHelm"});
    EXPECT_EQ(typesIn(b), std::vector<std::string>{"Sword"});
    EXPECT_EQ(a.playerData->gold, 500u);
    EXPECT_EQ(b.playerData->gold, 70u);
    EXPECT_EQ(a.playerData->tradeId, 0u);
    EXPECT_EQ(b.playerData->tradeId, 0u);
    EXPECT_TRUE(w().trades.empty());
    EXPECT_EQ(tradeSent(a.id, trade_code::ClosePlayerWindow).size(), 1u);
    EXPECT_EQ(tradeSent(b.id, trade_code::ClosePlayerWindow).size(), 1u);
}

TEST_F(TradeTest, AChangeToTheWindowWithdrawsBothAcceptances) {
    ServerObject& a = player(1);
    ServerObject& b = player(2);
    ServerObject& apple = hold(a, "Apple");
    ServerObject& pear = hold(b, "Pear");
    Fight f = ctx();
    Trade* t = beginTrade(f, a, b);
    send(a, request(trade_code::OfferItem, apple.id));
    send(a, request(trade_code::Accept, 0));
    ASSERT_EQ(t->acceptedA, 1);
    send(b, request(trade_code::OfferItem, pear.id));
    EXPECT_EQ(t->acceptedA, 0);
    EXPECT_EQ(t->acceptedB, 0);
    const auto state = tradeSent(a.id, trade_code::AcceptState);
    ASSERT_GE(state.size(), 2u);
    EXPECT_EQ(state.back()[2], 0);
}

TEST_F(TradeTest, ASideOffersAtMostFourKinds) {
    ServerObject& a = player(1);
    ServerObject& b = player(2);
    std::vector<std::uint32_t> firstFour;
    for (const char* type : {"Sword", "Apple", "RedPotion", "SteelShield"})
        firstFour.push_back(hold(a, type).id);
    ServerObject& bow = hold(a, "Bow");
    ServerObject& sword2 = hold(a, "Sword");
    ServerObject& apple2 = hold(a, "Apple");
    Fight f = ctx();
    Trade* t = beginTrade(f, a, b);
    for (std::uint32_t id : firstFour)
        send(a, request(trade_code::OfferItem, id));
    ASSERT_EQ(t->offersA.size(), 4u);
    send(a, request(trade_code::OfferItem, bow.id));    // a fifth kind
    send(a, request(trade_code::OfferItem, sword2.id)); // weapons never share
    EXPECT_EQ(t->offersA.size(), 4u);
    send(a, request(trade_code::OfferItem, apple2.id));
    EXPECT_EQ(t->offersA.size(), 5u);
    EXPECT_EQ(t->offersA.front().id, apple2.id); // the newest first
}

TEST_F(TradeTest, WithdrawnItemsGoBackToTheSideThatOfferedThem) {
    ServerObject& a = player(1);
    ServerObject& b = player(2);
    ServerObject& sword = hold(a, "Sword");
    Fight f = ctx();
    Trade* t = beginTrade(f, a, b);
    send(a, request(trade_code::OfferItem, sword.id));
    send(b, request(trade_code::WithdrawItem, sword.id)); // any party may withdraw
    EXPECT_TRUE(t->offersA.empty());
    EXPECT_EQ(typesIn(a), std::vector<std::string>{"Sword"});
    EXPECT_TRUE(b.inventory.empty());
    const auto removed = tradeSent(b.id, trade_code::RemoveItemFromTrade);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(u16At(removed[0], 2), sword.id & 0xFFFF);
}

TEST_F(TradeTest, AFullStoreRefusesAnOfferWithAText) {
    ServerObject& a = player(1);
    ServerObject& b = player(2);
    ServerObject& sword = hold(a, "Sword");
    Fight f = ctx();
    Trade* t = beginTrade(f, a, b);
    Trade* filler = newTrade(w());
    filler->stock.assign(500, TradeEntry{});
    send(a, request(trade_code::OfferItem, sword.id));
    EXPECT_TRUE(t->offersA.empty());
    EXPECT_EQ(typesIn(a), std::vector<std::string>{"Sword"});
    EXPECT_TRUE(told(a, "Trade.c:TradeMaxObjectsReached"));
    EXPECT_TRUE(told(b, "Trade.c:TradeMaxObjectsReached"));
    filler->stock.resize(499);
    send(a, request(trade_code::OfferItem, sword.id));
    EXPECT_EQ(t->offersA.size(), 1u);
}

TEST_F(TradeTest, CancellingGivesEverySideItsItemsBack) {
    ServerObject& a = player(1);
    ServerObject& b = player(2);
    ServerObject& sword = hold(a, "Sword");
    ServerObject& helm = hold(b, "SteelHelm");
    Fight f = ctx();
    beginTrade(f, a, b);
    send(a, request(trade_code::OfferItem, sword.id));
    send(b, request(trade_code::OfferItem, helm.id));
    send(b, Bytes{tradeMessageCode, trade_code::CancelPlayerTrade});
    EXPECT_EQ(typesIn(a), std::vector<std::string>{"Sword"});
    EXPECT_EQ(typesIn(b), std::vector<std::string>{"SteelHelm"});
    EXPECT_EQ(a.playerData->tradeId, 0u);
    EXPECT_EQ(b.playerData->tradeId, 0u);
    EXPECT_TRUE(w().trades.empty());
    EXPECT_TRUE(w().tradeStore.empty());
    EXPECT_EQ(tradeSent(a.id, trade_code::ClosePlayerWindow).size(), 1u);
    EXPECT_EQ(tradeSent(b.id, trade_code::ClosePlayerWindow).size(), 1u);
}

TEST_F(TradeTest, ShopRequestsDoNothingInATradeBetweenPlayers) {
    ServerObject& a = player(1, 100);
    ServerObject& b = player(2, 100);
    ServerObject& sword = hold(a, "Sword");
    ServerObject& apple = hold(a, "Apple");
    Fight f = ctx();
    Trade* t = beginTrade(f, a, b);
    send(a, request(trade_code::OfferItem, sword.id));
    clearOutput();
    for (const Bytes& msg : {Bytes{tradeMessageCode, trade_code::ExitShop}, request(trade_code::SellItem, apple.id),
                             stackRequest(trade_code::SellStack, apple.typeId, 1),
                             request(trade_code::RepairItem, apple.id), request(trade_code::AskSellPrice, apple.id),
                             request(trade_code::AskRepairCost, apple.id), request(trade_code::BuyItem, sword.id)})
        send(a, msg);
    EXPECT_EQ(tradeById(w(), t->id), t);
    EXPECT_EQ(t->offersA.size(), 1u);
    EXPECT_EQ(typesIn(a), std::vector<std::string>{"Apple"});
    EXPECT_EQ(a.playerData->gold, 100u);
    EXPECT_TRUE(sent(a.id).empty());
}

TEST_F(TradeTest, CutAndUnknownMessagesChangeNothing) {
    ServerObject& p = player(1, 100);
    ServerObject& k = shopkeeper({goods("Sword", 1)});
    ServerObject& apple = hold(p, "Apple");
    send(p, request(trade_code::OpenShop, k.id));
    Trade* t = tradeOf(p);
    ASSERT_NE(t, nullptr);
    clearOutput();
    const Bytes cases[] = {
        {},
        {tradeMessageCode},
        {tradeMessageCode, trade_code::SellItem, static_cast<std::uint8_t>(apple.id)},
        {tradeMessageCode, trade_code::BuyStack, 0, 0, 0},
        stackRequest(trade_code::SellStack, apple.typeId, 0),
        request(trade_code::SellStack, apple.typeId),
        request(trade_code::BuyItem, 0),
        request(trade_code::BuyItem, 0xFFFF),
        request(trade_code::SellItem, k.id), // not in the inventory
        request(trade_code::OfferItem, 0x8000 | 0x7FFF),
        {tradeMessageCode, 0},
        {tradeMessageCode, 200, 1, 2, 3},
        {tradeMessageCode, trade_code::CancelPlayerTrade}, // a shop is not a player trade
    };
    for (const Bytes& msg : cases) {
        Fight f = ctx();
        handleTradeMessage(f, p, msg.data(), msg.size());
    }
    EXPECT_EQ(tradeById(w(), t->id), t);
    EXPECT_EQ(t->stock.size(), 1u);
    EXPECT_EQ(typesIn(p), std::vector<std::string>{"Apple"});
    EXPECT_EQ(p.playerData->gold, 100u);
    EXPECT_TRUE(sent(p.id).empty());
    ServerObject& noRecord = make("Hero");
    Bytes msg = request(trade_code::OpenShop, k.id);
    Fight f = ctx();
    handleTradeMessage(f, noRecord, msg.data(), msg.size());
    EXPECT_EQ(w().trades.size(), 1u);
}

TEST_F(TradeTest, SellingThroughTheShopWindowPaysTheSellPrice) {
    ServerObject& p = player(1, 0);
    ServerObject& k = shopkeeper();
    ServerObject& sword = hold(p, "Sword");
    send(p, request(trade_code::OpenShop, k.id));
    Trade* t = tradeOf(p);
    ASSERT_NE(t, nullptr);
    send(p, request(trade_code::OfferItem, sword.id));
    ASSERT_EQ(t->offersA.size(), 1u);
    // Sold to the shop: the sell price (100 x 0.33333), not the buy price.
    EXPECT_EQ(t->offersA[0].price, 33u);
    EXPECT_EQ(t->goldB, 33u);
    EXPECT_EQ(t->acceptedB, 1); // the shop accepts on its own
    const auto values = tradeSent(p.id, trade_code::GoldValues);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(u32At(values[0], 2), 0u);
    EXPECT_EQ(u32At(values[0], 6), 0u); // the shop's value minus the player's
    EXPECT_EQ(u32At(values[0], 10), 33u);
    clearOutput();
    send(p, request(trade_code::Accept, 0));
    EXPECT_EQ(p.playerData->gold, 33u);
    EXPECT_TRUE(p.inventory.empty());
    ASSERT_EQ(t->stock.size(), 1u);
    EXPECT_EQ(t->stock[0].id, sword.id);
    EXPECT_EQ(tradeSent(p.id, trade_code::ShopAddItem).size(), 1u);
    EXPECT_EQ(tradeSent(p.id, trade_code::PrepareWindow).size(), 1u);
    EXPECT_EQ(p.playerData->tradeId, t->id); // the shop stays open
}

TEST_F(TradeTest, TheShopWindowRefusesWhatMayNotBeSold) {
    ServerObject& p = player(1, 0);
    ServerObject& k = shopkeeper();
    ServerObject& key = hold(p, "GoldKey");
    send(p, request(trade_code::OpenShop, k.id));
    send(p, request(trade_code::OfferItem, key.id));
    EXPECT_TRUE(tradeOf(p)->offersA.empty());
    EXPECT_EQ(typesIn(p), std::vector<std::string>{"GoldKey"});
    EXPECT_TRUE(told(p, "Trade.c:CantSellQuestItem"));
    EXPECT_TRUE(heard("NoCanDo"));
}

TEST_F(TradeTest, ClosingAShopGivesTheWindowBack) {
    ServerObject& p = player(1, 0);
    ServerObject& k = shopkeeper({goods("Apple", 1)});
    ServerObject& sword = hold(p, "Sword");
    send(p, request(trade_code::OpenShop, k.id));
    send(p, request(trade_code::OfferItem, sword.id));
    p.flags |= NO_UPDATE;
    send(p, Bytes{tradeMessageCode, trade_code::ExitShop});
    EXPECT_FALSE(p.hasFlag(NO_UPDATE)); // let go
    EXPECT_EQ(typesIn(p), std::vector<std::string>{"Sword"});
    EXPECT_EQ(p.playerData->gold, 0u);
    EXPECT_EQ(p.playerData->tradeId, 0u);
    EXPECT_TRUE(w().trades.empty());
    EXPECT_TRUE(w().tradeStore.empty()); // the unsold apple is gone
    EXPECT_EQ(tradeSent(p.id, trade_code::CloseShopWindow).size(), 1u);
}

TEST_F(TradeTest, CancelAllTradesGoesBySlot) {
    ServerObject& late = player(5);
    ServerObject& early = player(2);
    ServerObject& k = shopkeeper({goods("Apple", 1)});
    ServerObject& sword = hold(early, "Sword");
    send(late, request(trade_code::OpenShop, k.id));
    Fight f = ctx();
    beginTrade(f, early, make("Ogre")); // a trade with a creature
    send(early, request(trade_code::OfferItem, sword.id));
    ASSERT_EQ(w().trades.size(), 2u);
    late.flags |= NO_UPDATE;
    w().holdLock = 1; // a world-wide hold does not keep them
    clearOutput();
    cancelAllTrades(f);
    EXPECT_FALSE(late.hasFlag(NO_UPDATE));
    std::vector<std::uint32_t> closed;
    for (const auto& m : w().clientMessages)
        if (m.bytes.size() == 2 && m.bytes[0] == tradeMessageCode && m.bytes[1] == trade_code::CloseShopWindow)
            closed.push_back(m.target);
    EXPECT_EQ(closed, (std::vector<std::uint32_t>{early.id, late.id}));
    EXPECT_TRUE(w().trades.empty());
    EXPECT_TRUE(w().tradeStore.empty());
    EXPECT_EQ(typesIn(early), std::vector<std::string>{"Sword"});
    EXPECT_EQ(late.playerData->tradeId, 0u);
}

TEST_F(TradeTest, TheDeathSeamCancelsTheTrade) {
    ServerObject& a = player(1);
    ServerObject& b = player(2);
    ServerObject& sword = hold(a, "Sword");
    Fight f = ctx();
    beginTrade(f, a, b);
    send(a, request(trade_code::OfferItem, sword.id));
    w().seams->item->cancelTrade(w(), b);
    EXPECT_EQ(typesIn(a), std::vector<std::string>{"Sword"});
    EXPECT_EQ(a.playerData->tradeId, 0u);
    EXPECT_EQ(b.playerData->tradeId, 0u);
}

} // namespace
} // namespace qor::server::test
