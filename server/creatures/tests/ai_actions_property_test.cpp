#include "server/tests/ai_test_world.h"

#include "qor/core/random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::server {
namespace {

using action_test::AiWorld;
using action_test::cellCentre;

// Restored stacks may hold any action with any argument bytes: the handlers
// never crash, keep the top within the stack and never move a creature to a
// position that is not a number.
TEST(AiActionsProperty, RandomStacksRunSafely) {
    qor::testdata::MapBuilder b;
    for (int i = 5; i <= 35; ++i) {
        b.addWall(static_cast<std::uint8_t>(i), 5, 0);
        b.addWall(static_cast<std::uint8_t>(i), 35, 0);
        b.addWall(5, static_cast<std::uint8_t>(i), 0);
        b.addWall(35, static_cast<std::uint8_t>(i), 0);
    }
    for (int y = 10; y <= 25; ++y)
        b.addWall(20, static_cast<std::uint8_t>(y), 1);
    b.addWaypoint(1, cellCentre(10), cellCentre(30));
    b.addWaypoint(2, cellCentre(30), cellCentre(30));
    b.linkWaypoints(1, 2);
    b.linkWaypoints(2, 1);
    std::minstd_rand gen(2024);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        AiWorld w(b);
        auto& r = w.record();
        r.meleeAttackRange = 20;
        r.missileName = round % 2 ? "Arrow" : "";
        r.missileAttackRange = 150;
        r.meleeStrikeFunction = round % 3 ? "OgreStrike" : "GhostStrike";
        ServerObject& c = w.creature(cellCentre(12), cellCentre(15), &r);
        ServerObject& hero = w.player(cellCentre(28), cellCentre(15));
        ServerObject& other = w.creature(cellCentre(14), cellCentre(28), &r);
        const std::uint32_t ids[] = {0, c.id, hero.id, other.id, 0xFFFFFFFF, 12345};
        MonsterData& m = *c.monsterData;
        m.aggression = static_cast<float>(qor::uniformInt(gen, 0, 100)) / 100.0f;
        m.status = static_cast<std::uint32_t>(qor::uniformInt(gen, 0, 0x3FFFFF));
        m.enemy = ids[qor::uniformInt(gen, 0, 5)];
        m.fleeRange = 80;
        m.resumeLevel = 0.5f;
        const int depth = qor::uniformInt(gen, 1, 24);
        m.top = depth - 1;
        for (int i = 0; i < depth; ++i) {
            AiStackEntry& e = m.stack[static_cast<std::size_t>(i)];
            e.kind = qor::uniformInt(gen, 0, 71);
            for (auto& byte : e.a)
                byte = static_cast<std::uint8_t>(qor::uniformInt(gen, 0, 255));
            for (auto& byte : e.b)
                byte = static_cast<std::uint8_t>(qor::uniformInt(gen, 0, 255));
            if (qor::uniformInt(gen, 0, 2) == 0)
                e.setWordB(ids[qor::uniformInt(gen, 0, 5)]);
            e.started = static_cast<std::uint8_t>(qor::uniformInt(gen, 0, 1));
        }
        for (std::uint32_t frame = 1000; frame < 1300; ++frame) {
            w.step(frame, c);
            Fight f = w.fight(frame);
            if (m.top >= 0 && AiWorld::top(c).kind == ai::ACTION_MELEE_ATTACK)
                meleeStrike(f, c);
            ASSERT_GE(m.top, 0);
            ASSERT_LE(m.top, 23);
            ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << frame;
            for (auto& [id, o] : w.world.objects)
                ASSERT_TRUE(std::isfinite(o.vx) && std::isfinite(o.vy));
        }
    }
}

} // namespace
} // namespace qor::server
