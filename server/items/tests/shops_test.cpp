// Shops: the goods and their order, buying, selling and repairs, the quest
// shop kept per player, and the shop built-ins of the map script.

#include "server/tests/trade_fixture.h"

#include "script/compile.h"
#include "server/script/world_script.h"

namespace qor::server::test {
namespace {

class ShopTest : public TradeTest {
protected:
    ServerObject* keeper = nullptr;
    ServerObject* hero = nullptr;

    Trade* open(ServerObject& p, ServerObject& k) {
        send(p, request(trade_code::OpenShop, k.id));
        return tradeOf(p);
    }
    // The first stock entry of a type.
    std::uint32_t stocked(const Trade& t, std::string_view type) const {
        for (const TradeEntry& e : t.stock)
            if (const ServerObject* o = tradeObject(w_(), e.id); o && o->typeAtom && o->typeAtom->view() == type)
                return e.id;
        return 0;
    }
    std::uint32_t typeIdOf(std::string_view type) const {
        return static_cast<std::uint32_t>(things.find(type) - things.types.data()) + 1u;
    }
    void quest() { w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Quest; }
    void solo() { w().flags = (w().flags & ~world_flag::ModeMask) | world_flag::Solo; }
    std::vector<std::uint32_t> goldReports(std::uint32_t target) const {
        std::vector<std::uint32_t> out;
        for (const Bytes& b : sent(target))
            if (b.size() == 5 && b[0] == 0x4A)
                out.push_back(u32At(b, 1));
        return out;
    }
};

TEST_F(ShopTest, GoodsAreListedByRankThenPriceNewestFirst) {
    ServerObject& p = player(1);
    ServerObject& k = shopkeeper({goods("Sword", 2), goods("SteelHelm", 1), goods("Apple", 1)});
    Trade* t = open(p, k);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(stockTypes(*t), (std::vector<std::string>{"Apple", "SteelHelm", "Sword", "Sword"}));
    EXPECT_GT(t->stock[2].id, t->stock[3].id); // equal keys: the later one first
    const auto shown = tradeSent(p.id, trade_code::ShopAddItem);
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(decoded<net::TradeShopAddItem>(shown[i]).item, t->stock[i].id & 0xFFFF);
    EXPECT_EQ(decoded<net::TradeShopAddItem>(shown[1]).value6, 5000u);
}

TEST_F(ShopTest, DefinitionsGiveModifiersAndFailedGoodsAreSkipped) {
    ServerObject& p = player(1);
    ShopItem sword = goods("Sword", 1);
    sword.modifiers = {1, 255, 255, 255};
    ShopItem apple = goods("Apple", 1);
    apple.modifiers = {1, 255, 255, 255}; // food keeps none
    ServerObject& k = shopkeeper({sword, apple, goods("Unknown", 3)});
    Trade* t = open(p, k);
    ASSERT_EQ(t->stock.size(), 2u);
    EXPECT_EQ(tradeObject(w(), stocked(*t, "Sword"))->modifiers, (std::array<std::uint8_t, 4>{1, 255, 255, 255}));
    EXPECT_EQ(tradeObject(w(), stocked(*t, "Apple"))->modifiers, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    const auto shown = tradeSent(p.id, trade_code::ShopAddItem);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(decoded<net::TradeShopAddItem>(shown[1]).value14, (std::array<std::uint8_t, 4>{1, 255, 255, 255}));
}

TEST_F(ShopTest, BuyingHandsTheItemOverAndCountsTheDefinitionDown) {
    ServerObject& p = player(1, 250);
    ServerObject& k = shopkeeper({goods("Sword", 2)});
    Trade* t = open(p, k);
    const std::uint32_t sword = t->stock[0].id;
    clearOutput();
    send(p, request(trade_code::BuyItem, sword));
    EXPECT_EQ(p.playerData->gold, 150u);
    EXPECT_EQ(typesIn(p), std::vector<std::string>{"Sword"});
    EXPECT_EQ(t->stock.size(), 1u);
    EXPECT_EQ(goldReports(p.id), std::vector<std::uint32_t>{150});
    const auto removed = tradeSent(p.id, trade_code::ShopRemoveItem);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(u16At(removed[0], 2), sword & 0xFFFF);
    EXPECT_TRUE(heard("TreasurePickup"));
    ASSERT_EQ(k.shopData->items.size(), 1u);
    EXPECT_EQ(k.shopData->items[0].count, 1);

    send(p, Bytes{tradeMessageCode, trade_code::ExitShop});
    t = open(p, k);
    EXPECT_EQ(stockTypes(*t), std::vector<std::string>{"Sword"});
    send(p, request(trade_code::BuyItem, t->stock[0].id));
    EXPECT_TRUE(k.shopData->items.empty()); // a definition at 0 is removed
}

TEST_F(ShopTest, TooLittleGoldGetsTheShortfall) {
    ServerObject& p = player(1, 10);
    ServerObject& k = shopkeeper({goods("RedPotion", 1)});
    Trade* t = open(p, k);
    clearOutput();
    send(p, request(trade_code::BuyItem, t->stock[0].id));
    const auto short_ = tradeSent(p.id, trade_code::NotEnoughGold);
    ASSERT_EQ(short_.size(), 1u);
    EXPECT_EQ(u16At(short_[0], 2), 15u);
    EXPECT_EQ(p.playerData->gold, 10u);
    EXPECT_EQ(t->stock.size(), 1u);
    EXPECT_TRUE(p.inventory.empty());
}

TEST_F(ShopTest, FoodOfOneTypeIsLimited) {
    struct Case {
        bool solo;
        int carried;
        bool bought;
    };
    for (const Case c : {Case{false, 2, true}, Case{false, 3, false}, Case{true, 8, true}, Case{true, 9, false}}) {
        if (c.solo)
            solo();
        ServerObject& p = player(1, 100);
        for (int i = 0; i < c.carried; ++i)
            hold(p, "Apple");
        hold(p, "Pear"); // another type does not count
        ServerObject& k = shopkeeper({goods("Apple", 1)});
        Trade* t = open(p, k);
        send(p, request(trade_code::BuyItem, t->stock[0].id));
        EXPECT_EQ(p.playerData->gold, c.bought ? 90u : 100u) << c.solo << " " << c.carried;
        EXPECT_EQ(told(p, "pickup.c:MaxSameItem"), !c.bought) << c.solo << " " << c.carried;
        send(p, Bytes{tradeMessageCode, trade_code::ExitShop});
    }
}

TEST_F(ShopTest, BuyingAStackStopsWhenTheGoodsOrTheGoldRunOut) {
    ServerObject& p = player(1, 1000);
    ServerObject& k = shopkeeper({goods("Sword", 3), goods("Apple", 1)});
    Trade* t = open(p, k);
    send(p, stackRequest(trade_code::BuyStack, typeIdOf("Sword"), 5));
    EXPECT_EQ(p.playerData->gold, 700u);
    EXPECT_EQ(typesIn(p).size(), 3u);
    EXPECT_EQ(stockTypes(*t), std::vector<std::string>{"Apple"});

    ServerObject& poor = player(2, 250);
    ServerObject& k2 = shopkeeper({goods("Sword", 3)}, 100, 130);
    t = open(poor, k2);
    send(poor, stackRequest(trade_code::BuyStack, typeIdOf("Sword"), 3));
    EXPECT_EQ(poor.playerData->gold, 50u);
    EXPECT_EQ(t->stock.size(), 1u);
    const auto short_ = tradeSent(poor.id, trade_code::NotEnoughGold);
    ASSERT_EQ(short_.size(), 1u);
    EXPECT_EQ(u16At(short_[0], 2), 50u);
}

TEST_F(ShopTest, SellingDestroysTheItemAndPaysTheSellPrice) {
    ServerObject& p = player(1, 0);
    ServerObject& k = shopkeeper();
    ServerObject& sword = hold(p, "Sword");
    Trade* t = open(p, k);
    clearOutput();
    send(p, request(trade_code::SellItem, sword.id));
    EXPECT_EQ(p.playerData->gold, 33u);
    EXPECT_TRUE(p.inventory.empty());
    EXPECT_TRUE(sword.deleted);
    EXPECT_TRUE(t->stock.empty());
    EXPECT_EQ(goldReports(p.id), std::vector<std::uint32_t>{33});
    EXPECT_TRUE(heard("TreasurePickup"));
}

TEST_F(ShopTest, TheSellingRuleHoldsForOneItemAndForAStack) {
    for (const std::uint8_t code : {trade_code::SellItem, trade_code::SellStack, trade_code::AskSellPrice}) {
        ServerObject& p = player(1, 0);
        ServerObject& k = shopkeeper();
        ServerObject& key = hold(p, "GoldKey");
        open(p, k);
        clearOutput();
        send(p, code == trade_code::SellStack ? stackRequest(code, key.typeId, 1) : request(code, key.id));
        EXPECT_EQ(typesIn(p), std::vector<std::string>{"GoldKey"}) << int(code);
        EXPECT_EQ(p.playerData->gold, 0u) << int(code);
        EXPECT_TRUE(told(p, "Trade.c:CantSellQuestItem")) << int(code);
        EXPECT_TRUE(heard("NoCanDo")) << int(code);
        EXPECT_TRUE(tradeSent(p.id, trade_code::SellPriceOffer).empty());
        send(p, Bytes{tradeMessageCode, trade_code::ExitShop});
    }
}

TEST_F(ShopTest, SellingAStackTakesWornItemsToo) {
    ServerObject& p = player(1, 0);
    ServerObject& k = shopkeeper();
    ServerObject& worn = hold(p, "Sword");
    worn.flags |= EQUIPPED;
    hold(p, "Sword");
    hold(p, "Apple");
    open(p, k);
    clearOutput();
    send(p, stackRequest(trade_code::SellStack, typeIdOf("Sword"), 3)); // only two there
    EXPECT_EQ(typesIn(p), std::vector<std::string>{"Apple"});
    EXPECT_EQ(p.playerData->gold, 66u);
    EXPECT_FALSE(heard("TreasurePickup"));
    send(p, stackRequest(trade_code::SellStack, typeIdOf("Apple"), 1));
    EXPECT_TRUE(heard("TreasurePickup"));
}

TEST_F(ShopTest, RepairsArePaidFromThePurse) {
    ServerObject& p = player(1, 100);
    ServerObject& k = shopkeeper();
    ServerObject& sword = hold(p, "Sword");
    sword.health = 50;
    open(p, k);
    clearOutput();
    send(p, request(trade_code::AskRepairCost, sword.id));
    const auto offer = tradeSent(p.id, trade_code::RepairCostOffer);
    ASSERT_EQ(offer.size(), 1u);
    EXPECT_EQ(u16At(offer[0], 2), sword.id);
    EXPECT_EQ(u32At(offer[0], 4), 25u); // 0.5 x (100 - 50)

    send(p, request(trade_code::RepairItem, sword.id));
    EXPECT_EQ(p.playerData->gold, 75u);
    EXPECT_EQ(sword.health, 100);
    const Bytes report{0x44, static_cast<std::uint8_t>(sword.id), static_cast<std::uint8_t>(sword.id >> 8), 100, 0, 100,
                       0};
    const auto all = sent(p.id);
    EXPECT_NE(std::find(all.begin(), all.end(), report), all.end());
    EXPECT_TRUE(heard("ShopRepairItem"));

    // An undamaged item: nothing to ask about; sent directly it costs 1.
    clearOutput();
    send(p, request(trade_code::AskRepairCost, sword.id));
    EXPECT_TRUE(tradeSent(p.id, trade_code::RepairCostOffer).empty());
    EXPECT_TRUE(heard("NoCanDo"));
    send(p, request(trade_code::RepairItem, sword.id));
    EXPECT_EQ(p.playerData->gold, 74u);
}

TEST_F(ShopTest, ARepairThePurseCannotPayIsRefused) {
    ServerObject& p = player(1, 10);
    ServerObject& k = shopkeeper();
    ServerObject& sword = hold(p, "Sword");
    sword.health = 50;
    open(p, k);
    clearOutput();
    send(p, request(trade_code::RepairItem, sword.id));
    EXPECT_EQ(sword.health, 50);
    EXPECT_EQ(p.playerData->gold, 10u);
    const auto short_ = tradeSent(p.id, trade_code::NotEnoughGold);
    ASSERT_EQ(short_.size(), 1u);
    EXPECT_EQ(u16At(short_[0], 2), 15u);
    EXPECT_FALSE(heard("ShopRepairItem"));
}

TEST_F(ShopTest, RepairingAStaffRechargesIt) {
    ServerObject& p = player(1, 1000);
    ServerObject& k = shopkeeper();
    ServerObject& staff = hold(p, "FlareStaff");
    staff.maxCharges = 10;
    staff.charges = 5;
    staff.chargePercent = 50;
    open(p, k);
    clearOutput();
    send(p, request(trade_code::AskRepairCost, staff.id)); // no durability, but charges to fill
    EXPECT_EQ(tradeSent(p.id, trade_code::RepairCostOffer).size(), 1u);
    send(p, request(trade_code::RepairItem, staff.id));
    EXPECT_EQ(staff.chargePercent, 100);
    EXPECT_EQ(staff.charges, 10);
    const Bytes report{0x64, static_cast<std::uint8_t>(staff.id), static_cast<std::uint8_t>(staff.id >> 8), 10, 10};
    const auto all = sent(p.id);
    EXPECT_NE(std::find(all.begin(), all.end(), report), all.end());
}

TEST_F(ShopTest, AskingTheSellPrice) {
    ServerObject& p = player(1);
    ServerObject& k = shopkeeper();
    ServerObject& sword = hold(p, "Sword");
    open(p, k);
    send(p, request(trade_code::AskSellPrice, sword.id));
    const auto offer = tradeSent(p.id, trade_code::SellPriceOffer);
    ASSERT_EQ(offer.size(), 1u);
    EXPECT_EQ(offer[0].size(), 8u);
    EXPECT_EQ(u32At(offer[0], 4), 33u);
    EXPECT_EQ(typesIn(p), std::vector<std::string>{"Sword"});
}

TEST_F(ShopTest, ASoloShopHoldsItsPlayerStill) {
    solo();
    ServerObject& p = player(1);
    ServerObject& k = shopkeeper();
    open(p, k);
    EXPECT_TRUE(p.hasFlag(NO_UPDATE));
    send(p, Bytes{tradeMessageCode, trade_code::ExitShop});
    EXPECT_FALSE(p.hasFlag(NO_UPDATE));
}

TEST_F(ShopTest, AQuestShopIsKeptAndItsGemsNeverRunOut) {
    quest();
    ServerObject& p = player(3, 1000);
    ServerObject& k = shopkeeper();
    Trade* t = open(p, k);
    ASSERT_NE(t, nullptr);
    const std::uint32_t id = t->id;
    // Of the quest goods the fixture knows: five rubies, three red potions, a
    // sword (and the rewards rolled beside them).
    const std::vector<std::string> types = stockTypes(*t);
    EXPECT_EQ(std::count(types.begin(), types.end(), "Ruby"), 5);
    EXPECT_EQ(std::count(types.begin(), types.end(), "RedPotion"), 3);
    const std::size_t goods = t->stock.size();
    const std::uint32_t ruby = stocked(*t, "Ruby");
    clearOutput();
    send(p, request(trade_code::BuyItem, ruby));
    EXPECT_EQ(p.playerData->gold, 910u);
    EXPECT_EQ(typesIn(p), std::vector<std::string>{"Ruby"});
    EXPECT_NE(p.inventory[0], ruby); // a fresh copy
    EXPECT_EQ(t->stock.size(), goods);
    EXPECT_TRUE(tradeSent(p.id, trade_code::ShopRemoveItem).empty());

    send(p, Bytes{tradeMessageCode, trade_code::ExitShop});
    EXPECT_EQ(p.playerData->tradeId, 0u);
    EXPECT_EQ(w().keptShops[3], id);
    ServerObject& other = shopkeeper({}, 100, 130);
    t = open(p, other);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, id);
    EXPECT_EQ(stockTypes(*t), types);
    EXPECT_EQ(w().keptShops[3], 0u);
    send(p, Bytes{tradeMessageCode, trade_code::ExitShop});
    endKeptShop(w(), 35); // the slot modulo 32
    EXPECT_TRUE(w().trades.empty());
    EXPECT_TRUE(w().tradeStore.empty());
}

TEST_F(ShopTest, TheQuestAnkhDependsOnTheCutoffStage) {
    quest();
    struct Case {
        const char* data;
        std::int32_t level;
        bool ankh;
    };
    for (const Case c : {Case{"", 0, false}, Case{"ShopAnkhCutoffStage = 5;", 4, true},
                         Case{"ShopAnkhCutoffStage = 5;", 5, false}, Case{"ShopAnkhCutoffStage = 1e30;", 0, false}}) {
        qor::things::GameData numbers{c.data};
        w().gameData = &numbers;
        w().questLevel = c.level;
        ServerObject& p = player(1, 0);
        ServerObject& k = shopkeeper();
        Trade* t = open(p, k);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(stocked(*t, "AnkhTradable") != 0, c.ankh) << c.data << " " << c.level;
        cancelTrade(w(), p);
        endKeptShop(w(), 1);
        w().gameData = &data;
    }
}

TEST_F(ShopTest, AnAnkhIsRefusedAtTheExtraLivesLimit) {
    qor::things::GameData numbers{"ShopAnkhCutoffStage = 5;\nMaxExtraLives = 3;\n"};
    w().gameData = &numbers;
    quest();
    ServerObject& p = player(1, 5000);
    p.playerData->extraLives = 3;
    ServerObject& k = shopkeeper();
    Trade* t = open(p, k);
    const std::uint32_t ankh = stocked(*t, "AnkhTradable");
    ASSERT_NE(ankh, 0u);
    clearOutput();
    send(p, request(trade_code::BuyItem, ankh));
    EXPECT_EQ(p.playerData->gold, 5000u);
    EXPECT_TRUE(heard("NoCanDo"));
    const std::string text = std::string("\xA9\x0F", 2) + '\0' + "pickup.c:MaxTradableAnkhsReached" + '\0';
    const Bytes key(text.begin(), text.end());
    const auto all = sent(p.id);
    EXPECT_NE(std::find(all.begin(), all.end(), key), all.end());
    w().gameData = &data;
}

TEST_F(ShopTest, QuestRewardsAreRolledFromAMarkerThatThenGoes) {
    quest();
    w().questLevel = 2;
    ServerObject& p = player(1, 0);
    ServerObject& k = shopkeeper();
    Trade* t = open(p, k);
    ASSERT_NE(t, nullptr);
    // Of the reward kinds the fixture can make: the three field guides, and
    // an ability book when the last roll asks for one.
    std::size_t guides = 0, books = 0;
    for (const TradeEntry& e : t->stock) {
        const ServerObject* o = tradeObject(w(), e.id);
        ASSERT_NE(o, nullptr);
        if (o->typeAtom->view() == "FieldGuide") {
            ++guides;
            EXPECT_NE(o->guideCreature, nullptr);
        }
        books += o->typeAtom->view() == "AbilityBook";
    }
    EXPECT_EQ(guides, 3u);
    EXPECT_LE(books, 1u);
    // The marker is gone; only the goods wait in the store.
    EXPECT_EQ(w().tradeStore.size(), t->stock.size());
    for (const auto& [id, o] : w().objects)
        EXPECT_NE(o.typeAtom->view(), "RewardMarker");
}

TEST_F(ShopTest, ShopBuiltinsOfTheMapScript) {
    ServerObject& host = player(31);
    ServerObject& k = shopkeeper();
    k.name = handlerAtom("Smith");
    const auto run = [&](const std::string& body) {
        qor::script::CompileResult compiled = qor::script::compile("int result;\nvoid Go()\n{\n" + body + "\n}\n", {});
        EXPECT_TRUE(compiled.program.has_value()) << body;
        WorldScript script(w(), std::move(*compiled.program), 1);
        qor::script::ScriptHost& h = script.host();
        h.start();
        EXPECT_TRUE(h.vm.callByName("Go", 0, 0));
        return h.vm.globals().back();
    };
    EXPECT_EQ(run("result = IsTrading();"), 0);
    run("SetShopkeeperText(Object(\"Smith\"), \"Map:Hello\");");
    EXPECT_EQ(k.shopData->greeting, "Map:Hello");
    run("SetShopkeeperText(Object(\"Smith\"), \"Map:ThisKeyIsThirtyTwoCharsLong!\");"); // 32 bytes
    EXPECT_EQ(k.shopData->greeting, "Map:Hello");
    open(host, k);
    ASSERT_NE(host.playerData->tradeId, 0u);
    EXPECT_EQ(run("result = IsTrading();"), 1);
}

} // namespace
} // namespace qor::server::test
