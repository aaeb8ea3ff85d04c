// Who is hostile to whom over a crowd of mixed objects: every ordered pair's
// answer folded into one number, recorded from a plain reading of the rules,
// so that a faster reading must give the same table.

#include "server/tests/world_fixture.h"

#include "server/world/monster_data.h"
#include "server/world/player_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace qor::server {
namespace {

using test::makeThings;
using test::testOptions;
using namespace object_class;

struct Table {
    std::uint64_t hash = 1469598103934665603ull;
    int enemies = 0;
};

// A crowd where every special case of the rules turns up several times:
// players, monsters and generators in any mix, the kinds with rules of their
// own, teams, owner chains (some looping), charms, morphs and observers.
Table hostilityTable(std::uint32_t seed, bool quest) {
    const qor::things::ThingDb things = makeThings();
    Simulation sim{things, testOptions()};
    World& w = *sim.world;
    if (quest)
        w.flags |= world_flag::Quest;
    else
        w.flags &= ~world_flag::Quest;
    std::mt19937 rng(seed);
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    static constexpr const char* kinds[] = {"",    "FishBig", "FishSmall", "GreenFrog",
                                            "Rat", "Polyp",   "WillOWisp", "Ghoul"};
    std::vector<ServerObject*> crowd;
    for (int i = 0; i < 96; ++i) {
        ServerObject& o = *w.createObject(things, pick(3) == 0 ? "Hero" : "Ghoul", 100, 100);
        const std::uint32_t kind = pick(10);
        o.typeAtom = kind < 8 ? (kinds[kind][0] ? handlerAtom(kinds[kind]) : nullptr) : o.typeAtom;
        o.classes = 0;
        if (pick(2))
            o.classes |= PLAYER;
        if (pick(3) != 0)
            o.classes |= MONSTER;
        if (pick(6) == 0)
            o.classes |= MONSTERGENERATOR;
        o.subclasses = 0;
        if (pick(6) == 0)
            o.subclasses |= monster_subclass::FEMALE_NPC;
        if (pick(6) == 0)
            o.subclasses |= monster_subclass::SHOPKEEPER;
        o.team = static_cast<std::uint8_t>(pick(4) == 0 ? 1 + pick(2) : 0);
        if (pick(8) == 0)
            o.enchantments |= 1u << enchant::CHARMING;
        if (pick(2)) {
            MonsterData& m = o.monsterData.make();
            if (pick(10) == 0)
                m.status |= monster_status::MORPHED;
            m.top = static_cast<std::int32_t>(pick(3)) - 1;
            for (std::int32_t k = 0; k <= m.top; ++k)
                m.stack[static_cast<std::size_t>(k)].kind = pick(2) ? ai::ACTION_FIGHT : ai::ACTION_GUARD;
        }
        if (pick(4) == 0)
            o.playerData.make().stateFlags = pick(3) == 0 ? 0x1u : 0u;
        crowd.push_back(&o);
    }
    for (ServerObject* o : crowd)
        if (pick(3) == 0)
            o->ownerId = pick(10) == 0 ? 999999 : crowd[pick(static_cast<std::uint32_t>(crowd.size()))]->id;
    Table t;
    for (ServerObject* a : crowd)
        for (ServerObject* b : crowd) {
            const bool enemy = w.isEnemy(*a, *b);
            t.enemies += enemy ? 1 : 0;
            t.hash = (t.hash ^ (enemy ? 2u : 1u)) * 1099511628211ull;
        }
    return t;
}

TEST(HostilityTable, SameAnswersOverMixedCrowds) {
    struct Case {
        std::uint32_t seed;
        bool quest;
        std::uint64_t hash;
        int enemies;
    };
    static constexpr Case cases[] = {
        {1, false, 0x25b7cc119227778cull, 4249}, {2, true, 0x30a59cafb3d0713aull, 4029},
        {3, false, 0x1ddb7caab1275ad2ull, 4575}, {4, true, 0x06b55ffdadb359d0ull, 5065},
        {5, false, 0xa29c72137195f4b5ull, 4424}, {6, false, 0x4e94609937e8a11full, 4274},
    };
    for (const Case& c : cases) {
        const Table t = hostilityTable(c.seed, c.quest);
        EXPECT_EQ(t.hash, c.hash) << "seed " << c.seed;
        EXPECT_EQ(t.enemies, c.enemies) << "seed " << c.seed;
    }
}

} // namespace
} // namespace qor::server
