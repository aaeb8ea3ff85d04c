// Creature records and saved AI states come from maps and saves and may hold
// any action, dependency and argument: random stacks run through the
// creature frame on a small walled map must keep the stack and the positions
// sound.

#include "server/tests/ai_fixture.h"

#include "testdata/map_builder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace qor::server {
namespace {

using test::AiWorld;

// A room of 20 x 20 wall cells with a wall across its middle and a gap.
qor::map::MapFile walledRoom() {
    qor::testdata::MapBuilder b;
    for (std::uint8_t i = 10; i <= 30; ++i) {
        b.addWall(i, 10, 0);
        b.addWall(i, 30, 0);
        b.addWall(10, i, 1);
        b.addWall(30, i, 1);
        if (i < 24)
            b.addWall(20, i, 1);
    }
    return b.build();
}

std::uint32_t randomWord(std::mt19937& r, const std::vector<std::uint32_t>& ids) {
    switch (r() % 8) {
        case 0:
            return r();
        case 1:
            return r() % 100;
        case 2:
            return ids[r() % ids.size()];
        case 3:
            return std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
        case 4:
            return std::bit_cast<std::uint32_t>(std::numeric_limits<float>::infinity());
        case 5:
            return std::bit_cast<std::uint32_t>(-1.0e30f);
        default:
            return std::bit_cast<std::uint32_t>(static_cast<float>(230 + r() % 460));
    }
}

TEST(CreatureAiProperty, RandomStacksKeepTheStackAndPositionsSound) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        AiWorld w;
        w.seams.clear = [&](float x0, float y0, float x1, float y1) {
            return test::wallClear(*w.sim.world, x0, y0, x1, y1);
        };
        w.setSound(3, 300, 1);
        auto fresh = w.sim.makeWorld();
        fresh->readMapSections(walledRoom(), w.things, 0x1800, nullptr, nullptr, nullptr, 0, 0, {});
        w.sim.replaceWorld(std::move(fresh));
        World& world = *w.sim.world;
        w.useSounds();
        std::mt19937 r(seed);
        std::vector<std::uint32_t> ids{0};
        for (int i = 0; i < 3; ++i) {
            ServerObject* p = world.createObject(w.things, "Hero", 300 + 80 * static_cast<float>(i), 400);
            p->playerData.make();
            p->health = p->maxHealth = 100;
            ids.push_back(p->id);
        }
        ++world.playerListRevision;
        std::vector<std::uint32_t> creatures;
        for (int i = 0; i < 8; ++i) {
            ServerObject* c =
                world.createObject(w.things, i % 4 == 0 ? "Mimic" : "Ghoul", 260 + static_cast<float>(r() % 400),
                                   260 + static_cast<float>(r() % 400));
            MonsterData& m = c->monsterData.make();
            m.monsterRecord = &w.record;
            c->health = c->maxHealth = static_cast<std::uint16_t>(1 + r() % 200);
            c->updating = 1;
            c->speed = c->baseSpeed = 2;
            c->flags &= ~object_flag::NO_COLLIDE;
            m.aggression = static_cast<float>(r() % 100) / 100.0f;
            m.setUpDone = static_cast<std::uint8_t>(r() % 2);
            ids.push_back(c->id);
            creatures.push_back(c->id);
        }
        for (std::uint32_t id : creatures) {
            MonsterData& m = *world.objectById(id)->monsterData;
            const int depth = 1 + static_cast<int>(r() % 24);
            for (int i = 0; i < depth; ++i) {
                AiStackEntry& e = m.stack[static_cast<std::size_t>(i)];
                e.kind = static_cast<std::int32_t>(r() % 72);
                e.setWordA(randomWord(r, ids));
                const std::uint32_t a2 = randomWord(r, ids);
                std::memcpy(e.a.data() + 4, &a2, 4);
                e.setWordB(randomWord(r, ids));
                const std::uint32_t b2 = randomWord(r, ids);
                std::memcpy(e.b.data() + 4, &b2, 4);
                e.started = static_cast<std::uint8_t>(r() % 2);
            }
            m.top = depth - 1;
            m.enemy = ids[r() % ids.size()];
            m.chosenFoe = ids[r() % ids.size()];
            m.nextAttackFrame = r() % 400;
        }
        world.updateGrid();
        for (int frame = 0; frame < 300; ++frame) {
            if (frame % 7 == 0)
                world.creatureNoises.push_back({3, ids[r() % ids.size()], 400, 400, world.frame});
            w.sim.step();
            for (std::uint32_t id : creatures) {
                const ServerObject* c = w.sim.world->objectById(id);
                if (!c)
                    continue;
                ASSERT_GE(c->monsterData->top, 0) << seed;
                ASSERT_LE(c->monsterData->top, 23) << seed;
                ASSERT_TRUE(std::isfinite(c->x) && std::isfinite(c->y)) << seed << " frame " << frame;
            }
        }
        // Every creature ran: the first frame sets each one up.
        for (std::uint32_t id : creatures) {
            if (const ServerObject* c = w.sim.world->objectById(id)) {
                EXPECT_EQ(c->monsterData->setUpDone, 1) << seed;
            }
        }
    }
}

} // namespace
} // namespace qor::server
