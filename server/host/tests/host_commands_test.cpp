// The console's printing: a command's lines kept apart from what was
// printed before it, and the echo to the player whose remote command runs.

#include "server/host/tests/host_fixture.h"

namespace qor::server::test {
namespace {

TEST_F(HostTest, RunCommandKeepsItsLinesApart) {
    start();
    host->printLine("before");
    const std::vector<std::string> lines = host->runCommand("nosuch command", 0);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(host->runCommand("   ", 0), std::vector<std::string>{});
    EXPECT_EQ(host->takePrintedLines(), std::vector<std::string>{"before"});
    EXPECT_TRUE(host->takePrintedLines().empty());
}

TEST_F(HostTest, ARemoteIssuersLinesAreEchoedToHimAlone) {
    struct Row {
        const char* name;
        bool echo;
        bool throughRunCommand;
        std::size_t echoed;
    };
    const std::vector<Row> rows = {
        {"echo on", true, false, 1},
        {"echo off", false, false, 0},
        {"a local command names no remote player", true, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        clients.clear();
        GameHost::Options o = baseOptions();
        o.remoteEcho = r.echo;
        start(o);
        TestClient& alice = join(u"Alice");
        TestClient& bob = join(u"Bob");
        arrive(alice);
        arrive(bob);
        const std::size_t aliceBefore = alice.count(0xA8), bobBefore = bob.count(0xA8);
        host->remoteIssuer = hosted(alice)->objectId;
        if (r.throughRunCommand)
            host->runCommand("anything", hosted(alice)->objectId);
        else
            host->printLine("granted");
        host->remoteIssuer = 0;
        turns(4);
        EXPECT_EQ(alice.count(0xA8) - aliceBefore, r.echoed);
        EXPECT_EQ(bob.count(0xA8), bobBefore);
    }
}

} // namespace
} // namespace qor::server::test
