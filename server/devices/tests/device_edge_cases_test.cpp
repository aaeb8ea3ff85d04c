// Map devices at the edges of their data: tables and thing.bin words that
// are odd, missing or out of range, and deaths through the kill operation.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/devices/blasts.h"
#include "server/devices/die_handlers.h"
#include "server/devices/obelisks.h"
#include "server/devices/pentagrams.h"
#include "server/devices/sentry_globes.h"
#include "server/devices/shooting_skulls.h"
#include "server/devices/steam_pipes.h"
#include "server/devices/update_dispatch.h"
#include "server/world/directions.h"

#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb edgeThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("SteamPipe", "OBSTACLE", {"EXTENT = CIRCLE 5", "UPDATE = BlowUpdate"});
    b.addTypeOfClass("Feather", "OBSTACLE", {"EXTENT = CIRCLE 5", "MASS = 0"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = CIRCLE 5", "MASS = 1"});
    b.addTypeOfClass("Skull", "OBSTACLE", {"EXTENT = CIRCLE 8", "UPDATE = SkullUpdate Bolt"});
    b.addTypeOfClass("MuteSkull", "OBSTACLE", {"EXTENT = CIRCLE 8", "UPDATE = SkullUpdate"});
    b.addTypeOfClass("OddSkull", "OBSTACLE", {"EXTENT = CIRCLE 8", "UPDATE = SkullUpdate NoSuchMissile"});
    b.addTypeOfClass("LongSkull", "OBSTACLE", {"EXTENT = CIRCLE 8", "UPDATE = SkullUpdate " + std::string(200, 'B')});
    b.addTypeOfClass("Bolt", "MISSILE", {"SPEED = 10", "EXTENT = CENTER"});
    b.addTypeOfClass("Pentagram", "TRANSPORTER", {"EXTENT = CIRCLE 20", "UPDATE = PentagramUpdate"});
    b.addTypeOfClass("Hidden", "TRANSPORTER", {"EXTENT = CIRCLE 20", "UPDATE = InvisiblePentagramUpdate"});
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Sentry", "OBSTACLE", {"EXTENT = CIRCLE 8", "UPDATE = SentryGlobeUpdate"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 900", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Polyp", "MONSTER", {"HEALTH = 10", "DIE = PolypDie"});
    b.addType("ToxicCloud", {"UPDATE = ToxicCloudUpdate"});
    b.addType("Timed90", {"UPDATE = LifetimeUpdate 90"});
    b.addType("TimedBare", {"UPDATE = LifetimeUpdate"});
    b.addType("TimedWord", {"UPDATE = LifetimeUpdate abc"});
    b.addType("TimedHuge", {"UPDATE = LifetimeUpdate 99999999999"});
    b.addTypeOfClass("Egg", "OBSTACLE", {"HEALTH = 5", "DIE = ImpEggDie"});
    b.addTypeOfClass("Vase", "OBSTACLE", {"HEALTH = 5"});
    b.addTypeOfClass("Jar", "OBSTACLE", {"HEALTH = 5", "DIE = NoSuchDie"});
    b.addTypeOfClass("Den", "MONSTERGENERATOR", {"HEALTH = 5", "DIE = MonsterGeneratorDie"});
    b.addTypeOfClass("Obelisk", "OBSTACLE", {"EXTENT = CIRCLE 20", "UPDATE = ObeliskUpdate"});
    b.addTypeOfClass("Staff", "WAND", {"SUBCLASS = STAFF_LIGHTNING"});
    b.addTypeOfClass("OrbStaff", "WAND", {"SUBCLASS = STAFF_OBLIVION_ORB"});
    return b.parsed();
}

class EdgeCasesTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = edgeThings();
    SeamOverrides seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x = 500, float y = 500, std::uint32_t frame = 100) {
        ServerObject* o = w().spawnObject(things, type, frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player(float x, float y, std::uint8_t slot = 0) {
        ServerObject& p = make("Hero", x, y);
        PlayerData& d = p.playerData.make();
        d.slot = slot;
        d.maxMana = 100;
        ++w().playerListRevision;
        return p;
    }
    Fight at(std::uint32_t frame) {
        w().frame = frame;
        return sim.fight(frame);
    }
    std::size_t live() const {
        std::size_t n = 0;
        for (const auto& [id, o] : sim.world->objects)
            n += !o.deleted;
        return n;
    }
};

TEST_F(EdgeCasesTest, AMasslessObjectBeforeASteamPipeIsNotPushed) {
    ServerObject& pipe = make("SteamPipe", 2000, 2000);
    ServerObject& feather = make("Feather", 2100, 2000);
    ServerObject& crate = make("Crate", 2100, 2003);
    ASSERT_EQ(feather.mass, 0);
    w().updateGrid();
    Fight ctx = at(101);
    blowUpdate(ctx, pipe);
    EXPECT_EQ(feather.pushX, 0);
    EXPECT_EQ(feather.pushY, 0);
    EXPECT_GT(crate.pushX, 0); // the same spot with a mass is pushed
    EXPECT_TRUE(std::isfinite(crate.pushX));
}

TEST_F(EdgeCasesTest, ASkullSeesEnemiesInItsFrontCornersButNotBesideOrBehind) {
    ServerObject& skull = make("Skull", 500, 500); // facing 0: along +x
    ServerObject& hero = player(100, 100);
    w().updateGrid();
    struct Case {
        float dx, dy;
        bool seen;
    };
    for (const Case& c : {Case{150, 0, true}, Case{150, 90, true}, Case{150, -90, true}, Case{20, 150, false},
                          Case{-150, 0, false}, Case{-150, 90, false}}) {
        hero.x = 500 + c.dx;
        hero.y = 500 + c.dy;
        w().moveObject(hero, nullptr, hero.x, hero.y);
        const std::uint8_t side = sideOfFacing(0, 500, 500, hero.x, hero.y);
        EXPECT_EQ(skullSeesEnemy(w(), skull), c.seen) << c.dx << ", " << c.dy << " side " << int(side);
        EXPECT_EQ((side & 1) != 0, c.seen) << c.dx << ", " << c.dy;
    }
}

TEST_F(EdgeCasesTest, ASentryWhoseAnglesAreNotNumbersDoesNothing) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    ServerObject& globe = make("Sentry", 500, 500);
    ServerObject& ghoul = make("Ghoul", 700, 500);
    ghoul.flags &= ~NO_COLLIDE;
    w().updateGrid();
    // Not a number from the start: no beam, no hit.
    globe.sentryData.make().values = {nan, 0, 0.1f};
    globe.targetX = globe.targetY = 0;
    Fight ctx = at(101);
    sentryGlobeUpdate(ctx, globe);
    EXPECT_EQ(globe.targetX, 0);
    EXPECT_EQ(globe.targetY, 0);
    EXPECT_EQ(ghoul.health, 900);
    // A turn past every number: one sweep along x, then nothing.
    globe.sentryData->values = {0, 0, inf};
    sentryGlobeUpdate(ctx, globe);
    EXPECT_EQ(globe.targetX, 1100);
    EXPECT_LT(ghoul.health, 900);
    const std::uint16_t after = ghoul.health;
    for (std::uint32_t f = 102; f < 110; ++f) {
        Fight c = at(f);
        sentryGlobeUpdate(c, globe);
    }
    EXPECT_EQ(globe.targetX, 1100);
    EXPECT_EQ(ghoul.health, after);
}

TEST_F(EdgeCasesTest, ASkullWhoseMissileWordNamesNothingShootsNothing) {
    float x = 500; // each skull with its enemy far from the others
    for (const char* type : {"MuteSkull", "OddSkull", "LongSkull"}) {
        ServerObject& skull = make(type, x, 500);
        ASSERT_TRUE(skull.shooterData) << type;
        player(x + 100, 500);
        x += 1000;
        w().updateGrid();
        const std::size_t before = live();
        for (std::uint32_t f = 101; f < 200; ++f) {
            Fight ctx = at(f);
            runUpdateHandler(ctx, skull);
            EXPECT_LE(skull.shooterData->shotCountdown, 29u) << type;
            EXPECT_LE(skull.shooterData->lookCountdown, 30u) << type;
        }
        EXPECT_EQ(live(), before) << type;
        EXPECT_EQ(skull.shooterData->engaged, 1) << type; // it saw the enemy all along
    }
}

TEST_F(EdgeCasesTest, LifetimeWordsFromThingBin) {
    struct Case {
        const char* type;
        std::uint32_t diesAtAge; // 0: still there after a million frames
    };
    for (const Case& c : {Case{"Timed90", 91}, Case{"TimedBare", 1}, Case{"TimedWord", 1}, Case{"TimedHuge", 0}}) {
        ServerObject& o = make(c.type, 500, 500, 100);
        std::uint32_t diedAt = 0;
        for (std::uint32_t age = 0; age <= 100 && diedAt == 0; ++age) {
            Fight ctx = at(100 + age);
            runUpdateHandler(ctx, o);
            if (o.deleted)
                diedAt = age;
        }
        if (c.diesAtAge == 0) {
            Fight ctx = at(100 + 1'000'000);
            runUpdateHandler(ctx, o);
            EXPECT_FALSE(o.deleted) << c.type;
            EXPECT_EQ(o.param, INT32_MAX) << c.type;
        } else {
            EXPECT_EQ(diedAt, c.diesAtAge) << c.type;
        }
    }
}

TEST_F(EdgeCasesTest, APentagramWhosePartnerIsNoTransporterDoesNothing) {
    ServerObject& crate = make("Crate", 1500, 500);
    for (const char* type : {"Pentagram", "Hidden"}) {
        for (std::uint32_t target : {0u, 9999u, crate.id}) {
            ServerObject& p = make(type, 500, 500);
            p.transporterData.make().target = target;
            ServerObject& hero = player(505, 500);
            w().updateGrid();
            for (std::uint32_t f = 101; f < 130; ++f) {
                p.transporterData->touched = 1;
                Fight ctx = at(f);
                runUpdateHandler(ctx, p);
                EXPECT_EQ(p.transporterData->mode, 0) << type << " " << target;
                EXPECT_EQ(p.transporterData->touched, 0);
            }
            EXPECT_EQ(hero.x, 505) << type << " " << target;
            teleportOccupants(w(), p, true, 130);
            EXPECT_EQ(hero.x, 505) << type << " " << target;
            p.deleted = 1;
            hero.deleted = 1;
        }
    }
    EXPECT_TRUE(w().soundEvents.empty());
}

TEST_F(EdgeCasesTest, APolypCloudWhoseLifetimeDoesNotFitCountsDownWithoutOverflow) {
    qor::things::GameData rules{"ToxicCloudLifetime = 1e12;\n"};
    w().gameData = &rules;
    ServerObject& polyp = make("Polyp");
    Fight ctx = at(101);
    die(ctx, polyp);
    EXPECT_TRUE(polyp.deleted);
    ServerObject* cloud = nullptr;
    for (auto& [id, o] : w().objects)
        if (atomName(o.typeAtom) == "ToxicCloud")
            cloud = &o;
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->param, INT32_MIN); // the least integer for what does not fit
    for (std::uint32_t f = 102; f < 105; ++f) {
        Fight c = at(f);
        runUpdateHandler(c, *cloud);
    }
    // An unsigned count: 0x80000000 less three updates.
    EXPECT_EQ(static_cast<std::uint32_t>(cloud->param), 0x80000000u - 3);
    EXPECT_FALSE(cloud->deleted);
}

TEST_F(EdgeCasesTest, TheKillOperationRunsTheTypesDieHandler) {
    struct Case {
        const char* type;
        bool removed;
    };
    for (const Case& c : {Case{"Egg", false}, Case{"Vase", true}, Case{"Jar", true}, Case{"Den", true}}) {
        w().soundEvents.clear();
        ServerObject& o = make(c.type);
        Fight ctx = at(101);
        w().killObject(ctx, o, 50);
        EXPECT_TRUE(o.hasFlag(DEAD)) << c.type;
        EXPECT_EQ(o.deleted != 0, c.removed) << c.type;
        if (std::string_view(c.type) == "Egg") {
            EXPECT_TRUE(o.hasFlag(NO_COLLIDE));
            ASSERT_EQ(w().soundEvents.size(), 1u);
            EXPECT_EQ(w().soundEvents[0].sound, 764u); // "EggBreak"
        }
        if (std::string_view(c.type) == "Den") { // a generator dies as a generator
            ASSERT_FALSE(w().soundEvents.empty());
            EXPECT_EQ(w().soundEvents[0].sound, 1000u);
        }
    }
}

TEST_F(EdgeCasesTest, AQuestObeliskFillsACharacterOfAllClassesWithTheConjurersMana) {
    qor::things::GameData rules{"WarriorMaxMana = 10;\nWizardMaxMana = 40;\nConjurerMaxMana = 70;\n"};
    w().gameData = &rules;
    w().flags = world_flag::Quest;
    ServerObject& ob = make("Obelisk");
    ob.param = 30;
    struct Case {
        std::uint8_t characterClass, allClasses;
        std::uint16_t mana;
    };
    for (const Case& c : {Case{0, 0, 10}, Case{1, 0, 40}, Case{2, 0, 70}, Case{0, 1, 70}, Case{1, 1, 70}}) {
        ServerObject& p = player(520, 500);
        p.playerData->characterClass = c.characterClass;
        p.playerData->allClasses = c.allClasses;
        Fight ctx = at(101);
        obeliskUpdate(ctx, ob);
        EXPECT_EQ(p.playerData->mana, c.mana) << int(c.characterClass) << " " << int(c.allClasses);
        EXPECT_EQ(ob.param, 30);
        p.deleted = 1;
        ++w().deletionCount;
        ++w().playerListRevision;
    }
}

TEST_F(EdgeCasesTest, AStaffRechargeRateFromTheTablesKeepsThePercentInRange) {
    // A negative replenishment in the third slot is its answer; the fourth
    // slot is not asked.
    const qor::things::ModifierDb modifiers{
        "ENCHANTMENT\nDrain\nUPDATEEFFECT = ReplenishmentEffect -3;\nEND\n"
        "Fill\nUPDATEEFFECT = ReplenishmentEffect 7;\nEND\n"
        "Plain\nWORTH = 5;\nEND\nEND\n"};
    ServerObject& staff = make("Staff", 0, 0);
    Fight ctx = at(101);
    ctx.modifiers = &modifiers;
    struct Rate {
        std::uint8_t third, fourth;
        std::int32_t rate;
    };
    for (const Rate& r :
         {Rate{0, 1, -3}, Rate{1, 0, 7}, Rate{2, 1, 7}, Rate{255, 1, 7}, Rate{2, 255, 0}, Rate{200, 201, 0}}) {
        staff.modifiers = {255, 255, r.third, r.fourth};
        EXPECT_EQ(replenishRate(ctx, &staff), r.rate) << int(r.third) << " " << int(r.fourth);
    }

    // A rate far beyond the 32-bit range reads as the least integer; the
    // staff's percent and charges stay in their ranges.
    qor::things::GameData rules{"OblivionStaffRechargeRate = 1e12;\n"};
    w().gameData = &rules;
    ServerObject& orb = make("OrbStaff", 0, 0);
    EXPECT_EQ(replenishRate(ctx, &orb), INT32_MIN);
    orb.chargePercent = 50;
    orb.maxCharges = 10;
    orb.charges = 5;
    ServerObject& ob = make("Obelisk");
    ob.param = 50;
    ServerObject& p = player(520, 500);
    p.playerData->mana = 100;
    p.playerData->weaponId = orb.id;
    obeliskUpdate(ctx, ob);
    EXPECT_EQ(orb.chargePercent, 0);
    EXPECT_EQ(orb.charges, 0);
    EXPECT_EQ(ob.param, 49);
}

} // namespace
} // namespace qor::server
