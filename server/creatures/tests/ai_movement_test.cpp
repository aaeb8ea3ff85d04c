#include "server/motion/path_search.h"
#include "server/tests/ai_test_world.h"
#include "server/world/directions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor::server {
namespace {

using namespace ai;
using action_test::AiWorld;
using action_test::cellCentre;

// Both halves of a floor cell of kind 6, the kind walkers keep off.
void addWater(qor::testdata::MapBuilder& b, int x, int y) {
    qor::map::TilePair p;
    p.x = static_cast<std::uint8_t>(x);
    p.y = static_cast<std::uint8_t>(y);
    p.first = qor::map::FloorTile{};
    p.first->tile = 6;
    p.second = p.first;
    b.floor.pairs.push_back(std::move(p));
}

float distance(const ServerObject& c, float x, float y) {
    return std::sqrt((c.x - x) * (c.x - x) + (c.y - y) * (c.y - y));
}

void pushMoveTo(Fight& f, ServerObject& c, float x, float y, std::uint32_t object = 0) {
    AiStackEntry* e = aiPushAction(f, c, ACTION_MOVE_TO);
    e->setPointA(x, y);
    e->setWordB(object);
}

TEST(AiMovement, AShortWalkEndsOnItsFirstFrameAndFacesTheGoalAfterACompleteRoute) {
    struct Case {
        std::uint32_t routeStatus;
        std::uint32_t object;
        int facing;
    };
    // Facing 0 at the start; the goal lies 7 below (direction 64).
    const Case cases[] = {{0, 0, 64}, {1, 0, 0}, {2, 0, 0}, {0, 7, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.routeStatus << " " << k.object);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        c.facing = 0;
        w.world.routeStatus = k.routeStatus;
        Fight f = w.fight(200);
        pushMoveTo(f, c, 500, 507, k.object);
        w.step(200, c);
        EXPECT_EQ(AiWorld::stack(c), std::vector<std::int32_t>{ACTION_IDLE});
        EXPECT_EQ(c.facing, k.facing);
        EXPECT_EQ(w.world.routeStatus, 0u); // read and cleared
        EXPECT_EQ(c.x, 500);
    }
}

TEST(AiMovement, PartialWalksCloseTogetherFrustrateApartTheyOnlyWait) {
    struct Case {
        std::uint8_t moveResult;
        std::uint32_t sinceStuck;
        bool frustrated;
    };
    const Case cases[] = {{1, 100, true}, {1, 149, true}, {1, 150, false}, {1, 200, false}, {2, 1000, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.moveResult) << " " << k.sinceStuck);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        Fight f = w.fight(1000);
        pushMoveTo(f, c, 700, 500);
        MonsterData& m = *c.monsterData;
        // A plan just made whose last point is at hand: this frame ends it.
        m.localPath[0] = {503, 500};
        m.localCount = 1;
        m.localGoalX = 700;
        m.localGoalY = 500;
        m.localPlanFrame = 1000;
        m.moveResult = k.moveResult;
        m.stuckFrame = 1000 - k.sinceStuck;
        aiMoveTo(f, c);
        const std::vector<std::int32_t> expected =
            k.frustrated ? std::vector<std::int32_t>{ACTION_MOVE_TO, DEPENDENCY_TIME, ACTION_RANDOM_WALK, ACTION_WAIT}
                         : std::vector<std::int32_t>{ACTION_MOVE_TO, ACTION_WAIT};
        EXPECT_EQ(AiWorld::stack(c), expected);
        EXPECT_EQ((m.status & monster_status::FRUSTRATED) != 0, k.frustrated);
        const std::uint32_t waitEnd = AiWorld::top(c).wordA();
        EXPECT_GE(waitEnd, 1015u);
        EXPECT_LE(waitEnd, 1030u);
        if (k.frustrated) {
            const std::uint32_t limit = m.stack[1].wordA();
            EXPECT_GE(limit, 1060u);
            EXPECT_LE(limit, 1120u);
        }
        if (k.moveResult == 1) {
            EXPECT_EQ(m.stuckFrame, 1000u);
        }
    }
}

TEST(AiMovement, WalksRoundAWallByItsLocalPath) {
    qor::testdata::MapBuilder b;
    for (int y = 15; y <= 25; ++y)
        b.addWall(20, static_cast<std::uint8_t>(y), 1);
    AiWorld w(b);
    ServerObject& c = w.creature(cellCentre(16), cellCentre(20));
    const float gx = cellCentre(24), gy = cellCentre(20);
    Fight f = w.fight(200);
    pushMoveTo(f, c, gx, gy);
    bool leftWalls = true;
    std::uint32_t frame = 200;
    for (; frame < 1200 && AiWorld::top(c).kind == ACTION_MOVE_TO; ++frame) {
        w.step(frame, c);
        leftWalls = leftWalls && !w.world.wallCell(static_cast<int>(c.x / 23), static_cast<int>(c.y / 23));
    }
    EXPECT_TRUE(leftWalls);
    EXPECT_EQ(AiWorld::stack(c), std::vector<std::int32_t>{ACTION_IDLE});
    EXPECT_LE(distance(c, gx, gy), 8.01f);
    // Round the end of the wall (row 25 or row 15) and back: far more than
    // the straight 184 units at 2 a frame.
    EXPECT_GT(frame - 200, 150u);
}

// A crowd that wants its walks planned in one frame: the frame's plans run
// out (by their count for short walks, by their searches' cells for long
// ones) and the rest plan in the next frames, none left without one.
TEST(AiMovement, ACrowdsPlansSpreadOverFramesWhenOneFrameRunsOut) {
    const float walks[] = {60, 400};
    for (const float walk : walks) {
        SCOPED_TRACE(walk);
        AiWorld w;
        const int crowd = static_cast<int>(walkPlansPerFrame) + 12;
        std::vector<ServerObject*> cs;
        Fight f = w.fight(200);
        for (int i = 0; i < crowd; ++i) {
            ServerObject& c = w.creature(cellCentre(10 + i % 20), cellCentre(10 + 3 * (i / 20)));
            pushMoveTo(f, c, c.x + walk, c.y);
            cs.push_back(&c);
        }
        std::vector<std::uint32_t> plannedAt(cs.size(), 0);
        std::vector<int> perFrame;
        for (std::uint32_t frame = 200; frame < 200 + static_cast<std::uint32_t>(crowd); ++frame) {
            int planned = 0;
            for (std::size_t i = 0; i < cs.size(); ++i) {
                const float x = cs[i]->x;
                w.step(frame, *cs[i]);
                if (plannedAt[i] == 0 && cs[i]->monsterData->localPlanFrame == frame) {
                    plannedAt[i] = frame;
                    ++planned;
                } else if (plannedAt[i] == 0) {
                    EXPECT_EQ(cs[i]->x, x) << "a refused creature only waits";
                }
            }
            if (planned == 0)
                break;
            perFrame.push_back(planned);
        }
        ASSERT_GE(perFrame.size(), 2u);
        if (walk < 100) {
            EXPECT_EQ(perFrame[0], static_cast<int>(walkPlansPerFrame));
        }
        for (int n : perFrame)
            EXPECT_LE(n, static_cast<int>(walkPlansPerFrame));
        EXPECT_EQ(std::count(plannedAt.begin(), plannedAt.end(), 0u), 0);
    }
}

TEST(AiMovement, WalksAWaypointRouteWhenTheWayIsFarRound) {
    // A wall along column 30 from row 0 to row 60 with a gap at rows 50-52;
    // waypoints before the gap, in it and at the goal.
    qor::testdata::MapBuilder b;
    for (int y = 0; y <= 60; ++y)
        if (y < 50 || y > 52)
            b.addWall(30, static_cast<std::uint8_t>(y), 1);
    b.addWaypoint(1, cellCentre(26), cellCentre(20));
    b.addWaypoint(2, cellCentre(26), cellCentre(51));
    b.addWaypoint(3, cellCentre(34), cellCentre(51));
    b.addWaypoint(4, cellCentre(34), cellCentre(20));
    for (auto [from, to] : {std::pair{1u, 2u}, {2u, 3u}, {3u, 4u}}) {
        b.linkWaypoints(from, to);
        b.linkWaypoints(to, from);
    }
    AiWorld w(b);
    ServerObject& c = w.creature(cellCentre(25), cellCentre(20));
    const float gx = cellCentre(34), gy = cellCentre(20);
    Fight f = w.fight(200);
    pushMoveTo(f, c, gx, gy);
    bool routed = false;
    std::uint32_t frame = 200;
    for (; frame < 3000 && AiWorld::top(c).kind == ACTION_MOVE_TO; ++frame) {
        w.step(frame, c);
        routed = routed || c.monsterData->routeLength > 0;
    }
    EXPECT_TRUE(routed);
    EXPECT_EQ(AiWorld::stack(c), std::vector<std::int32_t>{ACTION_IDLE});
    EXPECT_LE(distance(c, gx, gy), 8.01f);
}

TEST(AiMovement, ARoamWithoutWaypointsPopsAndWaits) {
    AiWorld w;
    ServerObject& c = w.creature(500, 500);
    Fight f = w.fight(300);
    AiStackEntry* roam = aiPushAction(f, c, ACTION_ROAM);
    roam->setWordB(0x80);
    aiRoam(f, c);
    EXPECT_EQ(AiWorld::stack(c), std::vector<std::int32_t>{ACTION_WAIT});
    EXPECT_GE(AiWorld::top(c).wordA(), 330u);
    EXPECT_LE(AiWorld::top(c).wordA(), 360u);
}

TEST(AiMovement, ARoamGoesFromWaypointToLinkedWaypoint) {
    // A triangle of waypoints; the roam visits every corner and remembers
    // the recent ones in its ring.
    qor::testdata::MapBuilder b;
    b.addWaypoint(1, 300, 300);
    b.addWaypoint(2, 500, 300);
    b.addWaypoint(3, 400, 450);
    for (auto [from, to] : {std::pair{1u, 2u}, {2u, 3u}, {3u, 1u}}) {
        b.linkWaypoints(from, to);
        b.linkWaypoints(to, from);
    }
    AiWorld w(b);
    ServerObject& c = w.creature(310, 310);
    Fight f = w.fight(100);
    aiPushAction(f, c, ACTION_ROAM)->setWordB(0x80);
    std::vector<std::uint32_t> visited;
    for (std::uint32_t frame = 100; frame < 900 && AiWorld::top(c).kind == ACTION_ROAM; ++frame) {
        w.step(frame, c);
        const std::uint32_t at = AiWorld::top(c).wordA();
        if (visited.empty() || visited.back() != at)
            visited.push_back(at);
    }
    EXPECT_EQ(AiWorld::top(c).kind, ACTION_ROAM);
    ASSERT_GE(visited.size(), 4u);
    EXPECT_EQ(visited[0], 1u);
    for (std::size_t i = 1; i < visited.size(); ++i)
        EXPECT_NE(visited[i], visited[i - 1]);
    EXPECT_NE(std::find(visited.begin(), visited.end(), 2u), visited.end());
    EXPECT_NE(std::find(visited.begin(), visited.end(), 3u), visited.end());
}

TEST(AiMovement, TurnsStepEightAndWrapThroughZero) {
    struct Case {
        int facing;
        std::uint8_t towards;
        int wanted;
        bool done;
    };
    const Case cases[] = {
        {250, 40, 2, false},  // on its left: up by 8, through 0
        {5, 200, 253, false}, // on its right: down by 8, through 0
        {0, 4, 8, true},      // nearly faced: the turn ends
        {100, 164, 108, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.facing);
        AiWorld w;
        ServerObject& c = w.creature(500, 500);
        c.facing = static_cast<std::uint16_t>(k.facing);
        Fight f = w.fight(100);
        aiPushAction(f, c, ACTION_FACE_LOCATION);
        const DirectionVector v = directionVector(k.towards);
        EXPECT_EQ(aiTurnTowards(f, c, 500 + 100 * v.x, 500 + 100 * v.y), k.done);
        EXPECT_EQ(c.monsterData->wantedDirection, k.wanted);
        EXPECT_EQ(AiWorld::top(c).kind, k.done ? ACTION_IDLE : ACTION_FACE_LOCATION);
    }
}

TEST(AiMovement, ADodgeSteps) {
    struct Case {
        const char* what;
        float baseSpeed;
        std::uint32_t enchantment;
        float toX;
        std::vector<std::int32_t> stack;
        float moved;
    };
    const Case cases[] = {
        {"free", 2, 0, 530, {ACTION_DODGE}, 4},       // speed 2 times the run multiplier 2
        {"held", 2, 1u << 5, 530, {ACTION_DODGE}, 0}, // keeps the dodge and stands
        {"confused", 2, 1u << 3, 530, {ACTION_DODGE}, 0}, {"arrived", 2, 0, 507.9f, {ACTION_IDLE}, 0},
        {"cannot move", 0, 0, 530, {ACTION_IDLE}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AiWorld w;
        auto& r = w.record();
        ServerObject& c = w.creature(500, 500, &r);
        c.baseSpeed = k.baseSpeed;
        c.enchantments = k.enchantment;
        Fight f = w.fight(100);
        aiPushAction(f, c, ACTION_DODGE)->setPointA(k.toX, 500);
        w.step(100, c);
        EXPECT_EQ(AiWorld::stack(c), k.stack);
        EXPECT_FLOAT_EQ(c.x - 500, k.moved);
    }
}

TEST(AiMovement, TheDodgeStepNeedsRoomBesideTheCreature) {
    struct Case {
        const char* what;
        bool wallAbove, wallBelow, water;
        bool dodged;
    };
    const Case cases[] = {
        {"open", false, false, false, true},
        {"walls on both sides", true, true, false, false},
        {"wall on one side", true, false, false, true},
        {"water on both sides", false, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        qor::testdata::MapBuilder b;
        if (k.wallAbove)
            b.addWall(20, 19, 1);
        if (k.wallBelow)
            b.addWall(20, 21, 1);
        if (k.water)
            for (int x = 0; x < 60; ++x)
                for (int y = 0; y < 60; ++y)
                    addWater(b, x, y);
        AiWorld w(b);
        // Facing +x: the sides lie up and down.
        ServerObject& c = w.creature(cellCentre(20), cellCentre(20));
        c.facing = 0;
        Fight f = w.fight(100);
        aiPushAction(f, c, ACTION_FIGHT)->started = 1;
        aiPushAction(f, c, ACTION_MELEE_ATTACK);
        const auto before = AiWorld::stack(c);
        EXPECT_EQ(aiTryDodge(f, c), k.dodged);
        if (k.dodged) {
            EXPECT_EQ(AiWorld::stack(c), (std::vector<std::int32_t>{ACTION_FIGHT, DEPENDENCY_TIME, ACTION_DODGE}));
            const AiStackEntry& d = AiWorld::top(c);
            EXPECT_FLOAT_EQ(AiWorld::argX(d), c.x);
            EXPECT_FLOAT_EQ(std::abs(AiWorld::argY(d) - c.y), 15); // 2 to 3 radii of 12, at most 15
            EXPECT_EQ(c.monsterData->stack[1].wordA(), 130u);
        } else {
            EXPECT_EQ(AiWorld::stack(c), before);
        }
    }
}

TEST(AiMovement, AnOrderToAWaypointWalksThereThenRoamsOnAndReports) {
    qor::testdata::MapBuilder b;
    b.addWaypoint(1, 300, 300);
    b.addWaypoint(2, 600, 300);
    b.linkWaypoints(2, 1);
    AiWorld w(b);
    auto& r = w.record();
    ServerObject& c = w.creature(100, 100, &r);
    c.monsterData->roamFlags = 0x81;
    Fight f = w.fight(100);
    aiPushAction(f, c, ACTION_GUARD);
    aiMoveToWaypoint(f, c, w.world.waypoints[0]); // no links
    EXPECT_EQ(AiWorld::stack(c), (std::vector<std::int32_t>{ACTION_REPORT, ACTION_FAR_MOVE_TO}));
    EXPECT_EQ(c.monsterData->stack[0].wordA(), 8u);
    EXPECT_EQ(AiWorld::argX(AiWorld::top(c)), 300);

    aiMoveToWaypoint(f, c, w.world.waypoints[1]);
    EXPECT_EQ(AiWorld::stack(c), (std::vector<std::int32_t>{ACTION_REPORT, ACTION_ROAM, ACTION_FAR_MOVE_TO}));
    EXPECT_EQ(c.monsterData->stack[1].wordA(), 2u);
    EXPECT_EQ(c.monsterData->stack[1].wordB(), 0x81u);

    ServerObject& plain = w.creature(100, 100); // no monster record: ignored
    aiMoveToWaypoint(f, plain, w.world.waypoints[1]);
    EXPECT_EQ(AiWorld::stack(plain), std::vector<std::int32_t>{ACTION_IDLE});
}

TEST(AiMovement, TheRandomWalkWandersWithinTwentyStepsAndTurnsAwayFromWater) {
    for (bool water : {false, true}) {
        SCOPED_TRACE(water);
        qor::testdata::MapBuilder b;
        if (water)
            for (int x = 0; x < 60; ++x)
                for (int y = 0; y < 60; ++y)
                    addWater(b, x, y);
        AiWorld w(b);
        ServerObject& c = w.creature(530, 500);
        c.facing = 0;
        Fight f = w.fight(100);
        aiPushAction(f, c, ACTION_RANDOM_WALK);
        w.step(100, c);
        const int turn = ((c.facing + 128) & 0xFF) - 128;
        if (water) {
            EXPECT_GE(turn, 44);
            EXPECT_LE(turn, 84);
        } else {
            EXPECT_LE(std::abs(turn), 20);
        }
        const DirectionVector v = directionVector(static_cast<std::uint8_t>(c.facing));
        EXPECT_NEAR(c.x - 530, 2 * v.x, 1e-4);
        EXPECT_NEAR(c.y - 500, 2 * v.y, 1e-4);
    }
}

TEST(AiMovement, RestoredGoalsThatAreNoPointsNeverMoveTheCreature) {
    const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 3e38f};
    for (float v : bad) {
        SCOPED_TRACE(v);
        for (std::int32_t kind : {ACTION_MOVE_TO, ACTION_DODGE, ACTION_FLEE}) {
            AiWorld w;
            ServerObject& c = w.creature(500, 500);
            Fight f = w.fight(100);
            aiPushAction(f, c, kind)->setPointA(v, v);
            for (std::uint32_t frame = 100; frame < 160; ++frame)
                w.step(frame, c);
            EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
        }
    }
}

} // namespace
} // namespace qor::server
