// The live game's windows as the program builds them: made around every
// new client from the fixture folder's data on a software renderer, emptied
// when their parts are missing, acting on the client through their actions,
// and reached by the pointer buttons and the keys.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/client_map.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_windows.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/live_join.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/console/bindings.h"
#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/live/frame_feeds.h"
#include "qorsdl/src/live/live_sprites.h"

#include "qor/crypto/key_table_locator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

namespace qorsdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An application over the fixture folder with its data loaded onto a
// software renderer, as start-up loads it, and a client that joins a port
// where nobody answers: what the windows send stays in its queue, where the
// client's tap sees it.
class LiveWindowsTest : public test::LiveAppRig {
public:
    // Starts a game and taps what its client sends.
    void start() { startTapped(); }
    void button(SDL_EventType type, Uint8 which, float x = 500, float y = 300) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.down = type == SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.x = x;
        e.button.y = y;
        appEvent(&app, &e);
    }
    bool sentOnce(const Bytes& message) const { return std::count(sent.begin(), sent.end(), message) == 1; }

    // Our player (7) in the game at (500, 500) in the middle of the screen
    // and an item of the type (40) 30 units to its right.
    void placeItemBesideUs(const std::string& itemType) {
        auto& client = app.game.session->client;
        auto& world = client.world;
        const std::uint16_t playerType = app.process.typeIdByName("NewPlayer");
        const std::uint16_t type = app.process.typeIdByName(itemType);
        ASSERT_TRUE(playerType != 0 && type != 0);
        client.localPlayerId = world.localId = 7;
        client.state = qor::client::ClientState::InGame; // the pointer's kinds of a game being played
        const auto place = [&](std::uint16_t id, std::uint16_t what, std::int32_t x) {
            auto& d = world.drawables[id];
            d.id = id;
            d.type = what;
            d.x = x;
            d.y = 500;
            d.enabled = true;
            d.lastUpdateFrame = world.currentFrame;
        };
        place(7, playerType, 500);
        place(40, type, 530);
        world.players[7].id = 7;
        app.process.camera = {500, 500};
        app.process.zoom = 1;
        LiveScene& scene = app.game.liveScene;
        scene.world = &world;
        scene.art = app.process.thingArt.get();
        scene.cache = app.process.sprites.get();
        scene.modifiers = &app.process.modifiers;
        scene.camera = {500, 500, 1, app.process.screenWidth, app.process.screenHeight};
    }
    std::array<float, 2> itemOnScreen() const {
        return {static_cast<float>(app.process.screenWidth) / 2 + 30, static_cast<float>(app.process.screenHeight) / 2};
    }
    // One frame with the pointer at `at`, as the frame loop makes it.
    void frameAt(std::array<float, 2> at) {
        LiveScene& scene = app.game.liveScene;
        app.process.testPoint = at;
        scene.mouseX = at[0];
        scene.mouseY = at[1];
        std::vector<SDL_FPoint> placeholders;
        std::vector<HealthBar> bars;
        liveSprites(scene, placeholders, bars);
        choosePointer(app.game, true);
    }
};

TEST_F(LiveWindowsTest, EachGameBuildsItsWindowsAndEmptiesThoseItCannotMake) {
    ASSERT_TRUE(app.process.thingArt && app.process.sprites);
    start();
    ASSERT_TRUE(app.game.inventory && app.game.creaturePanel && app.process.itemNames && app.process.cursors);
    ASSERT_TRUE(app.game.tradeScreens);
    EXPECT_EQ(&app.game.tradeScreens->inventory, app.game.inventory.get());
    EXPECT_EQ(app.game.inventory->names, app.process.itemNames.get());
    EXPECT_TRUE(app.game.inventory->hideFist && app.game.inventory->askCount && app.game.inventory->askPrice);
    EXPECT_TRUE(log.has("qorsdl 0.1.0: joining 127.0.0.1:9 as " + app.process.playerSetup.name));

    // A book asked for in the last game may be asked for again in the next.
    app.process.itemNames->tooltip(5, 1, {0xFF, 0xFF, 0xFF, 0xFF}, app.game.session->client.world,
                                   [](std::uint16_t, auto) {});
    start();
    EXPECT_NE(app.game.inventory.get(), nullptr);
    EXPECT_TRUE(app.process.itemNames->requested().empty());
    EXPECT_EQ(&app.game.tradeScreens->inventory, app.game.inventory.get());

    // Without the art the next game has no inventory, and no trade screens
    // left holding the last game's.
    app.process.thingArt.reset();
    app.process.itemNames.reset();
    start();
    EXPECT_FALSE(app.game.inventory);
    EXPECT_FALSE(app.game.creaturePanel);
    EXPECT_FALSE(app.game.tradeScreens);
    // The frame and the pointer go on without them.
    SDL_Event e{};
    e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    e.button.button = SDL_BUTTON_LEFT;
    EXPECT_EQ(appEvent(&app, &e), SDL_APP_CONTINUE);
    choosePointer(app.game, true);
    EXPECT_EQ(app.game.cursorKind, 14);
}

// The statistics page reads the client's all-class flag through the
// inventory, which takes it, like the game flags, every frame.
TEST_F(LiveWindowsTest, TheInventoryFollowsTheClientsAllClassFlag) {
    start();
    ASSERT_TRUE(app.game.inventory);
    auto& world = app.game.session->client.world;
    for (const bool allClasses : {true, false, true}) {
        world.allClassMaxima = allClasses;
        world.gameFlags = allClasses ? 0x2000u : 0x1000u;
        liveWindowsUpdate(app.game, 1024, 768);
        EXPECT_EQ(app.game.inventory->allClassMaxima, allClasses);
        EXPECT_EQ(app.game.inventory->gameFlags, static_cast<int>(world.gameFlags));
    }
}

TEST_F(LiveWindowsTest, TradeActionsSendTheirMessages) {
    start();
    const TradeScreens::Actions a = tradeActions(app.game);
    struct Case {
        std::function<void()> act;
        Bytes message;
    };
    const Case cases[] = {
        {[&] { a.exitShop(); }, {0xC9, 0x12}},
        {[&] { a.buyItem(0x1234); }, {0xC9, 0x16, 0x34, 0x12}},
        {[&] { a.buyStack(0x1234, 5); }, {0xC9, 0x17, 0x34, 0x12, 5}},
        {[&] { a.sellItem(0x0102); }, {0xC9, 0x18, 0x02, 0x01}},
        {[&] { a.sellStack(0x0102, 7); }, {0xC9, 0x19, 0x02, 0x01, 7}},
        {[&] { a.repairItem(3); }, {0xC9, 0x1A, 3, 0}},
        {[&] { a.askSellPrice(4); }, {0xC9, 0x1C, 4, 0}},
        {[&] { a.askRepairCost(5); }, {0xC9, 0x1E, 5, 0}},
        {[&] { a.acceptTrade(); }, {0xC9, 0x11}},
        {[&] { a.cancelTrade(); }, {0xC9, 0x0E}},
        {[&] { a.withdrawItem(6); }, {0xC9, 0x10, 6, 0}},
        {[&] { a.answer(2); }, {0xD0, 0x02, 2}},
        {[&] { a.requestBookData(7, 1); }, {0xE2, 7, 0, 1}},
    };
    for (const Case& c : cases) {
        sent.clear();
        c.act();
        EXPECT_TRUE(sentOnce(c.message)) << int(c.message[0]) << " " << int(c.message[1]);
    }
    // The inventory's own actions; a drop off the world's edge lands on it.
    const Inventory::Actions i = inventoryActions(app.game);
    const Case items[] = {
        {[&] { i.use(3); }, {0x74, 3, 0}},
        {[&] { i.equip(4); }, {0x75, 4, 0}},
        {[&] { i.dequip(5); }, {0x76, 5, 0}},
        {[&] { i.drop(6, 0x0102, 0x0304); }, {0x72, 6, 0, 0x02, 0x01, 0x04, 0x03}},
        {[&] { i.drop(6, -5, 70000); }, {0x72, 6, 0, 0, 0, 0xFF, 0xFF}},
        {[&] { i.setQuickWeapon(7); }, {0xE0, 7, 0}},
    };
    for (const Case& c : items) {
        sent.clear();
        c.act();
        EXPECT_TRUE(sentOnce(c.message)) << int(c.message[0]);
    }
    // The inventory's trade hook asks the price of the item clicked.
    sent.clear();
    app.game.inventory->shopClick = 1;
    app.game.inventory->askPrice(9);
    app.game.inventory->shopClick = 2;
    app.game.inventory->askPrice(9);
    EXPECT_EQ(sent, (std::vector<Bytes>{{0xC9, 0x1C, 9, 0}, {0xC9, 0x1E, 9, 0}}));

    // Once the game is gone the actions send nothing and do not fail.
    app.game.session.reset();
    a.buyItem(1);
    a.answer(1);
    EXPECT_FALSE(a.hasRoom(1, 1));
}

TEST_F(LiveWindowsTest, TradeTextsFollowTheSpeechUnderWay) {
    start();
    // The fixture's string table has "thing.db:Barrel"; a text of another
    // key is the key.
    const std::string known = "thing.db:Barrel";
    ASSERT_TRUE(app.process.text(known));
    EXPECT_EQ(tradeText(app.game, "no.such:Key"), "no.such:Key");
    EXPECT_EQ(tradeText(app.game, known), *app.process.text(known));
    // A variant past the key's texts is the first text.
    app.game.dialogSpeechKey = "dialog:" + known;
    app.game.dialogVariant = 40;
    EXPECT_EQ(tradeText(app.game, known), *app.process.text(known));
    app.process.strings.reset();
    EXPECT_EQ(tradeText(app.game, known), known);
}

TEST_F(LiveWindowsTest, PickingUpChecksTheRoomOfAnythingButGold) {
    start();
    auto& client = app.game.session->client;
    auto& world = client.world;
    const std::uint16_t barrel = app.process.typeIdByName("Barrel");
    ASSERT_NE(barrel, 0);
    qor::things::ThingType gold;
    gold.name = "Gold";
    app.process.things.types.push_back(gold);
    const auto goldType = static_cast<std::uint16_t>(app.process.things.types.size());
    world.drawables[40].type = barrel;
    world.drawables[41].type = goldType;

    tryPickUp(app.game, 40);
    EXPECT_TRUE(sentOnce({0x73, 40, 0}));

    // A full inventory: 80 cells of crates, as many as each cell takes.
    const std::uint16_t crate = app.process.typeIdByName("Crate");
    for (std::uint16_t id = 100; id < 100 + 80 * 32; ++id) {
        auto& item = world.inventory[id];
        item.id = id;
        item.type = crate;
        item.order = id;
    }
    app.game.inventory->update(world, 1);
    sent.clear();
    tryPickUp(app.game, 40);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(
        log.has("system: " + app.process.text("pickup.c:CarryingTooMuch").value_or("pickup.c:CarryingTooMuch")));
    tryPickUp(app.game, 41);
    EXPECT_TRUE(sentOnce({0x73, 41, 0}));
    // An object the client does not know goes to the host, which decides.
    sent.clear();
    tryPickUp(app.game, 999);
    EXPECT_TRUE(sentOnce({0x73, 0xE7, 0x03}));
}

TEST_F(LiveWindowsTest, PointerButtonsPickUpTradeAndTalkByWhatIsUnderThePointer) {
    start();
    app.process.bindings->config.bindings.push_back({{0x10000}, {"Action"}});
    app.process.bindings->rebuild();
    struct Case {
        int kind;
        std::optional<std::uint16_t> target;
        Bytes message;
    };
    // Pick up (near or out of reach), trade, talk, and use: a collide with
    // the use target, marked with bit 15.
    for (const Case& c : {Case{2, {}, {0x73, 12, 0}}, Case{16, {}, {0x73, 12, 0}}, Case{3, {}, {0xC9, 0x15, 12, 0}},
                          Case{4, {}, {0xD0, 0x01, 12, 0}}, Case{13, 20, {0x7B, 20, 0x80}}}) {
        sent.clear();
        app.game.cursorKind = c.kind;
        app.game.pointerObject = 12;
        app.game.pointerTarget = c.target;
        button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT);
        EXPECT_TRUE(sentOnce(c.message)) << c.kind;
        // The press that acts does not also hold the action.
        EXPECT_FALSE(app.process.bindings->held("Action")) << c.kind;
        button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT);
    }
    // Over nothing the button is the action it is bound to, held until released.
    app.game.cursorKind = 14;
    app.game.pointerObject.reset();
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT);
    EXPECT_TRUE(app.process.bindings->held("Action"));
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT);
    EXPECT_FALSE(app.process.bindings->held("Action"));
    // With "MousePickup = Right" the left button no longer picks up.
    app.process.config->set("MousePickup", "Right");
    sent.clear();
    app.game.cursorKind = 2;
    app.game.pointerObject = 12;
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT);
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT);
    EXPECT_FALSE(sentOnce({0x73, 12, 0}));
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT, 900, 100);
    EXPECT_TRUE(sentOnce({0x73, 12, 0}));
}

// A press acts on what lies under its own position, not on the frame's
// pointer: a move sent with the press (as tablets and remote desktops send
// them) is not in the frame's pick yet. Both ways: from bare floor onto a
// potion it picks the potion up; from the potion onto bare floor it picks
// nothing and is the button's action.
TEST_F(LiveWindowsTest, APressActsOnWhatLiesUnderItsOwnPosition) {
    start();
    app.process.bindings->config.bindings.push_back({{0x10000}, {"Action"}});
    app.process.bindings->rebuild();
    placeItemBesideUs("RedPotion");
    const std::array<float, 2> potion = itemOnScreen();
    const std::array<float, 2> floor{200, 150};
    frameAt(floor);
    EXPECT_EQ(app.game.cursorKind, 14);
    app.process.testPoint = potion; // the move, already in SDL's state
    sent.clear();
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, potion[0], potion[1]);
    EXPECT_TRUE(sentOnce({0x73, 40, 0}));
    EXPECT_FALSE(app.process.bindings->held("Action"));
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, potion[0], potion[1]);

    frameAt(potion);
    ASSERT_EQ(app.game.cursorKind, 2);
    ASSERT_EQ(app.game.pointerObject, std::optional<std::uint16_t>(40));
    app.process.testPoint = floor;
    sent.clear();
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, floor[0], floor[1]);
    EXPECT_FALSE(std::count(sent.begin(), sent.end(), Bytes{0x73, 40, 0}));
    EXPECT_TRUE(app.process.bindings->held("Action"));
    EXPECT_EQ(app.game.cursorKind, 14);
    EXPECT_FALSE(app.game.pointerObject);
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, floor[0], floor[1]);
}

// A shopkeeper beside us, as the host reports him, shows the trade pointer
// in the frame, and a click there asks the host to open his shop; farther
// than a trade's reach the pointer stays the walking arrow.
TEST_F(LiveWindowsTest, AShopkeeperUnderThePointerTradesOnAClick) {
    start();
    app.process.bindings->config.bindings.push_back({{0x10000}, {"Action"}});
    app.process.bindings->rebuild();
    placeItemBesideUs("Keeper");
    const std::array<float, 2> keeper = itemOnScreen();
    frameAt(keeper);
    ASSERT_EQ(app.game.cursorKind, 3);
    ASSERT_EQ(app.game.pointerObject, std::optional<std::uint16_t>(40));
    sent.clear();
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, keeper[0], keeper[1]);
    EXPECT_TRUE(sentOnce({0xC9, 0x15, 40, 0}));
    EXPECT_FALSE(app.process.bindings->held("Action"));
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, keeper[0], keeper[1]);

    auto& world = app.game.session->client.world;
    world.drawables[40].x = 500 + 130;
    frameAt({keeper[0] + 100, keeper[1]});
    EXPECT_EQ(app.game.pointerObject, std::optional<std::uint16_t>(40));
    EXPECT_EQ(app.game.cursorKind, 14);
}

// A new map from the client replaces the map view, and the next frame hands
// the client's wall changes to the new view though their counter stayed.
TEST_F(LiveWindowsTest, ANewMapsViewGetsTheClientsWallChanges) {
    start();
    auto& client = app.game.session->client;
    client.mapPath = game.path() / "maps" / "War01a" / "War01a.map";
    client.mapsLoaded = 1;
    followClientMap(app.game);
    ASSERT_TRUE(app.process.mapView);
    LiveScene& scene = app.game.liveScene;
    scene.world = &client.world;
    scene.mapView = app.process.mapView.get();
    EXPECT_TRUE(syncWallChanges(scene));
    EXPECT_FALSE(syncWallChanges(scene)); // handed over once

    const MapView* first = app.process.mapView.get();
    client.mapPath = game.path() / "maps" / "Estate" / "Estate.map";
    client.mapsLoaded = 2;
    followClientMap(app.game);
    ASSERT_NE(app.process.mapView.get(), first);
    scene.mapView = app.process.mapView.get();
    EXPECT_TRUE(syncWallChanges(scene));
}

// A map-placed object the map view draws (the host never sends it as a live
// object) counts under the pointer by its type and its distance: a useable
// one within reach shows the use pointer, and a click uses it by its extent
// with bit 15 set; a map-placed shopkeeper is asked for by his extent too.
TEST_F(LiveWindowsTest, AMapPlacedObjectUnderThePointerIsUsedByItsExtent) {
    start();
    app.process.bindings->config.bindings.push_back({{0x10000}, {"Action"}});
    app.process.bindings->rebuild();
    placeItemBesideUs("RedPotion");
    auto& world = app.game.session->client.world;
    world.drawables.erase(40);
    const TypeArt* lever = app.process.thingArt->byType(app.process.typeIdByName("Lever1"));
    const TypeArt* keeperArt = app.process.thingArt->byType(app.process.typeIdByName("Keeper"));
    ASSERT_TRUE(lever && keeperArt);
    TypeArt useable = *lever;
    useable.subclasses |= 0x80;
    struct Case {
        const TypeArt* art;
        float x;
        int kind;
        Bytes message;
    };
    for (const Case& c : {Case{&useable, 540, 13, {0x7B, 3, 0x80}}, Case{&useable, 600, 14, {}},
                          Case{keeperArt, 540, 3, {0xC9, 0x15, 3, 0x80}}}) {
        MapView::PickResult at;
        at.extent = 3;
        at.x = c.x;
        at.y = 500;
        at.art = c.art;
        at.found = true;
        HoverRecord& hover = app.game.liveScene.hover;
        hover = {};
        hover.cursorMapObject = at;
        hover.actionMapObject = at;
        choosePointer(app.game, true);
        EXPECT_EQ(app.game.cursorKind, c.kind) << c.x;
        EXPECT_FALSE(app.game.pointerObject);
        sent.clear();
        button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT);
        if (!c.message.empty())
            EXPECT_TRUE(sentOnce(c.message)) << c.kind;
        else
            EXPECT_TRUE(app.process.bindings->held("Action"));
        button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT);
    }
}

// The pointer over an item within reach offers to pick it up when the
// player's class may take it, and cautions otherwise; a quest takes anything.
TEST_F(LiveWindowsTest, ThePointerCautionsOverAnItemTheClassMayNotTake) {
    start();
    struct Case {
        const char* item;
        std::uint8_t playerClass;
        std::uint32_t gameFlags;
        int kind; // 2 pick up, 16 caution
    };
    for (const Case& c :
         {Case{"Sword", 0, 0x2000, 2}, Case{"Sword", 1, 0x2000, 16}, Case{"StaffWooden", 0, 0x2000, 16},
          Case{"StaffWooden", 2, 0x2000, 2}, Case{"BluePotion", 0, 0x2000, 16}, Case{"BluePotion", 1, 0x2000, 2},
          Case{"RedPotion", 0, 0x2000, 2}, Case{"Sword", 1, 0x3000, 2}}) {
        placeItemBesideUs(c.item);
        auto& world = app.game.session->client.world;
        world.players[7].playerClass = c.playerClass;
        world.gameFlags = c.gameFlags;
        frameAt(itemOnScreen());
        ASSERT_EQ(app.game.pointerObject, std::optional<std::uint16_t>(40)) << c.item;
        EXPECT_EQ(app.game.cursorKind, c.kind) << c.item << " class " << int(c.playerClass);
    }
}

// A designer's key, armour and weapons are taken as the potion is: the
// pointer beside us shows the pickup hand and a left click asks the host
// for the item.
TEST_F(LiveWindowsTest, KeysArmourAndWeaponsBesideUsArePickedUpByALeftClick) {
    start();
    app.process.bindings->config.bindings.push_back({{0x10000}, {"Action"}});
    app.process.bindings->rebuild();
    for (const char* item : {"SilverKey", "WoodenShield", "Sword", "RedPotion"}) {
        SCOPED_TRACE(item);
        placeItemBesideUs(item);
        app.game.session->client.world.gameFlags = 0x1000; // solo: every class takes anything
        frameAt(itemOnScreen());
        ASSERT_EQ(app.game.pointerObject, std::optional<std::uint16_t>(40));
        EXPECT_EQ(app.game.cursorKind, 2);
        sent.clear();
        button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, itemOnScreen()[0], itemOnScreen()[1]);
        EXPECT_TRUE(sentOnce({0x73, 40, 0}));
        button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, itemOnScreen()[0], itemOnScreen()[1]);
    }
}

// The right button over the inventory in identify mode ends identifying;
// on the quick slot it takes the quick weapon up; the tray's map button
// lights while the map is shown.
TEST_F(LiveWindowsTest, TheInventorysRightButtonAndItsMapLight) {
    start();
    ASSERT_TRUE(app.game.inventory);
    Inventory& inventory = *app.game.inventory;
    auto& world = app.game.session->client.world;
    inventory.toggle();
    for (std::uint32_t tick = 1; inventory.mode != 2 && tick < 100; ++tick)
        inventory.update(world, tick);
    ASSERT_EQ(inventory.mode, 2);
    const float s = hudScale(1024, 768);
    const float slotX = 200 * s, slotY = (inventory.offset + 200) * s;
    ASSERT_TRUE(inventory.overQuickSlot(1024, 768, slotX, slotY));
    inventory.identifyMode = true;
    inventory.identifyChosen = true;
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT, 400 * s, (inventory.offset + 100) * s);
    EXPECT_FALSE(inventory.identifyMode);
    EXPECT_FALSE(inventory.identifyChosen);
    // The quick weapon: the sword worn is taken off for it first.
    auto& worn = world.inventory[31];
    worn.id = 31;
    worn.type = app.process.typeIdByName("Sword");
    worn.equipped = true;
    auto& quick = world.inventory[30];
    quick.id = 30;
    quick.type = app.process.typeIdByName("Longsword");
    world.secondaryWeapon = 30;
    sent.clear();
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT, slotX, slotY);
    EXPECT_TRUE(sentOnce({0x76, 31, 0})) << sent.size();

    ASSERT_TRUE(app.game.minimap);
    for (const bool shown : {true, false}) {
        app.game.minimap->shown = shown;
        liveWindowsUpdate(app.game, 1024, 768);
        EXPECT_EQ(inventory.mapLit, shown);
    }
}

// The right button on the weapon corner swaps in the secondary weapon, and
// is taken whether or not there is one.
TEST_F(LiveWindowsTest, TheRightButtonOnTheWeaponCornerSwapsWeapons) {
    start();
    app.process.bindings->config.bindings.push_back({{0x10002}, {"Jump"}});
    app.process.bindings->rebuild();
    auto& world = app.game.session->client.world;
    const float s = hudScale(1024, 768);
    const float x = 50 * s, y = 768 - 50 * s;
    ASSERT_TRUE(app.game.inventory->tooltipAt(1024, 768, world, x, y).weaponArea);
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT, x, y);
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_RIGHT, x, y);
    EXPECT_TRUE(sent.empty());                       // no secondary weapon to swap in
    EXPECT_FALSE(app.game.session->client.jumpOnce); // and the button's binding did not run
    auto& spare = world.inventory[30];
    spare.id = 30;
    spare.type = app.process.typeIdByName("Crate");
    world.secondaryWeapon = 30;
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT, x, y);
    EXPECT_TRUE(sentOnce({0x75, 30, 0})) << sent.size();
}

// The wheel over the open inventory scrolls it; elsewhere it is the wheel's
// binding.
TEST_F(LiveWindowsTest, TheWheelScrollsTheOpenInventoryElseRunsItsBinding) {
    start();
    app.process.bindings->config.bindings.push_back({{kWheelUp}, {"Jump"}});
    app.process.bindings->rebuild();
    Inventory& inventory = *app.game.inventory;
    inventory.mode = 2; // open, slid in
    inventory.offset = 0;
    std::optional<std::array<float, 2>> over;
    for (float y = 10; y < 400 && !over; y += 10)
        if (inventory.hitTest(1024, 768, 300, y))
            over = std::array<float, 2>{300, y};
    ASSERT_TRUE(over);
    const auto wheel = [&](float x, float y) {
        app.process.testPoint = {x, y};
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_WHEEL;
        e.wheel.y = 1;
        e.wheel.mouse_x = x;
        e.wheel.mouse_y = y;
        appEvent(&app, &e);
    };
    // Jump with no player of ours in the world yet asks to respawn.
    auto& client = app.game.session->client;
    inventory.scroll = 100;
    wheel((*over)[0], (*over)[1]);
    EXPECT_LT(inventory.scroll, 100); // scrolled up
    EXPECT_FALSE(client.jumpOnce || client.actionOnce);
    wheel(900, 700);
    EXPECT_TRUE(client.jumpOnce || client.actionOnce);
}

// The HUD's quick bar is a window: the pointer over it is the plain one, and
// a click on it never reaches the world.
TEST_F(LiveWindowsTest, TheQuickBarTakesItsClicks) {
    start();
    ASSERT_TRUE(app.game.hud);
    app.process.bindings->config.bindings.push_back({{0x10000}, {"Action"}});
    app.process.bindings->rebuild();
    const auto& client = app.game.session->client;
    std::optional<std::array<float, 2>> onBar;
    for (float y = 767; y > 600 && !onBar; y -= 4)
        if (app.game.hud->hitTest(client.world, client.localPlayerId, hudView(app.game), 1024, 768, 512, y))
            onBar = std::array<float, 2>{512, y};
    ASSERT_TRUE(onBar);
    app.process.testPoint = *onBar;
    choosePointer(app.game, true);
    EXPECT_EQ(app.game.cursorKind, 0);
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, (*onBar)[0], (*onBar)[1]);
    EXPECT_FALSE(app.process.bindings->held("Action"));
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, (*onBar)[0], (*onBar)[1]);
    // Away from every window the pointer is the movement arrow.
    app.process.testPoint = {512, 200};
    choosePointer(app.game, true);
    EXPECT_EQ(app.game.cursorKind, 14);
}

// A press on a caster's next-set button lights the button for a moment:
// the HUD draws the lit picture over it, and after the moment the plain bar.
TEST_F(LiveWindowsTest, APressedSetButtonLightsUp) {
    start();
    ASSERT_TRUE(app.game.hud);
    auto& client = app.game.session->client;
    client.world.players[client.localPlayerId].playerClass = 1;
    std::optional<std::array<float, 2>> next;
    for (float y = 767; y > 600 && !next; y -= 1)
        for (float x = 300; x < 512 && !next; x += 1)
            if (const auto hit =
                    app.game.hud->hitTest(client.world, client.localPlayerId, hudView(app.game), 1024, 768, x, y);
                hit && hit->code == 3)
                next = std::array<float, 2>{x + 4, y - 4};
    ASSERT_TRUE(next);
    const auto pixelThere = [&] {
        SDL_SetRenderDrawColor(app.process.renderer, 0, 0, 0, 255);
        SDL_RenderClear(app.process.renderer);
        drawLiveWindows(app.game, 1024, 768);
        SDL_FRect at{(*next)[0], (*next)[1], 1, 1};
        SDL_Rect r{static_cast<int>(at.x), static_cast<int>(at.y), 1, 1};
        SDL_Surface* read = SDL_RenderReadPixels(app.process.renderer, &r);
        Uint8 red = 0, green = 0, blue = 0;
        SDL_ReadSurfacePixel(read, 0, 0, &red, &green, &blue, nullptr);
        SDL_DestroySurface(read);
        return std::array<int, 3>{red, green, blue};
    };
    const std::array<int, 3> plain = pixelThere();
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, (*next)[0], (*next)[1]);
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, (*next)[0], (*next)[1]);
    EXPECT_EQ(app.game.spellBars.currentSet, 1);
    EXPECT_EQ(hudView(app.game).litButton, 1);
    const std::array<int, 3> lit = pixelThere();
    EXPECT_GT(lit[0] + lit[1] + lit[2], plain[0] + plain[1] + plain[2] + 200)
        << plain[0] << " " << plain[1] << " " << plain[2];
    // The moment past, the bar is drawn as before the press.
    app.game.spellBarState.pressedAt -= 100;
    EXPECT_EQ(hudView(app.game).litButton, -1);
    EXPECT_EQ(pixelThere(), plain);
}

// A press on a caster's trap slot lights the slot for 150 ms: the HUD draws
// the trap part's lit picture, and after the moment the plain one.
TEST_F(LiveWindowsTest, APressedTrapLightsUpForAMoment) {
    start();
    ASSERT_TRUE(app.game.hud);
    auto& client = app.game.session->client;
    client.world.players[client.localPlayerId].playerClass = 1;
    client.world.gameFlags = 0x2000; // rules present, not a quest: traps are offered
    app.game.spellBarState.trapBarShown = true;
    std::optional<std::array<float, 2>> trap;
    for (float y = 767; y > 600 && !trap; y -= 1)
        for (float x = 512; x < 1024 && !trap; x += 1)
            if (const auto hit =
                    app.game.hud->hitTest(client.world, client.localPlayerId, hudView(app.game), 1024, 768, x, y);
                hit && hit->code == 9)
                trap = std::array<float, 2>{x + 16, y - 16};
    ASSERT_TRUE(trap);
    const auto pixelThere = [&] {
        SDL_SetRenderDrawColor(app.process.renderer, 0, 0, 0, 255);
        SDL_RenderClear(app.process.renderer);
        drawLiveWindows(app.game, 1024, 768);
        SDL_Rect r{static_cast<int>((*trap)[0]), static_cast<int>((*trap)[1]), 1, 1};
        SDL_Surface* read = SDL_RenderReadPixels(app.process.renderer, &r);
        Uint8 red = 0, green = 0, blue = 0;
        SDL_ReadSurfacePixel(read, 0, 0, &red, &green, &blue, nullptr);
        SDL_DestroySurface(read);
        return std::array<int, 3>{red, green, blue};
    };
    const std::array<int, 3> plain = pixelThere();
    button(SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT, (*trap)[0], (*trap)[1]);
    button(SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT, (*trap)[0], (*trap)[1]);
    ASSERT_NE(app.game.spellBarState.trapButtonAt, 0u);
    EXPECT_EQ(hudView(app.game).trapFlash, 1);
    const std::array<int, 3> lit = pixelThere();
    EXPECT_GT(lit[0] + lit[1] + lit[2], plain[0] + plain[1] + plain[2] + 200)
        << plain[0] << " " << plain[1] << " " << plain[2];
    app.game.spellBarState.trapButtonAt -= 150;
    EXPECT_EQ(hudView(app.game).trapFlash, 0);
    EXPECT_EQ(pixelThere(), plain);
}

TEST_F(LiveWindowsTest, EscapeClosesTheInventoryBeforeItQuits) {
    start();
    ASSERT_TRUE(app.game.inventory);
    GameRequests asked;
    EXPECT_TRUE(runAction(app.game, "ToggleInventory", asked));
    EXPECT_EQ(app.game.inventory->mode, 1); // opening
    EXPECT_TRUE(runAction(app.game, "ToggleQuitMenu", asked));
    EXPECT_EQ(app.game.inventory->mode, 3); // closing
    EXPECT_FALSE(app.game.session->finished());
    // Then the game is left (this client never sent its join: at once).
    EXPECT_TRUE(runAction(app.game, "ToggleQuitMenu", asked));
    EXPECT_TRUE(app.game.session->finished());
}

// --open-inventory: the inventory opens at the first frame in the game,
// once; closed again by its key, it is not opened again.
TEST_F(LiveWindowsTest, TheCommandLinesInventoryOpensOnceInTheGame) {
    app.process.options.openInventory = true;
    start();
    ASSERT_TRUE(app.game.inventory);
    liveWindowsUpdate(app.game, 1024, 768);
    EXPECT_EQ(app.game.inventory->mode, 0); // still joining
    app.game.session->client.state = qor::client::ClientState::InGame;
    liveWindowsUpdate(app.game, 1024, 768);
    EXPECT_NE(app.game.inventory->mode, 0);
    EXPECT_NE(app.game.inventory->mode, 3);
    EXPECT_FALSE(app.process.options.openInventory);
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "inventory: open"), 1);
    GameRequests asked;
    EXPECT_TRUE(runAction(app.game, "ToggleInventory", asked));
    liveWindowsUpdate(app.game, 1024, 768);
    EXPECT_TRUE(app.game.inventory->mode == 3 || app.game.inventory->mode == 0) << app.game.inventory->mode;
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "inventory: open"), 1);
}

TEST_F(LiveWindowsTest, TheHostsMessagesReachTheChatLines) {
    start();
    app.game.chatLines.add("one", 0);
    app.game.chatLines.add("two", 0);
    // What the client sends is not the host's.
    app.game.session->client.messageTap(true, Bytes{0xCB});
    EXPECT_EQ(app.game.chatLines.lines[static_cast<std::size_t>(app.game.chatLines.newest)].text, "two");
    // MSG_MESSAGES_KILL from the host, as the client reads a datagram.
    const Bytes kill{0xCB};
    app.game.session->client.handlePayload(kill);
    for (const auto& line : app.game.chatLines.lines)
        EXPECT_TRUE(line.text.empty());
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// The smoothing's switches as the settings give them, at every game start
// and whenever the settings are applied.
TEST(LiveSmoothing, SwitchesFollowTheSettings) {
    struct Case {
        int smoothing;
        std::optional<bool> predict;
        bool glide, interpolate, predicted;
    };
    const Case cases[] = {{0, std::nullopt, false, false, false},
                          {1, std::nullopt, true, false, false},
                          {2, true, false, true, true},
                          {3, false, false, false, false}};
    for (const Case& c : cases) {
        App app;
        app.game.predictMovement = c.predict;
        app.game.otherUnits = 9; // a value from outside: the smoothing knows three ways
        ProgramSettings s = app.process.settings;
        s.smoothing = c.smoothing;
        startLiveSession(app, "127.0.0.1:9");
        applyProgramSettings(app.game, s);
        ASSERT_TRUE(app.game.smoothing) << c.smoothing;
        const Interpolator& i = *app.game.smoothing;
        EXPECT_EQ(i.glide, c.glide) << c.smoothing;
        EXPECT_EQ(i.interpolateObjects, c.interpolate) << c.smoothing;
        EXPECT_EQ(i.interpolateView, c.interpolate) << c.smoothing;
        EXPECT_EQ(i.predict, c.predicted) << c.smoothing;
        EXPECT_EQ(i.otherUnits, 2) << c.smoothing;
        // A new game keeps them with a new smoothing.
        const Interpolator* before = app.game.smoothing.get();
        startLiveSession(app, "127.0.0.1:9");
        EXPECT_NE(app.game.smoothing.get(), before);
        EXPECT_EQ(app.game.smoothing->glide, c.glide) << c.smoothing;
        EXPECT_EQ(app.game.smoothing->interpolateObjects, c.interpolate) << c.smoothing;
    }
}

} // namespace
} // namespace qorsdl
