// testdata FOLDER: writes the fixture game folder there, with its window
// files.
// testdata --content-tool FOLDER: writes the content tool's fixture game
// folder there (qorcore's fixture, and the files only the tool reads).
// testdata --find-game: exits 0 when the game-folder search finds a game
// (printing the folder), 1 when it finds none.
// Any other word that begins with '-' is refused, nothing written.
#include "testdata/content_tool_files.h"
#include "testdata/fixture_game.h"
#include "testdata/gui/fixture_windows.h"
#include "testdata/gui/gen_arena.h"
#include "testdata/tool_command_line.h"

#include "qor/core/game_folder.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using Kind = qor::testdata::ToolCommand::Kind;
    const qor::testdata::ToolCommand command =
        qor::testdata::parseToolCommand(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.kind) {
        case Kind::Usage:
            std::fprintf(stderr, "%s\n", qor::testdata::kToolUsage);
            return 2;
        case Kind::UnknownOption:
            std::fprintf(stderr, "testdata: unknown option %s\n", command.word.c_str());
            return 2;
        case Kind::FindGame: {
            const auto found = qor::findGameData({}, {});
            if (!found)
                return 1;
            std::printf("%s\n", found->folder.string().c_str());
            return 0;
        }
        case Kind::FixtureGame:
        case Kind::ContentToolGame:
            break;
    }
    const std::filesystem::path folder = command.word;
    try {
        qor::testdata::writeFixtureGame(folder);
        qor::testdata::writeGenArena(folder);
        qor::testdata::writeFixtureWindows(folder / "window");
        if (command.kind == Kind::ContentToolGame)
            qor::testdata::writeContentToolFiles(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "testdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
