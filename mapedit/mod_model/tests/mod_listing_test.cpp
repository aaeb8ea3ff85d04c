// A mod folder listed in the tree's order, free ids for copies, and a
// reference mod copied with its description rewritten.

#include "mapedit/mod_model/mod_listing.h"

#include "qor/json/json_reader.h"
#include "qor/json/json_writer.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace qor::mapedit;

std::vector<std::string> names(const std::vector<ModFileEntry>& list) {
    std::vector<std::string> out;
    for (const ModFileEntry& e : list)
        out.push_back(e.name + (e.folder ? "/" : ""));
    return out;
}

TEST(ModListing, FoldersComeFirstAtEachLevelAndBeforeTheirContents) {
    qor::testdata::TempFolder temp("qor-mod-listing");
    temp.write("b.luau", "b");
    temp.write("a/z.luau", "zz");
    fs::create_directories(temp / "c");
    temp.write("A.luau", "");
    temp.write("a/b/x.txt", "x");
    temp.write("a/a.luau", "");
    temp.write("ui/main.luau.saving", "half");
    const auto list = listModFiles(temp.path());
    EXPECT_EQ(names(list), (std::vector<std::string>{"a/", "a/b/", "a/b/x.txt", "a/a.luau", "a/z.luau", "c/", "ui/",
                                                     "A.luau", "b.luau"}));
    EXPECT_EQ(list[4].size, 2u);
    EXPECT_EQ(list[5].size, 0u);
}

TEST(ModListing, LinksAreNeitherListedNorFollowedAndDeepFoldersAreNotEntered) {
    qor::testdata::TempFolder temp("qor-mod-listing-links");
    qor::testdata::TempFolder outside("qor-mod-listing-outside");
    outside.write("secret.txt", "s");
    temp.write("main.luau", "m");
    fs::create_symlink(outside.path(), temp / "away");
    fs::create_symlink(outside / "secret.txt", temp / "secret.txt");
    // Eight parts: the eighth folder is listed, what it holds is not.
    temp.write("1/2/3/4/5/6/7/8/deep.luau", "d");
    const auto list = listModFiles(temp.path());
    const auto shown = names(list);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "1/2/3/4/5/6/7/8/"), 1);
    for (const std::string& n : shown) {
        EXPECT_EQ(n.find("away"), std::string::npos);
        EXPECT_EQ(n.find("secret"), std::string::npos);
        EXPECT_EQ(n.find("deep"), std::string::npos);
    }
    EXPECT_TRUE(listModFiles(temp / "missing").empty());
}

TEST(ModListing, StopsAt1024Entries) {
    qor::testdata::TempFolder temp("qor-mod-listing-many");
    for (int i = 0; i < 1100; ++i)
        std::ofstream(temp / ("f" + std::to_string(i) + ".luau"));
    EXPECT_EQ(listModFiles(temp.path()).size(), 1024u);
}

TEST(ModCopy, FreeIdsKeepTo24Bytes) {
    qor::testdata::TempFolder mods("qor-mod-copy-ids");
    EXPECT_EQ(freeCopyId(mods.path(), "arena"), "arena_copy");
    fs::create_directories(mods / "arena_copy");
    EXPECT_EQ(freeCopyId(mods.path(), "arena"), "arena_copy2");
    const std::string long24 = "abcdefghijklmnopqrstuvwx";
    EXPECT_EQ(freeCopyId(mods.path(), long24), "abcdefghijklmnopqrs_copy");
    mods.write("abcdefghijklmnopqrs_copy", "a file counts too");
    EXPECT_EQ(freeCopyId(mods.path(), long24), "abcdefghijklmnopqr_copy2");
}

TEST(ModCopy, NamesAreCutAtReferenceAndAtWholeCharacters) {
    EXPECT_EQ(copyName("Arena (reference)"), "Arena (copy)");
    EXPECT_EQ(copyName("Arena (reference) extra"), "Arena (copy)");
    EXPECT_EQ(copyName("Plain"), "Plain (copy)");
    const std::string forty(40, 'n');
    EXPECT_EQ(copyName(forty), std::string(32, 'n'));
    // 31 bytes and a two-byte character: the character goes whole.
    const std::string name = std::string(24, 'x') + "\xC3\xA9";
    EXPECT_EQ(copyName(name), std::string(24, 'x') + "\xC3\xA9 (copy");
    EXPECT_EQ(copyName(std::string(31, 'x') + "\xC3\xA9"), std::string(31, 'x'));
}

TEST(ModCopy, CopiesFilesAndRewritesTheDescriptionInPlace) {
    qor::testdata::TempFolder mods("qor-mod-copy");
    mods.write(
        "arena/mode.json",
        R"j({"api": 1, "id": "arena", "reference": true, "name": "Arena (reference)", "server": "server/main.luau"})j");
    mods.write("arena/server/main.luau", "return {}\n");
    mods.write("arena/server/main.luau.saving", "half");
    fs::create_directories(mods / "arena" / "assets");
    ModListEntry entry{mods / "arena", "arena", "Arena (reference)", true, "", ""};
    std::string error;
    const std::optional<Mod> copy = copyReferenceMod(entry, mods.path(), "arena_copy", "Arena (copy)", error);
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(qor::json::write(copy->document),
              qor::json::write(qor::json::parse(
                  R"j({"api": 1, "id": "arena_copy", "name": "Arena (copy)", "server": "server/main.luau"})j")));
    EXPECT_TRUE(fs::is_directory(mods / "arena_copy" / "assets"));
    EXPECT_TRUE(fs::exists(mods / "arena_copy" / "server" / "main.luau"));
    EXPECT_FALSE(fs::exists(mods / "arena_copy" / "server" / "main.luau.saving"));

    struct Refusal {
        const char* id;
        const char* error;
    };
    for (const Refusal& r : {Refusal{"Bad-Id", "an id is 1-24 of a-z, 0-9 and _"},
                             Refusal{"abcdefghijklmnopqrstuvwxy", "an id is 1-24 of a-z, 0-9 and _"},
                             Refusal{"arena_copy", "mods/arena_copy is there already"}}) {
        error.clear();
        EXPECT_FALSE(copyReferenceMod(entry, mods.path(), r.id, "x", error));
        EXPECT_EQ(error, r.error);
    }
    ModListEntry missing{mods / "none", "none", "None", true, "", ""};
    error.clear();
    EXPECT_FALSE(copyReferenceMod(missing, mods.path(), "none_copy", "x", error));
    EXPECT_EQ(error.rfind("no mode.json in ", 0), 0u) << error;
    EXPECT_FALSE(fs::exists(mods / "none_copy"));
}

} // namespace
