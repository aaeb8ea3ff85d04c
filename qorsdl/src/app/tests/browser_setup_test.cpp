#include "qorsdl/src/app/browser_setup.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/tests/app_test_support.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qorsdl {
namespace {

TEST(BrowserSetup, TheServerListsAndTheCommandLine) {
    qor::testdata::TempFolder folder{"qor-servers"};
    std::ofstream(folder.path() / "servers.txt") << "# mine\n10.0.0.5:20000\n  games.example.org  \n";
    std::filesystem::create_directories(folder.path() / "unreadable.txt"); // a folder: reading fails
    test::LogLines log;
    EXPECT_EQ(readServerLists(
                  {folder.path() / "missing.txt", folder.path() / "servers.txt", folder.path() / "unreadable.txt"}),
              (std::vector<std::string>{"10.0.0.5:20000", "games.example.org"}));
    EXPECT_TRUE(log.hasPrefix((folder.path() / "unreadable.txt").string() + ": "));

    App app;
    app.process.gameDir = folder.path();
    LaunchOptions options;
    options.servers = {"127.0.0.1:18600"};
    options.zirv = false;
    const auto finder = browserFinderOptions(app.process, options);
    ASSERT_GE(finder.servers.size(), 3u);
    EXPECT_EQ(finder.servers.back(), "127.0.0.1:18600");
    EXPECT_EQ(finder.servers[finder.servers.size() - 2], "games.example.org");
    EXPECT_FALSE(finder.useLobby);
    EXPECT_TRUE(finder.useLan);

    // Without a font there is no browser.
    startBrowser(app.front, options);
    EXPECT_FALSE(app.front.browser);
}

} // namespace
} // namespace qorsdl
