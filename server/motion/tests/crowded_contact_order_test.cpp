// The contact step over crowded random worlds gives the same pushes, the
// same positions and the same contacts in the same order as it gave before
// its grid walk and pair tests were made faster: the hashes below were
// recorded from the plain code.
#include "server/motion/contact_rules.h"
#include "server/rules/seam_overrides.h"
#include "server/tests/value_hash.h"
#include "server/tests/world_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <span>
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
    b.addTypeOfClass("Teleporter", "TRANSPORTER", {"EXTENT = CIRCLE 8", "COLLIDE = TeleportCollide"});
    b.addTypeOfClass("Pit", "HOLE", {"EXTENT = BOX 24 24", "COLLIDE = PitCollide"});
    b.addTypeOfClass("BlackPowder", "OBSTACLE", {"EXTENT = CIRCLE 6", "COLLIDE = CrateCollide", "MASS = 2"});
    b.addTypeOfClass("Trigger", "TRIGGER", {"EXTENT = BOX 20 20", "COLLIDE = TriggerCollide"});
    b.addTypeOfClass("Pentagram", "OBSTACLE", {"EXTENT = CIRCLE 12", "COLLIDE = PentagramCollide"});
    b.addTypeOfClass("TelekinesisHand", "MONSTER", {"EXTENT = CIRCLE 5", "COLLIDE = MonsterCollide"});
    return b.parsed();
}

const char* const plainKinds[] = {"Ghoul", "Ghoul", "Ghoul", "Imp", "Crate", "Hero", "Door", "Lift", "Flame", "Marker"};
constexpr std::uint32_t plainOddFlags[] = {ALLOW_OVERLAP,      AIRBORNE,         SHORT,     BELOW, FALLING,
                                           NO_PUSH_CHARACTERS, NO_COLLIDE_OWNER, NO_COLLIDE};

// Every kind who may touch whom asks about, flyers over the ground things
// among them.
const char* const mixedKinds[] = {"Ghoul",          "Ghoul",      "Imp", "Crate",       "Hero",    "Door",
                                  "Flame",          "Teleporter", "Pit", "BlackPowder", "Trigger", "Pentagram",
                                  "TelekinesisHand"};
constexpr std::uint32_t mixedOddFlags[] = {AIRBORNE, AIRBORNE, AIRBORNE, NO_COLLIDE_OWNER, NO_COLLIDE_OWNER,
                                           SHORT,    BELOW,    FALLING,  ALLOW_OVERLAP,    NO_PUSH_CHARACTERS};

// A flyer touches the ground things whose ids are not multiples of three.
class FlyerList : public SeamOverrides {
public:
    std::uint64_t asked = 0;
    bool flyerMayTouch(World&, const ServerObject&, std::uint32_t id) override {
        ++asked;
        return id % 3 != 0;
    }
};

using Hash = test::ValueHash;

// A crowd inside a ring of walls, pulled to the middle each frame, some of
// its members with the flags the pair rules ask about.
struct Crowd {
    qor::things::ThingDb things = crowdThings();
    FlyerList flyers;
    Simulation sim;
    std::vector<ServerObject*> objects;
    std::minstd_rand rng;
    static constexpr float middle = 1500;

    // With `mixed`, the kinds and flags of the mixed lists, three teams and
    // the flyer list; else the plain lists and the default rules.
    explicit Crowd(unsigned seed, int people, bool oddFlags, bool mixed = false)
        : sim(things, test::testOptions(1, mixed ? &flyers : nullptr)), rng(seed) {
        using Kinds = std::span<const char* const>;
        using Flags = std::span<const std::uint32_t>;
        const Kinds kinds = mixed ? Kinds(mixedKinds) : Kinds(plainKinds);
        const Flags odd = mixed ? Flags(mixedOddFlags) : Flags(plainOddFlags);
        World& w = *sim.world;
        for (std::int32_t c = 55; c <= 75; ++c)
            for (auto [x, y] : {std::pair{c, 55}, std::pair{c, 75}, std::pair{55, c}, std::pair{75, c}})
                if (((x + y) & 1) == 0)
                    w.makeWallCell(x, y).first->facing = static_cast<std::uint8_t>((x == 55 || x == 75) ? 0 : 1);
        auto at = [&] { return std::uniform_real_distribution<float>(middle - 200, middle + 200)(rng); };
        for (int i = 0; i < people; ++i) {
            const char* kind = kinds[rng() % kinds.size()];
            ServerObject* o = w.createObject(things, kind, at(), at());
            if (o->classes & DOOR) {
                o->doorDirection = o->doorCurrentSwing = o->doorShownSwing = static_cast<std::uint8_t>(rng() % 32);
                o->doorAngle = static_cast<std::uint16_t>(o->doorDirection * 8);
            }
            if (oddFlags && rng() % 4 == 0)
                o->flags |= odd[rng() % odd.size()];
            if (mixed)
                o->team = static_cast<std::uint8_t>(i % 3);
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

// The same over a crowd of every kind the rules of who may touch whom ask
// about: transporters and holes among flyers, fire by black powder, owners'
// teams, triggers, a pentagram and telekinetic hands.
TEST(CrowdedContactOrder, MixedKindsGiveTheContactsAndPositionsTheyGaveBefore) {
    struct Case {
        unsigned seed;
        int people;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {11, 500, 10535094925218136803ull},
        {12, 300, 15678243238972932523ull},
    };
    for (const Case& c : cases) {
        Crowd crowd(c.seed, c.people, true, true);
        Hash hash;
        for (std::uint32_t f = 1; f <= 40; ++f)
            crowd.frame(f, hash);
        EXPECT_GT(crowd.flyers.asked, 0u) << "seed " << c.seed; // the flyer rule is met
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

// Where one side of a pair is plain for the rules, the short answer is who
// may touch whom's, over every kind and mix of flags, both ways round.
TEST(CrowdedContactOrder, APlainSideGetsTheFullRulesAnswer) {
    Crowd crowd(13, 300, true, true);
    World& w = *crowd.sim.world;
    constexpr std::uint32_t flags[] = {ALLOW_OVERLAP, AIRBORNE, SHORT, BELOW, FALLING, NO_COLLIDE_OWNER};
    for (ServerObject* o : crowd.objects)
        if (crowd.rng() % 3 == 0)
            o->flags |= flags[crowd.rng() % std::size(flags)];
    const HandlerAtom* pentagram = handlerAtom("PentagramCollide");
    const HandlerAtom* hand = handlerAtom("TelekinesisHand");
    auto plain = [&](const ServerObject& o) {
        return !(o.flags & (BELOW | ALLOW_OVERLAP | AIRBORNE | FALLING | SHORT | NO_COLLIDE_OWNER)) &&
               !(o.classes & (DOOR | FIRE | ELEVATOR | ELEVATOR_SHAFT)) && o.collideAtom != pentagram &&
               o.typeAtom != hand;
    };
    std::uint64_t pairs = 0, yes = 0;
    for (ServerObject* p : crowd.objects) {
        if (!plain(*p))
            continue;
        for (ServerObject* o : crowd.objects) {
            if (o == p || plain(*o))
                continue;
            const bool forward = mayTouchPlain(w, *o, *p, true), backward = mayTouchPlain(w, *o, *p, false);
            EXPECT_EQ(forward, w.canCollide(*o, *p)) << o->id << " " << p->id;
            EXPECT_EQ(backward, w.canCollide(*p, *o)) << p->id << " " << o->id;
            ++pairs;
            yes += (forward ? 1 : 0) + (backward ? 1 : 0);
        }
    }
    EXPECT_GT(pairs, 1000u);
    EXPECT_LT(yes, 2 * pairs); // some pairs are refused
    EXPECT_GT(crowd.flyers.asked, 0u);
}

} // namespace
} // namespace qor::server
