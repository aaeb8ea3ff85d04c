// The fixture's Lanterns room hosted as the program hosts it: what the host
// reports of the map's own objects reaches a joined client under the map
// numbers its map view keys them by. The left lantern goes out when the
// map's script switches it off four seconds in, and the obelisk's picture
// follows its charge as it feeds a player short of mana.

#include "server/host/tests/client_replica.h"
#include "server/host/tests/fixture_folder_host.h"

#include <cstdlib>

namespace qor::server::test {
namespace {

constexpr std::uint32_t kLeftLantern = 300, kRightLantern = 301, kObelisk = 302;

class FixtureReportedObjectsTest : public FixtureFolderHostTest {
protected:
    void SetUp() override { hostFolderMap("Lanterns"); }

    const qor::client::TaggedState* reported(const qor::client::World& world, std::uint32_t extent) {
        const auto it = world.tagged.find(extent);
        return it == world.tagged.end() ? nullptr : &it->second;
    }
};

TEST_F(FixtureReportedObjectsTest, TheLanternsSwitchAndTheObelisksChargeReachAJoinedClient) {
    ServerObject* obelisk = nullptr;
    for (auto& [id, o] : host->world().objects)
        if (o.linkId == kObelisk && !o.deleted)
            obelisk = &o;
    ASSERT_NE(obelisk, nullptr) << "the charge obelisk is an object of the world, not scenery kept aside";

    TestClient& client = join(u"Wiz", 1);
    arrive(client);
    turns(10);
    {
        const qor::client::World world = replicaOf(things, client);
        const auto* charge = reported(world, kObelisk);
        ASSERT_NE(charge, nullptr) << "the obelisk's charge is reported on arrival";
        ASSERT_TRUE(charge->frameKnown);
        EXPECT_EQ(charge->frame, 7) << "a full obelisk shows its brightest picture";
        const auto* left = reported(world, kLeftLantern);
        EXPECT_TRUE(left == nullptr || !left->enabledKnown || left->enabled) << "the lantern is lit at first";
    }

    // Four seconds in the map's script puts the left lantern out; the right
    // one stays lit.
    turns(5 * 30);
    {
        const qor::client::World world = replicaOf(things, client);
        const auto* left = reported(world, kLeftLantern);
        ASSERT_NE(left, nullptr);
        ASSERT_TRUE(left->enabledKnown);
        EXPECT_FALSE(left->enabled);
        const auto* right = reported(world, kRightLantern);
        EXPECT_TRUE(right == nullptr || !right->enabledKnown || right->enabled);
    }

    // A player short of mana beside the obelisk drains it; the client is
    // told the lower charge and draws a darker picture.
    ServerObject* unit = host->playerObject(client.connection.channel.peerId);
    ASSERT_TRUE(unit && unit->playerData);
    ASSERT_GT(unit->playerData->maxMana, 0);
    unit->playerData->mana = 0;
    const float x = obelisk->x, y = obelisk->y + 25;
    unit->x = unit->newX = unit->frameStartX = x;
    unit->y = unit->newY = unit->frameStartY = y;
    host->world().moveObject(*unit, nullptr, x, y);
    turns(3 * 30);
    EXPECT_LT(obelisk->param, 50);
    const qor::client::World world = replicaOf(things, client);
    const auto* charge = reported(world, kObelisk);
    ASSERT_NE(charge, nullptr);
    const int shown = obelisk->param < 50 ? 8 * obelisk->param / 50 : 7;
    EXPECT_LT(charge->frame, 7);
    EXPECT_LE(std::abs(charge->frame - shown), 1) << "the picture follows the charge the host holds";
}

} // namespace
} // namespace qor::server::test
