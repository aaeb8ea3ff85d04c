// A creature whose saved mind had a taunt called for taunts once it has
// stood 30 frames: loaded from a map written by the project's writer and run
// frame by frame by the world with the shipped rules.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/world/monster_data.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/object_data.h"
#include "qor/tables/monster_db.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {
namespace {

using namespace object_flag;

constexpr int tauntVoice = 2; // the sound set's TAUNT_SOUND

qor::things::ThingDb tauntThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "SPEED = 3",
                      "CREATE = MonsterCreate", "UPDATE = MonsterUpdate", "XFER = MonsterXfer"});
    b.addFloor("Plain");
    return b.parsed();
}

// The shipped rules, with the creatures' voices noted as they play.
struct Voices : SeamOverrides {
    std::vector<std::pair<int, std::uint32_t>> played; // slot, frame
    void playCreatureSound(World& world, ServerObject& creature, int slot) override {
        played.emplace_back(slot, world.frame);
        SoundRules::playCreatureSound(world, creature, slot);
    }
    std::vector<std::uint32_t> framesOf(int slot) const {
        std::vector<std::uint32_t> out;
        for (const auto& [s, f] : played)
            if (s == slot)
                out.push_back(f);
        return out;
    }
};

class CreatureTauntTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = tauntThings();
    std::string monsterText = "Ghoul\nHEALTH 50\nEND\n";
    qor::things::MonsterDb monsters{monsterText.data(), monsterText.size(), false};
    Voices seams;
    std::optional<Simulation> sim;

    void SetUp() override {
        Simulation::Options o = test::testOptions(1, &seams);
        o.monsters = &monsters;
        sim.emplace(things, o);
    }
    World& w() { return *sim->world; }
    // A ghoul saved at frame 5000 whose mind called for a taunt at `trigger`
    // (0: none), its next taunt due at `next`.
    void load(std::uint32_t trigger, std::uint32_t next) {
        qor::testdata::MapBuilder b;
        auto& ghoul = b.addObject("Ghoul", 10, 400, 400);
        ghoul.details = qor::map::ObjectDetails{};
        ghoul.details->flags = ENABLED;
        qor::map::xfer::Monster m;
        m.actionData.version = 4;
        m.actionData.present = 1;
        qor::map::xfer::ActionData::Body body;
        body.value1 = 5000; // saved frame
        qor::map::xfer::ActionData::Extra extra;
        extra.extra4[0] = trigger;
        extra.extra4[2] = next;
        body.extra = extra;
        m.actionData.body = body;
        ghoul.data = qor::testdata::MapBuilder::kindData(m, ghoul.version, 0x2, 0x2, ghoul);
        sim->loadMap(b.build(), "taunt");
    }
};

TEST_F(CreatureTauntTest, ALoadedCreatureWithItsTauntSetTauntsOnce) {
    load(5000, 1); // called for as it was saved; no wait for the next taunt
    const std::uint32_t start = w().frame;
    const ServerObject* ghoul = w().objectById(10);
    ASSERT_TRUE(ghoul && ghoul->monsterData);
    ASSERT_NE(ghoul->monsterData->tauntTriggerFrame, 0u);
    const std::uint32_t trigger = ghoul->monsterData->tauntTriggerFrame;
    sim->run(90);
    const std::vector<std::uint32_t> taunts = seams.framesOf(tauntVoice);
    ASSERT_EQ(taunts.size(), 1u);
    EXPECT_EQ(taunts[0], trigger + 30); // more than 29 frames on
    EXPECT_GE(taunts[0], start);
    EXPECT_EQ(w().objectById(10)->monsterData->tauntTriggerFrame, 0u);
    // The next taunt waits 60 to 120 frames.
    const std::uint32_t next = w().objectById(10)->monsterData->tauntFrame;
    EXPECT_GE(next, taunts[0] + 60);
    EXPECT_LE(next, taunts[0] + 120);
}

TEST_F(CreatureTauntTest, NoTauntCalledForNoneAfterTheLoad) {
    load(0, 1);
    EXPECT_EQ(w().objectById(10)->monsterData->tauntTriggerFrame, 0u);
    sim->run(90);
    EXPECT_TRUE(seams.framesOf(tauntVoice).empty());
}

TEST_F(CreatureTauntTest, ATauntCalledForBeforeTheNextIsDueIsDropped) {
    load(5000, 5000 + 1000); // the next taunt not due for 1000 frames
    sim->run(90);
    EXPECT_TRUE(seams.framesOf(tauntVoice).empty());
    EXPECT_EQ(w().objectById(10)->monsterData->tauntTriggerFrame, 0u);
}

} // namespace
} // namespace qor::server
