// The testdata program's words, and the program itself refusing an option it
// doesn't know before it writes anything.
#include "testdata/tool_command_line.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::testdata {
namespace {

using Kind = ToolCommand::Kind;

TEST(TestdataCommandLine, WordsPickTheFormOrNameTheUnknownOption) {
    struct Case {
        std::vector<std::string> args;
        Kind kind;
        std::string word;
    };
    const Case cases[] = {
        {{"fixture"}, Kind::FixtureGame, "fixture"},
        {{"--content-tool", "fixture"}, Kind::ContentToolGame, "fixture"},
        {{"--find-game"}, Kind::FindGame, ""},
        {{}, Kind::Usage, ""},
        {{"--content-tool"}, Kind::Usage, ""},
        {{"a", "b"}, Kind::Usage, ""},
        {{"--find-game", "a"}, Kind::Usage, ""},
        // A word in a folder's place that begins with '-' is no folder.
        {{"--help"}, Kind::UnknownOption, "--help"},
        {{"--nonsense"}, Kind::UnknownOption, "--nonsense"},
        {{"-"}, Kind::UnknownOption, "-"},
        {{"--content-tool", "--help"}, Kind::UnknownOption, "--help"},
        {{"--content-tool", "--find-game"}, Kind::UnknownOption, "--find-game"},
        {{"fixture", "--x", "y"}, Kind::UnknownOption, "--x"},
        // A folder whose name begins with a dash is still reachable.
        {{"./-odd"}, Kind::FixtureGame, "./-odd"},
    };
    for (const Case& c : cases) {
        const ToolCommand command = parseToolCommand(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(command.kind, c.kind) << shown;
        EXPECT_EQ(command.word, c.word) << shown;
    }
}

#ifdef TESTDATA_PROGRAM
// The program ends at once with one line naming the option, and neither a
// folder of that name nor anything else appears where it ran.
TEST(TestdataCommandLine, TheProgramRefusesAnUnknownOptionAndWritesNothing) {
    for (const std::string word : {"--help", "--nonsense"}) {
        TempFolder folder;
        const std::filesystem::path errors = folder.path().parent_path() / (folder.path().filename().string() + ".err");
        const std::string command = "cd '" + folder.path().string() + "' && '" + TESTDATA_PROGRAM + "' " + word +
                                    " 2>'" + errors.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << word;
        EXPECT_EQ(WEXITSTATUS(status), 2) << word;
        EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << word;
        std::string text;
        if (std::FILE* f = std::fopen(errors.c_str(), "r")) {
            char buffer[256];
            while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, f))
                text.append(buffer, n);
            std::fclose(f);
        }
        std::filesystem::remove(errors);
        EXPECT_EQ(text, "testdata: unknown option " + word + "\n");
    }
}
#endif

} // namespace
} // namespace qor::testdata
