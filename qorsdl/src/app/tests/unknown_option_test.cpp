// The program itself, given an option it doesn't know: one line naming the
// option, a failing exit, and nothing made (no log, no window, no folder).
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qorsdl {
namespace {

namespace fs = std::filesystem;

TEST(QorcoreCommandLine, AnUnknownOptionEndsTheProgramAtOnceAndMakesNothing) {
    for (const std::string word : {"--nonsense", "--help"}) {
        qor::testdata::TempFolder folder{"qor-unknown-option"};
        const fs::path work = folder / "work";
        const fs::path user = folder / "user";
        fs::create_directories(work);
        fs::create_directories(user);
        const fs::path errors = folder / "errors.txt";
        // On loopback only, as every qorcore of the tests; the per-user
        // folder is the test's own, to see that none is made in it.
        const std::string command = "cd '" + work.string() + "' && XDG_DATA_HOME='" + user.string() +
                                    "' SDL_VIDEO_DRIVER=offscreen SDL_AUDIO_DRIVER=dummy '" + QORCORE_PROGRAM +
                                    "' --host-loopback --no-lan --no-zirv " + word + " --log '" +
                                    (work / "log.txt").string() + "' 2>'" + errors.string() + "' >/dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << word;
        EXPECT_NE(WEXITSTATUS(status), 0) << word;
        std::ostringstream text;
        text << std::ifstream(errors).rdbuf();
        EXPECT_EQ(text.str(), "qorcore: unknown option " + word + "\n");
        EXPECT_TRUE(fs::is_empty(work)) << word;
        EXPECT_TRUE(fs::is_empty(user)) << word;
    }
}

} // namespace
} // namespace qorsdl
