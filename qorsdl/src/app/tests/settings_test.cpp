// The program's settings file and the stock settings as the front end
// applies them.
#include "qorsdl/src/app/app.h"

#include "qor/core/files.h"
#include "testdata/hostile_files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>

namespace qorsdl {
namespace {

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ProgramSettings, LinesReadLenientlyAndClamped) {
    struct Case {
        const char* text;
        std::function<bool(const ProgramSettings&)> holds;
    };
    const Case cases[] = {
        {"Smoothing = 9", [](const ProgramSettings& s) { return s.smoothing == 3; }},
        {"Smoothing = -2", [](const ProgramSettings& s) { return s.smoothing == 0; }},
        {"Gamma = 0", [](const ProgramSettings& s) { return s.gamma == 1; }},
        {"Gamma = 99", [](const ProgramSettings& s) { return s.gamma == 10; }},
        {"MouseSpeed = 10", [](const ProgramSettings& s) { return s.mouseSpeed == 25; }},
        {"MouseSpeed3D = 9999999999999", [](const ProgramSettings& s) { return s.mouseSpeed3D == 300; }},
        {"ServerUpdateRate = 100", [](const ProgramSettings& s) { return s.serverUpdateRate == 90; }},
        {"ServerUpdateRate = 500", [](const ProgramSettings& s) { return s.serverUpdateRate == 120; }},
        {"ServerUpdateRate = 12", [](const ProgramSettings& s) { return s.serverUpdateRate == 30; }},
        {"Frame Rate = 0", [](const ProgramSettings& s) { return !s.frameRate; }}, // spaces leave the key
        {"framerate = 0", [](const ProgramSettings& s) { return s.frameRate; }},   // case counts
        {"Bloom = yes", [](const ProgramSettings& s) { return !s.bloom; }},        // no number reads 0
        {"VSync\n= 0", [](const ProgramSettings& s) { return s.vsync; }},          // a line without '='
        {"Display = 1\r\nDisplay = 2\r\n", [](const ProgramSettings& s) { return s.display == 2; }},
        {"PendingChanges = 7", [](const ProgramSettings& s) { return s.pendingChanges == 2; }},
        {"HDImages=1", [](const ProgramSettings& s) { return s.hdImages; }},
        {"Tips = 0", [](const ProgramSettings& s) { return !s.tips; }},
        {"", [](const ProgramSettings& s) { return s.tips; }}, // on unless switched off
        {"junk\n\n=\n", [](const ProgramSettings& s) { return s == ProgramSettings{}; }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(parseProgramSettings(c.text))) << c.text;
}

TEST(ProgramSettings, WrittenFileHasNineteenLinesInOrder) {
    qor::testdata::TempFolder folder;
    folder.write("qorcore.cfg", "WeatherEffects = 2\nUnknown = 5\nFrameRate = 0\n");
    ProgramSettings s = readProgramSettings(folder.path(), {});
    EXPECT_FALSE(s.frameRate);
    EXPECT_EQ(s.weatherEffects, 2);
    ASSERT_TRUE(writeProgramSettingsFile(folder.path(), s, {}));
    EXPECT_EQ(readText(folder / "qorcore.cfg"),
              "FrameRate = 0\nBloom = 1\nPerPixelLight = 1\nSmoothEffects = 1\nHDSpellFX = 0\nSmoothing = 2\n"
              "HDImages = 0\nGamma = 1\nMouseAccel = 1\nMouseSpeed = 100\nMouseSpeed3D = 100\nKillFeed = 1\n"
              "Display = 0\nVSync = 1\nServerUpdateRate = 60\nServerMapVote = 1\nExactMaths = 1\n"
              "PendingChanges = 0\nWeatherEffects = 2\n");
    EXPECT_EQ(parseProgramSettings(formatProgramSettings(s)), s);
}

// The settings kept beside the nineteen (the tips and the three sound
// switches) are written only while switched off, after the nineteen, and read
// back; on again, the file is the nineteen lines once more.
TEST(ProgramSettings, KeptSwitchesAreWrittenOnlyWhileOff) {
    const std::string plain = formatProgramSettings({});
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 19);
    EXPECT_TRUE(plain.ends_with("WeatherEffects = 0\n"));
    struct Case {
        bool ProgramSettings::*field;
        const char* line;
    };
    const Case cases[] = {
        {&ProgramSettings::tips, "Tips = 0\n"},
        {&ProgramSettings::soundEffects, "SoundEffects = 0\n"},
        {&ProgramSettings::dialog, "Dialog = 0\n"},
        {&ProgramSettings::music, "Music = 0\n"},
    };
    ProgramSettings all;
    std::string allLines;
    for (const Case& c : cases) {
        ProgramSettings s;
        s.*c.field = false;
        EXPECT_EQ(formatProgramSettings(s), plain + c.line) << c.line;
        EXPECT_FALSE(parseProgramSettings(formatProgramSettings(s)).*c.field) << c.line;
        all.*c.field = false;
        allLines += c.line;
    }
    all.lobbyServer = "lobby.example";
    EXPECT_EQ(formatProgramSettings(all), plain + allLines + "LobbyServer = lobby.example\n");
    EXPECT_EQ(parseProgramSettings(formatProgramSettings(all)), all);
    // A file that says them on (an older one wrote "Tips = 1") reads as on.
    EXPECT_EQ(parseProgramSettings(plain + "Tips = 1\nSoundEffects = 1\n"), ProgramSettings{});
}

// The Delving records' leaderboard site: empty by default (no footer), a
// text key written last and only when set.
TEST(ProgramSettings, TheLeaderboardSiteIsATextKeyWrittenOnlyWhenSet) {
    ProgramSettings s;
    EXPECT_TRUE(s.leaderboardSite.empty());
    const std::string plain = formatProgramSettings(s);
    EXPECT_EQ(plain.find("LeaderboardSite"), std::string::npos);
    EXPECT_EQ(parseProgramSettings("LeaderboardSite = records.example \r\n").leaderboardSite, "records.example");
    s.lobbyServer = "lobby.example";
    s.leaderboardSite = "records.example";
    EXPECT_EQ(formatProgramSettings(s), plain + "LobbyServer = lobby.example\nLeaderboardSite = records.example\n");
    EXPECT_EQ(parseProgramSettings(formatProgramSettings(s)), s);

    // Applied to the app it stays, for the records screens and the hosts;
    // an options change that leaves it alone keeps it.
    App app;
    ProgramSettings given = currentProgramSettings(app.process);
    given.leaderboardSite = "records.example";
    applyProgramSettings(app.game, given);
    EXPECT_EQ(app.process.settings.leaderboardSite, "records.example");
    ProgramSettings changed = currentProgramSettings(app.process);
    changed.killFeed = !changed.killFeed;
    applyProgramSettings(app.game, changed);
    EXPECT_EQ(currentProgramSettings(app.process).leaderboardSite, "records.example");
}

// The lobby server: a text key, written after the others only when set, and
// handed to every lobby connection of the program.
TEST(ProgramSettings, TheLobbyServerIsATextKeyWrittenOnlyWhenSet) {
    EXPECT_EQ(parseProgramSettings("LobbyServer = 127.0.0.1:6667 \r\n").lobbyServer, "127.0.0.1:6667");
    EXPECT_EQ(parseProgramSettings("LobbyServer=lobby.example").lobbyServer, "lobby.example");
    EXPECT_TRUE(parseProgramSettings("LobbyServer =").lobbyServer.empty());

    ProgramSettings s;
    const std::string plain = formatProgramSettings(s);
    s.lobbyServer = "lobby.example:4100";
    EXPECT_EQ(formatProgramSettings(s), plain + "LobbyServer = lobby.example:4100\n");
    EXPECT_EQ(parseProgramSettings(formatProgramSettings(s)), s);

    struct Case {
        const char* text;
        const char* host; // nullptr: refused, the settings kept
        std::uint16_t port;
    };
    const Case cases[] = {
        {"lobby.example", "lobby.example", 4000},
        {"127.0.0.1:6667", "127.0.0.1", 6667},
        {"", "", 4000},
        {"host:0", nullptr, 0},
        {"host:65536", nullptr, 0},
        {"host:", nullptr, 0},
        {":6667", nullptr, 0},
        {"two words", nullptr, 0},
        {"host:12ab", nullptr, 0},
    };
    for (const Case& c : cases) {
        qor::lobby::LobbySettings lobby;
        lobby.hostName = "kept";
        const auto problem = qor::lobby::setLobbyServer(c.text, lobby);
        if (c.host == nullptr) {
            EXPECT_TRUE(problem) << c.text;
            EXPECT_EQ(lobby.hostName, "kept");
            continue;
        }
        EXPECT_FALSE(problem) << c.text;
        EXPECT_EQ(lobby.hostName, c.host);
        EXPECT_EQ(lobby.port, c.port);
    }

    // Applied to the app, the lobby connections get it.
    App app;
    ProgramSettings given = currentProgramSettings(app.process);
    given.lobbyServer = "127.0.0.1:6667";
    applyProgramSettings(app.game, given);
    EXPECT_EQ(app.process.lobbySettings.hostName, "127.0.0.1");
    EXPECT_EQ(app.process.lobbySettings.port, 6667);
    EXPECT_EQ(currentProgramSettings(app.process).lobbyServer, "127.0.0.1:6667");
}

TEST(ProgramSettings, OldFileIsCopiedOnceAndKept) {
    qor::testdata::TempFolder folder;
    const std::string old = "Gamma = 4\r\nMouseAccel = 0\r\n";
    folder.write("qorsdl.cfg", old);
    std::vector<std::string> log;
    const auto logger = [&](const std::string& line) { log.push_back(line); };
    EXPECT_EQ(readProgramSettings(folder.path(), logger).gamma, 4);
    EXPECT_EQ(readText(folder / "qorcore.cfg"), old);
    EXPECT_EQ(readText(folder / "qorsdl.cfg"), old);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "qorcore.cfg: the settings carried over from qorsdl.cfg (left as it was)");
    // Once there, the new file is what is read; no second copy.
    folder.write("qorcore.cfg", "Gamma = 7\n");
    EXPECT_EQ(readProgramSettings(folder.path(), logger).gamma, 7);
    EXPECT_EQ(log.size(), 1u);
    // Nothing at all: the defaults.
    qor::testdata::TempFolder empty;
    EXPECT_EQ(readProgramSettings(empty.path(), logger), ProgramSettings{});
}

TEST(ProgramSettings, AKillDuringABurstOfChangesLeavesTheFileWhole) {
    qor::testdata::TempFolder folder;
    ProgramSettings a, b;
    a.gamma = 3;
    b.gamma = 7;
    b.display = 2;
    ASSERT_TRUE(writeProgramSettingsFile(folder.path(), a, {}));
    const std::string textA = readText(folder.path() / "qorcore.cfg");
    ASSERT_TRUE(writeProgramSettingsFile(folder.path(), b, {}));
    const std::string textB = readText(folder.path() / "qorcore.cfg");
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            for (int i = 0;; ++i)
                writeProgramSettingsFile(folder.path(), i % 2 ? a : b, {});
        ::usleep(static_cast<useconds_t>(300 + 250 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = readText(folder.path() / "qorcore.cfg");
        EXPECT_TRUE(now == textA || now == textB) << "round " << round << ": " << now.size() << " bytes";
    }
    // What the killed writers left is swept by the next write.
    ASSERT_TRUE(writeProgramSettingsFile(folder.path(), a, {}));
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename(), "qorcore.cfg");
}

TEST(ProgramSettings, ReadOnlyFolderReadsTheOldFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    qor::testdata::TempFolder folder;
    folder.write("qorsdl.cfg", "Gamma = 5\n");
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::vector<std::string> log;
    const auto logger = [&](const std::string& line) { log.push_back(line); };
    EXPECT_EQ(readProgramSettings(folder.path(), logger).gamma, 5);
    EXPECT_FALSE(writeProgramSettingsFile(folder.path(), {}, logger));
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("qorcore.cfg: couldn't copy qorsdl.cfg to it (", 0), 0u);
    EXPECT_EQ(log[1], "qorcore.cfg: couldn't write it");
}

TEST(StockSettings, VideoModeAndSizeClamp) {
    struct Case {
        const char* videoMode;
        int width, height;
    };
    const Case cases[] = {{"1400 900 16", 1376, 576},
                          {"1024 900 16", 1024, 768},
                          {"200 100 16", 320, 240},
                          {"800 600 16", 800, 600},
                          {"junk", 1024, 576}};
    for (const Case& c : cases) {
        App app;
        qor::config::Config stock;
        stock.set("VideoMode", c.videoMode);
        app.process.applyStockSettings(stock);
        EXPECT_EQ(app.process.logicalWidth, c.width) << c.videoMode;
        EXPECT_EQ(app.process.logicalHeight, c.height) << c.videoMode;
    }
    App app;
    qor::config::Config stock;
    stock.set("VideoSize", "30");
    stock.set("RenderGUI", "0");
    stock.set("FadeObjects", "");
    app.process.applyStockSettings(stock);
    EXPECT_EQ(app.process.videoSizePercent, 40);
    EXPECT_FALSE(app.process.renderGui);
    EXPECT_TRUE(app.process.fadeObjects);
}

TEST(ScreenFitting, ViewScaleAndWindowSizeRect) {
    App app;
    app.process.logicalWidth = 640;
    app.process.logicalHeight = 480;
    app.process.screenWidth = 1920;
    app.process.screenHeight = 1080;
    EXPECT_FLOAT_EQ(app.process.viewScale(), 3.0f);
    app.process.videoSizePercent = 100;
    const SDL_FRect whole = app.process.videoSizeRect();
    EXPECT_EQ(whole.w, 1920);
    app.process.videoSizePercent = 50;
    const SDL_FRect half = app.process.videoSizeRect();
    EXPECT_EQ(half.x, 480);
    EXPECT_EQ(half.y, 270);
    EXPECT_EQ(half.w, 960);
    EXPECT_EQ(half.h, 540);
    app.process.screenWidth = 0;
    app.process.screenHeight = 0;
    EXPECT_EQ(app.process.viewScale(), 0.125f);
}

TEST(Services, MapPathNamesAndPointer) {
    EXPECT_EQ(mapPath("/g", "Estate"), std::filesystem::path("/g/maps/Estate/Estate.map"));
    EXPECT_EQ(mapPath("/g", "/x/Town.map"), std::filesystem::path("/x/Town.map"));
    App app;
    EXPECT_EQ(app.process.nameText("[]"), "[]");
    EXPECT_EQ(app.process.nameText("Plain"), "Plain");
    EXPECT_EQ(app.process.teamText("Red", true), "Team: Red");
    EXPECT_EQ(app.process.randomText("Some.key"), "Some.key");
    EXPECT_EQ(app.process.typeIdByName("Nothing"), 0);
    app.process.testPoint = std::array<float, 2>{5, 300};
    app.process.letterboxed = true;
    app.process.letterbox = {10, 20, 100, 200};
    EXPECT_EQ(app.process.mousePosition(), (std::array<float, 2>{0, 199}));
    app.process.letterbox = {10, 20, 0.5f, 0.5f};
    EXPECT_EQ(app.process.mousePosition(), (std::array<float, 2>{0, 0}));
}

TEST(Services, GuiResourcesShareTheAppsParts) {
    App app;
    gui::Resources r = guiResources(app.process);
    EXPECT_EQ(r.things, &app.process.things);
    EXPECT_EQ(r.sprites, nullptr);
    EXPECT_EQ(r.font, nullptr);
    EXPECT_EQ(r.strings, nullptr);
    ASSERT_TRUE(r.playSound);
    r.playSound(3); // without sound: nothing
    EXPECT_EQ(r.text("Some.c:key", "Some.c"), "Some.c:key");
}

TEST(App, FreshAppHasItsDefaults) {
    App app;
    EXPECT_FALSE(app.process.sprites || app.process.mapView || app.process.font || app.process.audio ||
                 app.process.strings || app.process.moviePlayer);
    EXPECT_EQ(app.process.camera, (std::array<float, 2>{2944, 2944}));
    EXPECT_EQ(app.process.zoom, 1.0f);
    EXPECT_EQ(app.process.screenWidth, 1024);
    EXPECT_EQ(app.process.screenHeight, 768);
    EXPECT_EQ(app.process.gamma, 1);
    EXPECT_EQ(app.process.playerSetup.name, "QoRPlayer");
    // Two applications draw different random sequences (seeded from the device).
    App other;
    std::vector<std::uint32_t> a, b;
    for (int i = 0; i < 4; ++i) {
        a.push_back(app.process.random());
        b.push_back(other.process.random());
    }
    EXPECT_NE(a, b);
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

TEST(FrameStatistics, PercentileAndSlowFrames) {
    auto ramp = [](int n) {
        std::vector<float> v;
        for (int i = n; i >= 1; --i)
            v.push_back(static_cast<float>(i));
        return v;
    };
    EXPECT_EQ(summariseFrames(ramp(10)).p99, 10.0f);   // index 9: the largest
    EXPECT_EQ(summariseFrames(ramp(100)).p99, 100.0f); // index 99: the largest
    EXPECT_EQ(summariseFrames(ramp(101)).p99, 100.0f); // index 99: the second largest
    const FrameSummary one = summariseFrames({7.5f});
    EXPECT_EQ(one.average, 7.5);
    EXPECT_EQ(one.p99, 7.5f);
    EXPECT_EQ(one.worst, 7.5f);
    const FrameSummary slow = summariseFrames({33.4f, 33.5f, 16.0f, 50.0f});
    EXPECT_EQ(slow.over33, 2); // 33.4 is not over
    EXPECT_EQ(slow.worst, 50.0f);
    EXPECT_EQ(summariseFrames({}).over33, 0);
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// Bytes of every value as a settings file: read without a fault, every field
// within its range.
TEST(ProgramSettings, JunkFilesStayInRange) {
    std::string junk;
    for (int i = 0; i < 4096; ++i)
        junk.push_back(static_cast<char>((i * 131 + 7) % 256));
    for (const std::string& text : {junk, std::string("Gamma=") + std::string(5000, '9'),
                                    std::string("MouseSpeed = -99999999999999999999\nDisplay = 2147483648\n")}) {
        const ProgramSettings s = parseProgramSettings(text);
        EXPECT_TRUE(s.gamma >= 1 && s.gamma <= 10);
        EXPECT_TRUE(s.mouseSpeed >= 25 && s.mouseSpeed <= 300);
        EXPECT_TRUE(s.display >= 0 && s.display <= 2);
        EXPECT_TRUE(s.smoothing >= 0 && s.smoothing <= 3);
    }
    EXPECT_EQ(parseProgramSettings("Gamma=" + std::string(5000, '9')).gamma, 10);
    EXPECT_EQ(parseProgramSettings("MouseSpeed = -99999999999999999999").mouseSpeed, 25);
}

} // namespace
} // namespace qorsdl

namespace qorsdl {
namespace {

// A settings file that never ends or claims gigabytes gives the defaults
// and a line naming it at once, not a start that never comes.
TEST(ProgramSettings, AFileThatNeverEndsOrClaimsGigabytesGivesTheDefaultsAndALine) {
    const std::uint64_t threeGigabytes = std::uint64_t{3} << 30;
    struct Case {
        const char* file;
        bool fifo;
        std::string reason; // after "<file>: not read (cannot "
    };
    const Case cases[] = {
        {"qorcore.cfg", true, "open {} (not a regular file)"},
        {"qorcore.cfg", false, "read {} (more than 1 MiB)"},
        // Only the old file, and it is no settings file: read in place, not copied.
        {"qorsdl.cfg", false, "read {} (more than 1 MiB)"},
        {"qorsdl.cfg", true, "open {} (not a regular file)"},
    };
    for (const Case& c : cases) {
        qor::testdata::TempFolder folder;
        const std::filesystem::path path = folder / c.file;
        if (c.fifo)
            qor::testdata::makeFifo(path);
        else
            qor::testdata::writeSparseFile(path, threeGigabytes);
        std::vector<std::string> log;
        qor::testdata::resetPeakMemory();
        const std::uint64_t before = qor::testdata::peakMemoryBytes();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(readProgramSettings(folder.path(), [&](const std::string& line) { log.push_back(line); }),
                  ProgramSettings{});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_LT(qor::testdata::peakMemoryBytes() - before, std::uint64_t{16} << 20);
        std::string reason = c.reason;
        reason.replace(reason.find("{}"), 2, path.string());
        ASSERT_EQ(log.size(), 1u) << c.file;
        EXPECT_EQ(log[0].rfind(std::string(c.file) + ": not read (cannot " + reason, 0), 0u) << log[0];
        EXPECT_FALSE(std::filesystem::exists(folder / "qorcore.cfg") && std::string(c.file) == "qorsdl.cfg");
    }
}

} // namespace
} // namespace qorsdl
