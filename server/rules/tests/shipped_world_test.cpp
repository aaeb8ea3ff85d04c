// The world as the shipped host builds it, on a map written by the project's
// writer with a compiled map script: what the world fires reaches the
// script, and each concern's rules answer where the interfaces' do-nothing
// defaults once stood. No recording seam stands in the path.

#include "server/rules/shipped_seams.h"

#include "server/maps/object_sections.h"
#include "server/script/script_test_world.h"
#include "server/script/world_script.h"
#include "server/spells/spell_cast.h"
#include "server/spells/spell_requests.h"
#include "server/world/creature_control.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"
#include "server/world/mode_hooks.h"
#include "server/world/monster_data.h"
#include "server/world/player_data.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include "script/compile.h"
#include "script/object_file.h"
#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/audio/sound_names.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "qor/tables/monster_db.h"
#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using namespace object_class;

constexpr std::uint32_t spellFireball = 27;
constexpr std::uint32_t spellSummonBat = 75;

qor::things::ThingDb worldThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "HEALTH = 100", "MASS = 10", "CARRYCAPACITY = 100"});
    b.addTypeOfClass(
        "PressurePlate", "TRIGGER",
        {"EXTENT = BOX 40 40", "XFER = TriggerXfer", "COLLIDE = TriggerCollide", "UPDATE = TriggerUpdate"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate",
                      "UPDATE = MonsterUpdate", "MATERIAL = FLESH"});
    b.addTypeOfClass("Bomber", "MONSTER", {"SUBCLASS = BOMBER", "HEALTH = 20", "EXTENT = CIRCLE 8"});
    b.addTypeOfClass("Glyph", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20", "HEALTH = 50", "MATERIAL = WOOD"});
    b.addTypeOfClass("SilverKey", "KEY", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("SmallFist", "OBSTACLE", {"EXTENT = CIRCLE 10", "UPDATE = FistUpdate"});
    b.addSpell(spellFireball, 30).flags = 0x1000000 | 0x4000000;
    b.addSpell(spellGlyph, 5).flags = 0x1000000 | 0x4000000;
    b.addSpell(spellSummonBat, 0).flags = 0x4000000;
    b.addTypeOfClass("Arrow", "MISSILE", {"EXTENT = CENTER"});
    b.addTypeOfClass("ScorchMarkFloorMediumA", "IMMOBILE", {"UPDATE = ExpireUpdate"});
    b.addTypeOfClass("Zombie", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 30", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate",
                      "UPDATE = MonsterUpdate"});
    b.addTypeOfClass("FireWand", "WAND", {"EXTENT = CIRCLE 4", "USE = WandCastUse 5 1 SPELL_FIREBALL"});
    b.addTypeOfClass("TownExit", "EXIT", {"EXTENT = CIRCLE 10", "COLLIDE = ExitCollide"});
    b.addTypeOfClass("Blade", "WEAPON", {"EXTENT = CIRCLE 4", "HEALTH = 10", "CREATE = WeaponCreate"});
    b.addSpell(spellWall, 30);
    b.addWall("Stone", 1, 0);
    b.addWall("MagicWallSystemUseOnly", 1, 40).randomVariations = 2;
    b.addFloor("Plain");
    return b.parsed();
}

// The map's script: counters the test reads through the script host.
constexpr const char* mapScript = R"(
int pressed;
int entered;
int picked;
int touchAnswer;
void Pressed()
{
    pressed = pressed + 1;
}
int Touched()
{
    return touchAnswer;
}
void GhoulEnters()
{
    entered = entered + 1;
}
void PickedUp()
{
    picked = picked + 1;
}
)";

// Global words 0 to 3 are the predefined names; the script's own follow.
enum Global { Pressed = 4, Entered, Picked, TouchAnswer };

std::vector<std::uint8_t> compiledScript() {
    qor::script::CompileResult compiled = qor::script::compile(mapScript, {});
    for (const auto& p : compiled.problems)
        ADD_FAILURE() << p.pos.line << ": " << p.message;
    if (!compiled.program)
        return {};
    return qor::script::writeProgram(*compiled.program);
}

class ShippedWorld : public ::testing::Test {
protected:
    qor::things::ThingDb things = worldThings();
    qor::things::GameData rules{"MaxTrapCount = 2;\nMaxBomberCount = 3;\n"};
    std::optional<Simulation> sim;
    std::minstd_rand rng{7};

    void SetUp() override { installShippedSeams(); }

    World& w() { return *sim->world; }
    Fight fight() { return Fight{w(), rng, w().frame, &things, nullptr, w().modeHooks}; }
    qor::script::ScriptHost& script() {
        auto* s = dynamic_cast<WorldScript*>(sim->scriptHost.get());
        EXPECT_NE(s, nullptr);
        return s->host();
    }
    std::int32_t global(Global g) { return script().vm.globals()[g]; }
    void setGlobal(Global g, std::int32_t value) { script().vm.globals()[g] = value; }

    // The map: a pressure plate at (500, 500) whose press runs "Pressed" and
    // whose touch asks "Touched"; a square polygon around (1000, 1000) whose
    // player-enter handler is "GhoulEnters"; a ghoul standing in it.
    void load(bool withTouch) {
        Simulation::Options o;
        o.startEventsWithoutClient = 1;
        o.seed = 1;
        o.flags = 0x2100;
        sim.emplace(things, o);
        qor::testdata::MapBuilder b;
        auto& plate = b.addObject("PressurePlate", 40, 500, 500);
        qor::map::xfer::Trigger t;
        t.sizeX = t.sizeY = 40;
        t.onPressed.name = "Pressed";
        t.onReleased.name = "NoSuchFunction";
        if (withTouch)
            t.onCollided.name = "Touched";
        plate.data = qor::testdata::MapBuilder::kindData(t, plate.version, TRIGGER, 0, plate);
        b.polygons.points = {{1, 900, 900}, {2, 1100, 900}, {3, 1100, 1100}, {4, 900, 1100}};
        qor::mapedit::Polygon area;
        area.name = "Den";
        area.corners = {1, 2, 3, 4};
        area.playerEnter.name = "GhoulEnters";
        b.polygons.polygons.push_back(area);
        b.addObject("Ghoul", 41, 990, 1020);
        b.addObject("SilverKey", 42, 300, 300);
        b.script = compiledScript();
        sim->loadMap(b.build(), "shipped.map");
        w().gameData = &rules;
        sim->run(1);
    }
    ServerObject& hero(float x, float y, std::uint8_t characterClass = 1) {
        ServerObject* p = w().createObject(things, "Hero", x, y);
        PlayerData& d = p->playerData.make();
        d.slot = 3;
        d.characterClass = characterClass;
        d.mana = 200;
        d.maxMana = 200;
        d.spellLevels.fill(2);
        p->collides = 1;
        p->flags &= ~object_flag::NO_COLLIDE;
        ++w().playerListRevision;
        return *p;
    }
    // Stands the player on the point; the contact step of the next frame
    // sees it there.
    void standAt(ServerObject& p, float x, float y) {
        p.x = p.newX = p.prevX = p.frameStartX = x;
        p.y = p.newY = p.prevY = p.frameStartY = y;
        w().moveObject(p, nullptr, x, y);
        w().seams->motion->queueContact(w(), p);
    }
    void moveCreature(ServerObject& c, float x, float y) {
        c.x = c.newX = c.frameStartX = x;
        c.y = c.newY = c.frameStartY = y;
        w().moveObject(c, nullptr, x, y);
    }
};

TEST_F(ShippedWorld, APlayerPressingATriggerRunsItsScriptFunction) {
    load(false);
    ServerObject& plate = *w().objectById(40);
    ServerObject& p = hero(200, 200);
    sim->run(2);
    EXPECT_EQ(global(Pressed), 0);
    standAt(p, 505, 495);
    sim->run(2);
    EXPECT_EQ(global(Pressed), 1);
    ASSERT_TRUE(plate.triggerData);
    EXPECT_EQ(plate.triggerData->toucherId, p.id);
}

// The trigger's own collide handler asks the map's touch function: a 0
// keeps the plate up.
TEST_F(ShippedWorld, ATriggersTouchFunctionDecidesWhetherItPresses) {
    load(true);
    ServerObject& plate = *w().objectById(40);
    ServerObject& p = hero(505, 495);
    sim->run(1);
    const auto touch = [&] {
        Fight f = fight();
        w().seams->collision->collide(f, plate, &p);
        sim->run(1);
    };
    setGlobal(TouchAnswer, 0);
    touch();
    EXPECT_EQ(plate.triggerData->toucherId, 0u);
    EXPECT_EQ(global(Pressed), 0);
    setGlobal(TouchAnswer, 1);
    touch();
    EXPECT_EQ(global(Pressed), 1);
}

TEST_F(ShippedWorld, ACreatureEnteringAPolygonRunsItsHandler) {
    load(false);
    ServerObject& ghoul = *w().objectById(41);
    ASSERT_TRUE(ghoul.monsterData);
    qor::things::MonsterRecord record;
    record.name = "Ghoul";
    record.health = 50;
    ghoul.monsterData->monsterRecord = &record;
    sim->run(2); // it finds the polygon it stands in
    EXPECT_EQ(ghoul.monsterData->polygon, 1u);
    moveCreature(ghoul, 1500, 1500);
    sim->run(2);
    EXPECT_EQ(ghoul.monsterData->polygon, 0u);
    EXPECT_EQ(global(Entered), 0);
    moveCreature(ghoul, 1010, 970);
    sim->run(2);
    EXPECT_EQ(ghoul.monsterData->polygon, 1u);
    EXPECT_EQ(global(Entered), 1);
}

TEST_F(ShippedWorld, PickingUpAnItemRunsItsPickupHandlerOnce) {
    load(false);
    ServerObject& key = *w().objectById(42);
    key.pickupHandler = ScriptHandlerSlot{0, 0, handlerAtom("PickedUp")};
    ServerObject& p = hero(300, 300);
    Fight f = fight();
    ASSERT_TRUE(w().seams->item->playerPickUp(f, p, key, false));
    EXPECT_EQ(global(Picked), 1);
    EXPECT_EQ(key.pickupHandler.atom, nullptr);
}

TEST_F(ShippedWorld, ASavedWorldWritesBackTheHandlerNamesTheScriptHas) {
    load(false);
    ServerObject& plate = *w().objectById(40);
    ServerObject& key = *w().objectById(42);
    key.pickupHandler = ScriptHandlerSlot{0, 0, handlerAtom("PickedUp")};
    ObjectSaver saver(w(), things, nullptr, w().frame);
    ASSERT_TRUE(plate.triggerData);
    EXPECT_EQ(saver.handlerOf(plate.triggerData->press).name, "Pressed");
    EXPECT_EQ(saver.handlerOf(plate.triggerData->release).name, ""); // the script has no such function
    EXPECT_EQ(saver.handlerOf(key.pickupHandler).name, "PickedUp");
    const std::vector<std::uint8_t> record = objectRecordOf(w(), things, nullptr, w().frame, key);
    const std::string bytes(record.begin(), record.end());
    EXPECT_NE(bytes.find("PickedUp"), std::string::npos);
}

TEST_F(ShippedWorld, AOnceOnlyHandlerRunsOnceAndStaysSpent) {
    load(false);
    ServerObject& p = hero(200, 200);
    ScriptHandlerSlot slot{0x2, 0, handlerAtom("Pressed")};
    ASSERT_NE(w().mapScript, nullptr);
    EXPECT_EQ(w().mapScript->runHandler(slot, p.id, 0), std::optional<std::int32_t>(0));
    EXPECT_EQ(slot.argument & 0x1u, 0x1u);
    EXPECT_EQ(w().mapScript->runHandler(slot, p.id, 0), std::nullopt);
    EXPECT_EQ(global(Pressed), 1);
    ScriptHandlerSlot missing{0, 0, handlerAtom("NoSuchFunction")};
    EXPECT_EQ(w().mapScript->runHandler(missing, p.id, 0), std::nullopt);
}

// The game mode's hooks as the script host reaches them.
class ModeBridge : public ModeHooks {
public:
    std::vector<std::uint32_t> builtins;
    std::vector<std::string> handlers;
    std::optional<std::int32_t> builtin(ScriptHost&, std::uint32_t number, ScriptVmState* state) override {
        builtins.push_back(number);
        if (number != 500 || state == nullptr)
            return std::nullopt;
        return 77;
    }
    std::optional<std::uint32_t> runModeHandler(ScriptHost&, std::string_view handler, std::uint32_t caller,
                                                std::uint32_t) override {
        handlers.emplace_back(handler);
        return caller;
    }
};

TEST_F(ShippedWorld, TheModeHooksTakeBuiltinsAndModeHandlers) {
    load(false);
    ModeBridge hooks;
    w().modeHooks = &hooks;
    qor::script::Vm& vm = script().vm;
    EXPECT_EQ(script().callBuiltin(500, vm), 77);
    ASSERT_FALSE(hooks.builtins.empty());
    EXPECT_EQ(hooks.builtins.back(), 500u);
    ScriptHandlerSlot modeSlot{0, 1, handlerAtom("ModeThing")};
    EXPECT_EQ(w().mapScript->runHandler(modeSlot, 9, 0), std::optional<std::int32_t>(9));
    EXPECT_EQ(hooks.handlers, std::vector<std::string>{"ModeThing"});
    w().modeHooks = nullptr;
}

TEST_F(ShippedWorld, SummonsCostTheManaOfTheCostTable) {
    load(false);
    ServerObject& p = hero(200, 200, 2);
    ServerObject* ghoul = w().objectById(41);
    struct Case {
        std::uint32_t spell, mana;
    };
    for (const Case c : {Case{75, 15}, Case{76, 60}, Case{79, 30}, Case{89, 85}, Case{99, 15}, Case{114, 60}})
        EXPECT_EQ(Spells::cost(w(), p, c.spell, false), (SpellCost{c.mana, 0})) << c.spell;
    EXPECT_EQ(Spells::cost(w(), *ghoul, 75, false), (SpellCost{0, 0})); // no player record: free
}

TEST_F(ShippedWorld, AConjurerAtTheControlLimitCannotSetABomberTrap) {
    load(false);
    ServerObject& free = hero(200, 200, 2);
    ServerObject& c = hero(300, 200, 2);
    ServerObject& ghoul = *w().objectById(41);
    ghoul.ownerId = c.id;
    ghoul.monsterData->status |= monster_status::SUMMONED;
    // A bomber is a large creature (4 of 5): it fits only while the
    // conjurer controls nothing else; a medium creature makes 2 + 4.
    const std::array<std::uint32_t, 5> trap{spellGlyph, spellFireball, 0, 0, 0};
    EXPECT_TRUE(Spells::beginCasting(w(), free, trap, 0));
    w().clientMessages.clear();
    EXPECT_FALSE(Spells::beginCasting(w(), c, trap, 0));
    bool refused = false;
    for (const OutgoingMessage& m : w().clientMessages)
        refused |= m.target == c.id && m.bytes.size() == 6 && m.bytes[0] == 0xA9 && m.bytes[2] == 4;
    EXPECT_TRUE(refused);
}

TEST_F(ShippedWorld, AHitPlaysItsSound) {
    load(false);
    ServerObject* crate = w().createObject(things, "Crate", 700, 700);
    ServerObject& ghoul = *w().objectById(41);
    ASSERT_NE(crate, nullptr);
    w().soundEvents.clear();
    Fight f = fight();
    w().damage(f, *crate, &ghoul, 0, 5, 0);
    const std::uint32_t woodHit = *qor::audio::soundId("HitWoodBreakable");
    bool heard = false;
    for (const SoundEvent& e : w().soundEvents)
        heard |= e.objectId == crate->id && e.sound == woodHit;
    EXPECT_TRUE(heard);
}

TEST_F(ShippedWorld, AFistShakesTheScreensOfPlayersNearby) {
    load(false);
    ServerObject& near = hero(600, 600);
    ServerObject& far = hero(2000, 2000);
    near.playerData->viewX = 600;
    near.playerData->viewY = 600;
    far.playerData->viewX = 2000;
    far.playerData->viewY = 2000;
    ServerObject* fist = w().createObject(things, "SmallFist", 610, 600);
    ASSERT_NE(fist, nullptr);
    fist->z = 0;
    w().clientMessages.clear();
    Fight f = fight();
    w().seams->device->runUpdateHandler(f, *fist);
    std::vector<std::uint32_t> shaken;
    for (const OutgoingMessage& m : w().clientMessages)
        if (!m.bytes.empty() && m.bytes[0] == 0x97)
            shaken.push_back(m.target);
    EXPECT_EQ(shaken, std::vector<std::uint32_t>{near.id});
}

// Creatures: the map load starts their AI, a burning zombie goes for good,
// and a player's idle shield sees a missile coming.
TEST_F(ShippedWorld, TheCreatureRulesAnswer) {
    load(false);
    ServerObject& ghoul = *w().objectById(41);
    EXPECT_EQ(ghoul.monsterData->setUpDone, 1);

    ServerObject& p = hero(1000, 400);
    ServerObject* zombie = w().createObject(things, "Zombie", 800, 800);
    ASSERT_TRUE(zombie && zombie->monsterData);
    zombie->ownerId = p.id;
    w().clientMessages.clear();
    Fight f = fight();
    w().seams->creature->burnAway(f, *zombie);
    EXPECT_TRUE(zombie->deleted);
    bool lost = false;
    for (const OutgoingMessage& m : w().clientMessages)
        lost |= m.target == p.id && !m.bytes.empty() && m.bytes[0] == 0x6D;
    EXPECT_TRUE(lost);
    bool scorched = false;
    for (const auto& [id, o] : w().objects)
        scorched |= atomName(o.typeAtom) == "ScorchMarkFloorMediumA";
    EXPECT_TRUE(scorched);

    p.facing = 0; // facing +x
    p.collides = 1;
    EXPECT_FALSE(w().seams->creature->incomingMissile(w(), p));
    ServerObject* arrow = w().createObject(things, "Arrow", 1050, 400);
    ASSERT_NE(arrow, nullptr);
    arrow->prevX = arrow->x;
    arrow->prevY = arrow->y;
    arrow->flags &= ~object_flag::NO_COLLIDE;
    arrow->collides = 1;
    arrow->vx = -10;
    w().updateGrid();
    EXPECT_TRUE(w().seams->creature->incomingMissile(w(), p));
}

// Spells: a unit aims its Force of Nature until the ball is thrown.
TEST_F(ShippedWorld, AUnitAimsItsForceOfNatureUntilItIsThrown) {
    load(false);
    ServerObject& p = hero(400, 400);
    EXPECT_FALSE(w().seams->spell->aimingSpell(w(), p));
    DurationSpell record;
    record.spell = 31;
    record.casterId = p.id;
    w().lastingSpells.records.push_front(record);
    EXPECT_TRUE(w().seams->spell->aimingSpell(w(), p));
    w().lastingSpells.records.front().ended = 1;
    EXPECT_FALSE(w().seams->spell->aimingSpell(w(), p));
}

// Creature control: a change of owner refreshes who counts the creature as
// a friend; a banished creature leaves in blue sparks.
TEST_F(ShippedWorld, FriendBitsFollowTheOwnerAndBanishingSparks) {
    load(false);
    ServerObject& p = hero(400, 400, 2);
    ServerObject& ghoul = *w().objectById(41);
    const std::uint32_t bit = 1u << 3;
    ghoul.friendlyDirty = 0;
    w().changeOwner(&p, ghoul);
    EXPECT_EQ(ghoul.friendlyTo & bit, bit);
    EXPECT_EQ(ghoul.friendlyDirty & bit, bit);
    ghoul.friendlyDirty = 0;
    w().clearOwner(ghoul);
    EXPECT_EQ(ghoul.friendlyTo & bit, 0u);
    EXPECT_EQ(ghoul.friendlyDirty & bit, bit);

    // Banished, it leaves in blue sparks at its place.
    qor::things::MonsterRecord record;
    record.name = "Ghoul";
    ghoul.monsterData->monsterRecord = &record;
    w().changeOwner(&p, ghoul);
    w().clientMessages.clear();
    Fight f = fight();
    orderCreatures(f, p, &ghoul, creature_order::Banish);
    EXPECT_TRUE(ghoul.deleted);
    bool sparks = false;
    for (const OutgoingMessage& m : w().clientMessages)
        sparks |= m.target == 0 && m.bytes.size() == 5 && m.bytes[0] == 0x81 && m.bytes[1] == (990 & 0xFF);
    EXPECT_TRUE(sparks);
}

// Items: a use handler the item rules do not serve themselves reaches the
// rule that does (a casting wand casts; a spent one only clicks).
TEST_F(ShippedWorld, UsingAWandReachesItsCast) {
    load(false);
    ServerObject& p = hero(400, 400);
    ServerObject* wand = w().createObject(things, "FireWand", 400, 400);
    ASSERT_NE(wand, nullptr);
    wand->maxCharges = 5;
    wand->charges = 0;
    w().soundEvents.clear();
    Fight f = fight();
    w().seams->item->useItem(f, p, *wand);
    bool clicked = false;
    for (const SoundEvent& e : w().soundEvents)
        clicked |= e.objectId == p.id && e.sound == 222;
    EXPECT_TRUE(clicked);
}

// A map change readies every player for the new map: healed, idle, its
// queued input dropped.
TEST_F(ShippedWorld, AMapChangeReadiesThePlayers) {
    load(false);
    ServerObject& p = hero(400, 400);
    p.health = 10;
    p.maxHealth = 100;
    p.playerData->inputs.resize(2);
    const std::uint32_t id = p.id;
    qor::testdata::MapBuilder next;
    next.addObject("Crate", 60, 900, 900);
    sim->changeMap(next.build(), "next.map", "");
    ServerObject* after = nullptr;
    for (auto& [oid, o] : w().objects)
        if (o.playerData)
            after = &o;
    ASSERT_NE(after, nullptr) << id;
    EXPECT_EQ(after->health, 100);
    EXPECT_TRUE(after->playerData->inputs.empty());
    EXPECT_EQ(after->playerData->action, 13);
}

TEST_F(ShippedWorld, APlayerPlacedOnTheNextMapCountsItsGlyphsAndStartsWithoutScore) {
    load(false);
    ServerObject& p = hero(400, 400);
    p.playerData->scores[0] = 8;
    p.playerData->deaths = 2;
    for (int i = 0; i < 2; ++i) {
        ServerObject& glyph = *w().createObject(things, "Glyph", 400, 400);
        glyph.holderId = p.id;
        p.inventory.push_back(glyph.id);
    }
    const std::uint32_t id = p.id;
    qor::testdata::MapBuilder next;
    // Players enter it keeping what they carry.
    next.info = qor::map::MapInfo{};
    next.info->gameTypes = 0x2;
    sim->changeMap(next.build(), "next.map", "");
    const ServerObject& after = w().objects.at(sim->idRemap.at(id));
    EXPECT_EQ(after.inventory.size(), 2u);
    EXPECT_EQ(after.playerData->trapCount, 2u);
    EXPECT_EQ(after.playerData->scores[0], 0u);
    EXPECT_EQ(after.playerData->deaths, 0u);
}

TEST_F(ShippedWorld, TheWallSpellRaisesWallsOfTheKindTheMapLoadKept) {
    load(false);
    ServerObject& p = hero(100, 100);
    Fight f = fight();
    ASSERT_TRUE(Spells::cast(f, spellWall, p, nullptr, 3, nullptr, 500, 500, nullptr));
    // A diagonal cast lays straight walls: each takes its column's variant
    // of the kind's two, and the kind's health.
    struct Case {
        std::int32_t x, y;
        std::uint8_t variation;
    };
    for (Case c : {Case{21, 21, 1}, Case{20, 22, 0}, Case{22, 20, 0}}) {
        const WallCell* cell = w().wallCell(c.x, c.y);
        ASSERT_NE(cell, nullptr) << c.x << "," << c.y;
        EXPECT_EQ(cell->material, w().wallKindByName("MagicWallSystemUseOnly"));
        EXPECT_EQ(cell->health, 40);
        EXPECT_EQ(cell->variation, c.variation) << c.x << "," << c.y;
    }
}

TEST_F(ShippedWorld, APlayerInADialogTakesNoExitUntilItIsClosed) {
    load(false);
    ServerObject& exit = *w().createObject(things, "TownExit", 700, 700);
    exit.exitMap = handlerAtom("next.map");
    ServerObject& p = hero(700, 700);
    p.playerData->talkingTo = 41;
    Fight f = fight();
    f.collide(exit, &p);
    EXPECT_EQ(w().mapChangePending, 0);
    EXPECT_EQ(w().exitReached, 0);
    p.playerData->talkingTo = 0;
    f.collide(exit, &p);
    EXPECT_EQ(w().mapChangePending, 1);
    EXPECT_EQ(w().mapChangeName, "next.map");
}

TEST_F(ShippedWorld, ScriptTestsRunAgainstAWorldBuiltFromTheMap) {
    qor::script::CompileResult compiled = qor::script::compile(R"(
int ready;
void MapInitialize()
{
    ready = 1;
}
void TestTheMapStarted()
{
    if (ready != 1)
        PrintToAll("ASSERT ready");
}
void TestThatFails()
{
    PrintToAll("ASSERT on purpose");
    PrintToAll("said");
}
)",
                                                               {});
    for (const auto& p : compiled.problems)
        ADD_FAILURE() << p.pos.line << ": " << p.message;
    ASSERT_TRUE(compiled.program);
    qor::testdata::MapBuilder b;
    b.addObject("SilverKey", 42, 300, 300);
    b.script = qor::script::writeProgram(*compiled.program);
    const qor::script::ScriptTestResults results =
        runScriptTests(b.build(), "EDTEST.map", things, qor::script::ScriptTestOptions{});
    EXPECT_TRUE(results.mapError.empty()) << results.mapError;
    ASSERT_EQ(results.tests.size(), 2u);
    EXPECT_TRUE(results.tests[0].problems.empty());
    EXPECT_EQ(results.tests[1].problems, std::vector<std::string>{"on purpose"});
    EXPECT_EQ(results.tests[1].output, std::vector<std::string>{"said"});
}

TEST_F(ShippedWorld, ScriptTestWorldsTakeTheTablesOfTheirSettings) {
    qor::script::CompileResult compiled = qor::script::compile(R"(
void TestBlade()
{
    PrintToAll(IntToString(MaxHealth(CreateObject("Blade", Waypoint("Spot")))));
}
)",
                                                               {});
    ASSERT_TRUE(compiled.program);
    qor::testdata::MapBuilder b;
    b.addWaypoint(1, 300, 300).name = "Spot";
    b.script = qor::script::writeProgram(*compiled.program);
    const qor::map::MapFile map = b.build();
    const qor::things::ModifierDb table(
        "WEAPON_DEFINITIONS\nBlade\nDURABILITY = 77;\nEND\nEND\n"
        "ARMOR_DEFINITIONS\nEND\n");
    const qor::things::GameData quest("QuestDurabilityMultiplier = 2;\n");
    struct Case {
        qor::script::ScriptTestWorldSettings settings;
        std::int32_t gameFlags;
        const char* maxHealth;
    };
    // Without tables the type's own health; the modifier table's durability;
    // a quest's multiplier from the game data.
    for (const Case& c : {Case{{}, 0, "10"}, Case{{nullptr, &table}, 0, "77"}, Case{{&quest, &table}, 0x1000, "154"}}) {
        qor::script::ScriptTestOptions options;
        options.worldSettings = c.settings;
        options.gameFlags = c.gameFlags;
        const qor::script::ScriptTestResults results = runScriptTests(map, "EDTEST.map", things, options);
        EXPECT_TRUE(results.mapError.empty()) << results.mapError;
        ASSERT_EQ(results.tests.size(), 1u);
        EXPECT_EQ(results.tests[0].output, std::vector<std::string>{c.maxHealth}) << c.maxHealth;
    }
}

} // namespace
} // namespace qor::server
