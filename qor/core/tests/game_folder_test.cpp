#include "qor/core/game_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using qor::GameFolderCandidate;

std::vector<fs::path> folders(const std::vector<GameFolderCandidate>& candidates) {
    std::vector<fs::path> out;
    for (const GameFolderCandidate& c : candidates)
        out.push_back(c.folder);
    return out;
}

constexpr const char* kVariables[] = {"QOR_DATA", "HOME", "SNAP_REAL_HOME", "SNAP_USER_COMMON", "XDG_DATA_HOME"};

// A temporary home, a clean environment for the search and a current folder
// of the test's choosing; all put back afterwards.
class GameFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            if (const char* value = std::getenv(name))
                savedEnv_[name] = value;
            ::unsetenv(name);
        }
        savedCwd_ = fs::current_path();
        root_ = fs::temp_directory_path() / ("qor-gamefolder-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        home_ = root_ / "home";
        work_ = root_ / "work";
        fs::create_directories(home_);
        fs::create_directories(work_);
        fs::current_path(work_);
        ::setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(savedCwd_);
        for (const char* name : kVariables) {
            auto it = savedEnv_.find(name);
            if (it != savedEnv_.end())
                ::setenv(name, it->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
        fs::remove_all(root_);
    }

    static void makeGame(const fs::path& folder, std::vector<std::string> names = {"gamedata.bin", "modifier.bin",
                                                                                   "monster.bin", "thing.bin"}) {
        fs::create_directories(folder);
        for (const std::string& name : names)
            std::ofstream(folder / name) << "x";
    }
    std::vector<std::string> search(const fs::path& programFolder,
                                    std::optional<GameFolderCandidate>* result = nullptr) {
        std::vector<std::string> lines;
        auto found = qor::findGameData(programFolder, [&](const std::string& line) { lines.push_back(line); });
        if (result)
            *result = found;
        return lines;
    }
    static std::vector<std::string> describe(const std::vector<GameFolderCandidate>& candidates) {
        std::vector<std::string> out;
        for (const auto& c : candidates)
            out.push_back(c.folder.string() + " (" + c.reason + ")");
        return out;
    }

    std::map<std::string, std::string> savedEnv_;
    fs::path savedCwd_, root_, home_, work_;
};

TEST_F(GameFolder, WhatMakesAGameFolder) {
    makeGame(root_ / "mixed", {"THING.BIN", "GameData.bin", "Modifier.Bin", "monster.bin"});
    EXPECT_TRUE(qor::isGameFolder(root_ / "mixed"));

    makeGame(root_ / "nomodifier", {"gamedata.bin", "monster.bin", "thing.bin"});
    EXPECT_FALSE(qor::isGameFolder(root_ / "nomodifier"));

    makeGame(root_ / "thingfolder", {"gamedata.bin", "modifier.bin", "monster.bin"});
    fs::create_directories(root_ / "thingfolder/thing.bin");
    EXPECT_FALSE(qor::isGameFolder(root_ / "thingfolder"));

    // Links are followed, for the folder and for the files.
    makeGame(root_ / "linked", {"gamedata.bin", "modifier.bin", "monster.bin"});
    fs::create_symlink(root_ / "mixed/THING.BIN", root_ / "linked/thing.bin");
    fs::create_directory_symlink(root_ / "linked", root_ / "folderlink");
    EXPECT_TRUE(qor::isGameFolder(root_ / "folderlink"));
    fs::create_symlink(root_ / "nowhere", root_ / "nomodifier/modifier.bin");
    EXPECT_FALSE(qor::isGameFolder(root_ / "nomodifier"));

    EXPECT_FALSE(qor::isGameFolder(""));
    EXPECT_FALSE(qor::isGameFolder(root_ / "mixed/THING.BIN"));
    EXPECT_FALSE(qor::isGameFolder(root_ / "missing"));
}

TEST_F(GameFolder, EnvironmentPaths) {
    ::setenv("QOR_DATA", "", 1);
    EXPECT_FALSE(qor::envPath("QOR_DATA"));
    ::setenv("QOR_DATA", "/some/where", 1);
    EXPECT_EQ(qor::envPath("QOR_DATA"), fs::path("/some/where"));
    EXPECT_FALSE(qor::envPath("QOR_NO_SUCH_VARIABLE_SET"));
}

TEST_F(GameFolder, EveryUsualPlaceInOrder) {
    const fs::path h = home_;
    const fs::path snap = root_ / "snap", xdg = h / ".local/share";
    ::setenv("SNAP_USER_COMMON", snap.c_str(), 1);
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1); // the same folder as root 3
    for (const fs::path& p :
         {snap / "Qor", xdg / "Qor", h / ".wine/drive_c/GOG Games/Qor", h / ".wine/drive_d/Program Files/GOG.com/Qor",
          h / ".wine/drive_c/Program Files (x86)/Qor", h / ".wine/dosdevices/c:/Program Files/Brandel Games/Qor",
          h / "Games/Heroic/Qor", h / "Games/gog/qor/drive_c/Program Files (x86)/GOG Galaxy/Games/Qor",
          h / "Games/gog/qor/drive_c/Program Files/GOGcom/Qor", h / "Qor", h / "Program Files (x86)/Brandel Games/Qor"})
        fs::create_directories(p);
    fs::create_directories(h / ".wine/drive_c/Program Files");
    std::ofstream(h / ".wine/drive_c/Program Files/Qor") << "a file counts as existing";

    const std::vector<std::string> expected = {
        (root_ / "prog").string() + " (next to the program)",
        work_.string() + " (the current folder)",
        (snap / "Qor").string() + " (a usual install folder)",
        (xdg / "Qor").string() + " (a usual install folder)",
        (h / ".local/share/Qor").string() + " (a usual install folder)",
        (h / "Games/Heroic/Qor").string() + " (a usual install folder)",
        (h / "Qor").string() + " (a usual install folder)",
        (h / ".wine/drive_c/GOG Games/Qor").string() + " (a usual GOG folder)",
        (h / ".wine/drive_d/Program Files/GOG.com/Qor").string() + " (a usual GOG folder)",
        (h / "Games/gog/qor/drive_c/Program Files (x86)/GOG Galaxy/Games/Qor").string() + " (a usual GOG folder)",
        (h / "Games/gog/qor/drive_c/Program Files/GOGcom/Qor").string() + " (a usual GOG folder)",
        (h / ".wine/drive_c/Program Files (x86)/Qor").string() + " (a usual Qor Ascended folder)",
        (h / ".wine/drive_c/Program Files/Qor").string() + " (a usual Qor Ascended folder)",
        (h / ".wine/dosdevices/c:/Program Files/Brandel Games/Qor").string() + " (a usual Brandel folder)",
        (h / "Program Files (x86)/Brandel Games/Qor").string() + " (a usual Brandel folder)",
    };
    EXPECT_EQ(describe(qor::gameFolderCandidates(root_ / "prog")), expected);
    EXPECT_EQ(qor::gameFolderCandidates(root_ / "prog").size(), expected.size());

    // Nothing passes: one line per candidate, in order, and no result.
    std::optional<GameFolderCandidate> result;
    const auto lines = search(root_ / "prog", &result);
    EXPECT_FALSE(result);
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "no game data in " + expected[i]);

    // The first that passes ends the search; later ones are not logged.
    makeGame(h / "Games/Heroic/Qor");
    makeGame(h / "Qor");
    const auto found = search(root_ / "prog", &result);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->folder, h / "Games/Heroic/Qor");
    EXPECT_EQ(result->reason, "a usual install folder");
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[5], "game data found in " + expected[5]);
}

TEST_F(GameFolder, EnvironmentFolderBeforeTheProgramFolder) {
    fs::create_directories(root_ / "data");
    makeGame(root_ / "prog");
    ::setenv("QOR_DATA", (root_ / "data").c_str(), 1);
    std::optional<GameFolderCandidate> result;
    const auto lines = search(root_ / "prog", &result);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "no game data in " + (root_ / "data").string() + " (QOR_DATA)",
                         "game data found in " + (root_ / "prog").string() + " (next to the program)",
                     }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->folder, root_ / "prog");
    EXPECT_EQ(qor::findGameData(root_ / "prog", {})->folder, root_ / "prog");

    // Empty counts as unset.
    ::setenv("QOR_DATA", "", 1);
    EXPECT_EQ(qor::gameFolderCandidates(root_ / "prog").front().reason, "next to the program");
}

TEST_F(GameFolder, RelativeEnvironmentFolderComesBackAbsolute) {
    makeGame(work_ / "stock");
    ::setenv("QOR_DATA", "stock", 1);
    std::optional<GameFolderCandidate> result;
    const auto lines = search("", &result);
    EXPECT_EQ(lines, std::vector<std::string>{"game data found in stock (QOR_DATA)"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->folder, work_ / "stock");
    EXPECT_EQ(result->reason, "QOR_DATA");
}

TEST_F(GameFolder, HomeComesFromTheSnapVariableFirst) {
    const fs::path realHome = root_ / "realhome";
    fs::create_directories(realHome / "Qor");
    fs::create_directories(home_ / "Qor");
    ::setenv("SNAP_REAL_HOME", realHome.c_str(), 1);
    auto paths = folders(qor::gameFolderCandidates(""));
    EXPECT_EQ(paths, (std::vector<fs::path>{work_, realHome / "Qor"}));

    // Without any home only the two other roots are searched.
    ::unsetenv("SNAP_REAL_HOME");
    ::unsetenv("HOME");
    const fs::path xdg = root_ / "xdg";
    fs::create_directories(xdg / "Qor");
    fs::create_directories(root_ / "snap/Qor");
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    ::setenv("SNAP_USER_COMMON", (root_ / "snap").c_str(), 1);
    paths = folders(qor::gameFolderCandidates(""));
    EXPECT_EQ(paths, (std::vector<fs::path>{work_, root_ / "snap/Qor", xdg / "Qor"}));
}

TEST_F(GameFolder, ProgramStartedFromItsOwnFolderIsListedOnce) {
    EXPECT_EQ(describe(qor::gameFolderCandidates(work_)),
              std::vector<std::string>{work_.string() + " (next to the program)"});
    // The same folder by another name (a link) is still the same folder.
    fs::create_directory_symlink(work_, root_ / "worklink");
    EXPECT_EQ(describe(qor::gameFolderCandidates(root_ / "worklink")),
              std::vector<std::string>{(root_ / "worklink").string() + " (next to the program)"});
}

} // namespace
