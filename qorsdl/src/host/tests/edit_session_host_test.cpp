// The in-process host with an edit session's director: bound before the
// game, stepped after each frame, its refusal the hosting error.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include <mutex>

namespace qorsdl::test {
namespace {

TEST_F(LocalHostTest, AnEditSessionRunsBesideTheGame) {
    writeMap(qor::server::test::hostMap(), "Workshop");
    HostSettings s = settings();
    std::mutex mutex;
    std::vector<std::string> lines;
    qor::server::EditSessionDirector::Config c;
    c.mapsFolder = folder / "maps";
    c.mapName = "Workshop";
    c.log = [&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    s.editSession = c;
    auto host = make(s);
    host->withGame([&](qor::server::GameHost& g) {
        EXPECT_EQ(g.options.gameName, "[EDIT] Test");
        EXPECT_EQ(g.mapPath.filename(), "Workshop.map");
        EXPECT_TRUE(g.options.scoreless);
        EXPECT_TRUE(g.editHold);
        EXPECT_TRUE(g.playersImmortal);
        EXPECT_TRUE(g.options.modeMessages.contains(0xF6));
    });
    auto p = player(*host);
    ASSERT_TRUE(join(*host, *p));
    pumpFor(*host, std::chrono::milliseconds(200));
    EXPECT_FALSE(host->takeError());
    std::lock_guard lock(mutex);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("a message dropped"), std::string::npos) << line;
}

TEST_F(LocalHostTest, AnEditSessionUnderAStockNameIsAHostingError) {
    writeMap(qor::server::test::hostMap(), "ESTATE");
    HostSettings s = settings();
    qor::server::EditSessionDirector::Config c;
    c.mapsFolder = folder / "maps";
    c.mapName = "ESTATE";
    s.editSession = c;
    try {
        make(s);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "an edit session never publishes under a stock map's name: ESTATE");
    }
}

} // namespace
} // namespace qorsdl::test
