// The contact step over crowded random worlds gives the same pushes, the
// same positions and the same contacts in the same order as it gave before
// its grid walk and pair tests were made faster: the hashes below were
// recorded from the plain code.
#include "server/motion/contact_rules.h"
#include "server/tests/value_hash.h"
#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace qor::server {
namespace {

using namespace object_flag;
using namespace object_class;

qor::things::ThingDb crowdThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 10", "COLLIDE = MonsterCollide", "HEALTH = 20", "MASS = 3"});
    b.addTypeOfClass("Imp", "MONSTER", {"EXTENT = CIRCLE 6", "COLLIDE = MonsterCollide", "HEALTH = 10"});
    b.addTypeOfClass("Crate", "OBSTACLE", {"EXTENT = BOX 20 20", "COLLIDE = CrateCollide", "MASS = 5"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10", "COLLIDE = PlayerCollide"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40", "COLLIDE = DoorCollide", "UPDATE = DoorUpdate"});
    b.addTypeOfClass("Lift", "ELEVATOR", {"EXTENT = BOX 40 40", "COLLIDE = ElevatorCollide"});
    b.addTypeOfClass("Flame", "FIRE", {"EXTENT = CIRCLE 8", "COLLIDE = FireCollide"});
    b.addTypeOfClass("Marker", "OBSTACLE", {"EXTENT = CENTER", "COLLIDE = CrateCollide"});
    return b.parsed();
}

using Hash = test::ValueHash;

// A crowd inside a ring of walls, pulled to the middle each frame, some of
// its members with the flags the pair rules ask about.
struct Crowd {
    qor::things::ThingDb things = crowdThings();
    Simulation sim{things, test::testOptions()};
    std::vector<ServerObject*> objects;
    std::minstd_rand rng;
    static constexpr float middle = 1500;

    explicit Crowd(unsigned seed, int people, bool oddFlags) : rng(seed) {
        World& w = *sim.world;
        for (std::int32_t c = 55; c <= 75; ++c)
            for (auto [x, y] : {std::pair{c, 55}, std::pair{c, 75}, std::pair{55, c}, std::pair{75, c}})
                if (((x + y) & 1) == 0)
                    w.makeWallCell(x, y).first->facing = static_cast<std::uint8_t>((x == 55 || x == 75) ? 0 : 1);
        auto at = [&] { return std::uniform_real_distribution<float>(middle - 200, middle + 200)(rng); };
        const char* kinds[] = {"Ghoul", "Ghoul", "Ghoul", "Imp", "Crate", "Hero", "Door", "Lift", "Flame", "Marker"};
        for (int i = 0; i < people; ++i) {
            const char* kind = kinds[rng() % std::size(kinds)];
            ServerObject* o = w.createObject(things, kind, at(), at());
            if (o->classes & DOOR) {
                o->doorDirection = o->doorCurrentSwing = o->doorShownSwing = static_cast<std::uint8_t>(rng() % 32);
                o->doorAngle = static_cast<std::uint16_t>(o->doorDirection * 8);
            }
            if (oddFlags && rng() % 4 == 0) {
                constexpr std::uint32_t odd[] = {ALLOW_OVERLAP,      AIRBORNE,         SHORT,     BELOW, FALLING,
                                                 NO_PUSH_CHARACTERS, NO_COLLIDE_OWNER, NO_COLLIDE};
                o->flags |= odd[rng() % std::size(odd)];
            }
            objects.push_back(o);
        }
        w.updateGrid();
    }

    // One frame; the hash takes every contact in order and every position.
    void frame(std::uint32_t number, Hash& hash) {
        World& w = *sim.world;
        for (ServerObject* o : objects) {
            o->pushX = (middle - o->x) * 0.01f;
            o->pushY = (middle - o->y) * 0.01f;
            w.queueContact(*o);
        }
        std::vector<ContactEvent> events;
        w.contactStep(sim.rng, number, &events);
        for (const ContactEvent& e : events) {
            hash.add(static_cast<std::uint64_t>(e.mover) << 32 | e.other);
            hash.add(e.x);
            hash.add(e.y);
        }
        for (ServerObject* o : objects) {
            o->x = o->frameStartX = o->newX;
            o->y = o->frameStartY = o->newY;
            o->pushX = o->pushY = 0;
            hash.add(o->x);
            hash.add(o->y);
            hash.add(o->vx);
            hash.add(o->vy);
        }
    }
};

TEST(CrowdedContactOrder, CrowdedStepsGiveTheContactsAndPositionsTheyGaveBefore) {
    struct Case {
        unsigned seed;
        int people;
        bool oddFlags;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {1, 400, false, 4903756875401676331ull},
        {2, 600, true, 6494521138210718184ull},
        {3, 250, true, 368440220280643736ull},
    };
    for (const Case& c : cases) {
        Crowd crowd(c.seed, c.people, c.oddFlags);
        Hash hash;
        for (std::uint32_t f = 1; f <= 40; ++f)
            crowd.frame(f, hash);
        EXPECT_EQ(hash.h, c.hash) << "seed " << c.seed;
    }
}

// Which pairs may touch, over objects of every kind with every mix of the
// flags the rules ask about.
TEST(CrowdedContactOrder, WhoMayTouchWhomIsAnsweredAsBefore) {
    Crowd crowd(7, 160, false);
    constexpr std::uint32_t flags[] = {
        ALLOW_OVERLAP, AIRBORNE, SHORT, BELOW, FALLING, NO_COLLIDE, DESTROYED, NO_COLLIDE_OWNER, NO_PUSH_CHARACTERS};
    for (ServerObject* o : crowd.objects) {
        for (std::uint32_t f : flags)
            if (crowd.rng() % 5 == 0)
                o->flags |= f;
        if (crowd.rng() % 17 == 0)
            o->collides = 0;
    }
    World& w = *crowd.sim.world;
    Hash hash;
    std::uint64_t yes = 0;
    for (ServerObject* a : crowd.objects)
        for (ServerObject* b : crowd.objects) {
            const bool may = w.canCollide(*a, *b);
            yes += may ? 1 : 0;
            hash.add(static_cast<std::uint64_t>(may));
        }
    EXPECT_GT(yes, 0u);
    EXPECT_EQ(hash.h, 478908218917242467ull);
}

} // namespace
} // namespace qor::server
