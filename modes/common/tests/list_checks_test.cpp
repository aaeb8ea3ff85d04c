// Lists of things, triggers, timers and the remapping of ids, frame by frame.
#include "modes/common/tests/watcher_fixture.h"

#include "server/world/handler_atom.h"

#include <gtest/gtest.h>

namespace qor::modes::test {
namespace {

TEST_F(WatchersTest, ListDropsInItemOrderWithTheLastPositions) {
    ServerObject* g1 = world().createObject(things, "Ghoul", 300, 300);
    ServerObject* g2 = world().createObject(things, "Ghoul", 320, 300);
    ServerObject* g3 = world().createObject(things, "Ghoul", 340, 300);
    ASSERT_TRUE(g1 && g2 && g3);
    const int l =
        w.addList(Watchers::Missing | Watchers::Deleted | Watchers::Dead | Watchers::NoHealth, rec.callback());
    for (ServerObject* o : {g1, g2, g3})
        w.addListItem(l, o->id, o->typeAtom, 0, 0);
    w.checkList(l, world());
    EXPECT_TRUE(rec.events.empty());
    const std::uint32_t id1 = g1->id, id3 = g3->id;
    g1->x = 310;
    g1->health = 0;
    g3->health = 0;
    w.checkList(l, world());
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].id, id1);
    EXPECT_EQ(rec.events[0].x, 300); // as last seen, before this check
    EXPECT_EQ(rec.events[1].id, id3);
    EXPECT_EQ(rec.events[1].x, 340);
    EXPECT_EQ(rec.events[0].kind, Kind::Fired);
    EXPECT_EQ(rec.events[0].player, nullptr);
    ASSERT_EQ(w.listSize(l), 1u);
    EXPECT_EQ(w.lists[l].items[0].id, g2->id);
    EXPECT_EQ(w.lists[l].items[0].x, 320);
}

TEST_F(WatchersTest, ListDropRulesTable) {
    struct Row {
        const char* what;
        std::uint32_t flags;
        void (*change)(ServerObject&);
        bool dropped;
    };
    const Row rows[] = {
        {"dead", Watchers::Dead, [](ServerObject& o) { o.flags |= server::object_flag::DEAD; }, true},
        {"dead unasked", Watchers::NoHealth, [](ServerObject& o) { o.flags |= server::object_flag::DEAD; }, false},
        {"deleted", Watchers::Deleted, [](ServerObject& o) { o.flags |= server::object_flag::DESTROYED; }, true},
        {"removed", Watchers::Removed, [](ServerObject& o) { o.flags |= server::object_flag::DESTROYED; }, true},
        {"deleted unasked", Watchers::Dead, [](ServerObject& o) { o.flags |= server::object_flag::DESTROYED; }, false},
        {"going", Watchers::Going, [](ServerObject& o) { o.deleted = 1; }, true},
        {"not a creature", Watchers::NotCreature, [](ServerObject&) {}, true},
        {"other type", Watchers::OtherType, [](ServerObject& o) { o.typeAtom = server::handlerAtom("Sword"); }, true},
        {"same type", Watchers::OtherType, [](ServerObject&) {}, false},
    };
    for (const Row& r : rows) {
        const char* type = r.flags == Watchers::NotCreature ? "Crate" : "Ghoul";
        ServerObject* o = world().createObject(things, type, 300, 300);
        ASSERT_NE(o, nullptr);
        Recorder drops;
        const int l = w.addList(r.flags, drops.callback());
        w.addListItem(l, o->id, server::handlerAtom(type), 0, 0);
        r.change(*o);
        w.checkList(l, world());
        EXPECT_EQ(drops.events.size(), r.dropped ? 1u : 0u) << r.what;
        EXPECT_EQ(w.listSize(l), r.dropped ? 0u : 1u) << r.what;
    }
}

TEST_F(WatchersTest, AVanishedThingIsDroppedOnlyUnderMissing) {
    const int keep = w.addList(Watchers::Dead | Watchers::NoHealth, rec.callback());
    Recorder missing;
    const int drop = w.addList(Watchers::Missing, missing.callback());
    w.addListItem(keep, 999999, nullptr, 1, 2);
    w.addListItem(drop, 999999, nullptr, 1, 2);
    for (int i = 0; i < 3; ++i) {
        w.checkList(keep, world());
        w.checkList(drop, world());
    }
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(w.listSize(keep), 1u);
    ASSERT_EQ(missing.events.size(), 1u);
    EXPECT_EQ(missing.events[0].y, 2);
    w.clearList(keep);
    EXPECT_EQ(w.listSize(keep), 0u);
    EXPECT_THROW(w.checkList(7, world()), std::out_of_range);
}

TEST_F(WatchersTest, TriggerFiresOncePerArmingAlsoForALowId) {
    const int t = w.addTrigger(rec.callback());
    const auto* crateType = server::handlerAtom("Crate");
    w.checkTrigger(t, world()); // disarmed: nothing
    ServerObject* far = world().createObject(things, "Crate", 800, 800);
    ServerObject* near = world().createObject(things, "Crate", 505, 500);
    ASSERT_TRUE(far && near);
    EXPECT_LE(near->id, 0xFFFFu);
    w.armTrigger(t, crateType, 500, 500, 20);
    w.armTrigger(t, crateType, 500, 500, 20);
    w.checkTrigger(t, world());
    w.checkTrigger(t, world());
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].id, near->id);
    EXPECT_EQ(rec.events[0].object, near);
    EXPECT_EQ(rec.events[0].x, 505);
    rec.events.clear();
    // Exactly on the reach is outside; a deleted one doesn't count.
    w.armTrigger(t, crateType, 525, 500, 20);
    w.checkTrigger(t, world());
    EXPECT_TRUE(rec.events.empty());
    w.armTrigger(t, crateType, 500, 500, 20);
    near->flags |= server::object_flag::DESTROYED;
    w.checkTrigger(t, world());
    EXPECT_TRUE(rec.events.empty());
    EXPECT_TRUE(w.triggers[t].armed);
}

TEST_F(WatchersTest, TriggerTakesTheLowestIdWithinReach) {
    ServerObject* a = world().createObject(things, "Crate", 500, 500);
    ServerObject* b = world().createObject(things, "Crate", 502, 500);
    ASSERT_TRUE(a && b);
    const int t = w.addTrigger(rec.callback());
    w.armTrigger(t, server::handlerAtom("Crate"), 501, 500, 10);
    w.checkTrigger(t, world());
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].id, std::min(a->id, b->id));
}

TEST_F(WatchersTest, TimersTickOnTheirPeriodAndExpireOnceAfterTheDeadline) {
    const int t = w.addTimer(rec.callback());
    w.setRepeat(t, 30, 0, 0);
    w.setOnce(t, 45);
    std::vector<std::uint32_t> ticks, expired;
    for (std::uint32_t frame = 0; frame <= 70; ++frame) {
        w.tickTimer(t, frame);
        w.tickTimer(t, frame); // twice in a frame: once
        for (const WatchEvent& e : rec.events)
            (e.kind == Kind::Tick ? ticks : expired).push_back(frame);
        rec.events.clear();
    }
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{0, 30, 60}));
    EXPECT_EQ(expired, std::vector<std::uint32_t>{46});
    // Tick first when both fall in one call.
    w.setOnce(t, 89);
    w.tickTimer(t, 90);
    EXPECT_EQ(rec.take(), (std::vector<Kind>{Kind::Tick, Kind::Expired}));
    // lastTick survives setRepeat and stopTimer.
    w.stopTimer(t);
    w.tickTimer(t, 120);
    EXPECT_TRUE(rec.events.empty());
    w.setRepeat(t, 30, 0, 0);
    w.tickTimer(t, 90);
    EXPECT_TRUE(rec.events.empty());
    w.tickTimer(t, 120);
    EXPECT_EQ(rec.take(), std::vector<Kind>{Kind::Tick});
}

class RemapTest : public WatchersTest {
protected:
    int g = 0, l = 0;
    std::int32_t zone = 0, fixedZone = 0;
    void SetUp() override {
        WatchersTest::SetUp();
        addPlayer(1, u"Anna");
        g = w.addGroup({}, {}, -1);
        zone = w.addZone(g, 40000, 0, Watchers::Zone::Presence, 0, 0, 0, 10, rec.callback());
        fixedZone = w.addZone(g, 0, 0, Watchers::Zone::Presence, 0, 5, 5, 10, rec.callback());
        l = w.addList(Watchers::Missing, rec.callback());
        w.addListItem(l, 40000, nullptr, 0, 0);
        w.addListItem(l, 40001, nullptr, 0, 0);
        w.setGates(g, {40000, 40002}, rec.callback());
        w.groups[g].exited = {40000, 40001};
        w.setKeeperTemplate(g, {});
        w.setKeeperCallback(g, rec.callback());
        w.runKeepers(g, *host, 1, 0);
    }
};

TEST_F(RemapTest, WithAMapEveryIdFollowsAndAnIdTheMapLacksIsForgotten) {
    const std::uint32_t unit = host->clients.at(1).objectId;
    ASSERT_EQ(w.groups[g].keeperCache[1].unitId, unit);
    const Watchers::IdMap map{{40000, 50000}, {40002, 50002}, {unit, unit + 7}};
    w.remapIds(&map);
    EXPECT_EQ(w.zoneById(zone)->objectId, 50000u);
    EXPECT_EQ(w.zoneById(fixedZone)->objectId, 0u);
    EXPECT_TRUE(w.zoneById(fixedZone)->fixed);
    EXPECT_EQ(w.lists[l].items[0].id, 50000u);
    EXPECT_EQ(w.lists[l].items[1].id, 0u);
    // A gate keeps its place: the reports name it by position.
    EXPECT_EQ(w.groups[g].gates, (std::vector<std::uint32_t>{50000, 50002}));
    EXPECT_EQ(w.groups[g].exited, (std::set<std::uint32_t>{50000}));
    EXPECT_EQ(w.groups[g].keeperCache[1].unitId, unit + 7);
}

TEST_F(RemapTest, WithoutAMapEveryIdIsForgotten) {
    w.remapIds(nullptr);
    EXPECT_EQ(w.zoneById(zone)->objectId, 0u);
    EXPECT_EQ(w.lists[l].items[0].id, 0u);
    EXPECT_EQ(w.lists[l].items[1].id, 0u);
    EXPECT_TRUE(w.groups[g].gates.empty());
    EXPECT_TRUE(w.groups[g].exited.empty());
    EXPECT_EQ(w.groups[g].keeperCache[1].unitId, 0u);
    // The keeper is found again by name at the next run.
    w.runKeepers(g, *host, 2, 0);
    EXPECT_EQ(w.groups[g].keeperCache[1].unitId, host->clients.at(1).objectId);
}

} // namespace
} // namespace qor::modes::test
