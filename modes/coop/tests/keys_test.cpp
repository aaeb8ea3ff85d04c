// The party's key ring: keys lent at a door, handed on by a leaving member
// and taken at a chapter's start.

#include "modes/coop/tests/coop_fixture.h"

#include "server/items/inventory.h"
#include "server/world/fight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qor::coop::test {
namespace {

bool carries(const qor::server::ServerObject& unit, const qor::server::ServerObject& item) {
    return std::find(unit.inventory.begin(), unit.inventory.end(), item.id) != unit.inventory.end();
}

TEST_F(CoopTest, KeysAreLentMarkedOnesAreNotAndTheyGoAtAChaptersStart) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& a = join(u"Ann", 1);
    TestClient& b = join(u"Bob", 1);
    arrive(a);
    arrive(b);
    coopTurns(2);
    qor::server::World& w = host->world();
    const qor::server::Items items = qor::server::Items::of(w);
    qor::server::ServerObject* key = w.spawnObject(things, "SilverKey", w.frame, unitOf(a)->x, unitOf(a)->y);
    qor::server::ServerObject* hostKey = w.spawnObject(things, "SilverKey", w.frame, unitOf(h)->x, unitOf(h)->y);
    ASSERT_TRUE(key && hostKey);
    items.putInInventory(*unitOf(a), *key, false);
    items.putInInventory(*unitOf(h), *hostKey, false);
    ASSERT_TRUE(carries(*unitOf(a), *key));
    qor::server::Fight ctx = host->simulation().fight(w.frame);
    qor::server::ServerObject& door = *unitOf(h);                             // the door itself is not looked at
    EXPECT_EQ(director->keyFor(ctx, door, *unitOf(b), "SilverKey"), hostKey); // the host's comes first
    EXPECT_EQ(director->keyFor(ctx, door, *unitOf(b), "GoldKey"), nullptr);
    EXPECT_EQ(director->keyFor(ctx, door, *unitOf(h), "SilverKey"), key);
    EXPECT_TRUE(carries(*unitOf(a), *key)); // lent, not given
    key->deleted = 1;
    EXPECT_EQ(director->keyFor(ctx, door, *unitOf(h), "SilverKey"), nullptr);
    key->deleted = 0;
    // At a chapter's start the guests lose their keys, the host keeps his.
    director->takeKeys(*unitOf(a));
    EXPECT_FALSE(carries(*unitOf(a), *key));
    EXPECT_TRUE(carries(*unitOf(h), *hostKey));
}

TEST_F(CoopTest, ALeavingMembersKeysGoToTheHostOrLieWhereHeStood) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& a = join(u"Ann", 1);
    TestClient& b = join(u"Bob", 1);
    arrive(a);
    arrive(b);
    coopTurns(2);
    qor::server::World& w = host->world();
    const qor::server::Items items = qor::server::Items::of(w);
    qor::server::ServerObject* key = w.spawnObject(things, "SilverKey", w.frame, unitOf(a)->x, unitOf(a)->y);
    items.putInInventory(*unitOf(a), *key, false);
    const std::uint32_t keyId = key->id;
    a.connection.close();
    coopTurns(10);
    ASSERT_EQ(director->party().size(), 2u);
    qor::server::ServerObject* given = w.objectById(keyId);
    ASSERT_TRUE(given);
    EXPECT_TRUE(carries(*unitOf(h), *given));

    // With the host's unit dead the key falls within 60 units.
    unitOf(h)->flags |= qor::server::object_flag::DEAD;
    qor::server::ServerObject* second = w.spawnObject(things, "SilverKey", w.frame, unitOf(b)->x, unitOf(b)->y);
    items.putInInventory(*unitOf(b), *second, false);
    const std::uint32_t secondId = second->id;
    const float bx = unitOf(b)->x, by = unitOf(b)->y;
    b.connection.close();
    coopTurns(10);
    qor::server::ServerObject* dropped = w.objectById(secondId);
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(carries(*unitOf(h), *dropped));
    EXPECT_LE(std::hypot(dropped->x - bx, dropped->y - by), 61.0f);
    unitOf(h)->flags &= ~qor::server::object_flag::DEAD;
}

} // namespace
} // namespace qor::coop::test
