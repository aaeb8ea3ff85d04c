#include "server/tests/world_fixture.h"

#include "server/spells/spell_services.h"
#include "server/world/object_copy.h"

#include <gtest/gtest.h>

#include <utility>

namespace qor::server {
namespace {

// A copy of `source` entered into the world under a fresh id, queued for the
// grid like a created object; the counters are raised as for any arrival.
ServerObject& enterCopy(World& world, const ServerObject& source) {
    ServerObject copy = source;
    copy.id = world.newObjectId();
    copy.gridEntry = 0;
    copy.unplaced = 1;
    noteArrival(world, copy);
    const std::uint32_t id = copy.id;
    ServerObject& stored = *world.objectSlot(id).first;
    stored = std::move(copy);
    world.newObjectIds.push_back(id);
    return stored;
}

class ObjectCopyTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = test::makeThings();
    Simulation sim{things, test::testOptions()};
    World& w() { return *sim.world; }
};

TEST_F(ObjectCopyTest, ACopyOfAPlayerSharesNothingMutable) {
    ServerObject& hero = *w().createObject(things, "Hero", 10, 10);
    hero.playerData.make().journalText = "first";
    hero.inventory = {5, 6};
    ServerObject& copy = enterCopy(w(), hero);
    EXPECT_NE(copy.id, hero.id);
    EXPECT_NE(copy.playerData.get(), hero.playerData.get());
    copy.playerData->journalText = "changed";
    copy.inventory.push_back(7);
    EXPECT_EQ(hero.playerData->journalText, "first");
    EXPECT_EQ(hero.inventory, (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(copy.typeAtom, hero.typeAtom); // atoms are shared names
}

TEST_F(ObjectCopyTest, GeneratorCopiesShareTheirCreatureTemplates) {
    ServerObject gen;
    auto& data = gen.generatorData.make();
    GeneratorTemplate t;
    t.creature = std::make_shared<const ServerObject>();
    data.templates[0].push_back(t);
    const ServerObject copy = gen;
    ASSERT_EQ(copy.generatorData->templates[0].size(), 1u);
    EXPECT_EQ(copy.generatorData->templates[0][0].creature.get(), t.creature.get());
    EXPECT_NE(copy.generatorData.get(), gen.generatorData.get());
    EXPECT_EQ(t.creature.use_count(), 3); // this one, the source's and the copy's
}

TEST_F(ObjectCopyTest, ArrivalsRaiseTheWorldsCounters) {
    ServerObject deleted;
    deleted.deleted = 1;
    const auto before = w().deletionCount;
    enterCopy(w(), deleted);
    enterCopy(w(), deleted);
    EXPECT_EQ(w().deletionCount, before + 2);

    ServerObject plain;
    const auto players = w().playerListRevision, sentries = w().sentryListRevision, balls = w().kindListRevision;
    const ServerObject& bare = enterCopy(w(), plain);
    EXPECT_FALSE(bare.playerData);
    EXPECT_FALSE(bare.monsterData);
    EXPECT_FALSE(bare.generatorData);
    EXPECT_EQ(w().playerListRevision, players);

    ServerObject rich;
    rich.playerData.make();
    rich.sentryData.make();
    rich.listedKindData.make();
    ServerObject moved = std::move(rich);
    noteArrival(w(), moved);
    EXPECT_EQ(w().playerListRevision, players + 1);
    EXPECT_EQ(w().sentryListRevision, sentries + 1);
    EXPECT_EQ(w().kindListRevision, balls + 1);
    EXPECT_FALSE(rich.playerData); // the source is left empty
}

TEST_F(ObjectCopyTest, HarpoonMarksAndIdMatches) {
    ServerObject& caster = *w().createObject(things, "Hero", 10, 10);
    caster.playerData.make();
    ServerObject& target = *w().createObject(things, "Hero", 20, 10);
    target.playerData.make();
    ServerObject& rat = *w().createObject(things, "Rat", 30, 10);
    const auto mark = markHarpooned(caster, 77);
    mark(target);
    mark(caster);
    mark(rat);
    EXPECT_EQ(target.playerData->harpoonedBy, caster.id);
    EXPECT_EQ(target.playerData->harpoonedAt, 77u);
    EXPECT_EQ(caster.playerData->harpoonedBy, 0u);
    target.playerData->harpoonedBy = 0;
    markHarpooned(rat, 5)(target); // a creature's harpoon marks nobody
    EXPECT_EQ(target.playerData->harpoonedBy, 0u);
}

} // namespace
} // namespace qor::server
