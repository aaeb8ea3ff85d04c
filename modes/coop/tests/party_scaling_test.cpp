// Party size scaling: creatures' health and the players' damage factor as
// the party grows and shrinks.

#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include <gtest/gtest.h>

namespace qor::coop::test {
namespace {

using qor::server::ServerObject;
namespace object_flag = qor::server::object_flag;

class ScalingTest : public CoopTest {
protected:
    ServerObject& creature(std::uint16_t health, std::uint16_t maxHealth) {
        qor::server::World& w = host->world();
        ServerObject* c = w.spawnObject(things, "Ghoul", w.frame, 500, 500);
        EXPECT_TRUE(c && c->monsterData);
        c->health = health;
        c->maxHealth = maxHealth;
        return *c;
    }
};

TEST_F(ScalingTest, CreaturesFollowThePartysSizeWithoutCompounding) {
    startCoop();
    joinHost(1);
    coopTurns(2);
    ServerObject& half = creature(50, 100);
    ServerObject& full = creature(100, 100);
    const std::uint32_t halfId = half.id, fullId = full.id;
    director->updateHealthScale(true);
    // One member: both factors 1.0, no factor for the world, nothing scaled.
    EXPECT_EQ(host->world().playerDamageFactor, 0.0f);
    EXPECT_EQ(half.maxHealth, 100);
    for (int i = 0; i < 3; ++i) {
        TestClient& g = join(u"G" + std::u16string(1, static_cast<char16_t>(u'a' + i)), 1);
        arrive(g);
    }
    coopTurns(1);
    ASSERT_EQ(director->party().size(), 4u);
    qor::server::World& w = host->world();
    EXPECT_FLOAT_EQ(w.playerDamageFactor, 1.45f);
    ServerObject* h = w.objectById(halfId);
    ServerObject* f = w.objectById(fullId);
    ASSERT_TRUE(h && f);
    EXPECT_EQ(h->maxHealth, 280);
    EXPECT_EQ(h->health, 140);
    EXPECT_EQ(h->monsterData->healthHistory[0], (140u << 16) | 140u);
    EXPECT_EQ(f->health, 280);
    // Applying the same factor again scales from the stock maximum.
    director->applyHealthScale(2.8f);
    EXPECT_EQ(h->maxHealth, 280);
    // Back to one: the stock maxima with the fraction kept.
    director->applyHealthScale(1.0f);
    EXPECT_EQ(h->maxHealth, 100);
    EXPECT_EQ(h->health, 50);
    EXPECT_EQ(f->health, 100);
}

TEST_F(ScalingTest, TheCapTheUnscaledAndAReusedId) {
    startCoop();
    joinHost(1);
    coopTurns(2);
    ServerObject& big = creature(30000, 30000);
    ServerObject& huge = creature(65534, 65535);
    ServerObject& owned = creature(100, 100);
    owned.ownerId = host->world().localPlayer()->id;
    ServerObject& dead = creature(0, 100);
    dead.flags |= object_flag::DEAD;
    ServerObject& gone = creature(100, 100);
    gone.flags |= object_flag::DESTROYED;
    director->applyHealthScale(2.8f);
    EXPECT_EQ(big.maxHealth, 65535);
    EXPECT_EQ(big.health, 65535);
    EXPECT_EQ(huge.maxHealth, 65535); // (65534 x 65535 / 65535: no 32-bit overflow)
    EXPECT_EQ(huge.health, 65534);
    EXPECT_EQ(owned.maxHealth, 100);
    EXPECT_EQ(dead.maxHealth, 100);
    EXPECT_EQ(gone.maxHealth, 100);
    EXPECT_EQ(director->baseHealth().count(gone.id), 0u);

    // The id now names another creature: recorded afresh from its maximum.
    director->applyHealthScale(1.0f);
    ServerObject& c = creature(40, 40);
    director->baseHealth()[c.id] = {c.createdFrame + 7, c.typeId, 999};
    director->applyHealthScale(2.0f);
    EXPECT_EQ(c.maxHealth, 80);
}

TEST_F(ScalingTest, NightmareForThree) {
    CoopDirector::Options o;
    o.difficulty = 3;
    startCoop(o);
    joinHost(1);
    TestClient& a = join(u"Ann", 1);
    TestClient& b = join(u"Bob", 1);
    arrive(a);
    arrive(b);
    coopTurns(1);
    EXPECT_FLOAT_EQ(host->world().playerDamageFactor, 1.8f);
    EXPECT_FLOAT_EQ(qor::coop::CoopDirectorTestAccess::healthScale(*director), 3.5f);
}

TEST_F(ScalingTest, WithoutScalingNothingChanges) {
    CoopDirector::Options off;
    off.scaleWithParty = false;
    startCoop(off);
    joinHost(1);
    TestClient& a = join(u"Ann", 1);
    arrive(a);
    coopTurns(1);
    host->world().playerDamageFactor = 2.0f;
    director->updateHealthScale(true);
    EXPECT_EQ(host->world().playerDamageFactor, 0.0f);
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::healthScale(*director), 1.0f);
}

} // namespace
} // namespace qor::coop::test
