// The fixture's Hideaway room hosted as the program hosts it: the secret
// wall in the middle of its short wall opens when its timer runs out, twenty
// seconds in, and a joined client is told so under the key its own reading
// of the map file gives that wall, though the map's secret list begins with
// an entry that names no wall.

#include "server/host/tests/client_replica.h"
#include "server/host/tests/fixture_folder_host.h"

#include "qor/map/map_file.h"
#include "qor/map/wall_lists.h"

#include <set>

namespace qor::server::test {
namespace {

class FixtureSecretWallTest : public FixtureFolderHostTest {
protected:
    void SetUp() override { hostFolderMap("Hideaway"); }

    // The cells of the walls the client draws open, as its map view reads
    // its keys: places in the map file's secret list. A wall is drawn open
    // when told open, or when its entry starts it open (flag 8) and it was
    // not told shut.
    std::set<std::pair<std::uint32_t, std::uint32_t>> drawnOpen(const TestClient& c) {
        const qor::StockKeys keys(qor::testdata::testKeyTable());
        const auto list =
            qor::map::MapFile::load(folder / "game" / "maps" / "Hideaway" / "Hideaway.map", keys).secretWalls();
        const qor::client::World view = replicaOf(things, c);
        for (const std::uint16_t k : view.openWalls)
            EXPECT_LT(k, list.walls.size()) << "a key past the list";
        std::set<std::pair<std::uint32_t, std::uint32_t>> cells;
        for (std::size_t k = 0; k < list.walls.size(); ++k) {
            const auto key = static_cast<std::uint16_t>(k);
            const bool startsOpen = (list.walls[k].flags & 8) != 0;
            if (view.openWalls.contains(key) || (startsOpen && !view.closedWalls.contains(key)))
                cells.emplace(list.walls[k].x, list.walls[k].y);
        }
        return cells;
    }
};

TEST_F(FixtureSecretWallTest, TheTimedWallOpensInAJoinedClientsView) {
    TestClient& early = join(u"Bob", 1);
    arrive(early);
    turns(15 * 30);
    EXPECT_TRUE(drawnOpen(early).empty()) << "shut at first";

    turns(8 * 30);
    const std::set<std::pair<std::uint32_t, std::uint32_t>> opened{{66, 60}};
    EXPECT_EQ(drawnOpen(early), opened) << "opened twenty seconds in";

    TestClient& late = join(u"Carol", 2);
    arrive(late);
    turns(2);
    EXPECT_EQ(drawnOpen(late), opened) << "a client arriving after";
}

} // namespace
} // namespace qor::server::test
