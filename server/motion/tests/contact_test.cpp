// The contact step with its rules, the doors' frame, the probes and the
// motion between frames, on worlds loaded from maps the project's writer
// makes.
#include "server/motion/wall_grid.h"
#include "server/rules/seam_overrides.h"
#include "server/tests/map_fixture.h"
#include "server/tests/value_hash.h"
#include "server/tests/world_fixture.h"

#include "server/motion/contact_rules.h"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace qor::server {
namespace {

using namespace object_flag;
using namespace object_class;

qor::things::ThingDb contactThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 10", "COLLIDE = MonsterCollide", "HEALTH = 20"});
    b.addTypeOfClass("GameBall", "OBSTACLE", {"EXTENT = CIRCLE 10", "COLLIDE = BallCollide"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20", "COLLIDE = CrateCollide"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "COLLIDE = PlayerCollide"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "COLLIDE = DoorCollide", "UPDATE = DoorUpdate"});
    b.addTypeOfClass("Lift", "ELEVATOR", {"EXTENT = BOX 40 40", "COLLIDE = ElevatorCollide"});
    b.addTypeOfClass("Arrow", "MISSILE", {"EXTENT = CIRCLE 2", "COLLIDE = ArrowCollide"});
    b.addFloor("Plain");
    b.addWall("Stone", 1, 20);
    return b.parsed();
}

// The real seams, with the sounds they play recorded.
class SoundRecording : public SeamOverrides {
public:
    std::vector<std::string> sounds;
    void playSoundNamed(World&, const ServerObject&, std::string_view name) override { sounds.emplace_back(name); }
    void playSoundAt(World&, std::string_view name, float, float) override { sounds.emplace_back(name); }
    std::size_t count(std::string_view name) const {
        return static_cast<std::size_t>(std::count(sounds.begin(), sounds.end(), name));
    }
};

// A simulation running the world of a map.
struct Field {
    qor::things::ThingDb things = contactThings();
    SoundRecording seams;
    Simulation sim{things, test::testOptions(1, &seams)};
    World& w() { return *sim.world; }

    void load(const qor::testdata::MapBuilder& map) {
        auto next = sim.makeWorld();
        next->readMapSections(map.build(), things, 0x1800, nullptr, nullptr, nullptr, 0, 1, {});
        next->seams = &seams;
        sim.replaceWorld(std::move(next));
    }
    ServerObject& make(std::string_view type, float x, float y) { return *w().createObject(things, type, x, y); }
    ServerObject* byType(std::string_view type) {
        for (auto& [id, o] : w().objects)
            if (atomName(o.typeAtom) == type)
                return &o;
        return nullptr;
    }
    std::size_t eventsBetween(std::uint32_t a, std::uint32_t b) const {
        std::size_t n = 0;
        for (const ContactEvent& e : sim.frameContacts)
            n += (e.mover == a && e.other == b) || (e.mover == b && e.other == a);
        return n;
    }
};

// Whether message bytes hold the text, in single bytes or UTF-16.
bool carriesText(const std::vector<std::uint8_t>& bytes, std::string_view text) {
    const std::string narrow(bytes.begin(), bytes.end());
    std::string wide;
    for (char c : text) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    return narrow.find(text) != std::string::npos || narrow.find(wide) != std::string::npos;
}

// A straight wall along y = x from (46, 46) to (299, 299): shape 1 (the main
// diagonal) in cells (2, 2) to (12, 12).
qor::testdata::MapBuilder diagonalWall() {
    qor::testdata::MapBuilder b;
    for (std::uint8_t k = 2; k <= 12; ++k)
        b.addWall(k, k, 1);
    return b;
}

// Signed distance of a point from the line y = x, positive below it (y < x).
float belowDiagonal(float x, float y) {
    return (x - y) * 0.70710677f;
}

TEST(ContactStep, CircleSlidesAlongAWallKeepingTheParallelSpeed) {
    Field f;
    f.load(diagonalWall());
    // Sent left at 6 units a frame at the wall y = x, 30 units below it.
    ServerObject& g = f.make("Ghoul", 200, 158);
    g.damping = 0;
    float lowest = 1e9f;
    float lastAlong = 0;
    for (int frame = 0; frame < 40; ++frame) {
        g.vx = -6; // a steady walk, set again every frame
        g.vy = 0;
        lastAlong = (g.x + g.y) * 0.70710677f;
        f.sim.step();
        lowest = std::min(lowest, belowDiagonal(g.x, g.y));
        ASSERT_GT(belowDiagonal(g.x, g.y), 0) << "frame " << frame; // never through the wall
    }
    // At the wall face (radius 10; the spring lets it in a little) ...
    EXPECT_NEAR(belowDiagonal(g.x, g.y), 10.0f, 1.5f);
    EXPECT_GT(lowest, 7.0f);
    // ... moving along it with the wall-parallel part of (-6, 0): 4.24 a frame.
    EXPECT_NEAR((g.x + g.y) * 0.70710677f - lastAlong, -6 * 0.70710677f, 0.2f);
    EXPECT_NEAR((g.vx + g.vy) * 0.70710677f, -6 * 0.70710677f, 0.01f);
    EXPECT_LT(g.x, 200 - 60);
    bool touchedWall = false;
    for (const ContactEvent& e : f.sim.frameContacts)
        touchedWall = touchedWall || (e.mover == g.id && e.other == wallContactId);
    EXPECT_TRUE(touchedWall);
}

TEST(ContactStep, AtAWallPointOnlyTheGameBallKeepsItsSpeedIntoIt) {
    for (const char* type : {"Ghoul", "GameBall"}) {
        SCOPED_TRACE(type);
        Field f;
        ServerObject& o = f.make(type, 100, 100);
        o.newX = 100;
        o.newY = 100;
        o.vx = -6;
        o.vy = 2;
        ContactPass pass{f.w(), f.w().contactCandidates, f.sim.rng, 1, true};
        f.w().contactLog.keeping = true;
        // A wall point 8 units to the left: the radius reaches 2 past it.
        EXPECT_TRUE(pass.circleWallPoint(o, 92, 100));
        EXPECT_FLOAT_EQ(o.vy, 2.0f); // the part along the wall stays
        EXPECT_FLOAT_EQ(o.vx, std::string_view(type) == "GameBall" ? -6.0f : 0.0f);
        EXPECT_FLOAT_EQ(o.forceX, 2 * 100 / o.mass);    // the spring out of the wall
        EXPECT_FALSE(pass.circleWallPoint(o, 80, 100)); // out of reach
        ASSERT_EQ(f.w().contactLog.contacts.size(), 1u);
        EXPECT_EQ(f.w().contactLog.contacts[0].b, wallContactId);
    }
}

TEST(ContactStep, BoxAgainstAWallStopsOutsideIt) {
    Field f;
    f.load(diagonalWall());
    ServerObject& c = f.make("Crate", 200, 150);
    c.damping = 0;
    float nearest = 1e9f;
    for (int frame = 0; frame < 40; ++frame) {
        c.vx = -2; // a steady push straight at the wall
        c.vy = 2;
        f.sim.step();
        ASSERT_GT(belowDiagonal(c.x, c.y), 0) << "frame " << frame;
        nearest = std::min(nearest, belowDiagonal(c.x, c.y));
    }
    // The box's half extent across the wall is 10: it presses against the
    // face and stays out of the wall's line.
    EXPECT_NEAR(belowDiagonal(c.x, c.y), 10.0f, 2.0f);
    EXPECT_GT(nearest, 7.0f);
}

TEST(ContactStep, OverlappingCirclesSeparateWithOneEventAFrame) {
    for (bool firstIsLower : {true, false}) {
        Field f;
        ServerObject& a = f.make("Ghoul", 300, 300);
        ServerObject& b = f.make("Ghoul", 305, 300);
        if (!firstIsLower)
            std::swap(a.x, b.x), a.newX = a.frameStartX = a.x, b.newX = b.frameStartX = b.x;
        f.w().moveObject(a, nullptr, a.x, a.y);
        f.w().moveObject(b, nullptr, b.x, b.y);
        int framesTouching = 0;
        for (int frame = 0; frame < 30; ++frame) {
            f.sim.step();
            const std::size_t n = f.eventsBetween(a.id, b.id);
            EXPECT_LE(n, 1u);
            framesTouching += n == 1 ? 1 : 0;
        }
        EXPECT_GT(framesTouching, 0);
        EXPECT_GE(std::fabs(a.x - b.x), 19.5f); // radii 10 + 10
        EXPECT_FLOAT_EQ(a.y, 300.0f);
    }
}

TEST(ContactStep, CirclesAtOnePointSeparateAlongADrawnAxis) {
    Field f;
    ServerObject& a = f.make("Ghoul", 300, 300);
    ServerObject& b = f.make("Ghoul", 300, 300);
    f.w().contactLog.keeping = true;
    ContactPass pass{f.w(), f.w().contactCandidates, f.sim.rng, 1, true};
    pass.pairRule(a, b);
    ASSERT_EQ(f.w().contactLog.contacts.size(), 1u);
    const LoggedContact& e = f.w().contactLog.contacts[0];
    // The offset is one of the four nudges of 0.1 along an axis ...
    EXPECT_FLOAT_EQ(std::fabs(e.x) + std::fabs(e.y), 0.1f);
    EXPECT_TRUE(e.x == 0 || e.y == 0);
    // ... and a is pushed the other way along it, by the whole overlap.
    EXPECT_FLOAT_EQ(a.forceX, -e.x / 0.1f * (20 - 0.1f) * 40 / a.mass);
    EXPECT_FLOAT_EQ(a.forceY, -e.y / 0.1f * (20 - 0.1f) * 40 / a.mass);
    // A full frame parts them.
    f.sim.step();
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 5.0f);
}

// Two circles touch only strictly inside their reach, on the axes and on
// slants, at the reach itself (exact and rounded) and a rounding either side.
TEST(ContactStep, CirclesTouchOnlyInsideTheirReach) {
    const std::array<std::array<float, 2>, 10> offsets{{{20, 0},
                                                        {19.99998f, 0},
                                                        {0, -20},
                                                        {12, 16},
                                                        {-11.99999f, 16},
                                                        {12.00002f, -16},
                                                        {14.142136f, 14.142136f},
                                                        {14.142135f, -14.142135f},
                                                        {-14.1421356f, 14.1421347f},
                                                        {0.001f, 19.99999f}}};
    int touching = 0;
    for (const auto& [ox, oy] : offsets) {
        Field f;
        ServerObject& a = f.make("Ghoul", 300, 300);
        ServerObject& b = f.make("Ghoul", 300 + ox, 300 + oy);
        f.w().contactLog.keeping = true;
        ContactPass pass{f.w(), f.w().contactCandidates, f.sim.rng, 1, true};
        pass.pairRule(a, b);
        const float dx = b.newX - a.newX, dy = b.newY - a.newY;
        const float dist = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
        const bool inside = 20 - dist > 0;
        EXPECT_EQ(f.w().contactLog.contacts.size(), inside ? 1u : 0u) << ox << ", " << oy;
        EXPECT_EQ(a.forceX != 0 || a.forceY != 0, inside) << ox << ", " << oy;
        touching += inside ? 1 : 0;
    }
    // The table holds both sides of the reach.
    EXPECT_GE(touching, 2);
    EXPECT_LE(touching, 8);
}

// Circle pairs of three sizes crowded into a small square, and offsets at
// the edges of the rule (coinciding centres and signed zeros, the smallest
// floats, the reach itself, NaN and infinite places), give the contacts and
// pushes the plain circle rule gave: the hash was recorded from it.
TEST(ContactStep, CirclePairsPushAsBeforeOverACrowdAndTheEdgeCases) {
    Field f;
    ServerObject* kinds[] = {&f.make("Ghoul", 300, 300), &f.make("Ghoul", 300, 300), &f.make("Arrow", 300, 300),
                             &f.make("Hero", 300, 300)};
    World& w = f.w();
    w.contactLog.keeping = true;
    ContactPass pass{w, w.contactCandidates, f.sim.rng, 1, true};
    test::ValueHash hash;
    std::uint64_t touched = 0;
    auto pair = [&](std::size_t ia, std::size_t ib, float ax, float ay, float bx, float by) {
        ServerObject& a = *kinds[ia];
        ServerObject& b = *kinds[ib];
        a.newX = ax, a.newY = ay, b.newX = bx, b.newY = by;
        a.forceX = a.forceY = 0;
        w.contactLog.clear();
        pass.pairRule(a, b);
        hash.add(static_cast<std::uint64_t>(w.contactLog.contacts.size()));
        for (const LoggedContact& e : w.contactLog.contacts) {
            hash.add(e.x);
            hash.add(e.y);
        }
        hash.add(a.forceX);
        hash.add(a.forceY);
        touched += w.contactLog.contacts.size();
    };
    std::minstd_rand rng(5);
    std::uniform_real_distribution<float> near(1480, 1520);
    for (int i = 0; i < 20000; ++i) {
        const std::size_t ia = rng() % 4, ib = (ia + 1 + rng() % 3) % 4;
        pair(ia, ib, near(rng), near(rng), near(rng), near(rng));
    }
    const float tiny = std::numeric_limits<float>::denorm_min(), nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float offsets[] = {0, -0.0f, tiny, -tiny, 1e-30f, 20, 19.99998f, 12, 14.142136f, nan, inf, -inf};
    for (std::size_t ib = 1; ib < 4; ++ib)
        for (float ox : offsets)
            for (float oy : offsets) {
                pair(0, ib, 300, 300, 300 + ox, 300 + oy);
                pair(0, ib, 0, -0.0f, ox, oy);
            }
    EXPECT_GT(touched, 2000u);
    EXPECT_EQ(hash.h, 8571989477533312558ull);
}

// Pairs of circles, boxes and doors crowded into a small square, both ways
// round, with the flags the push asks about, and the edge cases of the box
// rules (a centre on a box's edge or corner or at its centre, touching
// exactly, zero sizes, NaN and infinite places) give the contacts, pushes
// and door spins the plain rules gave: the hash was recorded from them.
TEST(ContactStep, BoxAndDoorPairsPushAsBeforeOverACrowdAndTheEdgeCases) {
    Field f;
    World& w = f.w();
    ServerObject* kinds[] = {&f.make("Ghoul", 300, 300), &f.make("Hero", 300, 300),    &f.make("Crate", 300, 300),
                             &f.make("Crate", 300, 300), &f.make("Door", 300, 300),    &f.make("Arrow", 300, 300),
                             &f.make("Lift", 300, 300),  &f.make("GameBall", 300, 300)};
    constexpr std::size_t kindCount = std::size(kinds);
    kinds[3]->shapeWidth = 30; // a long box
    kinds[3]->shapeHeight = 12;
    kinds[3]->mass = 4;
    kinds[6]->classes = OBSTACLE; // a plain 40 x 40 box
    w.contactLog.keeping = true;
    ContactPass pass{w, w.contactCandidates, f.sim.rng, 1, true};
    test::ValueHash hash;
    std::uint64_t touched = 0;
    std::minstd_rand rng(9);
    auto pair = [&](ServerObject& a, ServerObject& b, float ax, float ay, float bx, float by) {
        a.newX = ax, a.newY = ay, b.newX = bx, b.newY = by;
        a.forceX = a.forceY = b.forceX = b.forceY = 0;
        for (ServerObject* o : kinds) {
            o->doorSpin = 0;
            o->doorTouchedFrame = 0;
            o->flags &= ~STILL;
        }
        w.contactLog.clear();
        w.contactCandidates.clear();
        w.contactFrom.clear();
        w.contactHeld.clear();
        pass.pairRule(a, b);
        hash.add(static_cast<std::uint64_t>(w.contactLog.contacts.size()));
        for (const LoggedContact& e : w.contactLog.contacts) {
            hash.add(static_cast<std::uint64_t>(e.a) << 32 | e.b);
            hash.add(e.x);
            hash.add(e.y);
        }
        for (ServerObject* o : {&a, &b}) {
            hash.add(o->forceX);
            hash.add(o->forceY);
            hash.add(o->doorSpin);
            hash.add(static_cast<std::uint64_t>(o->doorTouchedFrame));
        }
        hash.add(static_cast<std::uint64_t>(w.contactCandidates.size()));
        touched += w.contactLog.contacts.size();
    };
    std::uniform_real_distribution<float> near(1480, 1520), speed(-3, 3);
    constexpr std::uint32_t pushFlags[] = {0, 0, 0, ALLOW_OVERLAP, NO_PUSH_CHARACTERS, STILL};
    for (int i = 0; i < 40000; ++i) {
        ServerObject& a = *kinds[rng() % kindCount];
        ServerObject& b = *kinds[rng() % kindCount];
        if (&a == &b)
            continue;
        for (ServerObject* o : {&a, &b}) {
            o->flags &= ~(ALLOW_OVERLAP | NO_PUSH_CHARACTERS);
            o->vx = speed(rng);
            o->vy = speed(rng);
            o->doorAngle = static_cast<std::uint16_t>(rng() % 256);
            o->doorCurrentSwing = static_cast<std::uint8_t>(rng() % 32);
        }
        const std::uint32_t flag = pushFlags[rng() % std::size(pushFlags)];
        pair(a, b, near(rng), near(rng), near(rng), near(rng));
        (rng() % 2 ? a : b).flags |= flag;
        pair(b, a, near(rng), near(rng), near(rng), near(rng));
    }
    // About a 20 x 20 box turned 45 degrees at (300, 300): its corners lie
    // 14.142136 out along the axes, its edges' middles at (+-5, +-5) x 1.414.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float offsets[] = {0,          -0.0f,      7.0710678f, -7.0710678f, 14.142136f, -14.142136f, 24.142136f,
                             24.142137f, 17.071068f, 10,         1e-30f,      nan,        inf};
    ServerObject& crate = *kinds[2];
    for (ServerObject* o : kinds)
        o->flags &= ~(ALLOW_OVERLAP | NO_PUSH_CHARACTERS);
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{7}, std::size_t{3}})
        for (float ox : offsets)
            for (float oy : offsets) {
                pair(*kinds[k], crate, 300 + ox, 300 + oy, 300, 300);
                pair(crate, *kinds[k], 300, 300, 300 + ox, 300 + oy);
            }
    // Zero sizes: a box with no width, one with neither side, a circle of no radius.
    crate.shapeWidth = 0;
    for (float ox : offsets)
        pair(*kinds[0], crate, 300 + ox, 300 - ox, 300, 300);
    crate.shapeHeight = 0;
    for (float ox : offsets)
        pair(crate, *kinds[0], 300, 300, 300 + ox, 300);
    kinds[0]->shapeRadius = 0;
    for (float ox : offsets)
        pair(*kinds[0], *kinds[3], 300 + ox, 300 + ox, 300, 300);
    EXPECT_GT(touched, 4000u);
    EXPECT_EQ(hash.h, 2582371491466511145ull);
}

TEST(ContactStep, AnObjectQueuedTwiceTakesPartOnceAndADeletedOneIsDropped) {
    Field f;
    ServerObject& g = f.make("Ghoul", 300, 300);
    ServerObject& gone = f.make("Ghoul", 600, 600);
    g.damping = gone.damping = 0;
    g.vx = gone.vx = 6;
    EXPECT_TRUE(f.w().queueContact(g));
    EXPECT_FALSE(f.w().queueContact(g));
    EXPECT_EQ(f.w().contactQueue.size(), 1u);
    EXPECT_TRUE(f.w().queueContact(gone));
    gone.deleted = 1;
    f.w().contactStep(f.sim.rng, 1, nullptr);
    EXPECT_FLOAT_EQ(g.newX, 306.0f); // five sub-steps of 0.2 frame: once, not twice
    EXPECT_FLOAT_EQ(gone.newX, 600.0f);
    EXPECT_EQ(g.inContactQueue, 0);
    EXPECT_EQ(gone.inContactQueue, 0);
    EXPECT_TRUE(f.w().contactQueue.empty());
}

TEST(ContactStep, EventsOfTheStepGoBeforeEarlierOnesAndNoPairTwice) {
    Field f;
    ServerObject& a = f.make("Ghoul", 300, 300);
    ServerObject& b = f.make("Ghoul", 310, 300);
    ServerObject& c = f.make("Ghoul", 500, 500);
    ServerObject& d = f.make("Ghoul", 510, 500);
    f.w().updateGrid(); // files and queues them
    std::vector<ContactEvent> events{{a.id, b.id, 0, 0}};
    f.w().contactStep(f.sim.rng, 1, &events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE((events[0].mover == c.id && events[0].other == d.id) ||
                (events[0].mover == d.id && events[0].other == c.id));
    EXPECT_EQ(events[1].mover, a.id); // the earlier event, last
}

TEST(ContactStep, HeldObjectsIgnoreTheirPushButFeelContacts) {
    Field f;
    ServerObject& g = f.make("Ghoul", 300, 300);
    g.damping = 0;
    g.pushX = 5;
    g.enchantments = 1u << 25; // frozen
    f.w().queueContact(g);
    f.w().contactStep(f.sim.rng, 1, nullptr);
    EXPECT_FLOAT_EQ(g.newX, 300.0f);
    g.enchantments = 0;
    f.w().queueContact(g);
    f.w().contactStep(f.sim.rng, 2, nullptr);
    EXPECT_GT(g.newX, 300.0f);
    // A creature the AI holds under the cursor neither moves nor keeps its speed.
    g.monsterData.make().stack[0].kind = 67;
    g.monsterData->top = 0;
    g.vx = 4;
    const float at = g.newX;
    f.w().queueContact(g);
    f.w().contactStep(f.sim.rng, 3, nullptr);
    EXPECT_EQ(g.newX, at);
    EXPECT_EQ(g.vx, 0.0f);

    // A still one woken in the step by a neighbour's touch joins it held too.
    Field f2;
    ServerObject& mover = f2.make("Ghoul", 300, 300);
    ServerObject& held = f2.make("Ghoul", 305, 300);
    f2.w().contactStep(f2.sim.rng, 1, nullptr); // whatever making them queued
    held.monsterData.make().stack[0].kind = 67;
    held.monsterData->top = 0;
    held.flags |= STILL;
    f2.w().moveObject(mover, nullptr, mover.x, mover.y);
    f2.w().moveObject(held, nullptr, held.x, held.y);
    f2.w().queueContact(mover);
    f2.w().contactStep(f2.sim.rng, 2, nullptr);
    EXPECT_FALSE(held.flags & STILL); // woken, so it took part
    EXPECT_EQ(held.newX, 305.0f);
    EXPECT_EQ(held.vx, 0.0f);
    EXPECT_LT(mover.newX, 300.0f); // pushed away from it
}

TEST(ContactStep, RulesOfWhoTouchesWhom) {
    Field f;
    ServerObject& a = f.make("Ghoul", 300, 300);
    ServerObject& b = f.make("Ghoul", 300, 300);
    ServerObject& door1 = f.make("Door", 300, 300);
    ServerObject& door2 = f.make("Door", 300, 300);
    EXPECT_TRUE(f.w().canCollide(a, b));
    EXPECT_FALSE(f.w().canCollide(a, a));
    EXPECT_FALSE(f.w().canCollide(door1, door2)); // doors never push doors
    // Missiles that spare their own side.
    ServerObject& arrow = f.make("Arrow", 300, 300);
    arrow.flags |= NO_COLLIDE_OWNER;
    arrow.ownerId = a.id;
    a.team = 1;
    b.team = 1;
    EXPECT_FALSE(f.w().canCollide(arrow, b)); // a team mate of the owner
    b.team = 2;
    EXPECT_TRUE(f.w().canCollide(arrow, b));
    // A team mate's missile without the flag does hit.
    arrow.flags &= ~NO_COLLIDE_OWNER;
    b.team = 1;
    EXPECT_TRUE(f.w().canCollide(arrow, b));
    // Height: a short thing and a flyer pass.
    a.flags |= SHORT;
    b.flags |= AIRBORNE;
    EXPECT_FALSE(f.w().canCollide(a, b));
    // Without a collide line nothing touches.
    a.flags &= ~SHORT;
    a.collides = 0;
    EXPECT_FALSE(f.w().canCollide(a, b));
}

TEST(ContactStep, TakingContactsAndSettling) {
    Field f;
    ServerObject& g = f.make("Ghoul", 300, 300);
    ServerObject& arrow = f.make("Arrow", 300, 300);
    EXPECT_TRUE(takesContacts(g));
    EXPECT_FALSE(takesContacts(arrow));
    g.holderId = 5;
    EXPECT_FALSE(takesContacts(g));
    g.holderId = 0;
    // At rest: marked still and not queued.
    g.x = g.newX = 300.005f;
    g.vx = 0.005f;
    f.w().settleOrRequest(g);
    EXPECT_TRUE(g.flags & STILL);
    EXPECT_EQ(g.vx, 0.0f);
    EXPECT_EQ(g.inContactQueue, 0);
    // Moving: queued.
    g.vx = 1;
    f.w().settleOrRequest(g);
    EXPECT_FALSE(g.flags & STILL);
    EXPECT_EQ(g.inContactQueue, 1);
    // Pushed away from a point: 10 x strength / mass over the distance.
    ServerObject& h = f.make("Ghoul", 310, 300);
    EXPECT_TRUE(f.w().pushAwayFrom(h, 300, 300, 1));
    EXPECT_NEAR(h.pushX, 10.0f / h.mass * 10 / 10.1f, 1e-5f);
    EXPECT_FALSE(f.w().pushAwayFrom(h, 300, 300, 1)); // queued already
}

TEST(ContactStep, CircleAgainstABoxDepths) {
    std::minstd_rand rng(1);
    // A 20 x 20 box turned 45 degrees at the origin: its corners lie 14.14 out
    // along the axes.
    BoxDepth side = circleBoxDepth(0, 0, 20, 20, 10, 10, 5, rng); // beyond the +u edge
    EXPECT_NEAR(side.depth, 5 - (14.142136f - 10), 1e-3f);
    EXPECT_NEAR(side.nx, 0.70710677f, 1e-6f);
    EXPECT_NEAR(side.ny, 0.70710677f, 1e-6f);
    BoxDepth corner = circleBoxDepth(0, 0, 20, 20, 17, 0, 5, rng); // beyond the corner at (14.14, 0)
    EXPECT_NEAR(corner.depth, 5 - (17 - 14.142136f), 1e-3f);
    EXPECT_NEAR(corner.nx, 1.0f, 1e-5f);
    BoxDepth apart = circleBoxDepth(0, 0, 20, 20, 30, 0, 5, rng);
    EXPECT_LT(apart.depth, 0);
    BoxDepth inside = circleBoxDepth(0, 0, 20, 20, 0, 0, 5, rng); // centres coincide: a drawn nudge
    EXPECT_NEAR(inside.depth, 0.1f, 1e-6f);
    EXPECT_NEAR(std::fabs(inside.nx) + std::fabs(inside.ny), 1.0f, 1e-6f);

    ServerObject box;
    box.shapeKind = 3;
    box.shapeWidth = box.shapeHeight = 20;
    EXPECT_TRUE(boxCrossesSegment(box, 0, 0, 5, 5));
    EXPECT_FALSE(boxCrossesSegment(box, 0, 0, 10, 10));
    EXPECT_FALSE(boxCrossesSegment(box, 0, 0, std::nanf(""), 0));
}

// The depth and normal of a circle against a box, normals out of reach
// included (the probes read them), over crowded random cases in every
// region and at the edges of each choice of region, side and sign: the
// hash was recorded from the rule that branched on each choice.
TEST(ContactStep, CircleBoxDepthsAsBeforeOverACrowdAndTheEdgeCases) {
    std::minstd_rand cases(7), rng(3);
    test::ValueHash hash;
    auto add = [&](float bx, float by, float w, float h, float cx, float cy, float r) {
        const BoxDepth d = circleBoxDepth(bx, by, w, h, cx, cy, r, rng);
        hash.add(d.depth);
        hash.add(d.nx);
        hash.add(d.ny);
    };
    // Crowded boxes of every size (none, thin, wide) with circles all round
    // and inside them.
    std::uniform_real_distribution<float> place(-3000, 3000), near(-40, 40), size(0, 50), radius(0, 15);
    for (int i = 0; i < 80000; ++i) {
        const float bx = place(cases), by = place(cases);
        add(bx, by, size(cases), size(cases), bx + near(cases), by + near(cases), radius(cases));
    }
    // The choices' edges: centres on the box's edge lines, in it, at a
    // corner; signed zeros, NaN and infinite offsets; sizes of zero, below
    // zero and NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float offsets[] = {0, -0.0f, 3, 7.0710678f, 10, 14.142136f, -14.142136f, 17, 30, nan, inf, -inf, 1e30f};
    const float sizes[] = {0, -0.0f, 20, -4, nan};
    for (float ox : offsets)
        for (float oy : offsets)
            for (float s : sizes) {
                add(0, 0, s, 20, ox, oy, 5);
                add(0, 0, 20, s, ox, oy, 5);
                add(300, -200, s, s, 300 + ox, -200 + oy, 5);
                add(0, 0, 20, 20, ox, oy, s);
            }
    EXPECT_EQ(hash.h, 8729980184913955119ull);
}

TEST(ContactStep, ElevatorsCarryAndFlyersTouchOnlyWhatTheirListNames) {
    struct Seams : SoundRecording {
        std::uint32_t allowed = 0;
        bool flyerMayTouch(World&, const ServerObject&, std::uint32_t id) override { return id == allowed; }
    };
    Field f;
    Seams seams;
    f.w().seams = &seams;
    ServerObject& lift = f.make("Lift", 300, 300);
    ServerObject& g = f.make("Ghoul", 302, 300);
    lift.elevatorLevel = 0;
    f.w().updateGrid();
    f.w().contactStep(f.sim.rng, 1, nullptr);
    EXPECT_FLOAT_EQ(g.z, 4.0f); // kept at the elevator's level plus 4
    EXPECT_TRUE(g.flags & ON_OBJECT);
    // Below a raised elevator it is a solid body: pushed out.
    g.z = 0;
    g.flags &= ~ON_OBJECT;
    lift.elevatorLevel = 40;
    f.w().queueContact(g);
    f.w().contactStep(f.sim.rng, 2, nullptr);
    EXPECT_FLOAT_EQ(g.z, 0.0f);
    EXPECT_GT(g.newX, 302.0f);
    // A flying monster touches it only when its list names it.
    g.flags |= AIRBORNE;
    EXPECT_FALSE(f.w().canCollide(g, lift));
    EXPECT_FALSE(f.w().canCollide(lift, g));
    seams.allowed = lift.id;
    EXPECT_TRUE(f.w().canCollide(g, lift));
}

TEST(ContactStep, HoleFloorTellsGroundCreaturesEveryFrame) {
    Field f;
    World& w = f.w();
    w.floor.assign(floorGridSize * floorGridSize, FloorCell{});
    for (FloorCell& c : w.floor)
        c.top.kind = c.bottom.kind = 6;
    ServerObject& g = f.make("Ghoul", 300, 300);
    ServerObject& flyer = f.make("Ghoul", 500, 500);
    flyer.flags |= AIRBORNE;
    g.vx = flyer.vx = 1;
    int holeFrames = 0;
    for (int frame = 0; frame < 3; ++frame) {
        g.vx = flyer.vx = 1;
        f.sim.step();
        std::size_t ground = 0, air = 0;
        for (const ContactEvent& e : f.sim.frameContacts) {
            ground += e.mover == g.id && e.other == holeContactId;
            air += e.mover == flyer.id && e.other == holeContactId;
        }
        EXPECT_LE(ground, 1u);
        EXPECT_EQ(air, 0u);
        holeFrames += static_cast<int>(ground);
    }
    EXPECT_EQ(holeFrames, 3);
}

TEST(ContactStep, CreatureWalkingIntoATouchSecretWallOpensIt) {
    Field f;
    f.load(diagonalWall());
    WallCell* wall = f.w().wallCell(6, 6);
    ASSERT_NE(wall, nullptr);
    wall->secret = 1;
    wall->state = 1;
    wall->secretFlags = 0x2;
    ServerObject& crate = f.make("Crate", 158, 140); // not a creature: nothing opens
    crate.vx = -3;
    crate.vy = 3;
    for (int frame = 0; frame < 10; ++frame)
        f.sim.step();
    EXPECT_EQ(wall->state, 1);
    f.w().deleteObject(crate);
    f.sim.step();
    ServerObject& g = f.make("Ghoul", 158, 140); // about 12.7 from the wall in cell (6, 6)
    for (int frame = 0; frame < 10 && wall->state == 1; ++frame) {
        g.vx = -3;
        g.vy = 3;
        f.sim.step();
    }
    EXPECT_EQ(wall->state, 4);
    EXPECT_EQ(f.seams.count("SecretWallOpen"), 1u);
}

// A door hinged at (85, 85) shut along direction 0: its leaf runs to (62, 62).
qor::testdata::MapBuilder doorMap() {
    qor::testdata::MapBuilder b;
    b.addWall(3, 3, 0);
    auto& door = b.addObject("Door", 3, 85, 85);
    door.data = test::doorData(0, 0);
    return b;
}

// Puts `o` against the middle of the door's leaf, on the side below the
// shut leaf, moving slowly into it: a steady lean.
void lean(Field& f, const ServerObject& door, ServerObject& o) {
    const DirectionVector u = directionVector(static_cast<std::uint8_t>((door.doorAngle + 160) & 0xFF));
    const float nx = -u.y, ny = u.x;
    o.x = o.newX = o.frameStartX = door.x + 16 * u.x + 8 * nx;
    o.y = o.newY = o.frameStartY = door.y + 16 * u.y + 8 * ny;
    o.vx = -nx;
    o.vy = -ny;
    f.w().moveObject(o, nullptr, o.x, o.y);
}

TEST(DoorFrame, PushedOpenStopsTwelveStepsFromShutAndSwingsBackWithItsSound) {
    Field f;
    f.load(doorMap());
    ServerObject* door = f.byType("Door");
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->doorDirection, 0);
    // A ghoul leaning on the leaf from below the line y = x.
    ServerObject& g = f.make("Ghoul", 80, 66);
    for (int frame = 0; frame < 120; ++frame) {
        lean(f, *door, g);
        f.sim.step();
        const int off = ((door->doorCurrentSwing - door->doorDirection) + 32) % 32;
        const int steps = off <= 16 ? off : 32 - off;
        ASSERT_LE(steps, 12) << "frame " << frame;
    }
    EXPECT_EQ(door->doorCurrentSwing, (0 - 12 + 32) % 32); // pushed the far way round, and stopped
    EXPECT_EQ(f.seams.count("OpenWoodenDoor"), 1u);
    EXPECT_EQ(f.seams.count("CloseWoodenDoor"), 0u);

    // Left alone: after more than 15 untouched frames it swings back, 2 angle
    // steps a frame, and sounds as it shuts.
    f.w().deleteObject(g);
    const std::uint8_t open = door->doorCurrentSwing;
    for (int frame = 0; frame < 16; ++frame)
        f.sim.step();
    EXPECT_EQ(door->doorCurrentSwing, open);
    int frames = 0;
    while (door->doorCurrentSwing != door->doorDirection && frames < 100) {
        f.sim.step();
        ++frames;
    }
    EXPECT_EQ(door->doorCurrentSwing, door->doorDirection);
    EXPECT_NEAR(frames, 12 * 8 / 2, 5);
    f.sim.step();
    EXPECT_EQ(f.seams.count("CloseWoodenDoor"), 1u);
    // Shut again, it leaves the update list.
    f.sim.step();
    EXPECT_EQ(f.seams.count("CloseWoodenDoor"), 1u);
}

TEST(DoorFrame, TeamGateRefusesAnotherTeamAtMostEveryThirtyFrames) {
    Field f;
    f.load(doorMap());
    ServerObject* gate = f.byType("Door");
    ASSERT_NE(gate, nullptr);
    gate->team = 1;
    ServerObject& hero = f.make("Hero", 80, 66);
    hero.playerData.make();
    hero.team = 2;
    std::vector<int> told;
    for (int frame = 0; frame < 75; ++frame) {
        lean(f, *gate, hero);
        const std::size_t before = f.w().clientMessages.size();
        f.sim.step();
        for (std::size_t i = before; i < f.w().clientMessages.size(); ++i)
            if (f.w().clientMessages[i].target == hero.id)
                told.push_back(static_cast<int>(f.w().frame));
        ASSERT_EQ(gate->doorCurrentSwing, gate->doorDirection);
    }
    ASSERT_GE(told.size(), 2u);
    EXPECT_LE(told.size(), 3u);
    for (std::size_t i = 1; i < told.size(); ++i)
        EXPECT_GE(told[i] - told[i - 1], 30);
    // The message is an inform carrying the gate's string-table key, which
    // the client looks up itself.
    const std::vector<std::uint8_t>& notice = f.w().clientMessages.back().bytes;
    ASSERT_GE(notice.size(), 3u);
    EXPECT_EQ(notice[0], 0xA9);
    EXPECT_EQ(notice[1], 15);
    EXPECT_TRUE(carriesText(notice, "objcoll.c:GateLockedMechanism"));
    EXPECT_EQ(notice.back(), 0);
    // A team mate opens it.
    hero.team = 1;
    for (int frame = 0; frame < 10; ++frame) {
        lean(f, *gate, hero);
        f.sim.step();
    }
    EXPECT_NE(gate->doorCurrentSwing, gate->doorDirection);
}

TEST(DoorFrame, DoorWithAnOwnerSwingsOnlyForIt) {
    for (const char* type : {"Ghoul", "Crate"}) { // a circle and a box
        SCOPED_TRACE(type);
        Field f;
        f.load(doorMap());
        ServerObject* door = f.byType("Door");
        ASSERT_NE(door, nullptr);
        ServerObject& g = f.make(type, 80, 66);
        door->ownerId = g.id + 1000;
        door->timer = 1000000; // held for its owner (a lapsed hold frees the door)
        for (int frame = 0; frame < 20; ++frame) {
            lean(f, *door, g);
            f.sim.step();
        }
        EXPECT_EQ(door->doorCurrentSwing, door->doorDirection);
        EXPECT_GT(f.eventsBetween(g.id, door->id), 0u); // touching all the same
        door->ownerId = g.id;
        for (int frame = 0; frame < 20; ++frame) {
            lean(f, *door, g);
            f.sim.step();
        }
        EXPECT_NE(door->doorCurrentSwing, door->doorDirection);
    }
}

TEST(ContactProbes, PressedDeeperIntoWallsAndObjects) {
    Field f;
    f.load(diagonalWall());
    ServerObject& g = f.make("Ghoul", 200, 185); // 10.6 from the wall: clear
    g.frameStartX = 200;
    g.frameStartY = 185;
    EXPECT_FALSE(f.w().wallPressedDeeper(g));
    g.x = 200;
    g.y = 192; // 5.7 from the wall
    EXPECT_TRUE(f.w().wallPressedDeeper(g));
    g.frameStartY = 193; // it was deeper before
    EXPECT_FALSE(f.w().wallPressedDeeper(g));

    ServerObject& h = f.make("Ghoul", 400, 400);
    ServerObject& k = f.make("Ghoul", 420, 400);
    f.w().updateGrid();
    h.x = 405;
    EXPECT_TRUE(f.w().objectPressedDeeper(h));
    h.frameStartX = 406;
    EXPECT_FALSE(f.w().objectPressedDeeper(h));
    k.flags |= ALLOW_OVERLAP;
    h.frameStartX = 400;
    EXPECT_FALSE(f.w().objectPressedDeeper(h));
}

TEST(SubStep, MonsterMovesPartWayBetweenFramesAndIsPutBack) {
    struct Seams : SoundRecording {
        float seenAtProjectiles = -1;
        ServerObject* watched = nullptr;
        void projectileFrame(Fight&) override {
            if (watched)
                seenAtProjectiles = watched->x;
        }
    } seams;
    qor::things::ThingDb things = contactThings();
    Simulation sim{things, test::testOptions(3, &seams)};
    sim.world->seams = &seams;
    ServerObject& g = *sim.world->createObject(things, "Ghoul", 100, 100);
    g.updating = 1;
    sim.step(); // a full frame: it stands still
    ASSERT_EQ(g.x, 100.0f);
    g.vx = 6;
    g.frameStartX = 100;
    sim.step();
    EXPECT_FLOAT_EQ(g.x, 102.0f);
    EXPECT_FLOAT_EQ(g.y, 100.0f);
    sim.step();
    EXPECT_FLOAT_EQ(g.x, 104.0f);
    EXPECT_EQ(sim.subStepMoved, (std::vector<std::uint32_t>{g.id, g.id}));
    seams.watched = &g;
    sim.step(); // the next frame starts from where the last one ended
    EXPECT_FLOAT_EQ(seams.seenAtProjectiles, 100.0f);
    EXPECT_TRUE(sim.subStepMoved.empty());

    // Paused, held or destroyed: nothing moves between frames.
    const float start = g.frameStartX;
    sim.world->flags |= world_flag::Paused;
    sim.seams().motion->subStep(sim, 1, 3);
    EXPECT_EQ(g.x, g.frameStartX);
    sim.world->flags &= ~world_flag::Paused;
    g.holderId = 1;
    sim.seams().motion->subStep(sim, 1, 3);
    EXPECT_EQ(g.x, start);
    g.holderId = 0;
    g.flags |= DESTROYED;
    sim.seams().motion->subStep(sim, 1, 3);
    EXPECT_EQ(g.x, start);
}

TEST(SubStep, LeadingPointBeyondAWallOrADeeperPushKeepsThePlace) {
    Field f;
    f.load(diagonalWall());
    // 12 units below the wall, moving at it: the leading point (radius 10)
    // of the first third of the way lies beyond the line.
    ServerObject& g = f.make("Ghoul", 200, 183);
    g.updating = 1;
    f.w().objectGrid.enterUpdateList(g);
    g.vx = -9;
    f.sim.seams().motion->subStep(f.sim, 1, 3);
    EXPECT_EQ(g.x, 200.0f);
    EXPECT_TRUE(f.sim.subStepMoved.empty());
    // Away from the wall it moves; into another object more deeply than at
    // the frame start it is put back.
    g.vx = 9;
    f.sim.seams().motion->subStep(f.sim, 1, 3);
    EXPECT_FLOAT_EQ(g.x, 203.0f);
    ServerObject& other = f.make("Ghoul", 222, 183);
    f.w().moveObject(other, nullptr, other.x, other.y);
    g.x = g.frameStartX;
    f.sim.subStepMoved.clear();
    f.sim.seams().motion->subStep(f.sim, 1, 3);
    EXPECT_EQ(g.x, 200.0f);
    EXPECT_TRUE(f.sim.subStepMoved.empty());
}

TEST(ContactStep, NonFinitePositionsStayInsideTheGridsAndEnd) {
    Field f;
    f.load(diagonalWall());
    const float bad[] = {
        std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 3e38f, -3e38f,
        1e10f};
    std::minstd_rand pick(7);
    for (int round = 0; round < 200; ++round) {
        const float x = (pick() % 3 == 0) ? bad[pick() % 6] : static_cast<float>(pick() % 6000) - 100;
        const float y = (pick() % 3 == 0) ? bad[pick() % 6] : static_cast<float>(pick() % 6000) - 100;
        ServerObject& g = f.make((round & 1) ? "Ghoul" : "Crate", 150, 140);
        g.vx = (pick() % 4 == 0) ? bad[pick() % 6] : 5;
        g.newX = g.x = x;
        g.newY = g.y = y;
        g.frameStartX = (pick() % 2) ? x : 150;
        g.frameStartY = y;
        f.w().queueContact(g);
        f.w().contactStep(f.sim.rng, 1, nullptr);
        (void)f.w().wallPressedDeeper(g);
        (void)f.w().objectPressedDeeper(g);
        f.w().objectGrid.enterUpdateList(g);
        f.sim.seams().motion->subStep(f.sim, 1, 2);
        const GridBox* box = f.w().objectGrid.boxOf(g);
        if (box && f.w().objectGrid.isLinked(g)) {
            EXPECT_GE(gridCellOf(g.newX), 0);
            EXPECT_LT(gridCellOf(g.newX), gridCells);
        }
        f.w().deleteObject(g);
        f.w().removeDeletedObjects(nullptr);
    }
    // Against the plain per-edge conversion, over boxes on, across and far
    // beyond the grid's edges and cell lines, with infinite and NaN edges.
    auto plainCells = [](const GridBox& b) {
        auto cell = [](float c) -> std::int32_t {
            const float p = c * wallCellScale;
            if (!(p > -2.0f))
                return -2;
            return static_cast<std::int32_t>(std::min(p, 1000.0f));
        };
        WallCellRange r;
        if (std::isnan(b.minX) || std::isnan(b.minY) || std::isnan(b.maxX) || std::isnan(b.maxY))
            return r;
        r.x0 = std::max(cell(b.minX), 0);
        r.y0 = std::max(cell(b.minY), 0);
        r.x1 = std::min(cell(b.maxX), wallGridSize - 1);
        r.y1 = std::min(cell(b.maxY), wallGridSize - 1);
        return r;
    };
    const float edges[] = {-std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity(),
                           std::nanf(""),
                           -3e38f,
                           3e38f,
                           -46.0f,
                           -23.0f,
                           -22.99f,
                           -0.0f,
                           23.0f * 255,
                           23.0f * 256,
                           23.0f * 256 - 0.001f,
                           23.0f * 1000,
                           23.0f * 1001};
    for (int round = 0; round < 20000; ++round) {
        auto coordinate = [&] {
            switch (pick() % 4) {
                case 0:
                    return edges[pick() % std::size(edges)];
                case 1:
                    return 23.0f * static_cast<float>(static_cast<int>(pick() % 300) - 20);
                default:
                    return static_cast<float>(static_cast<int>(pick() % 700000) - 50000) * 0.01f;
            }
        };
        const GridBox b{coordinate(), coordinate(), coordinate(), coordinate()};
        const WallCellRange fast = wallCellsUnder(b), plain = plainCells(b);
        ASSERT_EQ(fast.empty(), plain.empty()) << b.minX << " " << b.minY << " " << b.maxX << " " << b.maxY;
        if (!plain.empty()) {
            ASSERT_EQ(fast.x0, plain.x0) << b.minX;
            ASSERT_EQ(fast.y0, plain.y0) << b.minY;
            ASSERT_EQ(fast.x1, plain.x1) << b.maxX;
            ASSERT_EQ(fast.y1, plain.y1) << b.maxY;
        }
    }
    const WallCellRange none = wallCellsUnder({std::nanf(""), 0, 10, 10});
    EXPECT_TRUE(none.empty());
    const WallCellRange far = wallCellsUnder({-3e38f, -3e38f, 3e38f, 3e38f});
    EXPECT_EQ(far.x0, 0);
    EXPECT_EQ(far.x1, wallGridSize - 1);
}

} // namespace
} // namespace qor::server
