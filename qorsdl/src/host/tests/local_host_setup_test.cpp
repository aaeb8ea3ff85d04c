// A local host made from its settings: where the map is found, the
// set-up's refusals, the game host's options and the port it binds.

#include "qorsdl/src/host/tests/local_host_fixture.h"
#include "qorsdl/src/host/tests/local_host_test_access.h"

#include "testdata/hostile_files.h"

#include <algorithm>

#include <stdexcept>

namespace qorsdl::test {
namespace {

std::string setUpError(const std::function<void()>& make) {
    try {
        make();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST_F(LocalHostTest, TheMapIsAPathOrANameInTheMapsFolder) {
    const std::filesystem::path inMaps = writeMap();
    std::filesystem::create_directories(folder / "elsewhere");
    const std::filesystem::path apart = folder / "elsewhere" / "loose.map";
    qor::map::writeMapFile(apart, qor::server::test::hostMap().build(), things, qor::testdata::testKeyTable());
    struct Row {
        std::string map;
        std::filesystem::path played;
    };
    const std::vector<Row> rows = {
        {apart.string(), apart}, {"arena", inMaps}, {"ARENA", inMaps}, // letter case ignored
    };
    for (const Row& r : rows) {
        HostSettings s = settings();
        s.map = r.map;
        auto host = make(s);
        EXPECT_EQ(host->withGame([](qor::server::GameHost& g) { return g.mapPath; }), r.played) << r.map;
        EXPECT_EQ(host->hostMapPath(), r.played);
    }
}

TEST_F(LocalHostTest, SetUpRefusesWhatItCannotPlay) {
    writeMap();
    struct Row {
        const char* name;
        std::function<void(HostSettings&)> change;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"a map that is nowhere", [](HostSettings& s) { s.map = "nowhere"; }, "no map nowhere"},
        {"a mode nobody registered", [](HostSettings& s) { s.mode = "Tide"; }, "no game mode Tide"},
        {"a character that is a path",
         [](HostSettings& s) {
             s.solo = true;
             s.character = "../../escape";
         },
         "no save ../../escape"},
        {"a character that is a folder's name",
         [](HostSettings& s) {
             s.solo = true;
             s.character = "a/b";
         },
         "no save a/b"},
    };
    for (const Row& r : rows) {
        HostSettings s = settings();
        r.change(s);
        EXPECT_EQ(setUpError([&] { make(s); }), r.error) << r.name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "Save"));
}

// The values the settings give the game host, and the port word.
TEST_F(LocalHostTest, SettingsFillTheGameHostsOptions) {
    writeMap();
    folder.write("MOTD.TXT", "Welcome\nto the arena");
    folder.write("mapcycle.txt", "arena\n");
    HostSettings s = settings();
    s.serverName = "Arena night";
    s.maxPlayers = 6;
    s.joinPassword = "secret";
    s.gameFlags = 0x20;
    s.lessonLimit = 15;
    s.timeLimit = 9;
    s.itemRespawn = true;
    s.camperAlarm = true;
    s.teamPlay = true;
    s.sendMotd = true;
    s.exactMaths = false;
    s.sysopPassword = "sysop\xC3\xA9";
    s.playersImmortal = true;
    s.mapList = {"arena", "crypt"};
    auto host = make(s);
    host->withGame([&](qor::server::GameHost& g) {
        const auto& o = g.options;
        EXPECT_EQ(o.gameName, "Arena night");
        EXPECT_EQ(o.maxPlayers, 6u);
        EXPECT_EQ(o.password, "secret");
        EXPECT_EQ(o.gameFlags, 0x20u);
        EXPECT_EQ(o.defaultLessonLimits[0], 15);
        EXPECT_EQ(o.defaultLessonLimits[4], 15);
        EXPECT_EQ(o.defaultTimeLimits[2], 9);
        EXPECT_EQ(o.switches, 0x2002u);
        EXPECT_EQ(o.switches2, 4u);
        EXPECT_EQ(o.motdSwitch, 1);
        EXPECT_EQ(o.messageOfTheDay, "Welcome\nto the arena");
        EXPECT_EQ(o.mapCycleFile, folder / "mapcycle.txt");
        EXPECT_EQ(o.roundTowardZero, 0);
        EXPECT_EQ(o.sysopPassword, u"sysop\u00e9");
        EXPECT_EQ(o.mapsFolder, folder / "maps");
        EXPECT_EQ(o.dataFolder, folder.path());
        EXPECT_EQ(o.mapList, s.mapList);
        EXPECT_TRUE(g.playersImmortal);
        EXPECT_FALSE(o.solo);
    });
    EXPECT_EQ(host->portWord() >> 16, 0u);
    EXPECT_NE(host->boundPort(), 0);

    s.lessonLimitsSet = true;
    s.lessonLimits = {1, 2, 3, 4, 5};
    host = make(s);
    EXPECT_EQ(host->withGame([](qor::server::GameHost& g) { return g.options.defaultLessonLimits; }),
              (std::array<std::uint16_t, 6>{1, 2, 3, 4, 5, 0}));
}

TEST_F(LocalHostTest, TheUpdateRateGivesTheStepMultiple) {
    writeMap();
    const std::vector<std::pair<int, std::uint32_t>> rows = {{29, 1}, {30, 1},  {59, 1},  {60, 2},
                                                             {90, 3}, {119, 3}, {120, 4}, {500, 4}};
    for (const auto& [rate, multiple] : rows) {
        HostSettings s = settings();
        s.updateRate = rate;
        auto host = make(s);
        EXPECT_EQ(host->withGame([](qor::server::GameHost& g) { return g.options.stepMultiplier; }), multiple) << rate;
    }
}

TEST_F(LocalHostTest, ATakenPortGivesTheNextFreeOneAbove) {
    writeMap();
    qor::net::UdpSocket holder = qor::net::UdpSocket::open(0, true);
    const std::uint16_t taken = holder.localPort();
    HostSettings s = settings();
    s.port = taken;
    auto host = make(s);
    EXPECT_EQ(host->portWord() >> 16, taken);
    EXPECT_GT(host->boundPort(), taken);
}

TEST_F(LocalHostTest, ASoloCharacterIsReadFromItsSaveFolder) {
    writeMap();
    HostSettings s = settings();
    s.solo = true;
    s.character = "Hero";
    s.saveFolder = folder / "saves";
    auto host = make(s);
    host->withGame([&](qor::server::GameHost& g) {
        EXPECT_EQ(g.options.saveFolder, folder / "saves");
        EXPECT_EQ(g.options.characterFile, folder / "saves" / "Save" / "Hero" / "Player.plr");
        // No file there yet: nothing read.
        EXPECT_EQ(g.options.characterExtent, 0u);
    });
    EXPECT_EQ(LocalHostTestAccess::playerBase(*host), folder / "saves");
    EXPECT_NE(host->flagWord() & 0x800, 0u);
}

// A message of the day or character file that never ends or claims
// gigabytes: refused unread, with a line naming the file, and the host
// starts without it.
TEST_F(LocalHostTest, OutsideFilesThatNeverEndOrClaimGigabytesAreRefusedUnread) {
    writeMap();
    const std::uint64_t threeGigabytes = std::uint64_t{3} << 30;
    qor::testdata::writeSparseFile(folder / "motd.txt", threeGigabytes);
    qor::testdata::makeFifo(folder / "fifo.plr");
    qor::testdata::writeSparseFile(folder / "sparse.plr", threeGigabytes);
    for (const char* character : {"fifo.plr", "sparse.plr"}) {
        HostSettings s = settings();
        s.sendMotd = true;
        s.solo = true;
        s.character = "Hero";
        s.characterFile = folder / character;
        qor::testdata::resetPeakMemory();
        const std::uint64_t before = qor::testdata::peakMemoryBytes();
        const auto start = std::chrono::steady_clock::now();
        auto host = make(s);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << character;
        EXPECT_LT(qor::testdata::peakMemoryBytes() - before, std::uint64_t{64} << 20) << character;
        host->withGame([&](qor::server::GameHost& g) {
            EXPECT_EQ(g.options.messageOfTheDay, std::nullopt);
            EXPECT_EQ(g.options.characterExtent, 0u);
        });
    }
    const std::string line =
        "no message of the day: cannot read " + (folder / "motd.txt").string() + " (more than 1048575 bytes)";
    const std::vector<std::string> lines = logLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(line, 0) == 0; }),
              lines.end());
}

} // namespace
} // namespace qorsdl::test
