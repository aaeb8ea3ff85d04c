#include "server/tests/world_fixture.h"

#include "server/devices/obelisks.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

qor::things::ThingDb obeliskThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Obelisk", "OBSTACLE", {"EXTENT = CIRCLE 20", "UPDATE = ObeliskUpdate"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Staff", "WAND", {"SUBCLASS = STAFF_LIGHTNING"});
    return b.parsed();
}

class ObelisksTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = obeliskThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    ServerObject& obelisk(std::int32_t store) {
        ServerObject& o = *w().createObject(things, "Obelisk", 500, 500);
        o.param = store;
        return o;
    }
    ServerObject& player(float x, std::uint16_t mana = 0, std::uint8_t slot = 0) {
        ServerObject& p = *w().createObject(things, "Hero", x, 500);
        PlayerData& d = p.playerData.make();
        d.slot = slot;
        d.mana = mana;
        d.maxMana = 100;
        ++w().playerListRevision;
        return p;
    }
    void update(ServerObject& o, std::uint32_t frame) {
        w().frame = frame;
        Fight ctx = sim.fight(frame);
        obeliskUpdate(ctx, o);
    }
    std::size_t rechargeSounds() const {
        std::size_t n = 0;
        for (const SoundEvent& e : sim.world->soundEvents)
            n += e.sound == 230;
        return n;
    }
};

TEST_F(ObelisksTest, FeedsAPlayerOnePointAFrameAndStopsWhenEmpty) {
    ServerObject& ob = obelisk(10);
    ServerObject& p = player(530);
    ServerObject& away = player(560, 0, 1); // 60 units off
    for (std::uint32_t f = 1; f <= 20; ++f)
        update(ob, f);
    EXPECT_EQ(p.playerData->mana, 10);
    EXPECT_EQ(ob.param, 0);
    EXPECT_EQ(away.playerData->mana, 0);
    // An empty obelisk does not refill while someone stands by it...
    for (std::uint32_t f = 21; f <= 90; ++f)
        update(ob, f);
    EXPECT_EQ(ob.param, 0);
    // ...and refills one point every 15 frames when left alone.
    p.x = 900;
    for (std::uint32_t f = 91; f <= 180; ++f)
        update(ob, f);
    EXPECT_EQ(ob.param, 6);
    for (std::uint32_t f = 181; f <= 2000; ++f)
        update(ob, f);
    EXPECT_EQ(ob.param, 50);
}

TEST_F(ObelisksTest, TwoPlayersShareItAndTheStoreNeverGoesBelowZero) {
    ServerObject& ob = obelisk(5);
    ServerObject& a = player(520, 0, 0);
    ServerObject& b = player(480, 0, 1);
    for (std::uint32_t f = 1; f <= 3; ++f)
        update(ob, f);
    EXPECT_EQ(a.playerData->mana, 3);
    EXPECT_EQ(b.playerData->mana, 2);
    EXPECT_EQ(ob.param, 0);
    EXPECT_LE(rechargeSounds(), 1u);
}

TEST_F(ObelisksTest, ATeamObeliskServesItsTeamOnly) {
    ServerObject& ob = obelisk(20);
    ob.team = 2;
    ServerObject& ours = player(520, 0, 0);
    ours.team = 2;
    ServerObject& theirs = player(480, 0, 1);
    theirs.team = 1;
    update(ob, 1);
    EXPECT_EQ(ours.playerData->mana, 1);
    EXPECT_EQ(theirs.playerData->mana, 0);
}

TEST_F(ObelisksTest, InAQuestManaFillsAtOnceAndTheStoreStays) {
    qor::things::GameData rules{"WizardMaxMana = 80;\n"};
    w().gameData = &rules;
    w().flags = world_flag::Quest;
    ServerObject& ob = obelisk(30);
    ServerObject& p = player(520, 5);
    p.playerData->characterClass = 1;
    update(ob, 2);
    EXPECT_EQ(p.playerData->mana, 85);
    update(ob, 3);
    EXPECT_EQ(p.playerData->mana, 100);
    EXPECT_EQ(ob.param, 30);
}

TEST_F(ObelisksTest, RechargesAStaffAndReportsWholeCharges) {
    w().flags = world_flag::Arena; // every weapon recharges at 1 percent a frame
    ServerObject& ob = obelisk(50);
    ServerObject& p = player(520, 100);
    ServerObject& staff = *w().createObject(things, "Staff", 0, 0);
    staff.chargePercent = 55;
    staff.maxCharges = 10;
    staff.charges = 5;
    p.playerData->weaponId = staff.id;
    for (std::uint32_t f = 1; f <= 4; ++f)
        update(ob, f);
    EXPECT_EQ(staff.chargePercent, 59);
    EXPECT_TRUE(w().clientMessages.empty()); // still 5 whole charges
    update(ob, 5);
    EXPECT_EQ(staff.charges, 6);
    ASSERT_EQ(w().clientMessages.size(), 1u);
    const auto id = static_cast<std::uint8_t>(staff.id & 0xFF);
    const auto idHigh = static_cast<std::uint8_t>((staff.id >> 8) & 0xFF);
    EXPECT_EQ(w().clientMessages[0].bytes, (std::vector<std::uint8_t>{0x64, id, idHigh, 6, 10}));
    EXPECT_EQ(w().clientMessages[0].reliable, 1);
    EXPECT_EQ(w().clientMessages[0].target, p.id);
    EXPECT_EQ(ob.param, 45);
    // Full: nothing more is taken for it.
    staff.chargePercent = 100;
    update(ob, 6);
    EXPECT_EQ(ob.param, 45);
    // The sound plays at most every 16 frames.
    EXPECT_EQ(rechargeSounds(), 0u); // no more than 15 frames since its timer (0) yet
    staff.chargePercent = 0;
    for (std::uint32_t f = 7; f <= 40; ++f)
        update(ob, f);
    EXPECT_EQ(rechargeSounds(), 2u);
}

} // namespace
} // namespace qor::server
