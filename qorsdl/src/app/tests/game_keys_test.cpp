// The game's key actions on the program's own routing: key presses bound to
// the spell slots, the spell sets and the quick potions send what their
// rows say, SelectSpellSet counts quick presses, the book key opens the spell
// book, and the keys whose window comes later say so once instead of doing
// nothing unseen.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/cinematics_setup.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/game_chat.h"
#include "qorsdl/src/app/game_input.h"
#include "qorsdl/src/app/game_tests.h"
#include "qorsdl/src/app/host_save.h"
#include "qorsdl/src/app/hosting_services.h"
#include "qorsdl/src/app/live_game.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/app/tests/app_test_support.h"
#include "qorsdl/src/app/tests/live_app_rig.h"
#include "qorsdl/src/console/bindings.h"

#include "server/world/host_client.h"

#include "qor/crypto/key_table_locator.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <vector>

namespace qorsdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One key of the stock settings per action: its key code and SDL scancode.
struct Bound {
    int code;
    SDL_Scancode scancode;
    const char* action;
};
constexpr Bound kKeys[] = {
    {0x02, SDL_SCANCODE_1, "InvokeSlot1"},     {0x03, SDL_SCANCODE_2, "InvokeSlot2"},
    {0x04, SDL_SCANCODE_3, "InvokeSlot3"},     {0x05, SDL_SCANCODE_4, "InvokeSlot4"},
    {0x06, SDL_SCANCODE_5, "InvokeSlot5"},     {0x10, SDL_SCANCODE_Q, "PreviousSpellSet"},
    {0x12, SDL_SCANCODE_E, "NextSpellSet"},    {0x1F, SDL_SCANCODE_S, "SelectSpellSet"},
    {0x23, SDL_SCANCODE_H, "QuickHealth"},     {0x24, SDL_SCANCODE_J, "QuickMana"},
    {0x25, SDL_SCANCODE_K, "QuickCurePoison"}, {0x32, SDL_SCANCODE_M, "ToggleMap"},
    {0x30, SDL_SCANCODE_B, "ToggleBook"},      {0x2A, SDL_SCANCODE_LSHIFT, "InvertSpellTarget"},
    {0x13, SDL_SCANCODE_R, "ToggleRank"},
};

class GameKeysTest : public test::LiveAppRig {
public:
    GameKeysTest() {
        // Only the keys of the test, whatever the folder binds.
        app.process.bindings->config.bindings.clear();
        for (const Bound& b : kKeys)
            app.process.bindings->config.bindings.push_back({{b.code}, {b.action}});
        app.process.bindings->rebuild();
    }

    // A game for a player of the class; what its client sends is tapped.
    void start(std::uint32_t playerClass) {
        app.process.playerSetup.playerClass = playerClass;
        startTapped();
    }
    void key(SDL_EventType type, SDL_Scancode scancode) {
        SDL_Event e{};
        e.type = type;
        e.key.scancode = scancode;
        e.key.down = type == SDL_EVENT_KEY_DOWN;
        appEvent(&app, &e);
    }
    void tap(SDL_Scancode scancode) {
        key(SDL_EVENT_KEY_DOWN, scancode);
        key(SDL_EVENT_KEY_UP, scancode);
    }
    // What one tap sent.
    std::vector<Bytes> sentBy(SDL_Scancode scancode) {
        sent.clear();
        tap(scancode);
        return sent;
    }
    int currentSet() const { return app.game.spellBars.currentSet; }
};

// MSG_TRY_SPELL: the code, five spells of 32 bits, the target byte.
Bytes trySpell(std::uint32_t spell, std::uint8_t target) {
    Bytes m{0x79};
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            m.push_back(i == 0 ? static_cast<std::uint8_t>(spell >> (8 * b)) : 0);
    m.push_back(target);
    return m;
}

TEST_F(GameKeysTest, ACastersSlotKeysCastAndItsSetKeysStepTheSets) {
    start(1); // a wizard
    // The bars hold the class's default sets, the same five spells in each.
    const auto& bar = app.game.spellBars.sets[0];
    ASSERT_NE(bar[0].id, 0);
    const SDL_Scancode slots[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(sentBy(slots[i]),
                  (std::vector<Bytes>{trySpell(static_cast<std::uint32_t>(bar[i].id), bar[i].flag ? 1 : 0)}))
            << i;

    struct Step {
        SDL_Scancode key;
        int set;
    };
    // Next and previous wrap over the five sets.
    for (const Step& s : {Step{SDL_SCANCODE_E, 1}, Step{SDL_SCANCODE_Q, 0}, Step{SDL_SCANCODE_Q, 4},
                          Step{SDL_SCANCODE_E, 0}, Step{SDL_SCANCODE_E, 1}}) {
        EXPECT_TRUE(sentBy(s.key).empty());
        EXPECT_EQ(currentSet(), s.set);
    }
    // A slot key casts from the current set.
    app.game.spellBars.sets[1][2] = {27, true};
    EXPECT_EQ(sentBy(SDL_SCANCODE_3), (std::vector<Bytes>{trySpell(27, 1)}));
    // Refused while the chooser is open, or while the target inversion is held.
    app.game.spellBarState.expanded = true;
    tap(SDL_SCANCODE_E);
    EXPECT_EQ(currentSet(), 1);
    app.game.spellBarState.expanded = false;
    key(SDL_EVENT_KEY_DOWN, SDL_SCANCODE_LSHIFT);
    updateGameInput(app.game);
    EXPECT_TRUE(app.game.spellBarState.targetInverted);
    tap(SDL_SCANCODE_Q);
    EXPECT_EQ(currentSet(), 1);
    key(SDL_EVENT_KEY_UP, SDL_SCANCODE_LSHIFT);
    updateGameInput(app.game);
    EXPECT_FALSE(app.game.spellBarState.targetInverted);
    tap(SDL_SCANCODE_Q);
    EXPECT_EQ(currentSet(), 0);
}

TEST_F(GameKeysTest, SelectSpellSetCountsQuickPresses) {
    start(2); // a conjurer
    struct Case {
        int presses;
        int set;
    };
    // n quick presses choose set n - 1; past five the last set stays.
    for (const Case& c : {Case{1, 0}, Case{3, 2}, Case{5, 4}, Case{8, 4}}) {
        app.game.setTapAt = 0; // a fresh run of presses
        app.game.spellBars.currentSet = 3;
        for (int i = 0; i < c.presses; ++i)
            tap(SDL_SCANCODE_S);
        EXPECT_EQ(currentSet(), c.set) << c.presses;
    }
    // A press more than 499 ms after the one before starts again at set 0.
    app.game.setTapAt = 0;
    tap(SDL_SCANCODE_S);
    tap(SDL_SCANCODE_S);
    EXPECT_EQ(currentSet(), 1);
    app.game.setTapAt = SDL_GetTicks() - 600;
    tap(SDL_SCANCODE_S);
    EXPECT_EQ(currentSet(), 0);
    // Not while the chooser is open.
    app.game.spellBarState.expanded = true;
    app.game.setTapAt = 0;
    app.game.spellBars.currentSet = 3;
    tap(SDL_SCANCODE_S);
    EXPECT_EQ(currentSet(), 3);
}

TEST_F(GameKeysTest, AWarriorsSlotKeysUseAbilitiesAndItsBarHasOneSet) {
    start(0);
    const SDL_Scancode slots[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5};
    for (std::uint8_t i = 0; i < 5; ++i)
        EXPECT_EQ(sentBy(slots[i]), (std::vector<Bytes>{{0x7A, static_cast<std::uint8_t>(i + 1)}})) << int(i);
    for (const SDL_Scancode k : {SDL_SCANCODE_E, SDL_SCANCODE_Q, SDL_SCANCODE_S}) {
        tap(k);
        EXPECT_EQ(currentSet(), 0);
    }
}

TEST_F(GameKeysTest, QuickPotionKeysUseTheCarriedPotionOfTheirSlot) {
    start(1);
    ASSERT_TRUE(app.game.inventory);
    // No potion carried: nothing goes out.
    for (const SDL_Scancode k : {SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K})
        EXPECT_TRUE(sentBy(k).empty());
    // The HUD's slots as the inventory counts them (the fixture's thing
    // database has no potion types, so any carried type stands in).
    const std::uint16_t health = 3, mana = 4, cure = 5;
    app.game.inventory->grid.put(0, 0x0321, health);
    app.game.inventory->grid.put(1, 0x0422, mana);
    app.game.inventory->grid.put(2, 0x0523, cure);
    app.game.inventory->potions.slotType = {health, mana, cure};
    EXPECT_EQ(sentBy(SDL_SCANCODE_H), (std::vector<Bytes>{{0x74, 0x21, 0x03}}));
    EXPECT_EQ(sentBy(SDL_SCANCODE_J), (std::vector<Bytes>{{0x74, 0x22, 0x04}}));
    EXPECT_EQ(sentBy(SDL_SCANCODE_K), (std::vector<Bytes>{{0x74, 0x23, 0x05}}));
    // A Warrior's bar has no mana: that potion is refused.
    start(0);
    app.game.inventory->grid.put(1, 0x0422, mana);
    app.game.inventory->potions.slotType = {0, mana, 0};
    EXPECT_TRUE(sentBy(SDL_SCANCODE_J).empty());
}

TEST_F(GameKeysTest, TheRankKeyStepsTheRankScreenOfANetworkGame) {
    start(1);
    ASSERT_TRUE(app.game.rankScreen);
    app.game.session->client.world.gameFlags |= 0x2000u;
    std::vector<int> views;
    for (int i = 0; i < 4; ++i) {
        tap(SDL_SCANCODE_R);
        views.push_back(app.game.rankScreen->view());
    }
    EXPECT_EQ(views, (std::vector<int>{2, 3, 4, 0}));
    // The game goes on.
    EXPECT_FALSE(app.game.session->finished());
}

TEST_F(GameKeysTest, TheBookKeyOpensAndClosesTheSpellBook) {
    start(1);
    ASSERT_TRUE(app.game.spellBook);
    auto& world = app.game.session->client.world;
    world.gameFlags &= ~0x2000u; // nothing known but what the world says
    world.spellLevels.clear();
    tap(SDL_SCANCODE_B);
    EXPECT_FALSE(app.game.spellBook->isOpen); // an empty book says so and stays shut
    world.spellLevels[27] = 1;                // Fireball
    tap(SDL_SCANCODE_B);
    EXPECT_TRUE(app.game.spellBook->isOpen);
    EXPECT_EQ(app.game.spellBook->entries, (std::vector<std::uint32_t>{27}));
    tap(SDL_SCANCODE_B);
    EXPECT_FALSE(app.game.spellBook->isOpen);
}

// The cinematics close the book for a briefing and see what the pointer holds.
TEST_F(GameKeysTest, TheCinematicsCloseTheBookAndSeeADrag) {
    start(1);
    ASSERT_TRUE(app.game.spellBook);
    app.game.session->client.world.spellLevels[27] = 1;
    tap(SDL_SCANCODE_B);
    ASSERT_TRUE(app.game.spellBook->isOpen);
    const Cinematics::Callbacks cb = cinematicsCallbacks(app.game);
    cb.closeSpellBook();
    EXPECT_FALSE(app.game.spellBook->isOpen);
    EXPECT_FALSE(cb.isDragging());
    app.game.spellBarState.drag.on = true;
    EXPECT_TRUE(cb.isDragging());
    app.game.spellBarState.drag.on = false;
}

// A loaded save without bars empties them: the open bar folds back to the
// set chosen before it opened, and the chosen set, trap and spare byte stay.
TEST_F(GameKeysTest, TheCinematicsEmptyTheBarsAfterFoldingThem) {
    start(1);
    auto& bars = app.game.spellBars;
    bars.sets[1][2] = {27, true};
    bars.trapSets[2][0] = {27, false};
    bars.currentSet = 2;
    bars.currentTrapSet = 1;
    bars.creatureCommand = 7;
    setSpellBarExpanded(app.game, true);
    ASSERT_TRUE(app.game.spellBarState.expanded);
    ASSERT_EQ(bars.currentSet, 4);
    cinematicsCallbacks(app.game).resetGui();
    EXPECT_FALSE(app.game.spellBarState.expanded);
    EXPECT_EQ(bars.currentSet, 2);
    EXPECT_EQ(bars.currentTrapSet, 1);
    EXPECT_EQ(bars.creatureCommand, 7);
    for (const auto& set : bars.sets)
        for (const auto& slot : set)
            EXPECT_EQ(slot, qor::player::SpellSets::Slot{});
    for (const auto& trap : bars.trapSets)
        for (const auto& entry : trap)
            EXPECT_EQ(entry, qor::player::SpellSets::Slot{});
}

// In another program's game the cinematics get none of the host's
// callbacks; with this program's own host they ask the inventory and the
// client. The save and load steps put a drag down, refuse while the client's
// state word says so, and a loaded game clears the last one's texts.
TEST_F(GameKeysTest, TheCinematicsAskTheInventoryAndTheClient) {
    start(1);
    auto& world = app.game.session->client.world;
    const Cinematics::Callbacks joined = cinematicsCallbacks(app.game);
    EXPECT_FALSE(joined.inventoryRoom || joined.inventoryWeapons || joined.clearInventoryWeapons ||
                 joined.objectKnown || joined.mapCellExplored || joined.saveGame || joined.setPaused);
    ASSERT_TRUE(joined.savingRefused && joined.dropDragged && joined.finishInventoryAction && joined.gameLoaded);
    EXPECT_FALSE(joined.savingRefused());
    world.playerStatus |= 0x8000u;
    EXPECT_TRUE(joined.savingRefused());
    world.playerStatus &= ~0x8000u;
    app.game.spellBarState.drag.on = true;
    app.game.spellBarState.expanded = true;
    joined.dropDragged();
    EXPECT_FALSE(app.game.spellBarState.drag.on);
    EXPECT_FALSE(app.game.spellBarState.expanded);
    app.game.chatLines.add("from the last game", 1);
    if (app.process.console)
        app.process.console->lines.push_back({"from the last game", 4});
    joined.gameLoaded();
    for (const auto& line : app.game.chatLines.lines)
        EXPECT_TRUE(line.text.empty());
    if (app.process.console) {
        EXPECT_TRUE(app.process.console->lines.empty());
    }

    app.game.localHost = makeLocalHost(app.process, test::loopbackHost("Estate"));
    const Cinematics::Callbacks own = cinematicsCallbacks(app.game);
    ASSERT_TRUE(own.inventoryRoom && own.inventoryWeapons && own.clearInventoryWeapons && own.objectKnown);
    ASSERT_TRUE(app.game.inventory);
    world.secondaryWeapon = 7;
    world.lastQuiver = 9;
    const qor::server::InventoryLayout layout = own.inventoryWeapons();
    EXPECT_EQ(layout.secondaryWeapon, 7);
    EXPECT_EQ(layout.lastQuiver, 9);
    own.clearInventoryWeapons();
    EXPECT_EQ(world.secondaryWeapon, 0);
    EXPECT_EQ(world.lastQuiver, 0);
    // An empty inventory has room; with none the host is not held back.
    EXPECT_GT(own.inventoryRoom(1, 1), 0);
    EXPECT_LT(own.inventoryRoom(1, 1), qor::server::HostClient::kNoItemLimit);
    // The map on screen is not the host's: no object is known.
    EXPECT_EQ(own.objectKnown(1), 0);
    app.game.inventory.reset();
    EXPECT_EQ(own.inventoryRoom(1, 1), qor::server::HostClient::kNoItemLimit);
    EXPECT_EQ(own.inventoryWeapons(), qor::server::InventoryLayout{});
    app.game.tradeScreens.reset();
    LocalHost::finish(app.game.localHost);
    app.game.localHost.reset();
    LocalHost::shutdown(0);
}

// A key press as SDL sends it, with the key code of the scancode.
SDL_AppResult sendKey(App& app, SDL_EventType type, SDL_Scancode scancode, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.scancode = scancode;
    e.key.key = SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false);
    e.key.down = type == SDL_EVENT_KEY_DOWN;
    e.key.repeat = repeat;
    return appEvent(&app, &e);
}

// Keys bound to no control are the game's own: the arrows and WASD move the
// camera, Space asks to come back into play, Escape leaves the game (and
// never ends the program as the bare map viewer's Escape does). A bound key
// and a held key's repeats do none of it.
TEST_F(GameKeysTest, KeysBoundToNoControlAreTheGamesOwn) {
    start(1);
    auto& client = app.game.session->client;
    app.process.zoom = 2;
    struct Move {
        SDL_Scancode key;
        float dx, dy;
    };
    const Move moves[] = {
        {SDL_SCANCODE_A, -32, 0},    {SDL_SCANCODE_LEFT, -32, 0}, {SDL_SCANCODE_D, 32, 0},
        {SDL_SCANCODE_RIGHT, 32, 0}, {SDL_SCANCODE_W, 0, -32},    {SDL_SCANCODE_UP, 0, -32},
        {SDL_SCANCODE_DOWN, 0, 32},  {SDL_SCANCODE_S, 0, 0}, // bound: it selects a spell set
    };
    for (const Move& m : moves) {
        app.process.camera = {500, 500};
        EXPECT_EQ(sendKey(app, SDL_EVENT_KEY_DOWN, m.key), SDL_APP_CONTINUE);
        sendKey(app, SDL_EVENT_KEY_DOWN, m.key, true);
        sendKey(app, SDL_EVENT_KEY_UP, m.key);
        EXPECT_EQ(app.process.camera, (std::array<float, 2>{500 + m.dx, 500 + m.dy})) << SDL_GetScancodeName(m.key);
    }

    client.actionOnce = false;
    sendKey(app, SDL_EVENT_KEY_DOWN, SDL_SCANCODE_SPACE, true);
    EXPECT_FALSE(client.actionOnce); // a repeat
    sendKey(app, SDL_EVENT_KEY_DOWN, SDL_SCANCODE_SPACE);
    EXPECT_TRUE(client.actionOnce);
    sendKey(app, SDL_EVENT_KEY_UP, SDL_SCANCODE_SPACE);

    ASSERT_FALSE(app.game.session->finished());
    EXPECT_EQ(sendKey(app, SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE), SDL_APP_CONTINUE);
    EXPECT_TRUE(app.game.session->finished());
}

// Bound, Space and Escape run their controls and nothing else.
TEST_F(GameKeysTest, BoundSpaceAndEscapeRunOnlyTheirControls) {
    start(1);
    auto& client = app.game.session->client;
    app.process.bindings->config.bindings.push_back({{0x39}, {"ToggleBook"}});
    app.process.bindings->config.bindings.push_back({{0x01}, {"ToggleMap"}});
    app.process.bindings->rebuild();
    ASSERT_TRUE(app.game.minimap);
    const bool mapShown = app.game.minimap->shown;
    client.actionOnce = false;
    sendKey(app, SDL_EVENT_KEY_DOWN, SDL_SCANCODE_SPACE);
    EXPECT_FALSE(client.actionOnce);
    EXPECT_EQ(sendKey(app, SDL_EVENT_KEY_DOWN, SDL_SCANCODE_ESCAPE), SDL_APP_CONTINUE);
    EXPECT_NE(app.game.minimap->shown, mapShown);
    EXPECT_FALSE(app.game.session->finished());
}

// A focus loss lets go of the held keys, a spell armed or dragged on the bar
// and an entry held from the book, also while the chat entry has the keys:
// none of them waits for a release that may come anywhere, or never.
TEST_F(GameKeysTest, AFocusLossLetsGoOfWhatThePointerHeld) {
    start(1);
    ASSERT_TRUE(app.game.spellBook);
    for (const bool chatOpen : {false, true}) {
        if (chatOpen)
            openChat(app.game, false);
        app.process.bindings->heldKeys.insert(0x11);
        app.game.spellBarState.aim = {true, 27, false, false};
        app.game.spellBarState.drag.on = true;
        app.game.spellBarState.drag.entry.id = 27;
        SpellBook& book = *app.game.spellBook;
        book.pressed = true;
        book.pressFromList = true;
        book.pressEntry = 27;
        SDL_Event e{};
        e.type = SDL_EVENT_WINDOW_FOCUS_LOST;
        EXPECT_EQ(appEvent(&app, &e), SDL_APP_CONTINUE);
        EXPECT_TRUE(app.process.bindings->heldKeys.empty()) << chatOpen;
        EXPECT_FALSE(app.game.spellBarState.aim.on) << chatOpen;
        EXPECT_FALSE(app.game.spellBarState.drag.on) << chatOpen;
        EXPECT_FALSE(book.pressed || book.pressFromList || book.pressFromIcon) << chatOpen;
        EXPECT_EQ(book.pressEntry, 0u) << chatOpen;
    }
}

// The host asks, when it saves, whether the player has found an object: on
// the host's own map that is what the minimap shows, never merely what the
// client's world holds (every obelisk near him would be kept as found).
TEST_F(GameKeysTest, TheHostLearnsOfFoundObjectsFromTheMinimapAlone) {
    start(1);
    app.game.localHost = makeLocalHost(app.process, test::loopbackHost("Estate"));
    std::optional<std::filesystem::path> hostMap;
    for (int i = 0; i < 400 && !hostMap; ++i) {
        LocalHost::poll();
        hostMap = app.game.localHost->hostMapPath();
        if (!hostMap)
            SDL_Delay(5);
    }
    ASSERT_TRUE(hostMap);
    // The host's map on screen, as the client's map change leaves it.
    app.process.shownMap = qor::map::MapFile::load(*hostMap);
    app.process.mapView = std::make_unique<MapView>(app.process.shownMap, app.process.things, *app.process.thingArt,
                                                    app.process.modifiers, 1);
    app.process.mapName = hostMap->filename().string();
    app.game.shownMapSerial = app.game.session->client.mapsLoaded;
    ASSERT_TRUE(showsHostMap(app.game));
    ASSERT_TRUE(app.game.minimap);

    auto& world = app.game.session->client.world;
    const Cinematics::Callbacks own = cinematicsCallbacks(app.game);
    ASSERT_TRUE(own.objectKnown);
    struct Case {
        const char* what;
        std::uint8_t interest;
        bool ownCreature;
        int known;
    };
    const Case cases[] = {
        {"held by the world only", 0, false, 0},
        {"marked by the server", 1, false, 1},
        {"the player's own creature", 0, true, 1},
    };
    std::uint16_t id = 700;
    for (const Case& c : cases) {
        auto& d = world.drawables[++id];
        d.id = id;
        d.x = 100;
        d.y = 100;
        d.interest = c.interest;
        d.ownCreature = c.ownCreature;
        EXPECT_EQ(own.objectKnown(id), c.known) << c.what;
    }
    // Nothing the world does not hold is known either.
    EXPECT_EQ(own.objectKnown(999), 0);

    app.game.tradeScreens.reset();
    app.game.inventory.reset();
    LocalHost::finish(app.game.localHost);
    app.game.localHost.reset();
    LocalHost::shutdown(0);
}

// An announced award with its flight turns the book to the new spell, makes
// it sparkle and puts the spell into the first free slot of the bars.
TEST_F(GameKeysTest, AnAnnouncedAwardShowsInTheBookAndGoesOntoTheBars) {
    start(1);
    ASSERT_TRUE(app.game.spellBook);
    auto& world = app.game.session->client.world;
    world.spellLevels[24] = 1; // Lightning
    for (auto& set : app.game.spellBars.sets)
        for (auto& slot : set)
            if (slot.id == 24)
                slot.id = 0;
    app.game.spellBars.sets[2][3].id = 0;
    app.game.spellBars.currentSet = 0;
    app.game.spellBars.sets[0].fill({27, false});
    app.game.spellBars.sets[1].fill({27, false});
    world.awards.push_back({world.currentFrame, qor::client::AwardEvent::SpellAwarded, 24, 1, 1});
    spellBarsFrame(app.game);
    const SpellBook& book = *app.game.spellBook;
    EXPECT_TRUE(book.isOpen);
    EXPECT_FALSE(book.listMode);
    ASSERT_LT(static_cast<std::size_t>(book.index), book.entries.size());
    EXPECT_EQ(book.entries[static_cast<std::size_t>(book.index)], 24u);
    // The book's burst, then the 50 glows of an award placed at once: not a
    // solo game, so nothing flies.
    EXPECT_EQ(book.sparkles.glows().size(), 650u);
    EXPECT_FALSE(app.game.awardFlight.on);
    EXPECT_EQ(app.game.spellBars.sets[2][3].id, 24);
    EXPECT_EQ(app.game.spellBars.currentSet, 0);
    EXPECT_TRUE(world.awards.empty());
}

// A new character's default bars may be full of what his book does not
// hold: the first spells told to his bar before they are kept to the book
// find no free slot then, and go into the slots the keeping frees, his
// bars holding them and nothing else; one the bars already hold stays put.
TEST_F(GameKeysTest, FirstSpellsToldIntoFullDefaultBarsAreOnThemOnceTheyAreKeptToTheBook) {
    struct Row {
        const char* name;
        std::vector<std::uint32_t> told;
        bool firstOnBars; // the defaults already hold the first told
    };
    start(1);
    for (const Row& r : {Row{"neither held", {27, 41}, false}, Row{"one already held", {4, 43}, true}}) {
        SCOPED_TRACE(r.name);
        auto& world = app.game.session->client.world;
        world.spellLevels.clear();
        for (auto& set : app.game.spellBars.sets)
            set.fill({16, false}); // a spell the book does not hold
        if (r.firstOnBars)
            app.game.spellBars.sets[2][1].id = static_cast<std::int32_t>(r.told[0]);
        app.game.spellBars.currentSet = 0;
        auto& client = app.game.session->client;
        client.state = qor::client::ClientState::InGame;
        if (client.localPlayerId == 0)
            client.localPlayerId = 1;
        SpellBarState& state = app.game.spellBarState;
        state.classAtLoad = app.game.playerClass();
        state.keptToBook = false;
        state.inPlaySince = 0;
        // Told first without and then with the bar's mark, as a new
        // character's host tells them.
        for (const std::uint32_t spell : r.told) {
            world.spellLevels[static_cast<std::uint8_t>(spell)] = 1;
            world.awards.push_back(
                {world.currentFrame, qor::client::AwardEvent::SpellAwarded, static_cast<std::uint8_t>(spell), 0, 1});
            world.awards.push_back(
                {world.currentFrame, qor::client::AwardEvent::SpellAwarded, static_cast<std::uint8_t>(spell), 1, 1});
        }
        spellBarsFrame(app.game);
        ASSERT_FALSE(state.keptToBook) << "the book has a moment to settle";
        state.inPlaySince = SDL_GetTicks() - 3000;
        spellBarsFrame(app.game);
        ASSERT_TRUE(state.keptToBook);
        std::multiset<std::int32_t> held;
        for (const auto& set : app.game.spellBars.sets)
            for (const auto& slot : set)
                if (slot.id != 0)
                    held.insert(slot.id);
        for (const std::uint32_t spell : r.told)
            EXPECT_EQ(held.count(static_cast<std::int32_t>(spell)), 1u) << "spell " << spell << " on the bars once";
        EXPECT_EQ(held.size(), r.told.size()) << "and nothing the book does not hold";
        if (r.firstOnBars) {
            EXPECT_EQ(app.game.spellBars.sets[2][1].id, static_cast<std::int32_t>(r.told[0])) << "kept where it was";
        }
        EXPECT_TRUE(state.awardsAwaitingSlot.empty());
    }
}

// A new warrior's bars start empty; the ability his level-up announces (its
// award with the flight flag, as the host sends it) goes into the first slot
// of his one set, and that slot's key then uses it. An ability told without
// the flight flag (known at entry) stays off the bar.
TEST_F(GameKeysTest, ANewWarriorsLevelUpPutsTheAbilityOnHisEmptyBar) {
    start(0);
    app.game.spellBars = qor::player::SpellSets{};
    auto& world = app.game.session->client.world;
    world.abilityLevel[2] = 5;
    world.awards.push_back({world.currentFrame, qor::client::AwardEvent::AbilityAwarded, 2, 0, 0});
    spellBarsFrame(app.game);
    EXPECT_EQ(app.game.spellBars, qor::player::SpellSets{});
    EXPECT_TRUE(sentBy(SDL_SCANCODE_1).empty());

    world.abilityLevel[1] = 5;
    world.awards.push_back({world.currentFrame, qor::client::AwardEvent::AbilityAwarded, 1, 1, 1});
    spellBarsFrame(app.game);
    EXPECT_FALSE(app.game.awardFlight.on); // not a solo game: placed at once
    EXPECT_EQ(app.game.spellBars.sets[0][0].id, 1);
    for (std::size_t slot = 1; slot < 5; ++slot)
        EXPECT_EQ(app.game.spellBars.sets[0][slot].id, 0) << slot;
    EXPECT_EQ(sentBy(SDL_SCANCODE_1), (std::vector<Bytes>{{0x7A, 1}}));
}

TEST_F(GameKeysTest, TheMapKeyFlipsTheMinimap) {
    start(1);
    ASSERT_TRUE(app.game.minimap);
    EXPECT_FALSE(app.game.minimap->shown);
    tap(SDL_SCANCODE_M);
    EXPECT_TRUE(app.game.minimap->shown);
    tap(SDL_SCANCODE_M);
    EXPECT_FALSE(app.game.minimap->shown);
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.find("ToggleMap") != std::string::npos; }),
              0);
}

// The events a test run's script pushes are the ones a keyboard and a mouse
// make.
TEST(TestInput, ScriptedEventsAreTheKeyboardsAndTheMouses) {
    const SDL_Event down = keyEvent(SDLK_1, SDL_SCANCODE_UNKNOWN, true);
    EXPECT_EQ(down.type, SDL_EVENT_KEY_DOWN);
    EXPECT_EQ(down.key.scancode, SDL_SCANCODE_1);
    EXPECT_TRUE(down.key.down);
    EXPECT_FALSE(down.key.repeat);
    EXPECT_EQ(keyEvent(SDLK_RETURN, SDL_SCANCODE_RETURN, false).type, SDL_EVENT_KEY_UP);
    struct Case {
        std::uint32_t kind;
        SDL_EventType type;
        Uint8 button;
    };
    for (const Case& c :
         {Case{0, SDL_EVENT_MOUSE_MOTION, 0}, Case{1, SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_LEFT},
          Case{2, SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_LEFT}, Case{3, SDL_EVENT_MOUSE_BUTTON_DOWN, SDL_BUTTON_RIGHT},
          Case{4, SDL_EVENT_MOUSE_BUTTON_UP, SDL_BUTTON_RIGHT}}) {
        const SDL_Event e = mouseEvent(c.kind, 100, 200);
        EXPECT_EQ(e.type, c.type) << c.kind;
        if (c.kind == 0) {
            EXPECT_EQ(e.motion.x, 100);
            EXPECT_EQ(e.motion.y, 200);
        } else {
            EXPECT_EQ(e.button.button, c.button) << c.kind;
            EXPECT_EQ(e.button.y, 200);
        }
    }
}

} // namespace
} // namespace qorsdl
