// The builtins that order creatures and act on objects, called the way the
// script machine calls them (arguments on its stack, last pushed last), and
// a few run from compiled scripts through the world's script host.

#include "server/script/object_builtins.h"
#include "server/rules/seam_overrides.h"

#include "qor/script/builtin_table.h"
#include "qor/tables/monster_db.h"
#include "qor/things/spells.h"
#include "script/compile.h"
#include "script/vm.h"
#include "server/items/inventory.h"
#include "server/script/world_script.h"
#include "server/world/handler_atom.h"
#include "server/world/host_client.h"
#include "server/world/monster_data.h"
#include "server/world/player_data.h"
#include "server/world/server_object.h"
#include "server/world/simulation.h"
#include "server/world/world.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace qor::server {
namespace {

using namespace object_flag;
using namespace object_class;

qor::things::ThingDb builtinThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "HEALTH = 100", "CARRYCAPACITY = 50"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Lift", "ELEVATOR", {"EXTENT = BOX 40 40"});
    b.addTypeOfClass("Barrel", "OBSTACLE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ruby", "TREASURE", {"WORTH = 40", "WEIGHT = 1"});
    b.addTypeOfClass("Pebble", "TREASURE", {"WORTH = 5", "WEIGHT = 1"});
    b.addTypeOfClass("Shard", "TREASURE", {"WORTH = 5", "WEIGHT = 1"});
    b.addTypeOfClass("Apple", "FOOD", {"WORTH = 1"});
    b.addTypeOfClass("GoldKey", "KEY", {"WORTH = 1"});
    b.addTypeOfClass("Gold", "TREASURE", {"PICKUP = GoldPickup"});
    b.addTypeOfClass("QuestGoldPile", "TREASURE", {"PICKUP = GoldPickup"});
    b.addTypeOfClass("Breastplate", "ARMOR", {"SUBCLASS = BREASTPLATE"});
    b.addTypeOfClass("OblivionHalberd", "WEAPON", {"SUBCLASS = STAFF_OBLIVION_HALBERD"});
    b.addTypeOfClass("OblivionOrb", "WEAPON", {"SUBCLASS = STAFF_OBLIVION_ORB"});
    b.addType("ImaginaryCaster");
    return b.parsed();
}

struct Cast {
    std::uint32_t spell = 0, caster = 0, target = 0;
    float x = 0, y = 0;
    std::uint8_t facing = 0;
};

class BuiltinSeams : public SeamOverrides {
public:
    std::vector<Cast> casts;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>> grants; // unit, spell, first award
    bool grantAnswer = true;
    bool castByUnit(Fight&, std::uint32_t spell, ServerObject& caster, ServerObject* target, float x, float y,
                    SpellCost*) override {
        casts.push_back({spell, caster.id, target ? target->id : 0, x, y, static_cast<std::uint8_t>(caster.facing)});
        return true;
    }
    bool grantSpell(World&, ServerObject& unit, std::uint32_t spell, std::uint32_t levelStep, bool first,
                    std::uint32_t fixed) override {
        EXPECT_EQ(levelStep, 1u);
        EXPECT_EQ(fixed, 0u);
        grants.emplace_back(unit.id, spell, first);
        return grantAnswer;
    }
    bool canSee(World&, const ServerObject&, const ServerObject&) override { return true; }
};

class LimitingHost : public HostClient {
public:
    std::optional<int> limit;
    std::vector<std::uint32_t> asked;
    int itemAllowance(std::uint16_t type, int count) override {
        EXPECT_EQ(count, 1);
        asked.push_back(type);
        return limit ? *limit : kNoItemLimit;
    }
};

// A sentinel under the arguments shows what a builtin left on the stack.
constexpr std::int32_t kSentinel = 0x5E7;

class ObjectBuiltinsTest : public ::testing::Test {
public:
    qor::things::ThingDb things = builtinThings();
    BuiltinSeams seams;
    Simulation sim{things, [this] {
                       Simulation::Options o;
                       o.stepsPerFrame = 1;
                       o.seed = 1;
                       o.roundTowardZero = 1;
                       o.seams = &seams;
                       return o;
                   }()};
    qor::script::Vm vm;
    ObjectBuiltinState state;
    qor::things::MonsterRecord biter, archer;
    ServerObject* hero = nullptr;
    ServerObject* ghoul = nullptr;

    World& w() { return *sim.world; }

    ServerObject& make(const char* type, float x = 100, float y = 100) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        // As a map's own object: placed, and named by groups through its id.
        o->linkId = o->id;
        o->unplaced = 0;
        w().newObjectIds.clear();
        return *o;
    }
    ServerObject& creature(float x = 200, float y = 200) {
        ServerObject& c = make("Ghoul", x, y);
        if (!c.monsterData)
            c.monsterData.make();
        c.monsterData->monsterRecord = &biter;
        return c;
    }
    std::int32_t h(const ServerObject& o) const { return static_cast<std::int32_t>(o.scriptId); }
    std::int32_t text(std::string s) { return static_cast<std::int32_t>(vm.addString(std::move(s))); }
    static std::int32_t f(float v) { return std::bit_cast<std::int32_t>(v); }

    void SetUp() override {
        biter.meleeAttackRange = 30;
        archer.missileName = "Arrow";
        w().frame = 100;
        hero = &make("Hero");
        hero->playerData.make().slot = 31;
        ++w().playerListRevision;
        ghoul = &creature();
    }

    // Calls builtin `id` with these arguments, first to last; the words it
    // left above the sentinel.
    std::vector<std::int32_t> call(unsigned id, std::vector<std::int32_t> args) {
        vm.sp = 0;
        vm.push(kSentinel);
        for (std::int32_t a : args)
            vm.push(a);
        EXPECT_EQ(objectBuiltin(w(), id, vm, state), 0u) << id;
        EXPECT_GE(vm.sp, 1u) << id;
        EXPECT_EQ(vm.stack[0], kSentinel) << id;
        return {vm.stack.begin() + 1, vm.stack.begin() + static_cast<std::ptrdiff_t>(vm.sp)};
    }
    std::int32_t answer(unsigned id, std::vector<std::int32_t> args) {
        const std::vector<std::int32_t> out = call(id, std::move(args));
        EXPECT_EQ(out.size(), 1u) << id;
        return out.empty() ? kSentinel : out[0];
    }

    static std::vector<std::int32_t> kinds(const ServerObject& c) {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i <= c.monsterData->top; ++i)
            out.push_back(c.monsterData->stack[static_cast<std::size_t>(i)].kind);
        return out;
    }
    static const AiStackEntry& top(const ServerObject& c) {
        return c.monsterData->stack[static_cast<std::size_t>(c.monsterData->top)];
    }
    static float pointX(const AiStackEntry& e) {
        float v;
        std::memcpy(&v, e.a.data(), 4);
        return v;
    }
    static float pointY(const AiStackEntry& e) {
        float v;
        std::memcpy(&v, e.a.data() + 4, 4);
        return v;
    }
    ObjectGroup& group(std::uint32_t id, std::uint8_t kind, std::vector<std::uint32_t> members) {
        ObjectGroup g;
        g.id = id;
        g.kind = kind;
        g.members = std::move(members);
        w().groups.push_back(g);
        return w().groups.back();
    }
    ServerObject& carried(ServerObject& holder, const char* type) {
        ServerObject& item = make(type);
        Items::of(w()).addToInventory(holder, item, false);
        return item;
    }
};

using namespace ai;

TEST_F(ObjectBuiltinsTest, EveryOwnedNumberMovesTheStackAsDeclaredButForTheQuirks) {
    // Junk handles, no caller or trigger, NaN and huge floats, bad strings:
    // each call pops its arguments and pushes its one result, if it has one.
    const std::int32_t junk[] = {0, -1, -2, 12345, INT_MIN, f(std::nanf("")), f(1e30f), h(*ghoul), h(*hero)};
    unsigned owned = 0;
    for (unsigned id = 0; id < 260; ++id) {
        vm.sp = 0;
        vm.push(kSentinel);
        vm.push(77);
        if (objectBuiltin(w(), id, vm, state) == notAnObjectBuiltin) {
            EXPECT_EQ(vm.sp, 2u) << "an unowned number leaves the stack alone: " << id;
            continue;
        }
        ++owned;
        const qor::script::StackEffect effect = qor::script::builtinStackEffect(id);
        for (std::int32_t word : junk) {
            std::vector<std::int32_t> args(effect.arguments, word);
            const bool quirk = id == 79 || id == 173 || (id >= 106 && id <= 108);
            const std::vector<std::int32_t> out = call(id, args);
            if (quirk)
                EXPECT_LE(out.size(), effect.results) << id << " " << word;
            else
                EXPECT_EQ(out.size(), effect.results) << id << " " << word;
        }
    }
    EXPECT_EQ(owned, 77u);
}

TEST_F(ObjectBuiltinsTest, LookWithAngleWrapsIntoOneTurn) {
    ServerObject& barrel = make("Barrel");
    const std::pair<std::int32_t, std::uint16_t> cases[] = {{-1, 255}, {300, 44},   {0, 0},
                                                            {256, 0},  {-257, 255}, {INT_MIN, 0}};
    for (auto [angle, facing] : cases) {
        call(70, {h(*ghoul), angle});
        call(70, {h(barrel), angle});
        EXPECT_EQ(ghoul->facing, facing) << angle;
        EXPECT_EQ(ghoul->monsterData->wantedDirection, facing) << angle;
        EXPECT_EQ(barrel.facing, facing) << angle;
    }
}

TEST_F(ObjectBuiltinsTest, LookAtDirectionFacesAPointTenUnitsAway) {
    call(143, {h(*ghoul)}); // idle
    call(29, {h(*ghoul)});  // wander: report and roam
    const std::vector<std::int32_t> before = kinds(*ghoul);
    for (std::int32_t direction : {4, 5}) {
        call(13, {h(*ghoul), direction});
        EXPECT_EQ(top(*ghoul).kind, ACTION_FACE_LOCATION);
        EXPECT_FLOAT_EQ(pointX(top(*ghoul)), 210.0f) << direction; // angle 0
        EXPECT_FLOAT_EQ(pointY(top(*ghoul)), 200.0f) << direction;
    }
    call(13, {h(*ghoul), 3}); // angle 128
    EXPECT_NEAR(pointX(top(*ghoul)), 190.0f, 1e-3);
    // The earlier orders stay below; other directions add nothing.
    const auto stacked = kinds(*ghoul);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), stacked.begin()));
    EXPECT_EQ(stacked.size(), before.size() + 3);
    call(13, {h(*ghoul), 9});
    call(13, {h(*ghoul), -1});
    EXPECT_EQ(kinds(*ghoul).size(), stacked.size());
}

TEST_F(ObjectBuiltinsTest, WalkGoesToThePointMovedByTheScriptOffset) {
    state.offX = 100;
    call(166, {h(*ghoul), 30}); // an earlier order the walk clears
    call(97, {h(*ghoul), f(50), f(60)});
    EXPECT_EQ(kinds(*ghoul), (std::vector<std::int32_t>{ACTION_REPORT, ACTION_FAR_MOVE_TO}));
    EXPECT_EQ(ghoul->monsterData->stack[0].wordA(), static_cast<std::uint32_t>(ACTION_FAR_MOVE_TO));
    EXPECT_FLOAT_EQ(pointX(top(*ghoul)), 150.0f);
    EXPECT_FLOAT_EQ(pointY(top(*ghoul)), 60.0f);
    EXPECT_EQ(top(*ghoul).wordB(), 0u);
    // A dead creature and a non-creature take no orders.
    ServerObject& corpse = creature();
    corpse.flags |= DEAD;
    call(97, {h(corpse), f(1), f(1)});
    EXPECT_EQ(kinds(corpse), std::vector<std::int32_t>{ACTION_IDLE});
}

TEST_F(ObjectBuiltinsTest, RunAwayAndPauseKeepEarlierOrdersWhileTheOthersClearThem) {
    ServerObject& barrel = make("Barrel", 300, 310);
    call(97, {h(*ghoul), f(10), f(10)});
    call(164, {h(*ghoul), h(barrel), 45});
    EXPECT_EQ(kinds(*ghoul), (std::vector<std::int32_t>{ACTION_REPORT, ACTION_FAR_MOVE_TO, ACTION_REPORT,
                                                        DEPENDENCY_TIME, ACTION_FLEE}));
    EXPECT_EQ(ghoul->monsterData->stack[3].wordA(), 145u);
    EXPECT_FLOAT_EQ(pointX(top(*ghoul)), 300.0f);
    // No second flight while one is stacked.
    call(164, {h(*ghoul), h(barrel), 45});
    EXPECT_EQ(kinds(*ghoul).size(), 5u);
    call(166, {h(*ghoul), 20});
    EXPECT_EQ(kinds(*ghoul).size(), 7u);
    EXPECT_EQ(top(*ghoul).kind, ACTION_WAIT);
    EXPECT_EQ(top(*ghoul).wordA(), 120u);

    call(155, {h(*ghoul), h(*hero)});
    EXPECT_EQ(kinds(*ghoul), (std::vector<std::int32_t>{ACTION_REPORT, ACTION_FIGHT}));
    EXPECT_EQ(ghoul->monsterData->chosenFoe, hero->id);
    EXPECT_EQ(w().attackOrderFrame, 101u);
    EXPECT_EQ(top(*ghoul).wordB(), 100u);
    // A creature is not sent against itself.
    call(155, {h(*ghoul), h(*ghoul)});
    EXPECT_EQ(ghoul->monsterData->chosenFoe, hero->id);

    struct Case {
        unsigned id;
        std::vector<std::int32_t> args;
        std::vector<std::int32_t> kinds;
    } cases[] = {
        {141, {h(*ghoul)}, {ACTION_HUNT}},
        {143, {h(*ghoul)}, {ACTION_IDLE}},
        {29, {h(*ghoul)}, {ACTION_REPORT, ACTION_ROAM}},
        {33, {h(*ghoul)}, {ACTION_REPORT, ACTION_FACE_LOCATION, ACTION_MOVE_TO_HOME}},
        {139, {h(*ghoul), f(10), f(20), f(10), f(40), f(300)}, {ACTION_GUARD}},
        {145, {h(*ghoul), h(*hero)}, {ACTION_ESCORT}},
        {149,
         {h(*ghoul), f(40), f(50)},
         {ACTION_REPORT, ACTION_MELEE_ATTACK, DEPENDENCY_LOCATION_FARTHER_THAN, ACTION_MOVE_TO}},
    };
    for (const Case& c : cases) {
        call(166, {h(*ghoul), 5});
        call(c.id, c.args);
        EXPECT_EQ(kinds(*ghoul), c.kinds) << c.id;
    }
    EXPECT_EQ(ghoul->monsterData->sightRange, 300.0f);
}

TEST_F(ObjectBuiltinsTest, OrdersFillTheirEntries) {
    ghoul->monsterData->homeX = 70;
    ghoul->monsterData->homeY = 80;
    ghoul->monsterData->homeFacing = 64;
    call(33, {h(*ghoul)});
    const auto& s = ghoul->monsterData->stack;
    EXPECT_NEAR(pointX(s[1]), 200.0f, 1e-3);
    EXPECT_NEAR(pointY(s[1]), 210.0f, 1e-3);
    EXPECT_FLOAT_EQ(pointX(s[2]), 70.0f);
    EXPECT_FLOAT_EQ(pointY(s[2]), 80.0f);

    call(139, {h(*ghoul), f(10), f(20), f(10), f(40), f(300)});
    EXPECT_EQ(top(*ghoul).wordB(), 64u); // facing down toward (10, 40)

    ghoul->shapeRadius = 12;
    call(149, {h(*ghoul), f(40), f(50)});
    EXPECT_EQ(std::bit_cast<float>(s[2].wordA()), 42.0f); // reach 30 plus radius
    float bx, by;
    std::memcpy(&bx, s[2].b.data(), 4);
    std::memcpy(&by, s[2].b.data() + 4, 4);
    EXPECT_EQ(bx, 40.0f);
    EXPECT_EQ(by, 50.0f);

    // A biter cannot shoot; an archer cannot bite, nor can a spellcaster.
    call(143, {h(*ghoul)});
    call(151, {h(*ghoul), f(1), f(2)});
    EXPECT_EQ(kinds(*ghoul), std::vector<std::int32_t>{ACTION_IDLE});
    ghoul->monsterData->monsterRecord = &archer;
    call(149, {h(*ghoul), f(1), f(2)});
    EXPECT_EQ(kinds(*ghoul), std::vector<std::int32_t>{ACTION_IDLE});
    call(151, {h(*ghoul), f(1), f(2)});
    EXPECT_EQ(kinds(*ghoul), (std::vector<std::int32_t>{ACTION_REPORT, ACTION_MISSILE_ATTACK}));
    ghoul->monsterData->monsterRecord = &biter;
    ghoul->monsterData->status |= monster_status::CAN_CAST_SPELLS;
    call(143, {h(*ghoul)});
    call(149, {h(*ghoul), f(1), f(2)});
    EXPECT_EQ(kinds(*ghoul), std::vector<std::int32_t>{ACTION_IDLE});
}

TEST_F(ObjectBuiltinsTest, EnchantTakesSecondsAtPowerFive) {
    const struct {
        float seconds;
        std::uint16_t frames;
    } cases[] = {{0.5f, 15}, {2.0f, 60}, {0.01f, 0}, {std::nanf(""), 0}, {1e30f, 0}};
    for (const auto& c : cases) {
        call(82, {h(*ghoul), text("ENCHANT_HASTED")});
        call(57, {h(*ghoul), text("ENCHANT_HASTED"), f(c.seconds)});
        EXPECT_EQ(answer(81, {h(*ghoul), text("ENCHANT_HASTED")}), 1) << c.seconds;
        EXPECT_EQ(ghoul->enchantFrames[enchant::HASTED], c.frames) << c.seconds;
        EXPECT_EQ(ghoul->enchantPower[enchant::HASTED], 5);
    }
    call(82, {h(*ghoul), text("ENCHANT_HASTED")});
    EXPECT_EQ(answer(81, {h(*ghoul), text("ENCHANT_HASTED")}), 0);
    // Unknown names, letter case and missing objects do nothing.
    const std::uint32_t before = ghoul->enchantments;
    call(57, {h(*ghoul), text("ENCHANT_NOTHING"), f(3)});
    call(57, {h(*ghoul), text("enchant_hasted"), f(3)});
    call(57, {0, text("ENCHANT_HASTED"), f(3)});
    call(57, {h(*ghoul), 9999, f(3)}); // a string index outside the pool
    EXPECT_EQ(ghoul->enchantments, before);
    EXPECT_EQ(answer(81, {h(*ghoul), text("ENCHANT_NOTHING")}), 0);
}

TEST_F(ObjectBuiltinsTest, ClassTestsWithAnUnknownNamePushNothing) {
    ServerObject& plate = make("Breastplate");
    struct Case {
        unsigned id;
        std::int32_t object;
        const char* name;
        std::vector<std::int32_t> out;
    } cases[] = {
        {79, h(*ghoul), "MONSTER", {1}},
        {79, h(*ghoul), "PLAYER", {0}},
        {79, h(*ghoul), "monster", {}},
        {79, h(*ghoul), "NOT_A_CLASS", {}},
        {79, 0, "NOT_A_CLASS", {0}},
        {79, 424242, "MONSTER", {0}},
        // Armour names test their own bit whatever the object's class.
        {173, h(plate), "BREASTPLATE", {1}},
        {173, h(*ghoul), "MEDIUM_MONSTER", {1}},
        {173, h(*ghoul), "SMALL_MONSTER", {0}},
        {173, h(*ghoul), "NOT_A_SUBCLASS", {}},
        {173, 0, "NOT_A_SUBCLASS", {0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.id, {c.object, text(c.name)}), c.out) << c.id << " " << c.name;
    // SHIELD sits at bit 1 of the armour list: the ghoul's MEDIUM_MONSTER bit.
    EXPECT_EQ(call(173, {h(*ghoul), text("SHIELD")}), std::vector<std::int32_t>{1});
}

TEST_F(ObjectBuiltinsTest, OwnershipTestsFollowOwnerChains) {
    ServerObject& imp = creature();
    ServerObject& bat = creature();
    imp.ownerId = ghoul->id;
    ghoul->ownerId = hero->id;
    bat.ownerId = hero->id;
    group(1, 0, {hero->id, ghoul->id}); // owners of the imp
    group(2, 0, {});
    group(3, 0, {imp.id, bat.id});
    group(4, 0, {hero->id});
    group(5, 3, {4, 5}); // lists itself
    struct Case {
        unsigned id;
        std::vector<std::int32_t> args;
        std::vector<std::int32_t> out;
    } cases[] = {
        {105, {h(imp), h(*hero)}, {1}},
        {105, {h(imp), h(imp)}, {1}},
        {105, {h(*hero), h(imp)}, {0}},
        {105, {0, h(imp)}, {0}},
        {106, {h(imp), 1}, {1}},
        {106, {h(bat), 1}, {0}},
        {106, {h(imp), 2}, {1}},
        {106, {0, 2}, {1}},
        {106, {h(imp), 99}, {}},
        {106, {h(imp), 5}, {1}},
        {107, {3, h(*hero)}, {1}},
        {107, {3, h(*ghoul)}, {0}},
        {107, {3, 0}, {0}},
        {107, {2, 0}, {1}},
        {107, {99, h(*hero)}, {}},
        {108, {3, 4}, {1}},
        {108, {3, 1}, {0}},
        {108, {2, 1}, {1}},
        {108, {3, 99}, {}},
        {108, {99, 4}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(call(c.id, c.args), c.out) << c.id << " " << c.args[0] << " " << c.args[1];

    // A loop of owners ends the walk.
    hero->ownerId = imp.id;
    EXPECT_EQ(answer(105, {h(bat), h(*ghoul)}), 1);
    EXPECT_EQ(answer(105, {h(bat), h(make("Barrel"))}), 0);
}

TEST_F(ObjectBuiltinsTest, PickupPastTheLimitDropsTheCheapestLooseItemAndWarnsOncePerFrame) {
    LimitingHost host;
    host.limit = 1;
    w().hostClient = &host;
    w().flags |= world_flag::Solo;
    ServerObject& ruby = carried(*hero, "Ruby");
    carried(*hero, "Apple");                         // food stays
    carried(*hero, "GoldKey");                       // a shop never takes it
    ServerObject& pebble = carried(*hero, "Pebble"); // cheapest, found first
    ServerObject& shard = carried(*hero, "Shard");   // as cheap
    auto warnings = [&] {
        int n = 0;
        for (const auto& m : w().clientMessages)
            if (std::string(m.bytes.begin(), m.bytes.end()).find("pickup.c:CarryingTooMuch") != std::string::npos)
                ++n;
        return n;
    };

    EXPECT_EQ(answer(77, {h(*hero), h(make("Ruby"))}), 1);
    EXPECT_EQ(state.pickupCount, 1);
    EXPECT_EQ(pebble.holderId, hero->id);
    EXPECT_EQ(warnings(), 0);

    EXPECT_EQ(answer(77, {h(*hero), h(make("Ruby"))}), 1);
    EXPECT_EQ(shard.holderId, 0u) << "the first of the cheapest in the list";
    EXPECT_EQ(pebble.holderId, hero->id);
    EXPECT_EQ(warnings(), 1);

    EXPECT_EQ(answer(77, {h(*hero), h(make("Ruby"))}), 1);
    EXPECT_EQ(pebble.holderId, 0u);
    EXPECT_EQ(warnings(), 1) << "one warning a frame";
    EXPECT_EQ(state.pickupCount, 3);

    // A "Gold" pile is not counted; another gold type is. Both still drop
    // an item when the limit is reached.
    const std::size_t before = hero->inventory.size();
    w().frame = 101;
    EXPECT_EQ(answer(77, {h(*hero), h(make("Gold"))}), 1);
    EXPECT_EQ(state.pickupCount, 0);
    EXPECT_EQ(answer(77, {h(*hero), h(make("QuestGoldPile"))}), 1);
    EXPECT_EQ(state.pickupCount, 1);
    EXPECT_EQ(hero->inventory.size(), before);
    EXPECT_EQ(answer(77, {h(*hero), h(make("Gold"))}), 1);
    EXPECT_EQ(hero->inventory.size(), before - 1);
    EXPECT_EQ(warnings(), 2);
    EXPECT_EQ(ruby.holderId, hero->id) << "the dearest stays";

    // Outside solo games, and without a limit, nothing is dropped.
    w().flags &= ~world_flag::Solo;
    const std::size_t held = hero->inventory.size();
    EXPECT_EQ(answer(77, {h(*hero), h(make("Pebble"))}), 1);
    EXPECT_EQ(hero->inventory.size(), held + 1);
    EXPECT_EQ(answer(77, {h(*hero), 0}), 0);
    EXPECT_EQ(answer(77, {0, h(make("Pebble"))}), 0);
}

TEST_F(ObjectBuiltinsTest, InventoryWalksDropsAndGold) {
    ServerObject& first = carried(*hero, "Ruby");
    ServerObject& second = carried(*hero, "Pebble");
    ServerObject& loose = make("Shard");
    EXPECT_EQ(answer(73, {h(*hero)}), h(second)); // the newest
    EXPECT_EQ(answer(74, {h(second)}), h(first));
    EXPECT_EQ(answer(74, {h(first)}), 0);
    EXPECT_EQ(answer(74, {h(loose)}), 0);
    EXPECT_EQ(answer(73, {h(*ghoul)}), 0);
    EXPECT_EQ(answer(75, {h(*hero), h(first)}), 1);
    EXPECT_EQ(answer(75, {h(*ghoul), h(first)}), 0);
    // Only a carried item can be dropped, and lands within 50 units.
    EXPECT_EQ(answer(78, {h(*ghoul), h(first)}), 0);
    EXPECT_EQ(answer(78, {h(*hero), h(loose)}), 0);
    EXPECT_EQ(answer(78, {h(*hero), h(first)}), 1);
    EXPECT_EQ(first.holderId, 0u);
    EXPECT_LE(std::hypot(first.x - hero->x, first.y - hero->y), 50.0f);
    EXPECT_EQ(answer(75, {h(*hero), h(first)}), 0);

    call(170, {h(*hero), 30});
    EXPECT_EQ(answer(169, {h(*hero)}), 30);
    call(170, {h(*hero), -50});
    EXPECT_EQ(answer(169, {h(*hero)}), 0);
    call(170, {h(*hero), INT_MIN});
    EXPECT_EQ(answer(169, {h(*hero)}), 0);
    call(170, {h(*ghoul), 30});
    EXPECT_EQ(answer(169, {h(*ghoul)}), 0);
}

TEST_F(ObjectBuiltinsTest, HealthHeightPushAndTimers) {
    EXPECT_EQ(answer(83, {h(*ghoul)}), 50);
    EXPECT_EQ(answer(84, {h(*ghoul)}), 50);
    call(51, {h(*ghoul), h(*hero), 0, 0});
    EXPECT_EQ(ghoul->health, 50);
    call(51, {h(*ghoul), h(*hero), 10, 0});
    EXPECT_LT(ghoul->health, 50);
    const std::uint16_t hurt = ghoul->health;
    call(85, {h(*ghoul), -5});
    EXPECT_EQ(ghoul->health, hurt);
    call(85, {h(*ghoul), 5});
    EXPECT_EQ(ghoul->health, hurt + 5);
    EXPECT_EQ(answer(83, {0}), 0);

    // Height: all clients for a player; the clients that know it otherwise,
    // keeping the old mask unless the height goes back to 0.
    ServerObject& barrel = make("Barrel");
    barrel.knownTo = 0x6;
    barrel.zDirty = 0x1;
    barrel.resendMask = 0;
    call(69, {h(barrel), f(5)});
    EXPECT_EQ(barrel.z, 5.0f);
    EXPECT_EQ(barrel.zDirty, 0x7u);
    EXPECT_EQ(barrel.resendMask, -1);
    barrel.resendMask = 0;
    call(69, {h(barrel), f(5)});
    EXPECT_EQ(barrel.resendMask, 0) << "an unchanged height changes nothing";
    call(69, {h(barrel), f(0)});
    EXPECT_EQ(barrel.zDirty, 0x6u);
    call(69, {h(*hero), f(3)});
    EXPECT_EQ(hero->zDirty, 0xFFFFFFFFu);

    call(71, {h(barrel), f(2), f(3)});
    EXPECT_EQ(barrel.pushX, 2.0f);
    EXPECT_EQ(barrel.pushY, 3.0f);
    barrel.pushX = barrel.pushY = 0;
    state.offX = 10;
    call(72, {h(barrel), f(4), f(barrel.x - 7), f(barrel.y + 4)}); // away: (17, -4)... offset moves it
    EXPECT_NEAR(barrel.pushX, 4.0f * 17 / std::sqrt(17.0f * 17 + 16), 1e-5);
    EXPECT_NEAR(barrel.pushY, -4.0f * 4 / std::sqrt(17.0f * 17 + 16), 1e-5);
    // Standing on the point: no direction, no push.
    barrel.pushX = barrel.pushY = 0;
    call(72, {h(barrel), f(4), f(barrel.x + 10), f(barrel.y)});
    EXPECT_EQ(barrel.pushX, 0.0f);
    EXPECT_EQ(barrel.pushY, 0.0f);

    call(191, {h(barrel), 45});
    EXPECT_EQ(barrel.decayFrame, 145u);

    ServerObject& lift = make("Lift");
    lift.elevatorState = 3;
    EXPECT_EQ(answer(138, {h(lift)}), 3);
    EXPECT_EQ(answer(138, {h(barrel)}), -1);
    EXPECT_EQ(answer(138, {0}), -1);
}

TEST_F(ObjectBuiltinsTest, CreatureRecordsZombiesAndHolds) {
    call(147, {h(*ghoul), f(0.9f)});
    call(160, {h(*ghoul), f(0.2f)});
    call(162, {h(*ghoul), f(0.7f)});
    call(153, {h(*ghoul), 0x1234});
    const MonsterData& m = *ghoul->monsterData;
    EXPECT_EQ(m.aggression, 0.9f);
    EXPECT_EQ(m.mapAggression, 0.9f);
    EXPECT_EQ(m.retreatLevel, 0.2f);
    EXPECT_EQ(m.resumeLevel, 0.7f);
    EXPECT_EQ(m.roamFlags, 0x34);

    EXPECT_EQ(answer(197, {h(*ghoul)}), 0);
    ghoul->monsterData->status |= monster_status::SUMMONED;
    EXPECT_EQ(answer(197, {h(*ghoul)}), 1);
    EXPECT_EQ(answer(197, {h(*hero)}), 0);

    call(198, {h(*ghoul)});
    EXPECT_TRUE(m.status & monster_status::STAY_DEAD);
    call(200, {h(*ghoul)}); // alive: it does not rise
    EXPECT_TRUE(m.status & monster_status::STAY_DEAD);
    ghoul->flags |= DEAD;
    call(200, {h(*ghoul)});
    EXPECT_FALSE(m.status & monster_status::STAY_DEAD);

    call(188, {h(*hero), 1});
    EXPECT_TRUE(hero->hasFlag(NO_UPDATE));
    call(188, {h(*hero), 2});
    EXPECT_FALSE(hero->hasFlag(NO_UPDATE));

    EXPECT_EQ(answer(168, {h(*ghoul), h(*hero)}), w().isEnemy(*ghoul, *hero) ? 1 : 0);
    EXPECT_EQ(answer(168, {h(*ghoul), 0}), 0);
}

TEST_F(ObjectBuiltinsTest, SightIsTestedWithin512UnitsOnEachAxis) {
    ServerObject& near = make("Barrel", 100 + 512, 100 - 512);
    ServerObject& far = make("Barrel", 100 + 513, 100);
    EXPECT_EQ(answer(87, {h(*hero), h(near)}), 1);
    EXPECT_EQ(answer(87, {h(*hero), h(far)}), 0);
    EXPECT_EQ(answer(87, {h(*hero), 0}), 0);

    call(96, {h(*ghoul), h(*hero)}); // (200, 200) toward (100, 100)
    EXPECT_EQ(ghoul->facing, 160);
    EXPECT_EQ(ghoul->monsterData->wantedDirection, 160);
}

TEST_F(ObjectBuiltinsTest, SpellsAreCastForTheScript) {
    const std::int32_t haste = text("SPELL_HASTE");
    const std::uint32_t hasteId = *qor::things::spellId("SPELL_HASTE");
    ghoul->facing = 7;
    call(131, {haste, h(*ghoul), h(*hero)});
    ASSERT_EQ(seams.casts.size(), 1u);
    EXPECT_EQ(seams.casts[0].spell, hasteId);
    EXPECT_EQ(seams.casts[0].caster, ghoul->id);
    EXPECT_EQ(seams.casts[0].target, hero->id);
    EXPECT_EQ(seams.casts[0].x, 100.0f);
    EXPECT_EQ(seams.casts[0].facing, 160);
    EXPECT_EQ(ghoul->monsterData->wantedDirection, 7) << "the facing it had is kept as wanted";

    call(132, {haste, h(*hero), f(100), f(300)});
    ASSERT_EQ(seams.casts.size(), 2u);
    EXPECT_EQ(seams.casts[1].target, 0u);
    EXPECT_EQ(seams.casts[1].facing, 64);

    // Nothing for an unknown spell, SPELL_INVALID, a dead caster at an object.
    ServerObject& corpse = creature();
    corpse.flags |= DEAD;
    call(131, {text("SPELL_NOTHING"), h(*ghoul), h(*hero)});
    call(131, {text("SPELL_INVALID"), h(*ghoul), h(*hero)});
    call(131, {haste, h(corpse), h(*hero)});
    call(131, {haste, h(*ghoul), 0});
    EXPECT_EQ(seams.casts.size(), 2u);
    call(132, {haste, h(corpse), f(1), f(1)});
    EXPECT_EQ(seams.casts.size(), 3u) << "a dead caster still casts at a point";
}

TEST_F(ObjectBuiltinsTest, LocationCastsShareOneImaginaryCaster) {
    const std::int32_t bolt = text("SPELL_LIGHTNING");
    call(134, {bolt, f(500), f(500), f(600), f(500)});
    call(134, {bolt, f(50), f(60), f(50), f(0)});
    ASSERT_EQ(seams.casts.size(), 2u);
    const std::uint32_t caster = w().imaginaryCasterId;
    ASSERT_NE(caster, 0u);
    EXPECT_EQ(seams.casts[0].caster, caster);
    EXPECT_EQ(seams.casts[1].caster, caster);
    EXPECT_EQ(seams.casts[0].facing, 0);
    EXPECT_EQ(seams.casts[1].facing, 192);
    EXPECT_EQ(seams.casts[1].x, 50.0f);
    EXPECT_EQ(seams.casts[1].y, 0.0f);
    const ServerObject* c = w().objectById(caster);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->x, 50.0f) << "it stays where it cast";
    EXPECT_EQ(c->y, 60.0f);

    call(133, {bolt, f(10), f(10), h(*ghoul)});
    ASSERT_EQ(seams.casts.size(), 3u);
    EXPECT_EQ(seams.casts[2].caster, caster);
    EXPECT_EQ(seams.casts[2].target, ghoul->id);
    EXPECT_EQ(seams.casts[2].facing, 32);
    call(133, {bolt, f(10), f(10), 0});
    EXPECT_EQ(seams.casts.size(), 3u);

    // A caster that is gone is made again.
    w().deleteObject(*w().objectById(caster));
    call(134, {bolt, f(1), f(1), f(2), f(2)});
    EXPECT_NE(w().imaginaryCasterId, caster);
    EXPECT_EQ(seams.casts.back().caster, w().imaginaryCasterId);
}

TEST_F(ObjectBuiltinsTest, AwardSpellGivesItsAnswerWithoutTheFirstAwardFlag) {
    w().flags |= world_flag::Solo;
    EXPECT_EQ(answer(55, {h(*hero), text("SPELL_HASTE")}), 1);
    seams.grantAnswer = false;
    EXPECT_EQ(answer(55, {h(*hero), text("SPELL_HASTE")}), 0);
    EXPECT_EQ(answer(55, {h(*ghoul), text("SPELL_HASTE")}), 0);
    EXPECT_EQ(answer(55, {h(*hero), text("SPELL_INVALID")}), 0);
    ASSERT_EQ(seams.grants.size(), 2u);
    EXPECT_FALSE(std::get<2>(seams.grants[0]));
    // The group form flags a solo player's first level of a spell.
    group(7, 0, {hero->id});
    seams.grants.clear();
    call(56, {7, text("SPELL_HASTE")});
    ASSERT_EQ(seams.grants.size(), 1u);
    EXPECT_TRUE(std::get<2>(seams.grants[0]));
}

TEST_F(ObjectBuiltinsTest, GroupFormsActOnEveryMemberAndPushNothing) {
    ServerObject& second = creature(400, 200);
    group(1, 0, {ghoul->id, second.id, 31337});
    group(2, 3, {1, 2});
    state.offX = 100;
    call(98, {2, f(5), f(6)});
    for (ServerObject* c : {ghoul, &second}) {
        EXPECT_EQ(kinds(*c), (std::vector<std::int32_t>{ACTION_REPORT, ACTION_FAR_MOVE_TO}));
        EXPECT_EQ(pointX(top(*c)), 105.0f);
    }
    call(14, {1, 4});
    EXPECT_EQ(top(second).kind, ACTION_FACE_LOCATION);
    EXPECT_FLOAT_EQ(pointX(top(second)), 410.0f);
    call(58, {1, text("ENCHANT_SLOWED"), f(0.5f)});
    EXPECT_EQ(second.enchantFrames[enchant::SLOWED], 15);
    call(156, {1, h(*ghoul)});
    EXPECT_EQ(top(second).kind, ACTION_FIGHT);
    EXPECT_NE(top(*ghoul).kind, ACTION_FIGHT) << "the target is left alone";
    call(144, {99}); // an unknown group
    EXPECT_EQ(top(second).kind, ACTION_FIGHT);
}

TEST_F(ObjectBuiltinsTest, SetHalberdSwapsTheSoloPlayersStaff) {
    w().flags |= world_flag::Solo;
    ServerObject& old = carried(*hero, "OblivionHalberd");
    call(186, {3});
    EXPECT_NE(old.deleted, 0);
    EXPECT_EQ(old.holderId, 0u);
    ASSERT_FALSE(hero->inventory.empty());
    const ServerObject* orb = w().objectById(hero->inventory.front());
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(orb->typeAtom->view(), "OblivionOrb");
    const std::size_t held = hero->inventory.size();
    call(186, {4});
    call(186, {-1});
    EXPECT_EQ(hero->inventory.size(), held);
}

// Through the world's script host: a compiled script calls the builtins.
class ObjectBuiltinsScriptTest : public ObjectBuiltinsTest {
public:
    std::vector<std::int32_t> run(const std::string& globals, const std::string& body, std::int32_t offX = 0) {
        ghoul->name = handlerAtom("Ghoul");
        hero->name = handlerAtom("Hero");
        qor::script::CompileResult compiled = qor::script::compile(globals + "\nvoid Go()\n{\n" + body + "\n}\n", {});
        for (const auto& p : compiled.problems)
            ADD_FAILURE() << p.pos.line << ": " << p.message << "\n" << body;
        if (!compiled.program)
            return {};
        WorldScript script(w(), std::move(*compiled.program), 1);
        script.objectBuiltinState().offX = offX;
        qor::script::ScriptHost& host = script.host();
        host.start();
        EXPECT_TRUE(host.vm.callByName("Go", 0, 0)) << body;
        std::span<std::int32_t> g = host.vm.globals();
        return {g.begin(), g.end()};
    }
};

TEST_F(ObjectBuiltinsScriptTest, ScriptsOrderCreaturesAndReadAnswers) {
    const std::vector<std::int32_t> g =
        run("int facing; int seen; int cls; int gold;",
            "LookWithAngle(Object(\"Ghoul\"), -1); Walk(Object(\"Ghoul\"), 10.0, 20.0);"
            "Enchant(Object(\"Ghoul\"), \"ENCHANT_HASTED\", 0.5); ChangeGold(Object(\"Hero\"), 12);"
            "cls = HasClass(Object(\"Ghoul\"), \"MONSTER\"); gold = GetGold(Object(\"Hero\"));",
            100);
    EXPECT_EQ(ghoul->facing, 255);
    EXPECT_FLOAT_EQ(pointX(top(*ghoul)), 110.0f);
    EXPECT_EQ(ghoul->enchantFrames[enchant::HASTED], 15);
    ASSERT_GE(g.size(), 4u);
    EXPECT_EQ(g[g.size() - 2], 1);
    EXPECT_EQ(g[g.size() - 1], 12);
}

TEST_F(ObjectBuiltinsScriptTest, AnAnswerThatIsNotPushedLeavesTheScriptInsideItsStack) {
    // The unknown class pushes nothing: the assignment takes whatever its
    // pop finds, and the script runs on.
    const std::vector<std::int32_t> g =
        run("int a; int b;", "a = HasClass(Object(\"Ghoul\"), \"NOT_A_CLASS\"); b = 7;");
    ASSERT_GE(g.size(), 1u);
    EXPECT_EQ(g.back(), 7);
}

TEST_F(ObjectBuiltinsScriptTest, GroupOrdersAndLocationCastsFromAScript) {
    ServerObject& second = creature(400, 200);
    ObjectGroup& pack = group(4, 0, {ghoul->id, second.id});
    pack.name = "Pack";
    run("",
        "GroupWalk(ObjectGroup(\"Pack\"), 10.0, 20.0);"
        "CastSpellLocationLocation(\"SPELL_LIGHTNING\", 1.0, 2.0, 3.0, 4.0);"
        "CastSpellLocationLocation(\"SPELL_LIGHTNING\", 5.0, 6.0, 7.0, 8.0);",
        100);
    for (const ServerObject* c : {ghoul, &second}) {
        EXPECT_EQ(top(*c).kind, ACTION_FAR_MOVE_TO);
        EXPECT_FLOAT_EQ(pointX(top(*c)), 110.0f);
        EXPECT_FLOAT_EQ(pointY(top(*c)), 20.0f);
    }
    ASSERT_EQ(seams.casts.size(), 2u);
    EXPECT_NE(seams.casts[0].caster, 0u);
    EXPECT_EQ(seams.casts[0].caster, seams.casts[1].caster);
    EXPECT_EQ(seams.casts[1].x, 7.0f);
}

} // namespace
} // namespace qor::server
