#include "server/host/tests/host_fixture.h"

#include "server/world/handler_atom.h"

#include "qor/map/xfer_fixtures.h"

#include <filesystem>
#include <fstream>

namespace qor::server::test {
namespace {

namespace fs = std::filesystem;

// The host map with the mark a save left (extent 9) and an exit to the
// second map, whose working copy the save folder holds.
qor::testdata::MapBuilder savedHostMap() {
    qor::testdata::MapBuilder m = hostMap();
    m.addObject("SaveGameLocation", 9, 700, 300).version = 60;
    auto& exit = m.addObject("TownExit", 6, 900, 900);
    exit.version = 60;
    qor::map::xfer::Exit e;
    e.map = "second.map";
    e.pointX = 120;
    e.pointY = 130;
    exit.data = qor::testdata::MapBuilder::kindData(e, exit.version, 0x20, 0, exit);
    return m;
}

class SoloSaveSeamsTest : public HostTest {
protected:
    fs::path game() const { return folder / "game"; }
    void startSolo() {
        GameHost::Options o = baseOptions();
        o.solo = true;
        o.saveFolder = game();
        // The second map as the maps folder has it, and the copy the player
        // left: only the copy holds the marker at (333, 444).
        writeMap(hostMap(), "second");
        fs::create_directories(game() / "Save" / "WORKING" / "second");
        qor::testdata::MapBuilder left = hostMap();
        left.addObject("SaveGameLocation", 12, 333, 444).version = 60;
        qor::map::writeMapFile(game() / "Save" / "WORKING" / "second" / "second.map", left.build(), things,
                               qor::testdata::testKeyTable());
        host = std::make_unique<GameHost>(things, writeMap(savedHostMap()), std::move(o));
    }
    ServerObject* mark() {
        for (auto& [id, o] : host->world().objects)
            if (atomName(o.typeAtom) == "SaveGameLocation")
                return &o;
        return nullptr;
    }
};

// The solo game was started on a map from the working save: the entry
// waits for the host's own player, and his join ends it where he saved.
TEST_F(SoloSaveSeamsTest, TheHostPlayersJoinEndsTheEntryOfASavedMapAtItsMark) {
    startSolo();
    World& w = host->world();
    w.restoring = w.restoreMarked = 1;
    ASSERT_TRUE(mark());
    TestClient& hero = join(u"Hero");
    arrive(hero);
    const HostedPlayer* h = hosted(hero);
    ASSERT_NE(h, nullptr);
    const ServerObject* unit = host->world().objectById(h->objectId);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->x, 700.0f);
    EXPECT_EQ(unit->y, 300.0f);
    EXPECT_EQ(unit->linkId, 9u);
    const ServerObject* left = mark();
    EXPECT_TRUE(!left || left->deleted || left->destroyed());
    EXPECT_EQ(host->world().restoring, 0);
    EXPECT_EQ(host->world().restoreMarked, 1);
}

// A save at an exit goes through the host's save hook; the next map is
// then taken from its working copy.
TEST_F(SoloSaveSeamsTest, ASaveAtAnExitFindsTheNextMapsWorkingCopy) {
    startSolo();
    TestClient& hero = join(u"Hero");
    arrive(hero);
    World& w = host->world();
    ServerObject* exit = nullptr;
    for (auto& [id, o] : w.objects)
        if (atomName(o.typeAtom) == "TownExit")
            exit = &o;
    ASSERT_NE(exit, nullptr);
    w.saveName = "WORKING";
    w.setPendingEvent(1, exit->id, 0, host->simulation().stepDivider.frame);
    for (int i = 0; i < 60 && host->mapName != "second.map"; ++i)
        turn();
    EXPECT_TRUE(fs::exists(game() / "Save" / "WORKING" / "Player.plr"));
    // The clients know the map by its own name; its objects come from the copy.
    EXPECT_EQ(host->mapName, "second.map");
    EXPECT_EQ(host->mapPath, folder / "second" / "second.map");
    bool marker = false;
    for (auto& [id, o] : host->world().objects)
        marker = marker || (atomName(o.typeAtom) == "SaveGameLocation" && o.x == 333.0f && o.y == 444.0f);
    EXPECT_TRUE(marker);
}

} // namespace
} // namespace qor::server::test
