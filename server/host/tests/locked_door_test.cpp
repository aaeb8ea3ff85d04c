// A locked door stops whoever lacks its key: a joined player held against
// its leaf, from either side and anywhere along it, never crosses the leaf,
// and is told the door is locked. On open floor he is pushed along the leaf
// and may walk round its end, as round any short wall.

#include "server/host/tests/fixture_folder_host.h"

#include "server/world/directions.h"
#include "testdata/map_builder.h"

#include "qor/map/map_writer.h"
#include "qor/map/xfer_fixtures.h"

#include <algorithm>
#include <string>

namespace qor::server::test {
namespace {

class LockedDoorTest : public FixtureFolderHostTest {
protected:
    // Open floor, a start, and two cells east of it a wooden door hung at
    // angle 8 (its leaf up and to the right of its hinge) with `lock`.
    void hostLockedDoor(std::uint32_t lock) {
        things = qor::testdata::fixtureThingDb();
        const qor::things::ThingType* t = things.find("WoodenDoor");
        ASSERT_NE(t, nullptr);
        qor::testdata::MapBuilder b;
        b.writeEmptySections = true;
        b.addObject("PlayerStart", 1, 2944, 2944).version = 60;
        auto& placed = b.addObject("WoodenDoor", 2, 2990, 2944);
        placed.version = 60;
        placed.data = qor::testdata::MapBuilder::kindData(qor::map::xfer::Door{8, lock, 8}, 60, t->classBits(),
                                                          t->subclassBits(), placed);
        qor::testdata::installTestKeyTable();
        const qor::StockKeys keys(qor::testdata::testKeyTable());
        const auto images = qor::map::packMapImages(qor::map::encodeMap(b.build(), things), keys);
        hostFolderMap(qor::map::saveMapFiles(folder / "placed", "LockT", images, "test"));
    }
};

constexpr float kRootHalf = 0.70710677f;

// Which side of the segment a to b the point p lies on.
float sideOf(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

TEST_F(LockedDoorTest, APlayerWithoutTheKeyNeverCrossesTheLeafFromEitherSide) {
    hostLockedDoor(1);
    TestClient& c = join(u"Hal");
    arrive(c);
    ServerObject* hal = host->playerObject(hosted(c)->peer);
    ServerObject* door = find("WoodenDoor");
    ASSERT_TRUE(hal && door);
    const std::uint8_t shut = door->doorCurrentSwing;
    const DirectionStep step = directionStep16(static_cast<std::uint8_t>(door->doorAngle + 160));
    const float hx = door->x, hy = door->y, ex = hx + 2.0f * step.x, ey = hy + 2.0f * step.y;
    const float mx = (hx + ex) / 2, my = (hy + ey) / 2;
    std::size_t notices = 0;
    // Which side he comes from: he starts `away` from the leaf's middle
    // along (ux, uy) and `along` beside it along (vx, vy), held by `facing`.
    struct Approach {
        const char* from;
        float ux, uy, vx, vy;
        std::int32_t facing;
    };
    const Approach approaches[] = {{"north", 0, -1, 1, 0, 64},
                                   {"south", 0, 1, 1, 0, 192},
                                   {"west", -1, 0, 0, 1, 0},
                                   {"east", 1, 0, 0, 1, 128},
                                   {"north-west", -kRootHalf, -kRootHalf, kRootHalf, -kRootHalf, 32},
                                   {"south-east", kRootHalf, kRootHalf, kRootHalf, -kRootHalf, 160}};
    // Close by he meets the leaf walking; from further off he comes at it
    // at his full running speed.
    for (const float away : {30.0f, 120.0f})
        for (const float along : {-10.0f, -5.0f, 0.0f, 5.0f, 10.0f})
            for (const Approach& a : approaches) {
                SCOPED_TRACE(testing::Message() << "from the " << a.from << ", " << along << ", " << away << " away");
                hal->vx = hal->vy = 0;
                host->world().placeObject(*hal, host->world().frame, mx + a.ux * away + a.vx * along,
                                          my + a.uy * away + a.vy * along);
                for (int i = 0; i < 60; ++i) {
                    // Held towards the leaf, as the move key holds him.
                    const Bytes entries = qor::net::encodePlayerInput({{2, 1}, {1, a.facing}});
                    Bytes input{0x3F, static_cast<std::uint8_t>(entries.size())};
                    input.insert(input.end(), entries.begin(), entries.end());
                    c.sendNow(input);
                    const float ox = hal->x, oy = hal->y;
                    turn();
                    const bool crossesLine =
                        (sideOf(hx, hy, ex, ey, ox, oy) > 0) != (sideOf(hx, hy, ex, ey, hal->x, hal->y) > 0);
                    const bool withinLeaf =
                        (sideOf(ox, oy, hal->x, hal->y, hx, hy) > 0) != (sideOf(ox, oy, hal->x, hal->y, ex, ey) > 0);
                    ASSERT_FALSE(crossesLine && withinLeaf) << "he crossed the locked leaf at frame " << i << ": " << ox
                                                            << "," << oy << " to " << hal->x << "," << hal->y;
                }
                EXPECT_EQ(door->doorCurrentSwing, shut) << "the locked door swung";
                const auto gauntlet = c.messagesWithCode(0xF0);
                const auto told = static_cast<std::size_t>(std::count_if(
                    gauntlet.begin(), gauntlet.end(), [](const Bytes& m) { return m.size() == 52 && m[1] == 0x21; }));
                // Aimed off the leaf's middle he may slide round its end before the
                // notices' wait is over.
                if (along == 0) {
                    EXPECT_GT(told, notices) << "he was not told the door is locked";
                }
                notices = told;
            }
}

} // namespace
} // namespace qor::server::test
