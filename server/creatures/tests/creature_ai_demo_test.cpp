// A guarding monster with a melee attack, headless: it sees a player through
// a window wall, walks round the wall's end, strikes on its hit frame until
// the player has no health left, and goes back to its post. Two runs with the
// same seed give the same frames.

#include "server/tests/ai_fixture.h"

#include "testdata/map_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qor::server {
namespace {

using test::AiWorld;

constexpr float cell = 23.0f;

float centre(int c) {
    return static_cast<float>(c) * cell + 11.5f;
}

// A room with a wall down its middle from row 5 to row 30 that creatures see
// through (as through windows) but cannot walk through; the way round is
// below row 30.
constexpr int windowColumn = 20;

qor::map::MapFile windowRoom() {
    qor::testdata::MapBuilder b;
    for (std::uint8_t i = 4; i <= 36; ++i) {
        b.addWall(i, 4, 0);
        b.addWall(i, 36, 0);
        b.addWall(4, i, 1);
        b.addWall(36, i, 1);
    }
    for (std::uint8_t y = 5; y <= 30; ++y)
        b.addWall(20, y, 1);
    return b.build();
}

// Sight passes the see-through wall; walking and its rays do not. Bodies
// move through the world's own contact step.
class DemoSeams : public test::AiSeams {
public:
    World* world = nullptr;
    bool traceRay(World& w, std::uint32_t mask, float x0, float y0, float x1, float y1) override {
        const bool sight = mask == 9 || mask == 5;
        const float dx = x1 - x0, dy = y1 - y0;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (!(length < 100000.0f))
            return false;
        const int steps = static_cast<int>(length / 2.0f) + 1;
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const int cx = static_cast<int>((x0 + dx * t) / cell), cy = static_cast<int>((y0 + dy * t) / cell);
            if (w.wallCell(cx, cy) && !(sight && cx == windowColumn))
                return false;
        }
        return true;
    }
};

struct TraceFrame {
    std::uint32_t frame;
    float x, y;
    std::int32_t top;
    std::uint16_t playerHealth;
    std::uint8_t animFrame, animTick;
    bool operator==(const TraceFrame&) const = default;
};

struct DemoRun {
    std::vector<TraceFrame> trace;
    std::vector<std::uint32_t> hitFrames; // trace entries in which the player lost health
    float postX = 0, postY = 0, endX = 0, endY = 0;
    bool reachedPlayer = false;
    float nearest = 1e9f;
};

DemoRun runDemo(std::uint32_t seed) {
    DemoSeams seams;
    qor::things::ThingDb things = test::makeAiThings();
    qor::things::MonsterRecord record = test::ghoulRecord();
    record.runMultiplier = 1.5f;
    record.meleeAttackFrame = 3;
    record.meleeAttackDamage = 10;
    record.meleeAttackMinDelay = 30;
    record.meleeAttackMaxDelay = 40;
    record.meleeAttackRange = 20;
    Simulation::Options options = test::testOptions(1, &seams);
    options.seed = seed;
    Simulation sim{things, options};
    auto fresh = sim.makeWorld();
    fresh->readMapSections(windowRoom(), things, 0x1800, nullptr, nullptr, nullptr, 0, 0, {});
    sim.replaceWorld(std::move(fresh));
    World& w = *sim.world;

    ServerObject& player = *w.createObject(things, "Hero", centre(24), centre(15));
    player.playerData.make();
    player.health = player.maxHealth = 100;
    player.flags &= ~object_flag::NO_COLLIDE;
    ++w.playerListRevision;

    ServerObject& ghoul = *w.createObject(things, "Ghoul", centre(14), centre(15));
    MonsterData& m = ghoul.monsterData.make();
    m.monsterRecord = &record;
    m.initialAction = ai::ACTION_GUARD;
    m.aggression = 0.83f;
    m.hasAnimations = 1;
    m.animations[1] = {6, 1, 0}; // the melee attack: 6 frames of 2 ticks
    ghoul.health = ghoul.maxHealth = 100;
    ghoul.speed = ghoul.baseSpeed = 2.0f;
    ghoul.facing = 0;
    ghoul.updating = 1;
    ghoul.flags &= ~object_flag::NO_COLLIDE;
    w.updateGrid();
    const std::uint32_t ghoulId = ghoul.id, playerId = player.id;

    DemoRun run;
    run.postX = ghoul.x;
    run.postY = ghoul.y;
    std::uint16_t lastHealth = player.health;
    for (int f = 0; f < 2400; ++f) {
        sim.step();
        const ServerObject* g = w.objectById(ghoulId);
        const ServerObject* p = w.objectById(playerId);
        if (!g || !p)
            break;
        const std::int32_t top = g->monsterData->stack[static_cast<std::size_t>(g->monsterData->top)].kind;
        run.trace.push_back({w.frame, g->x, g->y, top, p->health, g->monsterData->animFrame, g->monsterData->animTick});
        if (p->health < lastHealth)
            run.hitFrames.push_back(static_cast<std::uint32_t>(run.trace.size() - 1));
        lastHealth = p->health;
        const float dx = p->x - g->x, dy = p->y - g->y;
        run.nearest = std::min(run.nearest, std::sqrt(dx * dx + dy * dy));
        run.endX = g->x;
        run.endY = g->y;
    }
    return run;
}

TEST(CreatureAiDemo, AGuardWalksRoundTheWallStrikesUntilThePlayerFallsAndGoesBack) {
    const DemoRun a = runDemo(7);
    ASSERT_FALSE(a.trace.empty());
    if (std::getenv("QOR_DEMO_TRACE"))
        for (const TraceFrame& t : a.trace)
            std::printf("%u %.1f %.1f %d %u\n", t.frame, t.x, t.y, t.top, t.playerHealth);
    // It went round: somewhere below the wall's end at row 30.
    bool below = false;
    for (const TraceFrame& t : a.trace)
        below = below || t.y > 31 * cell;
    EXPECT_TRUE(below);
    EXPECT_LT(a.nearest, 12.0f + 10.0f + 20.0f); // both radii and the reach
    // Ten blows of 10, each struck on the hit frame of the attack animation.
    ASSERT_EQ(a.hitFrames.size(), 10u);
    for (std::uint32_t i : a.hitFrames) {
        EXPECT_EQ(a.trace[i].top, ai::ACTION_MELEE_ATTACK);
        EXPECT_EQ(a.trace[i].animFrame, 3);
        EXPECT_EQ(a.trace[i].animTick, 0);
    }
    EXPECT_EQ(a.trace.back().playerHealth, 0);
    // Back at its post.
    const float dx = a.endX - a.postX, dy = a.endY - a.postY;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy), 12.0f);
    const DemoRun b = runDemo(7);
    EXPECT_EQ(a.trace, b.trace);
}

} // namespace
} // namespace qor::server
