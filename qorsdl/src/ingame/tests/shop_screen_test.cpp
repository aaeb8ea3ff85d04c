// The shop: opening from the world, the stock grid, buying within the gold,
// refusals, sell and repair offers.
#include "qorsdl/src/ingame/tests/trade_fixture.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

using namespace test;

qor::client::ShopEntry entry(std::uint16_t id, std::uint16_t type, std::uint32_t price) {
    qor::client::ShopEntry e;
    e.key = id;
    e.second = type;
    e.data = {static_cast<std::uint8_t>(price), static_cast<std::uint8_t>(price >> 8),
              static_cast<std::uint8_t>(price >> 16), static_cast<std::uint8_t>(price >> 24)};
    e.last = 0xFFFFFFFF;
    return e;
}

class Shop : public ::testing::Test {
protected:
    Shop()
        : rig({{"GUIShop.c:NotEnoughGold", u"You need %d more gold"},
               {"GUIShop.c:ShopInformationTitle", u"Shop"},
               {"GUIShop.c:BuyLabel", u"Buy how many?"},
               {"GUIShop.c:SellLabel", u"Sell how many?"}}) {}
    void open() {
        rig.game.world.trade.mode = 1;
        rig.frame();
        ASSERT_TRUE(rig.screens->shopOpen);
    }
    void buyMode() {
        rig.click(3804);
        rig.frame();
        ASSERT_EQ(rig.screens->shopMode, TradeScreens::kShopBuy);
    }
    // Output point of the centre of grid cell (column, row) at scroll 0.
    static SDL_FPoint cell(int column, int row) { return TradeRig::out(325.0f + 50 * column, 125.0f + 50 * row); }
    const TradeScreens::ItemSlot& slot(int column, int row) {
        return rig.screens->shopSlots[static_cast<std::size_t>(column * 10 + row)];
    }

    TradeRig rig;
};

TEST_F(Shop, OpensWithTheInventoryAndClosesWithTheWorld) {
    rig.game.world.trade.partnerName = "Horvath";
    rig.game.world.trade.shopId = test::kRock; // not a shopkeeper type: the plain portrait
    open();
    EXPECT_EQ(rig.screens->shopMode, TradeScreens::kShopGreeting);
    EXPECT_EQ(rig.inventory.mode, 1);
    EXPECT_EQ(rig.textOf(rig.screens->shopRoot, 3810), "Horvath");
    EXPECT_EQ(rig.screens->shopRoot->find(3805)->backgroundImage, "ShopKeeperPic");
    rig.game.world.trade.mode = 0;
    rig.frame();
    EXPECT_FALSE(rig.screens->shopOpen);
    EXPECT_EQ(rig.inventory.mode, 3);
}

TEST_F(Shop, BuysAtMostWhatTheGoldPays) {
    for (std::uint16_t id = 100; id < 105; ++id)
        rig.game.world.trade.shopItems.push_back(entry(id, kRedPotion, 30));
    rig.game.world.gold = 100;
    open();
    buyMode();
    ASSERT_EQ(slot(0, 0).ids.size(), 5u);
    EXPECT_TRUE(rig.mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, cell(0, 0)));
    ASSERT_TRUE(rig.screens->quantity);
    EXPECT_EQ(rig.screens->quantity->maxCount, 3);
    EXPECT_EQ(rig.screens->quantity->itemId, 104);
    EXPECT_EQ(rig.textOf(rig.screens->quantityRoot, 3606), "Buy how many?");
    for (int i = 0; i < 4; ++i)
        rig.click(3602);
    EXPECT_EQ(rig.screens->quantity->count, 3);
    rig.frame();
    EXPECT_EQ(rig.textOf(rig.screens->quantityRoot, 3607), "90");
    rig.click(3604);
    EXPECT_TRUE(rig.calls.empty()); // the accept runs in the next update
    rig.frame();
    EXPECT_EQ(rig.calls, std::vector<std::string>{"buyStack 2 3"});
    EXPECT_FALSE(rig.screens->quantity);
}

TEST_F(Shop, RefusesWhatTheGoldCannotPay) {
    struct Case {
        std::uint32_t price;
        std::size_t items;
        std::string body;
    };
    // The last case wraps to 0 in 32 bits: it must still be refused.
    for (const Case& c :
         {Case{150, 1, "You need 50 more gold"}, Case{0x80000000u, 2, "You need 2147483548 more gold"}}) {
        TradeRig fresh({{"GUIShop.c:NotEnoughGold", u"You need %d more gold"}});
        for (std::size_t i = 0; i < c.items; ++i)
            fresh.game.world.trade.shopItems.push_back(entry(static_cast<std::uint16_t>(200 + i), kRedPotion, c.price));
        fresh.game.world.gold = 100;
        fresh.game.world.trade.mode = 1;
        fresh.frame();
        fresh.click(3804);
        fresh.frame();
        EXPECT_TRUE(fresh.mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, cell(0, 0)));
        EXPECT_FALSE(fresh.screens->quantity);
        ASSERT_NE(fresh.screens->messageRoot, nullptr);
        EXPECT_EQ(fresh.textOf(fresh.screens->messageRoot, 4004), c.body);
        EXPECT_EQ(fresh.sounds.back(), TradeScreens::kSoundNoCanDo);
    }
}

TEST_F(Shop, RefusalPlaceholders) {
    struct Case {
        std::u16string body;
        std::string shown;
    };
    for (const Case& c : {Case{u"short by %u", "short by 7"}, Case{u"%u and %d", "%u and 7"}, Case{u"%i!", "7!"},
                          Case{u"no number", "no number"}}) {
        TradeRig fresh({{"GUIShop.c:NotEnoughGold", c.body}});
        fresh.screens->notEnoughGold(7);
        EXPECT_EQ(fresh.textOf(fresh.screens->messageRoot, 4004), c.shown);
    }
}

TEST_F(Shop, GridPlacesEveryItem) {
    auto& list = rig.game.world.trade.shopItems;
    for (std::uint16_t i = 0; i < 61; ++i)
        list.push_back(entry(static_cast<std::uint16_t>(300 + i), kSword, 10));
    open();
    // Reading order: row 0 is slots 0, 10, 20, ...
    EXPECT_EQ(slot(1, 0).ids, std::vector<std::uint16_t>{301});
    EXPECT_EQ(slot(0, 1).ids, std::vector<std::uint16_t>{306});
    std::size_t shown = 0;
    for (const auto& s : rig.screens->shopSlots)
        shown += s.ids.size();
    EXPECT_EQ(shown, 60u);
    list.erase(list.begin() + 7);
    rig.frame();
    EXPECT_EQ(slot(1, 1).ids, std::vector<std::uint16_t>{360}); // the freed cell takes the 61st

    // 33 of one stackable type: 32 in one cell, the 33rd in the next cell.
    list.clear();
    for (std::uint16_t i = 0; i < 33; ++i)
        list.push_back(entry(static_cast<std::uint16_t>(400 + i), kBluePotion, 5));
    rig.frame();
    EXPECT_EQ(slot(0, 0).ids.size(), 32u);
    EXPECT_EQ(slot(1, 0).ids, std::vector<std::uint16_t>{432});
    EXPECT_EQ(slot(1, 0).type, kBluePotion);
}

TEST_F(Shop, SellOfferAsksForTheStack) {
    for (std::uint16_t id = 50; id < 54; ++id)
        rig.game.give(id, kRedPotion);
    rig.inventory.update(rig.game.world, 1);
    open();
    rig.click(3802);
    rig.frame();
    EXPECT_EQ(rig.inventory.shopClick, 1);
    auto& trade = rig.game.world.trade;
    trade.sellItem = 50;
    trade.sellPrice = 12;
    trade.sellPriceKnown = true;
    ++trade.sellPriceCount;
    rig.frame();
    ASSERT_TRUE(rig.screens->quantity);
    EXPECT_EQ(rig.screens->quantity->maxCount, 4);
    EXPECT_EQ(rig.screens->quantity->unitPrice, 12);
    EXPECT_TRUE(rig.screens->sellPending);
    rig.click(3602);
    rig.click(3604);
    rig.frame();
    EXPECT_EQ(rig.calls, std::vector<std::string>{"sellStack 2 2"});
    EXPECT_FALSE(rig.screens->sellPending);
}

TEST_F(Shop, RepairBeyondTheGoldIsRefused) {
    rig.game.give(60, kSword);
    rig.game.world.gold = 10;
    open();
    rig.click(3803);
    rig.frame();
    EXPECT_EQ(rig.inventory.shopClick, 2);
    auto& trade = rig.game.world.trade;
    trade.repairItem = 60;
    trade.repairCost = 25;
    trade.repairCostKnown = true;
    ++trade.repairCostCount;
    rig.frame();
    EXPECT_FALSE(rig.screens->quantity);
    EXPECT_NE(rig.screens->messageRoot, nullptr);
    EXPECT_EQ(rig.inventory.shopClick, 0);
    EXPECT_EQ(rig.screens->shopMode, TradeScreens::kShopRepair);
}

TEST_F(Shop, PortraitByShopkeeperType) {
    // The fixture has no shopkeeper types: the table is reached through the
    // type's name, so a fixture type renamed stands in for one.
    rig.game.things.types[kMeat - 1].name = "ShopkeeperYellow";
    rig.game.world.trade.shopId = kMeat;
    open();
    EXPECT_EQ(rig.screens->shopRoot->find(3805)->backgroundImage, "ShopKeeperBrownPic");
}

TEST_F(Shop, QuitKeyClosesTheDialogThenLeaves) {
    rig.game.world.trade.shopItems.push_back(entry(100, kRedPotion, 1));
    rig.game.world.gold = 100;
    open();
    buyMode();
    rig.mouse(SDL_EVENT_MOUSE_BUTTON_DOWN, cell(0, 0));
    ASSERT_TRUE(rig.screens->quantity);
    EXPECT_TRUE(rig.screens->cancel());
    EXPECT_FALSE(rig.screens->quantity);
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_TRUE(rig.screens->cancel());
    EXPECT_EQ(rig.calls, std::vector<std::string>{"exit"});
}

TEST_F(Shop, DrawsTheGrid) {
    rig.game.world.trade.shopItems.push_back(entry(100, kRedPotion, 500));
    rig.game.world.gold = 100;
    open();
    buyMode();
    rig.game.target.clear();
    rig.screens->draw(rig.game.target.renderer, rig.game.world, 800, 600);
    // The unaffordable cell is darkened over the item's green icon.
    const auto centre = rig.game.target.pixel(160 + 325, 120 + 125);
    EXPECT_GT(centre[1], 0);
    EXPECT_LT(centre[1], 255);
}

// On a larger output the screens grow with the HUD's scale in the output's
// bottom-right corner, and the grid's icons stay in their cells.
TEST(ShopScaled, DrawsTheIconsInTheirCells) {
    TradeRig rig({}, true, 1000, 750); // scale 1.25, layout (0, 0) at output (200, 150)
    rig.game.world.trade.mode = 1;
    rig.game.world.trade.shopItems.push_back(entry(100, kRedPotion, 500));
    rig.game.world.gold = 1000;
    rig.screens->update(rig.game.world, 1000, 1, false, 1000, 750);
    ASSERT_TRUE(rig.screens->shopOpen);
    rig.screens->setMode(TradeScreens::kShopBuy);
    rig.game.target.clear();
    rig.screens->draw(rig.game.target.renderer, rig.game.world, 1000, 750);
    const auto centre = rig.game.target.pixel(200 + 406, 150 + 156); // cell (0, 0)
    EXPECT_EQ(centre[1], 255);                                       // the item's green icon, affordable
}

} // namespace
} // namespace qorsdl
