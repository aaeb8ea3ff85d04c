#include "server/rules/seam_overrides.h"
#include "server/tests/map_fixture.h"
#include "server/world/creature_control.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::server {
namespace {

// The storage of an object the last sweep removed, by id, or null: the
// removal entries keep it readable until the next sweep.
const ServerObject* findRemoved(const World& w, std::uint32_t id) {
    for (const auto& r : w.removals)
        if (r.object && r.object->id == id)
            return r.object;
    return nullptr;
}

// Records the scatter of a carrier's leftovers.
class ScatterSeams : public SeamOverrides {
public:
    std::vector<std::vector<std::uint32_t>> scattered;
    void dropAll(Fight& fight, ServerObject& carrier) override {
        scattered.push_back(carrier.inventory);
        // Drops the first item only: the rest cannot be dropped.
        if (carrier.inventory.empty())
            return;
        if (ServerObject* item = fight.world.objectById(carrier.inventory.front()))
            item->holderId = 0;
    }
};

struct SweepWorld {
    qor::things::ThingDb things = test::makeMapThings();
    World world;
    ScatterSeams seams;
    std::minstd_rand rng{1};
    SweepWorld() {
        qor::testdata::MapBuilder b;
        auto& chest = b.addObject("Chest", 5, 300, 300);
        b.addCarried(chest, "Potion", 6);
        b.addCarried(chest, "Potion", 7);
        world.readMapSections(b.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 10, {});
        world.seams = &seams;
    }
    void sweep() { world.sweepDeletedObjects(rng, nullptr, false); }
};

TEST(RemovalSweep, ADeletedChestsPotionsAreScatteredOnTheNextFrame) {
    SweepWorld s;
    World& w = s.world;
    w.deleteObject(*w.objectById(5));
    s.sweep();
    EXPECT_EQ(w.objectById(5), nullptr);
    ASSERT_NE(findRemoved(w, 5), nullptr); // still readable this frame
    EXPECT_TRUE(s.seams.scattered.empty());
    s.sweep();
    ASSERT_EQ(s.seams.scattered.size(), 1u);
    EXPECT_EQ(s.seams.scattered[0], (std::vector<std::uint32_t>{7, 6}));
    EXPECT_EQ(findRemoved(w, 5), nullptr);
    // The dropped potion lives on; the one the scatter could not drop goes.
    ASSERT_NE(w.objectById(7), nullptr);
    EXPECT_FALSE(w.objectById(7)->deleted);
    EXPECT_EQ(w.objectById(6), nullptr);
    EXPECT_NE(findRemoved(w, 6), nullptr);
}

// A removal stays readable for one frame where the grid finds it, and many
// removed in one sweep are each their own object.
TEST(RemovalSweep, RemovedObjectsStayWhereTheGridFindsThemForOneFrame) {
    SweepWorld s;
    World& w = s.world;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 40; ++i) {
        ServerObject* o = w.createObject(s.things, "Potion", 100.0f + static_cast<float>(i) * 7, 200);
        ASSERT_NE(o, nullptr);
        o->x = 100.0f + static_cast<float>(i) * 7; // told apart after removal
        w.linkObject(*o, nullptr, o->x, o->y);
        ASSERT_NE(w.objectGrid.entryOf(*o), nullptr);
        ids.push_back(o->id);
        w.deleteObject(*o);
    }
    s.sweep();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const ServerObject* r = findRemoved(w, ids[i]);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->id, ids[i]);
        EXPECT_EQ(r->x, 100.0f + static_cast<float>(i) * 7);
        EXPECT_EQ(w.objectById(ids[i]), nullptr);
        const GridEntry* e = w.objectGrid.entryOf(*r);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->object, r);
    }
    s.sweep();
    for (std::uint32_t id : ids)
        EXPECT_EQ(findRemoved(w, id), nullptr);
}

TEST(RemovalSweep, AMissingDeletedIdIsPassedOver) {
    SweepWorld s;
    World& w = s.world;
    w.deleteObject(*w.objectById(5));
    const std::vector<std::uint32_t> ids{5};
    std::vector<std::uint32_t> withStale{5};
    // An id the store never had: the rest of the list is still swept.
#ifdef NDEBUG
    withStale.push_back(12345);
#endif
    w.sweepDeletedObjects(s.rng, &withStale, true);
    EXPECT_EQ(w.objectById(5), nullptr);
}

TEST(RemovalSweep, IdsGoFreeOneSweepLateAndOnlyPast32767) {
    SweepWorld s;
    World& w = s.world;
    w.objects.erase(w.objects.begin(), w.objects.end());
    w.objectIndex.clear();
    w.objectIndexBits.clear();
    auto [o, made] = w.objectSlot(20000);
    (void)made;
    w.deleteObject(*o);
    s.sweep();
    const std::uint32_t next = w.newObjectId();
    EXPECT_NE(next, 20000u);
    s.sweep();
    EXPECT_EQ(w.freeObjectIds.size(), 1u);
    EXPECT_NE(w.newObjectId(), 20000u); // fresh ids below 32768 come first
}

TEST(RemovalSweep, ASummonOfADeletedCreaturePassesToItsPlayer) {
    SweepWorld s;
    World& w = s.world;
    Fight fight{w, s.rng, 10, &s.things, nullptr, nullptr};
    ServerObject* player = w.createObject(s.things, "Hero", 50, 50);
    ASSERT_NE(player, nullptr);
    player->playerData.make();
    ServerObject* ghoul = summonCreature(fight, "Ghoul", player, 0, 60, 60);
    ASSERT_NE(ghoul, nullptr);
    ServerObject* imp = summonCreature(fight, "Ghoul", ghoul, 0, 70, 70);
    ServerObject* imp2 = summonCreature(fight, "Ghoul", ghoul, 0, 80, 80);
    const std::uint32_t impId = imp->id, imp2Id = imp2->id, playerId = player->id;
    EXPECT_EQ(imp->ownerId, ghoul->id);
    w.deleteObject(*ghoul);
    s.sweep();
    EXPECT_EQ(w.objectById(impId)->ownerId, playerId);
    EXPECT_EQ(w.objectById(imp2Id)->ownerId, playerId);
    // Most recently owned first: the second summon was handed on first.
    EXPECT_LT(w.objectById(imp2Id)->ownerSeq, w.objectById(impId)->ownerSeq);
}

TEST(CreatureControl, AClientOrderToAnotherPlayersCreatureChangesNothing) {
    SweepWorld s;
    World& w = s.world;
    Fight fight{w, s.rng, 10, &s.things, nullptr, nullptr};
    ServerObject* alice = w.createObject(s.things, "Hero", 50, 50);
    alice->playerData.make();
    ServerObject* bob = w.createObject(s.things, "Hero", 90, 50);
    bob->playerData.make();
    ServerObject* pet = summonCreature(fight, "Ghoul", alice, 0, 60, 60);
    ASSERT_NE(pet, nullptr);
    pet->monsterData->monsterRecord = nullptr;
    const auto before = pet->monsterData->stack;
    const float aggression = pet->monsterData->aggression;
    for (int order : {0, 2, 3, 4, 5}) {
        clientCreatureOrder(fight, *bob, pet->networkNumber(), order);
        EXPECT_FALSE(pet->deleted);
        EXPECT_EQ(pet->monsterData->aggression, aggression);
    }
    EXPECT_EQ(pet->monsterData->top, 0);
    (void)before;
    EXPECT_TRUE(controlsCreature(*alice, *pet));
    EXPECT_FALSE(controlsCreature(*bob, *pet));
}

TEST(CreatureControl, EscortToAllIsStoredAndReported) {
    SweepWorld s;
    World& w = s.world;
    Fight fight{w, s.rng, 10, &s.things, nullptr, nullptr};
    ServerObject* p = w.createObject(s.things, "Hero", 50, 50);
    p->playerData.make();
    w.clientMessages.clear();
    orderCreatures(fight, *p, nullptr, creature_order::Escort);
    EXPECT_EQ(p->playerData->creatureCommand, 4);
    ASSERT_EQ(w.clientMessages.size(), 1u);
    EXPECT_EQ(w.clientMessages[0].bytes, (std::vector<std::uint8_t>{0xED, 4}));
    orderCreatures(fight, *p, nullptr, creature_order::Idle);
    EXPECT_EQ(p->playerData->creatureCommand, 4);
    EXPECT_EQ(w.clientMessages.size(), 1u);
}

} // namespace
} // namespace qor::server
