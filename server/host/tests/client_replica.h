#pragma once

// A client's world as it stands after every message the host sent that
// client, and what it holds of its own player's outfit.

#include "server/host/tests/host_fixture.h"

#include "server/world/server_object.h"

#include "client/world.h"

#include <gtest/gtest.h>

#include <bit>

namespace qor::server::test {

inline qor::client::World replicaOf(const qor::things::ThingDb& things, const TestClient& c) {
    qor::client::World world(&things);
    for (const Bytes& m : c.messages())
        world.apply(m.data(), m.size(), 0);
    return world;
}

// The client's own entry wears what the host's unit wears: the same armour
// and weapon kinds, with a piece for the doll to colour for each.
inline void expectOwnOutfitAsWorn(const qor::client::World& world, const ServerObject& unit) {
    ASSERT_TRUE(unit.playerData);
    const PlayerData& pd = *unit.playerData;
    const auto it = world.players.find(world.localId);
    ASSERT_NE(it, world.players.end()) << "his client has his own entry";
    EXPECT_EQ(it->second.armourBits, pd.armourClasses) << "armour";
    EXPECT_EQ(it->second.weaponBits, pd.weaponClasses) << "weapons";
    EXPECT_EQ(it->second.armour.size(), static_cast<std::size_t>(std::popcount(pd.armourClasses)));
    EXPECT_EQ(it->second.weapons.size(), static_cast<std::size_t>(std::popcount(pd.weaponClasses)));
}

} // namespace qor::server::test
