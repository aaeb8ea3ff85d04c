// A local host made from its settings: where the map is found, the
// set-up's refusals, the game host's options and the port it binds.

#include "qorsdl/src/host/tests/local_host_fixture.h"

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
    EXPECT_EQ(host->playerBase(), folder / "saves");
    EXPECT_NE(host->flagWord() & 0x800, 0u);
}

} // namespace
} // namespace qorsdl::test
