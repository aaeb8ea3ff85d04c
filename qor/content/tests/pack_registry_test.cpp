#include "qor/content/pack_registry.h"
#include "qor/content/tests/queued_reports.h"

#include "qor/things/type_bits.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qor::content {
namespace {

Pack packAt(std::string name, std::filesystem::path folder, bool audio) {
    Pack pack;
    pack.name = name;
    pack.title = std::move(name);
    pack.folder = std::move(folder);
    pack.hasAudio = audio;
    return pack;
}

class PackRegistry : public ::testing::Test {
protected:
    void TearDown() override {
        setReportSink({});
        installPacks({});
        test::takeQueuedReports();
    }
};

TEST_F(PackRegistry, FoldersFollowTheInstalledPacks) {
    EXPECT_TRUE(packFolders().empty());
    EXPECT_TRUE(audioFolders().empty());
    testdata::TempFolder temp;
    temp.write("one/content/AUDIO/x.wav", "x");
    temp.write("two/content/readme.txt", "x");
    temp.write("two/content/IMAGES.qxp", "x");
    Pack two = packAt("two", temp / "two/content", false);
    two.hasImages = true;
    installPacks({packAt("one", temp / "one/content", true), two});
    EXPECT_EQ(packFolders(), (std::vector<std::filesystem::path>{temp / "one/content", temp / "two/content"}));
    EXPECT_EQ(audioFolders(), (std::vector<std::filesystem::path>{temp / "one/content/AUDIO"}));
    EXPECT_EQ(imagePackFiles(), (std::vector<std::filesystem::path>{temp / "two/content/IMAGES.qxp"}));
    installPacks({});
    EXPECT_TRUE(packFolders().empty());
}

TEST_F(PackRegistry, ReportsQueueUntilASinkAndRepeatOnlyAfterAnInstall) {
    report("early");
    reportOnce({"a", "b", "a"});
    EXPECT_EQ(test::takeQueuedReports(), (std::vector<std::string>{"early", "a", "b"}));
    EXPECT_TRUE(test::takeQueuedReports().empty());

    // A line reported before the log's sink is set reaches it first.
    report("before the log");
    std::vector<std::string> seen;
    setReportSink([&seen](const std::string& line) { seen.push_back(line); });
    EXPECT_EQ(seen, (std::vector<std::string>{"before the log"}));
    seen.clear();
    reportOnce({"a", "c"});
    report("a"); // plain reports always go out
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "a"}));
    installPacks({});
    reportOnce({"a"});
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "a", "a"}));
    EXPECT_TRUE(test::takeQueuedReports().empty());
}

TEST_F(PackRegistry, SummaryLinesAndAFreshStart) {
    Pack pack = packAt("hd-sounds", "/x", true);
    pack.title = "HD sounds";
    pack.tablePatches = {TableKind::SoundSet};
    Pack plain = packAt("p", "/y", false);
    plain.tablePatches = {TableKind::GameData, TableKind::Modifier};
    plain.hasThingPatch = plain.hasStringsPatch = plain.hasDialog = plain.hasMusic = true;
    storePacksInUse({3, 99, {"p"}, {{"A", "B"}}});
    things::setDerivedTypes({{"Added", "Base"}});
    EXPECT_EQ(installPacks({pack, plain}),
              (std::vector<std::string>{
                  "content pack hd-sounds (HD sounds): soundset.patch, audio\\",
                  "content pack p: gamedata.patch, modifier.patch, thing.patch, strings.patch, dialog\\, music\\"}));
    EXPECT_EQ(packsInUse(), PacksInUse{});
    EXPECT_TRUE(things::derivedTypes().empty());
    EXPECT_EQ(installedPacks().size(), 2u);
}

} // namespace
} // namespace qor::content
