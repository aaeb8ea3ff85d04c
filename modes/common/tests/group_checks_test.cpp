// Keepers, arrivals, gates and the group's conditions, frame by frame.
#include "modes/common/tests/watcher_fixture.h"

#include <gtest/gtest.h>

namespace qor::modes::test {
namespace {

namespace ench = server::enchant;

TEST_F(WatchersTest, ARejoinerKeepsItsKeeperWhileTheCacheFollowsItsNewIds) {
    addPlayer(1, u"Anna");
    const int g = w.addGroup({}, {}, -1);
    w.setKeeperCallback(g, rec.callback());
    Watchers::KeeperRule rule;
    rule.perValue = true;
    w.setKeeper(g, "Anna", rule);
    w.runKeepers(g, *host, 1, 5);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Renewed});
    w.runKeepers(g, *host, 2, 5);
    EXPECT_TRUE(rec.events.empty());
    host->removeClient(1);
    ServerObject* again = addPlayer(2, u"Anna");
    w.runKeepers(g, *host, 3, 5); // the same value: the keeper found again by name remembers it
    EXPECT_TRUE(rec.events.empty());
    const auto& entry = w.groups[g].keeperCache[2];
    EXPECT_EQ(entry.unitId, again->id);
    EXPECT_EQ(entry.playerId, host->clients.at(2).joinNumber);
    EXPECT_EQ(entry.keeper, &w.groups[g].keepers.at("Anna"));
    w.runKeepers(g, *host, 4, 6);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Renewed});
}

TEST_F(WatchersTest, KeepersKeepEnchantmentsForGoodAndStripThoseHeldForGood) {
    ServerObject* a = addPlayer(1, u"Anna");
    ServerObject* b = addPlayer(2, u"Bert");
    ServerObject* c = addPlayer(3, u"Cleo");
    const int g = w.addGroup({}, {}, -1);
    w.setKeeperCallback(g, rec.callback());
    Watchers::KeeperRule rule;
    rule.keep = {{ench::HASTED, 3}};
    rule.strip = {ench::SHIELD};
    rule.period = 10;
    w.setKeeperTemplate(g, rule);
    world().enchant(*a, ench::HASTED, 90, 1); // with a timer: put on again for good
    world().enchant(*b, ench::HASTED, 0, 1);  // for good already: left alone
    world().enchant(*a, ench::SHIELD, 0, 2);  // held for good: taken off
    world().enchant(*b, ench::SHIELD, 60, 2); // with a timer: stays
    c->playerData->stateFlags |= 0x1;         // observing
    world().enchant(*c, ench::SHIELD, 0, 2);
    w.runKeepers(g, *host, 20, 0);
    EXPECT_TRUE(a->enchantments & (1u << ench::HASTED));
    EXPECT_EQ(a->enchantFrames[ench::HASTED], 0);
    EXPECT_EQ(a->enchantPower[ench::HASTED], 3);
    EXPECT_EQ(b->enchantPower[ench::HASTED], 1);
    EXPECT_FALSE(a->enchantments & (1u << ench::SHIELD));
    EXPECT_TRUE(b->enchantments & (1u << ench::SHIELD));
    // The observer gets nothing kept and no tick, but loses what it held for good.
    EXPECT_FALSE(c->enchantments & (1u << ench::HASTED));
    EXPECT_FALSE(c->enchantments & (1u << ench::SHIELD));
    EXPECT_EQ(rec.kinds(), (std::vector<Kind>{Kind::Tick, Kind::Tick}));
    EXPECT_EQ(rec.peers(), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(WatchersTest, AGroupThatHearsNoReportsStillKeepsAndAwaitsItsArrivals) {
    ServerObject* a = addPlayer(1, u"Anna");
    const int g = w.addGroup({}, {}, -1);
    Watchers::KeeperRule rule;
    rule.reportStats = true;
    rule.keep = {{ench::HASTED, 2}};
    rule.period = 1;
    w.setKeeperTemplate(g, rule);
    EXPECT_NO_THROW(w.runKeepers(g, *host, 3, 1));
    EXPECT_TRUE(a->enchantments & (1u << ench::HASTED));
    EXPECT_NO_THROW(w.checkArrivals(g, *host));
    w.setArrival(g, 0, rec.callback());
    w.checkArrivals(g, *host);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Arrived});
}

TEST_F(WatchersTest, KeeperTicksOncePerFrameAndReportsStatsWhenTheyChange) {
    ServerObject* a = addPlayer(1, u"Anna");
    const int g = w.addGroup({}, {}, -1);
    w.setKeeperCallback(g, rec.callback());
    Watchers::KeeperRule rule;
    rule.reportStats = true;
    rule.period = 30;
    rule.phase = 5;
    rule.offset = 0;
    w.setKeeper(g, "Anna", rule);
    struct Row {
        std::uint32_t frame;
        std::uint32_t strength;
        std::vector<Kind> reports;
    };
    const std::uint32_t s = a->playerData->strength;
    const Row rows[] = {{5, s, {Kind::Stats, Kind::Tick}},
                        {5, s, {}},
                        {20, s + 1, {Kind::Stats}},
                        {35, s + 1, {Kind::Tick}},
                        {36, s + 1, {}}};
    for (const Row& r : rows) {
        a->playerData->strength = r.strength;
        w.runKeepers(g, *host, r.frame, 0);
        EXPECT_EQ(rec.take(), r.reports) << "frame " << r.frame;
    }
    w.refreshKeeper(g, "Anna");
    w.refreshKeeper(g, "Nobody");
    w.runKeepers(g, *host, 37, 0);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Stats});
    // Without a template a player with no keeper is skipped.
    addPlayer(2, u"Bert");
    w.runKeepers(g, *host, 38, 0);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(w.groups[g].keepers.size(), 1u);
    w.clearKeepers(g);
    w.runKeepers(g, *host, 65, 0);
    EXPECT_TRUE(rec.events.empty());
}

TEST_F(WatchersTest, ArrivalsOncePerNameAndNotForObserversWhenAsked) {
    addPlayer(1, u"Anna");
    ServerObject* b = addPlayer(2, u"Bert");
    b->playerData->stateFlags |= 0x1;
    const int g = w.addGroup({}, {}, -1);
    w.setArrival(g, 0x1, rec.callback());
    w.checkArrivals(g, *host);
    w.checkArrivals(g, *host);
    EXPECT_EQ(rec.peers(), std::vector<std::uint8_t>{1});
    rec.events.clear();
    b->playerData->stateFlags &= ~0x1u;
    w.checkArrivals(g, *host);
    EXPECT_EQ(rec.peers(), std::vector<std::uint8_t>{2});
    rec.events.clear();
    EXPECT_EQ(w.forgetArrival(g, "Anna"), 1u);
    EXPECT_EQ(w.forgetArrival(g, "Anna"), 0u);
    w.checkArrivals(g, *host);
    EXPECT_EQ(rec.peers(), std::vector<std::uint8_t>{1});
    rec.events.clear();
    w.clearArrivals(g);
    w.checkArrivals(g, *host);
    EXPECT_EQ(rec.peers(), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(WatchersTest, GatesReportEachUnitOnceUntilTheGroupIsCleared) {
    ServerObject* a = addPlayer(1, u"Anna");
    ServerObject* b = addPlayer(2, u"Bert");
    ServerObject* c = addPlayer(3, u"Cleo");
    const int g = w.addGroup({}, {}, -1);
    w.setGates(g, {0, 7001, 7002}, rec.callback());
    a->playerData->exitMark = 7002;
    b->playerData->exitMark = 7002;
    c->playerData->exitMark = 0; // the listed 0 never reports
    w.checkGates(g, *host);
    w.checkGates(g, *host);
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.peers(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(rec.events[0].kind, Kind::Exited);
    EXPECT_EQ(rec.events[0].index, 2);
    rec.events.clear();
    w.clearGroup(g);
    w.checkGates(g, *host);
    EXPECT_EQ(rec.events.size(), 2u);
}

TEST_F(WatchersTest, HoldsAndHeldWithTheGameOverTest) {
    ServerObject* a = addPlayer(1, u"Anna");
    ServerObject* b = addPlayer(2, u"Bert");
    const int g = w.addGroup({}, {}, -1);
    Recorder occupied, waited;
    Watchers::Conditions c;
    c.occupied = occupied.callback();
    c.delay = 50;
    c.start = 100;
    c.waited = waited.callback();
    c.test = Watchers::GameOver;
    c.hold = 60;
    c.holds = rec.callback();
    w.setConditions(g, std::move(c));
    struct Row {
        std::uint32_t frame;
        std::uint32_t annaOver, bertOver;
        std::vector<Kind> reports;
    };
    const Row rows[] = {
        {110, 0, 0, {}},
        {150, 140, 0, {}},
        {160, 140, 155, {Kind::Holds}},
        {200, 140, 155, {}},
        {210, 0, 155, {}},
        {215, 212, 155, {Kind::Holds}},
        {275, 212, 155, {}},
        {276, 212, 155, {Kind::Held}},
        {400, 212, 155, {}},
    };
    for (const Row& r : rows) {
        a->playerData->gameOverFrame = r.annaOver;
        b->playerData->gameOverFrame = r.bertOver;
        w.checkConditions(g, *host, r.frame);
        EXPECT_EQ(rec.take(), r.reports) << "frame " << r.frame;
    }
    EXPECT_EQ(occupied.kinds(), std::vector<Kind>{Kind::Occupied});
    EXPECT_EQ(occupied.peers(), std::vector<std::uint8_t>{1});
    EXPECT_EQ(waited.kinds(), std::vector<Kind>{Kind::Waited});
    w.restartConditions(g, 500);
    w.checkConditions(g, *host, 520);
    EXPECT_EQ(occupied.events.size(), 2u);
    EXPECT_EQ(waited.events.size(), 1u);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Holds});
}

TEST_F(WatchersTest, ConditionsOfAnEmptyGroupReportNothingAndResetTheHold) {
    ServerObject* a = addPlayer(1, u"Anna");
    a->playerData->gameOverFrame = 9;
    const int g =
        w.addGroup([](const server::HostedPlayer& p, const ServerObject&) { return p.name == "Anna"; }, {}, -1);
    Watchers::Conditions c;
    c.test = Watchers::GameOver;
    c.hold = 5;
    c.holds = rec.callback();
    w.setConditions(g, std::move(c));
    w.checkConditions(g, *host, 10);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Holds});
    host->removeClient(1);
    w.checkConditions(g, *host, 11);
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(w.groups[g].since, 0u);
}

TEST_F(WatchersTest, AConditionCallbackMayResetTheConditionsFromInside) {
    addPlayer(1, u"Anna");
    const int g = w.addGroup({}, {}, -1);
    int calls = 0;
    Watchers::Conditions c;
    c.occupied = [&](const WatchEvent&) {
        ++calls;
        w.setConditions(g, {}); // destroys the stored callback while it runs
    };
    w.setConditions(g, std::move(c));
    w.checkConditions(g, *host, 1);
    w.checkConditions(g, *host, 2);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace qor::modes::test
