// A warrior who joins a game of the fixture folder, with the folder's own
// modifier table as the program loads it, starts at the map's player start
// wielding his kit's long sword, and a creature beside the start that faces
// away from him falls to his blows. The table once defined no weapon: the
// kit's sword was no class's to wield and was taken away again, and the
// warrior's fists did not reach a creature his sword would.

#include "server/host/tests/fixture_folder_host.h"

#include "server/world/handler_atom.h"

#include "qor/net/player_input.h"

#include <cmath>
#include <numbers>

namespace qor::server::test {
namespace {

class FixtureStartFightTest : public FixtureFolderHostTest {
protected:
    void SetUp() override {
        // An open floor with the start where a new map puts it, as the
        // program hosts it: the folder's modifier table included.
        things = qor::testdata::fixtureThingDb();
        hostFolderMap(writeMap(hostMap()), true);
    }
    // One frame of a held attack button with the pointer on `target`.
    static void swingAt(TestClient& client, const ServerObject& self, const ServerObject& target) {
        const double angle = std::atan2(static_cast<double>(target.y) - self.y, static_cast<double>(target.x) - self.x);
        const auto facing =
            static_cast<std::uint8_t>(static_cast<int>(std::lround(angle / (2 * std::numbers::pi) * 256)) & 0xFF);
        const std::vector<std::uint8_t> body = qor::net::encodePlayerInput({{1, facing}, {6, 0}});
        Bytes input{0x3F, static_cast<std::uint8_t>(body.size())};
        input.insert(input.end(), body.begin(), body.end());
        client.send(input);
    }
};

TEST_F(FixtureStartFightTest, AWarriorAtTheStartKillsTheCreatureBesideHimThatFacesAway) {
    TestClient& client = join(u"Hal");
    arrive(client);
    ServerObject* hal = host->playerObject(client.connection.channel.peerId);
    ASSERT_NE(hal, nullptr);
    ASSERT_TRUE(hal->playerData.get());
    World& w = host->world();
    ASSERT_NE(hal->playerData->weaponId, 0u) << "the warrior's kit sword was taken away";
    const ServerObject* sword = w.objectById(hal->playerData->weaponId);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(atomName(sword->typeAtom), "Longsword");
    bool shield = false;
    for (const std::uint32_t id : hal->inventory)
        if (const ServerObject* item = w.objectById(id))
            shield = shield || (atomName(item->typeAtom) == "WoodenShield" && item->hasFlag(object_flag::EQUIPPED));
    EXPECT_TRUE(shield) << "the warrior's kit shield is not worn";

    // Where a designer put an Ogre "beside" the start: two cells right, one
    // down, turned away (facing +y) so that it never sees the warrior.
    ServerObject* ogre = w.createObject(things, "Ogre", hal->x + 44, hal->y + 20);
    ASSERT_NE(ogre, nullptr);
    ogre->facing = 64;
    bool dead = false;
    for (int i = 0; i < 150 && !dead; ++i) { // 5 s
        swingAt(client, *hal, *ogre);
        turn();
        dead = ogre->hasFlag(object_flag::DEAD) || ogre->destroyed() || ogre->deleted;
    }
    EXPECT_TRUE(dead) << "the Ogre at " << ogre->x << "," << ogre->y << " kept " << ogre->health << " health";
}

} // namespace
} // namespace qor::server::test
