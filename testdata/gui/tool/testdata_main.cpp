// testdata FOLDER: writes the fixture game folder there, with its window
// files.
// testdata --content-tool FOLDER: writes the content tool's fixture game
// folder there (qorcore's fixture, and the files only the tool reads).
// testdata --find-game: exits 0 when the game-folder search finds a game
// (printing the folder), 1 when it finds none.
#include "testdata/content_tool_files.h"
#include "testdata/fixture_game.h"
#include "testdata/gui/fixture_windows.h"
#include "testdata/gui/gen_arena.h"

#include "qor/core/game_folder.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string_view>

int main(int argc, char** argv) {
    const bool contentTool = argc == 3 && std::string_view(argv[1]) == "--content-tool";
    if (argc != 2 && !contentTool) {
        std::fprintf(stderr, "usage: testdata FOLDER | testdata --content-tool FOLDER | testdata --find-game\n");
        return 2;
    }
    const std::string_view arg = argv[contentTool ? 2 : 1];
    if (!contentTool && arg == "--find-game") {
        const auto found = qor::findGameData({}, {});
        if (!found)
            return 1;
        std::printf("%s\n", found->folder.string().c_str());
        return 0;
    }
    try {
        qor::testdata::writeFixtureGame(arg);
        qor::testdata::writeGenArena(arg);
        qor::testdata::writeFixtureWindows(std::filesystem::path(arg) / "window");
        if (contentTool)
            qor::testdata::writeContentToolFiles(arg);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "testdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
