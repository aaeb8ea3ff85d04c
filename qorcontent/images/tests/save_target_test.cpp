#include "qorcontent/images/save_target.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

namespace fs = std::filesystem;
using qor::testdata::TempFolder;
using videotools::checkSaveTarget;
using videotools::sameFile;

// The working folder, for one test's relative paths.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

TEST(SaveTarget, TheOpenFilesHoweverTheyAreWritten) {
    TempFolder dir;
    const fs::path bag = dir.write("game/video.bag", std::string("bag"));
    const fs::path idx = dir.write("game/video.idx", std::string("idx"));
    fs::create_directories(dir / "game/sub");
    fs::create_symlink(dir / "game", dir / "link");
    const std::vector<fs::path> open = {bag, idx, {}};
    const std::string refused = " is an open file; save to a new one";

    InFolder here(dir.path());
    const fs::path ways[] = {
        "game/video.bag",                 // relative
        dir / "link/video.bag",           // through a symbolic link
        dir / "game/sub/../video.bag",    // dot-dot
        dir / "game/./sub/.././video.idx" // dot and dot-dot
    };
    for (const fs::path& way : ways)
        EXPECT_EQ(checkSaveTarget(way, open, {}), way.native() + refused) << way;
    EXPECT_EQ(checkSaveTarget(dir / "game/other.bag", open, {}), "");
}

TEST(SaveTarget, ADeletedOpenPackStillCounts) {
    TempFolder dir;
    const fs::path pack = dir.write("video_hd.qxp", std::string("pack"));
    fs::remove(pack);
    const fs::path sameName = dir / "sub/../video_hd.qxp";
    fs::create_directories(dir / "sub");
    EXPECT_EQ(checkSaveTarget(sameName, {pack}, {}), sameName.native() + " is an open file; save to a new one");
    EXPECT_TRUE(sameFile(sameName, pack));
    EXPECT_FALSE(sameFile(dir / "other.qxp", pack));
}

TEST(SaveTarget, GameFoldersAndInstalls) {
    TempFolder dir;
    fs::create_directories(dir / "game/sub");
    fs::create_directories(dir / "copy");
    const fs::path game = dir / "game";
    const std::string inGame = fs::weakly_canonical(game).native();
    EXPECT_EQ(checkSaveTarget(game / "new.bag", {}, {{}, game}),
              inGame + " is the game's folder; save somewhere else (a copy of the game, say)");
    EXPECT_EQ(checkSaveTarget(game / "sub/new.bag", {}, {game}), "");
    EXPECT_EQ(checkSaveTarget(dir / "nowhere/deeper/new.bag", {}, {game}), "");

    const std::pair<const char*, bool> programs[] = {
        {"GAME.EXE", true}, {"Game.exe", true}, {"game.exe", true}, {"game.exe.bak", false}, {"GAME.EX", false}};
    for (const auto& [name, refused] : programs) {
        TempFolder install;
        install.write(name, std::string("MZ"));
        const std::string folder = fs::weakly_canonical(install.path()).native();
        EXPECT_EQ(checkSaveTarget(install / "video.bag", {}, {}),
                  refused ? folder + " holds GAME.EXE (a game install); save somewhere else" : "")
            << name;
    }
    // A subfolder holding the program is an install of its own.
    dir.write("game/sub/GAME.EXE", std::string("MZ"));
    EXPECT_NE(checkSaveTarget(game / "sub/new.bag", {}, {game}), "");
}

TEST(SaveTarget, TargetsWithoutAFileName) {
    TempFolder dir;
    for (const fs::path& target : {fs::path(), dir.path() / "", fs::path("folder/"), dir / "x/.."})
        EXPECT_EQ(checkSaveTarget(target, {}, {}), "no file name given") << target;
}

} // namespace
