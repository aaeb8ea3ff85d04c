#include "server/tests/player_rules_fixture.h"

#include "server/world/camper_alarm.h"

namespace qor::server {
namespace {

using test::PlayerRulesTest;

TEST_F(PlayerRulesTest, MonitoredListKindsAndOrder) {
    ServerObject& p = player();
    ServerObject& a = *w().createObject(things, "Ghoul", 0, 0);
    ServerObject& b = *w().createObject(things, "Rat", 0, 0);
    w().monitor(p, a, 0x1);
    w().monitor(p, a, 0x2);
    w().monitor(p, b, 0x1);
    const auto& list = p.playerData->monitored;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, b.id); // newest first
    EXPECT_EQ(list[1].kinds, 0x3u);
    EXPECT_EQ(a.stateBits & 1, 1u);
    w().unmonitor(p, a, 0x1);
    EXPECT_EQ(list[1].kinds, 0x2u);
    w().unmonitor(p, a, 0x2);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(a.stateBits & 1, 0u);
    // Unmonitoring what the player does not monitor changes nothing.
    ServerObject& c = *w().createObject(things, "Rat", 0, 0);
    c.stateBits = 1;
    w().unmonitor(p, c, 0x3);
    EXPECT_EQ(c.stateBits, 1u);
}

TEST_F(PlayerRulesTest, MonitorBitStaysWhileAnotherPlayerMonitors) {
    ServerObject& p = player(0);
    ServerObject& q = player(1);
    ServerObject& flag = *w().createObject(things, "Crate", 0, 0);
    w().monitorForAll(flag, 0x1);
    EXPECT_EQ(p.playerData->monitored.size(), 1u);
    EXPECT_EQ(q.playerData->monitored.size(), 1u);
    w().unmonitor(p, flag, 0x1);
    EXPECT_EQ(flag.stateBits & 1, 1u); // q still monitors it
    w().unmonitor(q, flag, 0x1);
    EXPECT_EQ(flag.stateBits & 1, 0u);
    w().monitorForAll(flag, 0x2);
    w().unmonitorForAll(flag, 0x2);
    EXPECT_TRUE(p.playerData->monitored.empty());
    EXPECT_EQ(flag.stateBits & 1, 0u);
}

TEST_F(PlayerRulesTest, PlayersBySlotIsStableAndPlayersOnly) {
    ServerObject& a = player(3);
    ServerObject& b = player(1);
    ServerObject& c = player(3);
    ServerObject& d = player(1);
    ServerObject& creature = *w().createObject(things, "Ghoul", 0, 0);
    creature.playerData.make(); // a record without the PLAYER class
    ++w().playerListRevision;
    EXPECT_EQ(w().playersBySlot(), (std::vector<ServerObject*>{&b, &d, &a, &c}));
}

TEST_F(PlayerRulesTest, InterestingIdBytes) {
    ServerObject& p = player();
    EXPECT_EQ(interestingIdMessage(p, true),
              (std::vector<std::uint8_t>{0xD2, static_cast<std::uint8_t>(p.id), static_cast<std::uint8_t>(p.id >> 8),
                                         static_cast<std::uint8_t>(p.typeId), static_cast<std::uint8_t>(p.typeId >> 8),
                                         1, 2}));
    EXPECT_EQ(interestingIdMessage(p, false)[5], 2);
}

// Checks every 300 frames; a mark lasts 90 frames past the last check that
// found the player still, so until the next check that does not.
class CamperTest : public PlayerRulesTest {
protected:
    qor::things::GameData data{"CamperRadiusSq = 2500\nCamperStartTime = 300\nCamperFadeTime = 90\n"};
    void SetUp() override {
        w().gameData = &data;
        w().flags = world_flag::Arena | world_flag::Elimination;
    }
    std::uint32_t check = 0;
    void alarm(std::uint32_t frame) { w().camperAlarm(frame, check); }
    // Every player's camper state forgotten, as the host does when the alarm
    // is switched.
    void resetAll(std::uint32_t frame) {
        for (ServerObject* unit : w().playersBySlot())
            w().resetCamper(*unit, frame);
    }
};

TEST_F(CamperTest, StillPlayerIsMarkedWithTheBellThenUnmarked) {
    ServerObject& still = player(0, 1, 100, 100);
    ServerObject& mover = player(1, 1, 500, 500);
    ServerObject& dead = player(2, 1, 900, 900);
    resetAll(1);
    alarm(200); // no check before the start time has passed
    EXPECT_EQ(check, 0u);
    alarm(301); // the first check records the positions
    EXPECT_EQ(check, 301u);
    EXPECT_EQ(still.playerData->camperMarked, 0);
    dead.flags |= object_flag::DEAD;
    mover.x += 200;
    w().clientMessages.clear();
    alarm(602);
    EXPECT_EQ(still.playerData->camperMarked, 1);
    EXPECT_EQ(mover.playerData->camperMarked, 0);
    EXPECT_EQ(dead.playerData->camperMarked, 0);
    EXPECT_EQ(seams.soundCount(774), 1u);
    const auto marks = messagesWithCode(0xD2);
    ASSERT_EQ(marks.size(), 3u); // every player, the dead one included, is told
    EXPECT_EQ(marks[0][5], 1);
    EXPECT_EQ(w().clientMessages[0].target, still.id); // slot order
    EXPECT_EQ(w().clientMessages[1].target, mover.id);
    // Frames between checks keep the mark; the next check that finds the
    // player gone takes it away.
    still.x += 500;
    mover.x += 500;
    alarm(700);
    EXPECT_EQ(still.playerData->camperMarked, 1);
    alarm(903);
    EXPECT_EQ(still.playerData->camperMarked, 0);
    EXPECT_EQ(messagesWithCode(0xD2).back()[5], 2);
    EXPECT_EQ(seams.soundCount(774), 1u);
}

TEST_F(CamperTest, OnlyInItsGamesAndFlagCarriersRing) {
    w().flags = world_flag::Arena | world_flag::Deathmatch;
    ServerObject& p = player(0);
    resetAll(1);
    alarm(301);
    alarm(602);
    EXPECT_EQ(p.playerData->camperMarked, 0);
    EXPECT_EQ(check, 0u);
    w().ruleFlags |= 0x2000; // the host's "CamperAlarm" setting
    alarm(603);
    alarm(904);
    EXPECT_EQ(p.playerData->camperMarked, 1);
    // Capture the flag: no bell for a player without a flag, but the mark.
    w().ruleFlags = 0;
    w().flags = world_flag::Arena | world_flag::CaptureTheFlag;
    w().resetCamper(p, 905);
    EXPECT_EQ(p.playerData->camperMarked, 0);
    EXPECT_EQ(messagesWithCode(0xD2).back()[5], 2);
    ServerObject& carrier = player(1);
    carrier.playerData->weaponClasses = 0x1;
    w().resetCamper(carrier, 905);
    seams.sounds.clear();
    alarm(1205);
    alarm(1506);
    EXPECT_EQ(p.playerData->camperMarked, 1);
    EXPECT_EQ(carrier.playerData->camperMarked, 1);
    ASSERT_EQ(seams.sounds.size(), 1u);
    EXPECT_EQ(seams.sounds[0], std::make_pair(carrier.id, 774u));
}

TEST_F(CamperTest, LockedPlayersAreLeftAlone) {
    ServerObject& p = player(0);
    p.playerData->inputLock = 1;
    resetAll(1);
    alarm(301);
    alarm(602);
    EXPECT_EQ(p.playerData->camperMarked, 0);
    EXPECT_EQ(p.playerData->camperCheckPos[0], 0.0f);
}

TEST_F(CamperTest, RunsFromTheFrame) {
    ServerObject& p = player(0);
    resetAll(1);
    sim.run(700);
    EXPECT_EQ(p.playerData->camperMarked, 1);
    EXPECT_EQ(seams.soundCount(774), 1u);
}

} // namespace
} // namespace qor::server
