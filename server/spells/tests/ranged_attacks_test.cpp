#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/items/inventory.h"
#include "server/world/directions.h"
#include "server/world/fight.h"
#include "server/world/handler_atom.h"

#include "qor/tables/modifier_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb rangedThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ogre", "MONSTER", {"HEALTH = 100", "EXTENT = CIRCLE 12"});
    b.addTypeOfClass("ForceWand", "WAND", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("WandBolt", "MISSILE", {"SPEED = 10", "EXTENT = CENTER"});
    b.addTypeOfClass("RoundChakram", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("FanChakram", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("RoundChakramInMotion", "MISSILE", {"SPEED = 8", "EXTENT = CIRCLE 5"});
    b.addTypeOfClass("FanChakramInMotion", "MISSILE", {"SPEED = 9", "EXTENT = CIRCLE 5"});
    b.addTypeOfClass("Bow", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("CrossBow", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Quiver", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("ArcherArrow", "MISSILE", {"SPEED = 20", "EXTENT = CENTER"});
    b.addTypeOfClass("ArcherBolt", "MISSILE", {"SPEED = 22", "EXTENT = CENTER"});
    b.addTypeOfClass("WeakArcherArrow", "MISSILE", {"SPEED = 12", "EXTENT = CENTER"});
    return b.parsed();
}

// Walls stand everywhere while `walled` is set; sounds are recorded.
class RangedSeams : public SeamOverrides {
public:
    bool walled = false;
    std::vector<std::uint32_t> sounds;
    bool traceRay(World&, std::uint32_t, float, float, float, float) override { return !walled; }
    void playSound(World&, const ServerObject&, std::uint32_t sound) override { sounds.push_back(sound); }
    bool heard(std::uint32_t s) const { return std::find(sounds.begin(), sounds.end(), s) != sounds.end(); }
};

class RangedAttackTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = rangedThings();
    qor::things::ModifierDb mods{
        "ENCHANTMENT\n"
        "Quick\nATTACKEFFECT = ReadinessEffect 40;\nEND\n"
        "END\n"};
    RangedSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    RangedAttackTest() { sim.world->seams = &seams; }
    World& w() { return *sim.world; }
    Fight fight(std::uint32_t frame) {
        w().frame = frame;
        Fight f = sim.fight(frame);
        f.modifiers = &mods;
        return f;
    }
    ServerObject& make(std::string_view type, float x = 500, float y = 500) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& hero(std::uint8_t facing = 0) {
        ServerObject& p = make("Hero");
        p.playerData.make();
        p.facing = facing;
        p.team = 3;
        ++w().playerListRevision;
        return p;
    }
    ServerObject& carried(ServerObject& holder, std::string_view type, bool equipped) {
        ServerObject& item = make(type);
        item.holderId = holder.id;
        holder.inventory.push_back(item.id);
        if (equipped)
            item.flags |= EQUIPPED;
        return item;
    }
    ServerObject& wand(ServerObject& holder, std::uint8_t charges, bool multi) {
        ServerObject& wd = carried(holder, "ForceWand", true);
        wd.wandMissile = handlerAtom("WandBolt");
        wd.charges = wd.maxCharges = charges;
        wd.multiShot = multi ? 1 : 0;
        wd.chargeDelay = 10;
        wd.wandSound = 77;
        return wd;
    }
    std::vector<ServerObject*> made(std::string_view type) {
        std::vector<ServerObject*> out;
        for (auto& [id, o] : w().objects)
            if (atomName(o.typeAtom) == type)
                out.push_back(&o);
        return out;
    }
    std::vector<std::vector<std::uint8_t>> messagesTo(const ServerObject& o) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const OutgoingMessage& m : w().clientMessages)
            if (m.target == o.id)
                out.push_back(m.bytes);
        return out;
    }
    bool told(const ServerObject& o, const std::string& key) {
        for (const auto& bytes : messagesTo(o))
            if (std::string(bytes.begin(), bytes.end()).find(key) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(RangedAttackTest, AMultiShotWandFiresThreeFacingsFromOnePointForOneCharge) {
    ServerObject& p = hero(10);
    p.vx = 2;
    ServerObject& wd = wand(p, 5, true);
    Fight f = fight(300);
    ASSERT_TRUE(f.wandShot(p, wd));
    const auto bolts = made("WandBolt");
    ASSERT_EQ(bolts.size(), 3u);
    const std::uint16_t facings[] = {10, 18, 2}; // f, f + 8, f - 8, in that order (ids rise)
    for (std::size_t i = 0; i < 3; ++i) {
        const ServerObject& b = *bolts[i];
        EXPECT_EQ(b.facing, facings[i]);
        EXPECT_EQ(b.ownerId, p.id);
        EXPECT_TRUE(b.hasFlag(ACTIVE));
        EXPECT_EQ(b.createdFrame, 300u);
        EXPECT_FLOAT_EQ(b.x, bolts[0]->x);
        EXPECT_FLOAT_EQ(b.y, bolts[0]->y);
        EXPECT_FLOAT_EQ(b.newX, b.x);
        const DirectionVector d = directionVector(static_cast<std::uint8_t>(facings[i]));
        EXPECT_GT(b.speed, 0);
        EXPECT_FLOAT_EQ(b.vx, d.x * b.speed + 2); // the shooter's velocity is added
        EXPECT_FLOAT_EQ(b.vy, d.y * b.speed);
    }
    // Radius + 4 ahead, plus the shooter's velocity.
    const DirectionVector d = directionVector(10);
    EXPECT_NEAR(bolts[0]->x, 500 + d.x * 14 + 2, 1e-3);
    EXPECT_EQ(wd.charges, 4);
    EXPECT_EQ(wd.chargePercent, 80);
    EXPECT_EQ(wd.lastUse, 300u);
    EXPECT_TRUE(seams.heard(77));
    const auto reports = messagesTo(p);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], (std::vector<std::uint8_t>{0x64, static_cast<std::uint8_t>(wd.id),
                                                     static_cast<std::uint8_t>(wd.id >> 8), 4, 5}));
    // Its delay holds the next shot back, then lets it go.
    Fight early = fight(309);
    EXPECT_FALSE(early.wandShot(p, wd));
    Fight due = fight(310);
    EXPECT_TRUE(due.wandShot(p, wd));
    EXPECT_EQ(made("WandBolt").size(), 6u);
}

TEST_F(RangedAttackTest, WandChargesSoundsAndWalls) {
    ServerObject& p = hero(64);
    // An endless wand fires without limit and reports no charges.
    ServerObject& endless = wand(p, 0, false);
    for (std::uint32_t i = 0; i < 5; ++i) {
        Fight f = fight(100 + 10 * i);
        EXPECT_TRUE(f.wandShot(p, endless));
    }
    EXPECT_EQ(made("WandBolt").size(), 5u);
    EXPECT_TRUE(messagesTo(p).empty());
    // A spent wand only fizzles.
    ServerObject& spent = wand(p, 1, false);
    spent.charges = 0;
    Fight f = fight(500);
    EXPECT_FALSE(f.wandShot(p, spent));
    EXPECT_TRUE(seams.heard(222));
    // A wand without a missile does nothing at all.
    ServerObject& blank = wand(p, 3, false);
    blank.wandMissile = nullptr;
    seams.sounds.clear();
    EXPECT_FALSE(f.wandShot(p, blank));
    EXPECT_TRUE(seams.sounds.empty());
    // Pressed against a wall it fires from the shooter's own position.
    seams.walled = true;
    ServerObject& loaded = wand(p, 3, false);
    EXPECT_TRUE(f.wandShot(p, loaded));
    const ServerObject& last = *made("WandBolt").back();
    EXPECT_FLOAT_EQ(last.x, p.x);
    EXPECT_FLOAT_EQ(last.y, p.y);
}

TEST_F(RangedAttackTest, AReadinessBonusAboveTheDelayNeverLocksTheWand) {
    ServerObject& p = hero();
    ServerObject& wd = wand(p, 9, false);
    const qor::things::Modifier* quick = mods.find("Quick");
    ASSERT_NE(quick, nullptr);
    wd.modifiers[2] = quick->id; // readiness 40 against a delay of 10
    for (std::uint32_t frame : {1000u, 1000u, 1001u}) {
        Fight f = fight(frame);
        EXPECT_TRUE(f.wandShot(p, wd)) << frame;
    }
    EXPECT_EQ(wd.charges, 6);
}

TEST_F(RangedAttackTest, ARoundChakramLeavesTheHandAndRidesInItsMissile) {
    ServerObject& p = hero(32);
    ServerObject& item = carried(p, "RoundChakram", true);
    item.modifiers = {1, 2, 3, 4};
    Fight f = fight(50);
    ASSERT_TRUE(f.throwChakram(p, item));
    const auto flying = made("RoundChakramInMotion");
    ASSERT_EQ(flying.size(), 1u);
    const ServerObject& m = *flying[0];
    EXPECT_TRUE(m.hasFlag(AIRBORNE | ACTIVE));
    EXPECT_EQ(m.team, 3);
    EXPECT_EQ(m.modifiers, item.modifiers);
    EXPECT_EQ(m.facing, 32);
    EXPECT_EQ(m.inventory, std::vector<std::uint32_t>{item.id});
    EXPECT_EQ(item.holderId, m.id);
    EXPECT_EQ(item.ownerId, m.id);
    EXPECT_TRUE(p.inventory.empty());
    ASSERT_TRUE(m.chakramData);
    EXPECT_EQ(m.chakramData->bounces, 4);
    EXPECT_EQ(m.chakramData->state, 2);
    EXPECT_FLOAT_EQ(m.chakramData->returnX, p.x);
    EXPECT_TRUE(seams.heard(891));
    EXPECT_EQ(messagesTo(p).back(), dropReport(item.id, item.typeId));
}

TEST_F(RangedAttackTest, FanChakramsSpendChargesAndTheLastOneGoes) {
    ServerObject& p = hero();
    ServerObject& fans = carried(p, "FanChakram", true);
    fans.charges = fans.maxCharges = 2;
    Fight f = fight(50);
    ASSERT_TRUE(f.throwChakram(p, fans));
    EXPECT_EQ(fans.charges, 1);
    EXPECT_EQ(p.inventory, std::vector<std::uint32_t>{fans.id});
    EXPECT_EQ(messagesTo(p).back(), (std::vector<std::uint8_t>{0x64, static_cast<std::uint8_t>(fans.id),
                                                               static_cast<std::uint8_t>(fans.id >> 8), 1, 2}));
    ASSERT_TRUE(f.throwChakram(p, fans));
    EXPECT_TRUE(p.inventory.empty());
    EXPECT_TRUE(fans.deleted);
    EXPECT_EQ(fans.holderId, 0u);
    EXPECT_EQ(messagesTo(p).back(), dropReport(fans.id, fans.typeId));
    const auto flying = made("FanChakramInMotion");
    ASSERT_EQ(flying.size(), 2u);
    EXPECT_TRUE(flying[0]->inventory.empty());
    EXPECT_FALSE(flying[0]->chakramData);
    // Endless fans use nothing; a blocked throw only grunts.
    ServerObject& endless = carried(p, "FanChakram", true);
    endless.charges = endless.maxCharges = 1;
    endless.endlessCharges = 1;
    ASSERT_TRUE(f.throwChakram(p, endless));
    EXPECT_EQ(endless.charges, 1);
    seams.walled = true;
    EXPECT_FALSE(f.throwChakram(p, endless));
    EXPECT_TRUE(seams.heard(323));
    EXPECT_EQ(made("FanChakramInMotion").size(), 3u);
}

TEST_F(RangedAttackTest, BowsAndCrossbowsShootFromTheFirstLoadedQuiver) {
    struct Case {
        const char* bow;
        const char* arrow;
        std::uint32_t sound;
    };
    for (const Case& c : {Case{"Bow", "ArcherArrow", 885}, Case{"CrossBow", "ArcherBolt", 886}}) {
        ServerObject& p = hero(0);
        ServerObject& bow = carried(p, c.bow, true);
        ServerObject& spare = carried(p, "Quiver", false); // not worn: passed over
        spare.charges = 5;
        ServerObject& quiver = carried(p, "Quiver", true);
        quiver.charges = quiver.maxCharges = 2;
        quiver.modifiers = {7, 8, 255, 255};
        seams.sounds.clear();
        Fight f = fight(10);
        ASSERT_TRUE(f.bowShot(p, bow)) << c.bow;
        const auto arrows = made(c.arrow);
        ASSERT_FALSE(arrows.empty());
        const ServerObject& a = *arrows.back();
        EXPECT_EQ(a.modifiers[0], 7);
        EXPECT_EQ(a.ownerId, p.id);
        EXPECT_TRUE(a.hasFlag(AIRBORNE));
        EXPECT_FLOAT_EQ(a.vx, a.speed); // facing 0: along x, without the shooter's velocity
        EXPECT_EQ(quiver.charges, 1);
        EXPECT_TRUE(seams.heard(c.sound));
        // The last arrow takes the quiver away.
        ASSERT_TRUE(f.bowShot(p, bow));
        EXPECT_TRUE(quiver.deleted);
        EXPECT_EQ(std::count(p.inventory.begin(), p.inventory.end(), quiver.id), 0);
        EXPECT_EQ(messagesTo(p).back(), dropReport(quiver.id, quiver.typeId));
        EXPECT_EQ(spare.charges, 5);
    }
    // A quiver that never runs out keeps shooting with no charges.
    ServerObject& p = hero();
    ServerObject& bow = carried(p, "Bow", true);
    ServerObject& endless = carried(p, "Quiver", true);
    endless.endlessCharges = 1;
    for (std::uint32_t i = 0; i < 4; ++i) {
        Fight f = fight(100 + i);
        EXPECT_TRUE(f.bowShot(p, bow));
    }
    EXPECT_FALSE(endless.deleted);
    EXPECT_EQ(endless.charges, 0);
}

TEST_F(RangedAttackTest, WithoutALoadedQuiverTheBowReloadsOrComplains) {
    // Outside quests: no quiver at all is told, heard and stops the attack.
    {
        ServerObject& p = hero();
        p.playerData->action = 1;
        ServerObject& bow = carried(p, "Bow", true);
        Fight f = fight(10);
        EXPECT_FALSE(f.bowShot(p, bow));
        EXPECT_TRUE(told(p, "pattack.c:NoQuiver"));
        EXPECT_TRUE(seams.heard(887));
        EXPECT_EQ(p.playerData->action, 13);
        EXPECT_TRUE(made("WeakArcherArrow").empty());
    }
    // In a quest a bow still shoots a weak arrow and nothing complains.
    {
        w().flags |= world_flag::Quest;
        seams.sounds.clear();
        ServerObject& p = hero();
        ServerObject& bow = carried(p, "Bow", true);
        Fight f = fight(20);
        EXPECT_FALSE(f.bowShot(p, bow));
        EXPECT_EQ(made("WeakArcherArrow").size(), 1u);
        EXPECT_FALSE(told(p, "pattack.c:NoQuiver"));
        EXPECT_FALSE(seams.heard(887));
        EXPECT_TRUE(seams.heard(885));
        // A crossbow gets no weak bolt and complains as ever.
        ServerObject& cross = carried(p, "CrossBow", true);
        EXPECT_FALSE(f.bowShot(p, cross));
        EXPECT_EQ(made("WeakArcherArrow").size(), 1u);
        EXPECT_TRUE(told(p, "pattack.c:NoQuiver"));
        EXPECT_TRUE(seams.heard(888));
        w().flags &= ~world_flag::Quest;
    }
    // Reloading tries the first quiver only, even an empty one.
    {
        ServerObject& p = hero();
        ServerObject& bow = carried(p, "Bow", true);
        ServerObject& first = carried(p, "Quiver", false);
        ServerObject& second = carried(p, "Quiver", false);
        second.charges = 9;
        Fight f = fight(30);
        EXPECT_FALSE(f.bowShot(p, bow));
        EXPECT_FALSE(second.hasFlag(EQUIPPED));
        EXPECT_TRUE(told(p, first.hasFlag(EQUIPPED) ? "pattack.c:ReloadQuiver" : "pattack.c:NoQuiver"));
    }
}

TEST_F(RangedAttackTest, ACreatureShootsButNeverReloads) {
    ServerObject& ogre = make("Ogre");
    ServerObject& bow = carried(ogre, "Bow", true);
    ServerObject& quiver = carried(ogre, "Quiver", true);
    quiver.charges = 1;
    Fight f = fight(10);
    EXPECT_TRUE(f.bowShot(ogre, bow));
    EXPECT_EQ(quiver.charges, 1); // only a player's quiver runs down
    ServerObject& other = make("Ogre");
    ServerObject& bare = carried(other, "Bow", true);
    EXPECT_FALSE(f.bowShot(other, bare));
    EXPECT_TRUE(w().clientMessages.empty());
}

} // namespace
} // namespace qor::server
