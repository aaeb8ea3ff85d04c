// The local player's prediction: the movement rules on a navigation map,
// walking and running, correction from the host and speed learning.
#include "qorsdl/src/smoothing/move_predictor.h"

#include "client/world.h"
#include "qor/nav/nav_map.h"

#include <gtest/gtest.h>

#include <map>

namespace qorsdl {
namespace {

using Step = MovePredictor::InputStep;

Step at(float x, float y, float vx = 0, float vy = 0, bool running = false) {
    Step s;
    s.position = {x, y};
    s.velocity = {vx, vy};
    s.running = running;
    return s;
}

Step input(std::uint8_t direction, bool hold = false) {
    Step s;
    s.moving = 1;
    s.direction = direction;
    s.hold = hold ? 1 : 0;
    return s;
}

TEST(MovePredictor, HoldingTheActionDeceleratesByTwoAStep) {
    MovePredictor p;
    Step s = at(0, 0, 8, 0, true);
    for (const float expected : {6.0f, 4.0f, 2.0f, 0.0f, 0.0f}) {
        s = p.simulate(s, input(0, true), s.number + 1, 1e9f);
        EXPECT_FLOAT_EQ(s.velocity.x, expected);
        EXPECT_TRUE(s.running); // moving with hold keeps running
    }
    EXPECT_FLOAT_EQ(s.position.x, 12);
}

TEST(MovePredictor, WallsSlideAndCornersStop) {
    qor::bot::NavMap nav;
    nav.setWall(5, 4, true); // x 115..137, y 92..114
    MovePredictor p;
    p.navMap = &nav;
    // Diagonally into the wall east of the character: the x move is
    // blocked, the y move slides on.
    Step s = p.simulate(at(110, 100, 5, 5, true), input(32), 1, 1e9f);
    EXPECT_FLOAT_EQ(s.position.x, 110);
    EXPECT_GT(s.position.y, 100);
    EXPECT_FLOAT_EQ(s.velocity.x, 0);
    EXPECT_GT(s.velocity.y, 0);
    // Solid cells east, south and south-east: a corner, the character stops.
    nav.setWall(5, 4, false);
    nav.setObstacle(5, 4, true);
    nav.setObstacle(4, 5, true);
    nav.setObstacle(5, 5, true);
    s = p.simulate(at(110, 110, 5, 5, true), input(32), 1, 1e9f);
    EXPECT_FLOAT_EQ(s.position.x, 110);
    EXPECT_FLOAT_EQ(s.position.y, 110);
    EXPECT_FLOAT_EQ(s.velocity.x, 0);
    EXPECT_FLOAT_EQ(s.velocity.y, 0);
    // A character already inside a blocked cell is not held there.
    s = p.simulate(at(120, 100, 0, 0), input(0), 1, 1e9f);
    EXPECT_GT(s.position.x, 120);
}

// A wall runs diagonally through the grid: its cells meet at their corners
// and it stands on their diagonals, so a walker pressed against it stands in
// its cells. It moves there up to a little short of the line, never across
// it: not through the corner where two cells meet, not in one long step, not
// from inside a cell.
TEST(MovePredictor, AWallAlongTheDiagonalsOfItsCellsIsNotCrossed) {
    qor::bot::NavMap nav;
    // Cells (5, 4) and (4, 5), meeting at (115, 115): the wall is the line
    // x + y = 230 from (138, 92) to (92, 138).
    nav.setWall(5, 4, true);
    nav.setWall(4, 5, true);
    MovePredictor p;
    p.navMap = &nav;
    // On the near side and a few units off the line (a body, not a point).
    auto inside = [](const Step& s) { return s.position.x + s.position.y < 225; };
    // South-east from cell (4, 4) toward (5, 5), through the corner: held
    // on the near side, sliding into the wall's cell as far as the line.
    Step s = at(110, 110, 5, 5, true);
    for (int i = 0; i < 10; ++i) {
        s = p.simulate(s, input(32), s.number + 1, 1e9f);
        EXPECT_TRUE(inside(s)) << s.position.x << "," << s.position.y;
    }
    // A step of the fastest run cannot jump the line either.
    p.runSpeed = MovePredictor::kMaxRunSpeed;
    s = p.simulate(at(114.5f, 100, 24, 0, true), input(0), 1, 1e9f);
    EXPECT_TRUE(inside(s)) << s.position.x;
    p.runSpeed = 8;
    // From a point in the wall's cell on the near side (where the host keeps
    // a walker pressed against it), straight on at the wall: held there...
    s = p.simulate(at(120, 104, 4, 4, true), input(32), 1, 1e9f);
    EXPECT_TRUE(inside(s)) << s.position.x << "," << s.position.y;
    // ...and back out of it, free.
    s = p.simulate(at(120, 104, 0, 0, true), input(160), 1, 1e9f);
    EXPECT_LT(s.position.x, 120);
    EXPECT_LT(s.position.y, 104);
    // Far off every map nothing stands.
    EXPECT_TRUE(p.passable({1e20f, -1e20f}, {-1e20f, 1e20f}));
    // The same corner in open ground (one cell blocked) is passed.
    qor::bot::NavMap open;
    open.setWall(5, 4, true);
    p.navMap = &open;
    s = p.simulate(at(110, 110, 5, 5, true), input(32), 1, 1e9f);
    EXPECT_GT(s.position.x, 115);
    EXPECT_GT(s.position.y, 115);
}

TEST(MovePredictor, NearTargetsWalkFarTargetsRun) {
    MovePredictor p; // runSpeed 8
    struct Case {
        std::int32_t targetX;
        bool running;
        float speed;
    };
    for (const Case c : {Case{100, false, 4}, Case{101, true, 8}}) {
        Step in = input(0);
        in.targetValid = true;
        in.targetX = c.targetX;
        Step s = at(0, 0);
        s = p.simulate(s, in, 1, 1e9f);
        for (int k = 0; k < 8; ++k) {
            in.targetX = static_cast<std::int32_t>(s.position.x) + 10; // then always near
            s = p.simulate(s, in, s.number + 1, 1e9f);
        }
        EXPECT_EQ(s.running, c.running) << c.targetX;
        EXPECT_FLOAT_EQ(s.velocity.x, c.speed) << c.targetX;
    }
    // Stopping ends the run.
    Step stop;
    EXPECT_FALSE(p.simulate(at(0, 0, 8, 0, true), stop, 1, 1e9f).running);
}

// A scripted live client for the predictor.
struct Live {
    std::map<std::uint16_t, qor::client::Drawable> objects;
    ClientFrame frame;
    MovePredictor p;
    double now = 0;

    Live() {
        p.enabled = true;
        frame.objects = &objects;
        frame.localId = 7;
        frame.inGame = true;
        frame.playerInPlay = true;
        frame.viewKnown = true;
        objects[7].id = 7;
    }
    // The host shows the player at x; the client sends one more input.
    void frameAt(float x, bool newUpdate = true) {
        objects[7].x = static_cast<std::int32_t>(x);
        frame.viewX = static_cast<std::int32_t>(x);
        if (newUpdate) {
            ++frame.updateCounter;
            ++frame.serverFrame;
        }
        ++frame.inputsSent;
        now += 1000.0 / 30;
        p.update(frame, now);
    }
};

TEST(MovePredictor, StopsWhenThePlayerIsOutOfPlay) {
    Live l;
    l.frameAt(100);
    EXPECT_TRUE(l.p.active);
    l.frame.playerInPlay = false;
    l.frameAt(100);
    EXPECT_FALSE(l.p.active);
    l.frame.playerInPlay = true;
    l.frame.playerFlags = 0x20;
    l.frameAt(100);
    EXPECT_FALSE(l.p.active);
    l.frame.playerFlags = 0;
    l.objects[7].x = 0;
    l.frame.viewX = 10; // held position away from the drawable
    l.p.update(l.frame, l.now);
    EXPECT_FALSE(l.p.active);
}

TEST(MovePredictor, RunSpeedIsLearnedAndCapped) {
    Live l;
    l.frame.moving = 1;
    l.frame.direction = 0;
    l.frame.targetValid = true;
    l.p.runSpeed = 20;
    float x = 100;
    float previous = l.p.runSpeed;
    bool learned = false;
    for (int f = 0; f < 200; ++f) {
        l.frame.targetX = static_cast<std::int32_t>(x) + 500;
        l.frameAt(x);
        x += 30; // the host runs the player 30 units a frame
        if (l.p.runSpeed != previous) {
            if (!learned) { // a tenth of the way to the capped speed
                EXPECT_NEAR(l.p.runSpeed, previous + (24 - previous) * 0.1f, 1e-4f);
            }
            learned = true;
        }
        EXPECT_LE(l.p.runSpeed, 24);
        previous = l.p.runSpeed;
    }
    EXPECT_TRUE(learned);
    EXPECT_GT(l.p.runSpeed, 23);
}

TEST(MovePredictor, SmallCorrectionsEaseLargeOnesJump) {
    for (const float jump : {40.0f, 70.0f}) {
        Live l;
        l.frame.moving = 0;
        l.frameAt(1000);
        l.frameAt(1000);
        const float before = l.p.predicted.x;
        l.frameAt(1000 + jump);
        if (jump <= 64) {
            EXPECT_NEAR(l.p.predicted.x, before, jump * 0.6f) << "eased";
            for (int k = 0; k < 20; ++k)
                l.frameAt(1000 + jump);
            EXPECT_NEAR(l.p.predicted.x, 1000 + jump, 0.5f);
        } else {
            EXPECT_FLOAT_EQ(l.p.offset.x, 0);
            EXPECT_NEAR(l.p.predicted.x, 1000 + jump, 0.01f);
        }
    }
}

} // namespace
} // namespace qorsdl
