#include "server/creatures/sensing.h"
#include "server/rules/seam_overrides.h"
#include "server/tests/chase_world.h"
#include "server/world/world.h"

#include "testdata/thing_db_builder.h"

#include "qor/things/thing_db.h"

#include <functional>

#include <gtest/gtest.h>

namespace qor::server {
namespace {

qor::things::ThingDb turnSightThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 12"});
    b.addTypeOfClass("Bomber", "MONSTER", {"SUBCLASS = BOMBER", "EXTENT = CIRCLE 8"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Pillar", "IMMOBILE", {"EXTENT = CIRCLE 10", "FLAGS = SHADOW"});
    b.addWall("Stone", 1);
    return b.parsed();
}

// Counts the sight tests that reach the world's line of sight.
class CountedSight : public SeamOverrides {
public:
    int asks = 0;
    bool canSee(World& w, const ServerObject& a, const ServerObject& b) override {
        ++asks;
        return MotionRules::canSee(w, a, b);
    }
};

class TurnSightTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = turnSightThings();
    CountedSight seams;
    World w;
    TurnSightTest() { w.seams = &seams; }
    ServerObject& make(std::string_view type, float x, float y) {
        ServerObject* o = w.createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
};

// Each way the turn between two asks may change what the first answer
// read: the kept answer gives way and the second ask is the fresh one. Each
// case has a line of its own, 400 apart, with a shadow-casting pillar
// `pillarDy` off it, and asks, changes, and asks again.
TEST_F(TurnSightTest, AKeptAnswerGivesWayToEveryChangeOfWhatItRead) {
    constexpr std::uint32_t blinded = 1u << 2;
    using Change = std::function<void(ServerObject & viewer, ServerObject & target, ServerObject & pillar)>;
    struct Case {
        const char* name;
        float pillarDy;
        Change change;
        bool seenAfter;
    };
    const Case cases[] = {
        {"a shadow-casting object moves into the line", 150,
         [&](ServerObject& v, ServerObject&, ServerObject& p) {
             p.y = v.y;
             w.moveObject(p, nullptr, p.x, p.y);
         },
         false},
        {"a wall is made across the line", 150,
         [&](ServerObject& v, ServerObject&, ServerObject&) {
             w.makeWallCell(static_cast<std::int32_t>((v.x + 150) / 23), static_cast<std::int32_t>(v.y / 23));
         },
         false},
        {"the viewer is blinded", 150, [](ServerObject& v, ServerObject&, ServerObject&) { v.enchantments |= blinded; },
         false},
        {"the target turns invisible", 150,
         [](ServerObject&, ServerObject& t, ServerObject&) { t.enchantments |= 1u << enchant::INVISIBLE; }, false},
        // Positions written directly, outside the grid: the two objects'
        // own positions are read.
        {"the target steps behind the pillar", 60, [](ServerObject&, ServerObject& t, ServerObject&) { t.y += 120; },
         false},
        {"the viewer steps behind the pillar", -60, [](ServerObject& v, ServerObject&, ServerObject&) { v.y -= 120; },
         false},
        {"nothing changes", 150, [](ServerObject&, ServerObject&, ServerObject&) {}, true},
    };
    float y = 200;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ServerObject& viewer = make("Ghoul", 100, y);
        ServerObject& target = make("Hero", 400, y);
        ServerObject& pillar = make("Pillar", 250, y + k.pillarDy);
        w.updateGrid();
        TurnSight kept;
        EXPECT_TRUE(canSeeObject(w, viewer, target, kept));
        const int asks = seams.asks;
        k.change(viewer, target, pillar);
        EXPECT_EQ(canSeeObject(w, viewer, target, kept), k.seenAfter);
        EXPECT_EQ(canSeeObject(w, viewer, target), k.seenAfter) << "the fresh answer";
        if (k.seenAfter) {
            EXPECT_EQ(seams.asks, asks + 1) << "only the fresh ask reached the line of sight";
        }
        y += 400;
    }
}

// What detection reads beyond the two objects' enchantments (a bomber's
// sense of an ability, the speed and the owners behind an invisible target)
// is never kept, nor a different pair.
TEST_F(TurnSightTest, OnlyThePairItKeptAndPlainDetectionAreAnsweredAgain) {
    ServerObject& ghoul = make("Ghoul", 100, 100);
    ServerObject& bomber = make("Bomber", 100, 150);
    ServerObject& hero = make("Hero", 300, 100);
    ServerObject& other = make("Hero", 300, 150);
    w.updateGrid();
    struct Case {
        const char* name;
        ServerObject* viewer;
        ServerObject* target;
        ServerObject* secondTarget;
        bool invisible;
        int reached; // sight tests reaching the line of sight over both asks
    };
    const Case cases[] = {
        {"the same pair", &ghoul, &hero, &hero, false, 1},
        {"another target", &ghoul, &hero, &other, false, 2},
        {"a bomber viewer", &bomber, &hero, &hero, false, 2},
        {"an invisible target", &ghoul, &hero, &hero, true, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.invisible)
            k.target->vx = 10; // fast enough to be seen
        k.target->enchantments = k.invisible ? 1u << enchant::INVISIBLE : 0;
        TurnSight kept;
        const int asks = seams.asks;
        EXPECT_TRUE(canSeeObject(w, *k.viewer, *k.target, kept));
        EXPECT_TRUE(canSeeObject(w, *k.viewer, *k.secondTarget, kept));
        EXPECT_EQ(seams.asks - asks, k.reached);
        k.target->vx = 0;
    }
}

// The chasing world moves hundreds of creatures after their enemies
// through doors: every kept answer its turns use still equals a fresh ask.
TEST(TurnSight, KeptAnswersOfTheChasingWorldEqualFreshAsks) {
    SeamOverrides seams;
    test::ChaseWorld world(&seams);
    turnSightCheck = {true, 0, 0};
    for (int f = 0; f < 300; ++f) {
        world.steer();
        world.sim->step();
    }
    const TurnSightCheck seen = turnSightCheck;
    turnSightCheck = {};
    EXPECT_GT(seen.checked, 10000u);
    EXPECT_EQ(seen.stale, 0u);
}

} // namespace
} // namespace qor::server
