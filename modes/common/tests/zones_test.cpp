// Groups, the selection of players and the zone check, frame by frame.
#include "modes/common/tests/watcher_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qor::modes::test {
namespace {

using Z = Watchers::Zone;

TEST_F(WatchersTest, ZoneIdsStartAtOneAndKeepRisingAcrossClears) {
    const int g = w.addGroup({}, {}, -1);
    EXPECT_EQ(w.addZone(g, 0, 0, Z::Presence, 0, 0, 0, 10, rec.callback()), 1);
    EXPECT_EQ(w.addZone(g, 0, 0, Z::Presence, 0, 0, 0, 10, rec.callback()), 2);
    w.clearGroup(g);
    EXPECT_EQ(w.zoneById(1), nullptr);
    EXPECT_EQ(w.addZone(g, 0, 0, Z::Presence, 0, 0, 0, 10, rec.callback()), 3);
    w.groups.clear();
    const int g2 = w.addGroup({}, {}, -1);
    EXPECT_EQ(g2, 0);
    EXPECT_EQ(w.addZone(g2, 0, 0, Z::Presence, 0, 0, 0, 10, rec.callback()), 4);
}

TEST_F(WatchersTest, AFixedZoneSwitchedToNoObjectIsNeverValidAgain) {
    ServerObject* a = addPlayer(1, u"Anna", 100, 100);
    const int g = w.addGroup({}, {}, -1);
    const auto id = w.addZone(g, 0, 0, Z::Presence, 0, 100, 100, 20, rec.callback());
    w.update(g, *host, 1);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Enter});
    EXPECT_EQ(rec.events.size(), 0u);
    w.setZoneObject(id, 0);
    w.update(g, *host, 2);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Leave});
    EXPECT_FALSE(w.zoneById(id)->valid);
    moveTo(*a, 100, 101);
    w.update(g, *host, 3);
    EXPECT_TRUE(rec.events.empty());
    // A zone id that names no zone is ignored.
    w.setZoneObject(99, 5);
    w.rearmZone(99);
}

TEST_F(WatchersTest, RepeatZoneReportsAtOnceThenOnlyAfterItsWait) {
    ServerObject* a = addPlayer(1, u"Anna", 0, 0);
    addPlayer(2, u"Bert", 500, 500);
    const int g = w.addGroup({}, {}, -1);
    const auto id = w.addZone(g, 0, 0, Z::Repeat, 150, 500, 500, 30, rec.callback());
    // Bert stands inside from the start; Anna steps in at frame 200.
    struct Row {
        std::uint32_t frame;
        bool annaIn;
        std::size_t reports;
    };
    const Row rows[] = {{10, false, 1}, {100, false, 0}, {160, false, 0}, {161, false, 1},
                        {200, true, 0}, {311, true, 0},  {312, true, 1}};
    for (const Row& r : rows) {
        moveTo(*a, r.annaIn ? 505.0f : 0.0f, r.annaIn ? 500.0f : 0.0f);
        w.update(g, *host, r.frame);
        EXPECT_EQ(rec.events.size(), r.reports) << "frame " << r.frame;
        for (const WatchEvent& e : rec.events) {
            EXPECT_EQ(e.kind, Kind::Fired);
            EXPECT_EQ(e.index, id);
        }
        rec.events.clear();
    }
    w.rearmZone(id);
    w.update(g, *host, 313);
    EXPECT_EQ(rec.events.size(), 1u);
}

TEST_F(WatchersTest, RepeatHitAtFrameZeroCountsAsNeverFired) {
    addPlayer(1, u"Anna", 500, 500);
    const int g = w.addGroup({}, {}, -1);
    w.addZone(g, 0, 0, Z::Repeat, 150, 500, 500, 30, rec.callback());
    w.update(g, *host, 0);
    w.update(g, *host, 1);
    w.update(g, *host, 2);
    EXPECT_EQ(rec.events.size(), 2u);
}

TEST_F(WatchersTest, TouchZoneGivesOneCallWithTheLaterPlayer) {
    addPlayer(1, u"Anna", 500, 500);
    addPlayer(2, u"Bert", 505, 500);
    const int g = w.addGroup({}, {}, -1);
    w.addZone(g, 0, 0, Z::Touch, 0, 500, 500, 30, rec.callback());
    w.update(g, *host, 5);
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].kind, Kind::Fired);
    EXPECT_EQ(rec.events[0].peer, 2);
    EXPECT_EQ(rec.events[0].player, &host->clients.at(2));
    rec.events.clear();
    w.update(g, *host, 6);
    EXPECT_EQ(rec.events.size(), 1u);
}

TEST_F(WatchersTest, AUnitExactlyOnTheCircleIsOutside) {
    ServerObject* a = addPlayer(1, u"Anna", 450, 400);
    const int g = w.addGroup({}, {}, -1);
    w.addZone(g, 0, 0, Z::Presence, 0, 400, 400, 50, rec.callback());
    w.update(g, *host, 1);
    EXPECT_TRUE(rec.events.empty());
    moveTo(*a, 449.9f, 400);
    w.update(g, *host, 2);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Enter});
}

TEST_F(WatchersTest, AZoneFollowsItsObjectAndItsPlayersLeaveWhenItGoes) {
    addPlayer(1, u"Anna", 300, 300);
    ServerObject* crate = world().createObject(things, "Crate", 300, 310);
    ASSERT_NE(crate, nullptr);
    const int g = w.addGroup({}, {}, -1);
    w.addZone(g, crate->id, Watchers::ByObject, Z::Presence, 0, 0, 0, 30, rec.callback());
    w.update(g, *host, 1);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Enter});
    crate->x = 900;
    w.update(g, *host, 2);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Leave});
    crate->x = 300;
    w.update(g, *host, 3);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Enter});
    crate->flags |= server::object_flag::DESTROYED;
    w.update(g, *host, 4);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Leave});
}

TEST_F(WatchersTest, BySlotForgetsALeaverWhileANameKeyedZoneKeepsTheName) {
    addPlayer(1, u"Anna", 500, 500);
    Recorder byName;
    const int g = w.addGroup({}, {}, -1);
    const auto slotZone = w.addZone(g, 0, Watchers::BySlot, Z::Presence, 0, 500, 500, 30, rec.callback());
    const auto nameZone = w.addZone(g, 0, 0, Z::Presence, 0, 500, 500, 30, byName.callback());
    w.update(g, *host, 1);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Enter});
    EXPECT_EQ(byName.take(), std::vector<Kind>{Kind::Enter});
    host->removeClient(1);
    w.update(g, *host, 2);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(w.zoneById(slotZone)->keys.empty());
    EXPECT_EQ(w.zoneById(nameZone)->names.count("Anna"), 1u);
    // Anna comes back on another number, outside: the name-keyed zone lets her go now.
    addPlayer(3, u"Anna", 0, 0);
    w.update(g, *host, 3);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(byName.take(), std::vector<Kind>{Kind::Leave});
}

TEST_F(WatchersTest, SpellsZoneReportsEnterThenChangedOncePerDifferingFrame) {
    ServerObject* a = addPlayer(1, u"Anna", 500, 500);
    const int g = w.addGroup({}, {}, -1);
    w.addZone(g, 0, Watchers::Spells, Z::Presence, 0, 500, 500, 30, rec.callback());
    auto& levels = a->playerData->spellLevels;
    struct Row {
        std::uint8_t level5;
        std::vector<Kind> reports;
    };
    const Row rows[] = {{1, {Kind::Enter}}, {1, {}}, {2, {Kind::Changed}}, {3, {Kind::Changed}}, {3, {}}};
    std::uint32_t frame = 1;
    for (const Row& r : rows) {
        levels[5] = r.level5;
        w.update(g, *host, frame);
        EXPECT_EQ(rec.take(), r.reports) << "frame " << frame;
        ++frame;
    }
}

TEST_F(WatchersTest, APlayerFailingTheZonesTestWhileInsideLeaves) {
    ServerObject* a = addPlayer(1, u"Anna", 500, 500);
    const int g = w.addGroup({}, {}, -1);
    w.addZone(g, 0, Watchers::Alive | Watchers::ByObject, Z::Presence, 0, 500, 500, 30, rec.callback());
    w.update(g, *host, 1);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Enter});
    a->health = 0;
    w.update(g, *host, 2);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Leave});
    EXPECT_EQ(rec.events.size(), 0u);
}

TEST_F(WatchersTest, PlayerTestTable) {
    ServerObject* a = addPlayer(1, u"Anna");
    auto& pd = *a->playerData;
    a->health = a->maxHealth = 100;
    pd.mana = pd.maxMana = 50;
    pd.stateFlags = 0;
    pd.gameOverFrame = 0;
    EXPECT_TRUE(Watchers::passes(Watchers::NotObserving | Watchers::InPlay | Watchers::Alive, *a));
    EXPECT_FALSE(Watchers::passes(Watchers::Wanting, *a));
    EXPECT_FALSE(Watchers::passes(Watchers::GameOver, *a));
    pd.mana = 49;
    EXPECT_TRUE(Watchers::passes(Watchers::Wanting, *a));
    pd.stateFlags = 0x2;
    EXPECT_TRUE(Watchers::passes(Watchers::NotObserving, *a));
    EXPECT_FALSE(Watchers::passes(Watchers::InPlay, *a));
    pd.stateFlags = 0x1;
    EXPECT_FALSE(Watchers::passes(Watchers::NotObserving, *a));
    pd.gameOverFrame = 7;
    EXPECT_TRUE(Watchers::passes(Watchers::GameOver, *a));
}

TEST_F(WatchersTest, SelectionTakesPlayersInTheGameThroughTheFilter) {
    addPlayer(1, u"Anna");
    addPlayer(2, u"Bert");
    addPlayer(4, u"Cleo");
    host->clients.at(2).inGame = false; // loading a map
    const int f = w.addFilter([](const server::HostedPlayer& p, const ServerObject&) { return p.name != "Cleo"; });
    const int g = w.addGroup({}, {}, f);
    EXPECT_TRUE(w.players(g, *host).empty()); // as of the last refresh: none yet
    w.refreshFilters(*host);
    ASSERT_EQ(w.players(g, *host).size(), 1u);
    EXPECT_EQ(w.players(g, *host)[0].peer, 1);
    const int all = w.addGroup({}, {}, -1);
    std::vector<std::uint8_t> peers;
    for (const auto& p : w.players(all, *host))
        peers.push_back(p.peer);
    EXPECT_EQ(peers, (std::vector<std::uint8_t>{1, 4}));
}

TEST_F(WatchersTest, FirstSeenTellsEachNameOnceWhileItsPlayerStays) {
    addPlayer(1, u"Anna");
    const int g = w.addGroup({}, rec.callback(), -1);
    w.update(g, *host, 1);
    addPlayer(2, u"Bert");
    w.update(g, *host, 2);
    w.update(g, *host, 3);
    EXPECT_EQ(rec.kinds(), (std::vector<Kind>{Kind::Joined, Kind::Joined}));
    EXPECT_EQ(rec.peers(), (std::vector<std::uint8_t>{1, 2}));
    rec.events.clear();
    host->removeClient(1);
    w.update(g, *host, 4);
    addPlayer(3, u"Anna");
    w.update(g, *host, 5);
    EXPECT_EQ(rec.peers(), (std::vector<std::uint8_t>{3}));
}

TEST_F(WatchersTest, EmptyCallbacksAndBadIndexesAreRefusedWithNothingChanged) {
    const int g = w.addGroup({}, {}, -1);
    EXPECT_THROW(w.addZone(g, 0, 0, Z::Presence, 0, 0, 0, 1, {}), std::invalid_argument);
    EXPECT_TRUE(w.groups[0].zones.empty());
    EXPECT_EQ(w.nextZoneId, 1);
    EXPECT_THROW(w.addZone(5, 0, 0, Z::Presence, 0, 0, 0, 1, rec.callback()), std::out_of_range);
    EXPECT_THROW(w.update(5, *host, 1), std::out_of_range);
    EXPECT_THROW(w.clearGroup(-1), std::out_of_range);
    EXPECT_THROW(w.setKeeperCallback(g, {}), std::invalid_argument);
    EXPECT_THROW(w.setArrival(g, 0, {}), std::invalid_argument);
    EXPECT_THROW(w.setGates(g, {1}, {}), std::invalid_argument);
    EXPECT_TRUE(w.groups[0].gates.empty());
    EXPECT_THROW(w.addList(0, {}), std::invalid_argument);
    EXPECT_THROW(w.addTrigger({}), std::invalid_argument);
    EXPECT_THROW(w.addTimer({}), std::invalid_argument);
    EXPECT_TRUE(w.lists.empty() && w.triggers.empty() && w.timers.empty());
    // The optional ones stay optional.
    EXPECT_NO_THROW(w.setConditions(g, {}));
    EXPECT_EQ(w.addGroup({}, {}, -1), 1);
}

} // namespace
} // namespace qor::modes::test
