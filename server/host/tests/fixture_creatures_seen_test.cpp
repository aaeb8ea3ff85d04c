// The creatures of the fixture folder's maps are live and reach the players:
// hosted with the folder's own thing database and monster table, CoopA's
// Bear and Wolf are made as monsters and are among the objects a joined
// player's client is sent, as an Ogre placed beside them is.

#include "server/host/tests/fixture_folder_host.h"

#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

#include "qor/tables/game_data.h"
#include "qor/tables/monster_db.h"

#include <optional>
#include <string>

namespace qor::server::test {
namespace {

class FixtureCreaturesTest : public FixtureFolderHostTest {
protected:
    void SetUp() override { hostFolderMap("CoopA"); }
    ServerObject* creature(std::string_view type) {
        for (auto& [id, o] : host->world().objects)
            if (atomName(o.typeAtom) == type && !o.deleted && !o.destroyed())
                return &o;
        return nullptr;
    }
};

TEST_F(FixtureCreaturesTest, TheMapsCreaturesAreLiveAndSentToAJoinedPlayer) {
    ServerObject* hal = arriveAs(u"Hal");
    ASSERT_NE(hal, nullptr);
    ServerObject* bear = creature("Bear");
    ServerObject* wolf = creature("Wolf");
    ASSERT_NE(bear, nullptr) << "the map's Bear was not placed";
    ASSERT_NE(wolf, nullptr);
    // An Ogre made beside the Bear, as a generator or a script makes one.
    ServerObject* ogre = host->world().createObject(things, "Ogre", bear->x + 40, bear->y);
    ASSERT_NE(ogre, nullptr);
    struct Row {
        const char* type;
        ServerObject* object;
        std::uint16_t health; // the monster table's
    };
    const Row rows[] = {{"Bear", bear, 60}, {"Wolf", wolf, 40}, {"Ogre", ogre, 30}}; // the Ogre's solo health
    HostedPlayer& client = host->clients.at(1);
    // The player looks at the Bear: every creature is within the view.
    hal->playerData->viewX = bear->x;
    hal->playerData->viewY = bear->y;
    host->world().updateGrid();
    host->sendClientFrame(client);
    for (const Row& r : rows) {
        ASSERT_TRUE(r.object->monsterData) << r.type << " is no creature";
        EXPECT_EQ(r.object->maxHealth, r.health) << r.type;
        EXPECT_TRUE(client.knownObjects.contains(r.object->id)) << r.type << " was never sent to the player";
    }
}

} // namespace
} // namespace qor::server::test
