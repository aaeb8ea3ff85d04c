// Map corrections for arriving members: what the world no longer has, the
// wall numbers put in the file's numbering, and the teams exchanged.

#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include "qor/core/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace qor::coop::test {
namespace {

using qor::server::ServerObject;

TEST_F(CoopTest, ArrivingMembersAreToldWhatIsGoneAndWallsAreRenumbered) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& a = joinCoop(u"Ann", 1);
    coopTurns(1);
    // A map loaded from its file with nothing destroyed: nothing to correct.
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::goneWalls(*director).empty());
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::wallRenumber(*director).empty());
    qor::coop::CoopDirectorTestAccess::goneWalls(*director) = {12};
    qor::coop::CoopDirectorTestAccess::wallRenumber(*director) = {{5, 7}, {12, 3}};
    arrive(a);
    coopTurns(2);
    const auto walls = a.messagesWithCode(0x3A);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(walls[0], (Bytes{0x3A, 12, 0}));
    const std::uint8_t ann = peerOf(a), own = peerOf(h);
    // The replayed 12 passes once as it is, then is renumbered.
    const Bytes twelve{0x3A, 12, 0}, five{0x3A, 5, 0};
    // The replay passed the hook as it was and left the set; a wall message
    // of the host's own is renumbered.
    EXPECT_EQ(director->rewriteWallMessage(ann, twelve), (Bytes{0x3A, 3, 0}));
    EXPECT_EQ(director->rewriteWallMessage(ann, five), (Bytes{0x3A, 7, 0}));
    EXPECT_FALSE(director->rewriteWallMessage(own, five));
    EXPECT_FALSE(director->rewriteWallMessage(ann, Bytes{0x31, 5, 0}));
    EXPECT_FALSE(director->rewriteWallMessage(ann, Bytes{0x3A, 5}));
    qor::coop::CoopDirectorTestAccess::wallRenumber(*director).clear();
    EXPECT_FALSE(director->rewriteWallMessage(ann, five));
}

// A host map whose breakable walls stand at `cells` (even cells), in that
// order.
qor::testdata::MapBuilder wallsMap(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& cells) {
    qor::testdata::MapBuilder m = qor::server::test::hostMap();
    for (const auto& [x, y] : cells) {
        m.addWall(x, y, 0);
        m.breakableWalls.walls.push_back({x, y});
    }
    return m;
}

class CompareTest : public CoopTest {
protected:
    void startOn(const qor::testdata::MapBuilder& map) {
        director = std::make_unique<CoopDirector>(CoopDirector::Options{},
                                                  [this](std::string_view l) { lines.emplace_back(l); });
        qor::server::GameHost::Options o = baseOptions();
        director->configure(o);
        host = std::make_unique<qor::server::GameHost>(things, writeMap(map), std::move(o));
        director->start(*host);
    }
};

TEST_F(CompareTest, TheFilesGoneWallsAndRenumbering) {
    // The world as loaded has only the file's second wall (its number 0).
    startOn(wallsMap({{10, 10}}));
    writeMap(wallsMap({{6, 6}, {10, 10}, {14, 14}}));
    director->compareMapFile();
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::goneWalls(*director), (std::vector<std::uint16_t>{0, 2}));
    EXPECT_EQ(qor::coop::CoopDirectorTestAccess::wallRenumber(*director),
              (std::map<std::uint16_t, std::uint16_t>{{0, 1}}));
    // A map file that does not read: logged, nothing to correct, the game goes on.
    const std::string junk = "not a map";
    qor::writeFile(folder / "arena" / "arena.map", junk.data(), junk.size());
    director->compareMapFile();
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::goneWalls(*director).empty());
    EXPECT_TRUE(qor::coop::CoopDirectorTestAccess::wallRenumber(*director).empty());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("can't compare arena with its map file: ", 0) == 0;
    }));
}

TEST_F(CoopTest, AGoneMapObjectIsToldByItsWireId) {
    startCoop();
    joinHost(1);
    TestClient& a = joinCoop(u"Ann", 1);
    qor::server::World& w = host->world();
    ServerObject* kept = w.spawnObject(things, "Spike", w.frame, 300, 300);
    ServerObject* broken = w.spawnObject(things, "Spike", w.frame, 320, 300);
    ASSERT_TRUE(kept && broken);
    kept->linkId = 12;
    broken->linkId = 40;
    broken->deleted = 1; // on its way out: gone for a client too
    // The file's objects that clients know by number: 0x7FFF and 40 gone.
    qor::coop::CoopDirectorTestAccess::fileStatics(*director) = {0x7FFF, 12, 40};
    arrive(a);
    coopTurns(2);
    EXPECT_EQ(director->goneStatics(), (std::vector<std::uint16_t>{0xFFFF, 40 | 0x8000}));
    const auto destroyed = a.messagesWithCode(0x31);
    ASSERT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(destroyed[0], (Bytes{0x31, 0xFF, 0xFF}));
}

} // namespace
} // namespace qor::coop::test
