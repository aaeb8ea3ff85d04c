#include "qor/content/pack_discovery.h"

#include "qor/content/pack_files.h"
#include "qor/content/pack_registry.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace qor::content {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::vector<std::string> names(const std::vector<Pack>& packs) {
    std::vector<std::string> out;
    for (const Pack& p : packs)
        out.push_back(p.name);
    return out;
}

TEST(PackDiscovery, WhatMakesAPackAndWhatItCarries) {
    EXPECT_TRUE(discoverPacks("/nonexistent/mods/folder").empty());
    testdata::TempFolder mods;
    mods.write("onlytitle/content/pack.txt", "title = Nothing\n");
    mods.write("nocontent/readme.txt", "x");
    mods.write("afile", "x");
    mods.write("Caps/CONTENT/THING.PATCH", "x");
    mods.write("Caps/CONTENT/PACK.TXT", "title = Unread\n");
    mods.write("full/content/monster.patch", "x");
    mods.write("full/content/gamedata.patch", "x");
    mods.write("full/content/strings.patch", "x");
    mods.write("full/content/Audio/a.wav", "x");
    mods.write("full/content/dialog/d.wav", "x");
    mods.write("full/content/music", "not a folder");
    mods.write("pictures/content/Images.QXP", "x");
    const std::vector<Pack> packs = discoverPacks(mods.path());
    ASSERT_EQ(names(packs), (Lines{"Caps", "full", "pictures"}));
    EXPECT_TRUE(packs[2].hasImages);
    EXPECT_EQ(packSummary(packs[2]), "content pack pictures: images.qxp");
    EXPECT_EQ(packs[0].folder, mods / "Caps/CONTENT");
    EXPECT_TRUE(packs[0].hasThingPatch);
    EXPECT_EQ(packs[0].title, "Caps");
    const Pack& full = packs[1];
    EXPECT_EQ(full.tablePatches, (std::vector<TableKind>{TableKind::GameData, TableKind::Monster}));
    EXPECT_TRUE(full.hasStringsPatch && full.hasAudio && full.hasDialog);
    EXPECT_FALSE(full.hasMusic || full.hasThingPatch || full.hasImages);
}

TEST(PackDiscovery, OrderIgnoresCaseThenBytes) {
    testdata::TempFolder mods;
    for (const char* name : {"b", "A", "a2", "B", "ab", "a"})
        mods.write(std::string(name) + "/content/thing.patch", "x");
    EXPECT_EQ(names(discoverPacks(mods.path())), (Lines{"A", "a", "a2", "ab", "B", "b"}));
}

TEST(PackDiscovery, Titles) {
    const struct {
        std::string text;
        std::string title;
    } cases[] = {
        {"  Title =  Dark Age   \r\n", "Dark Age"},
        {"title Dark\ntitle = Second\n", "Second"},
        {"title = First\ntitle = Second\n", "First"},
        {"name = x\nTITLE=Caps\n", "Caps"},
        {"titles = no\n", ""},
        {"title =\n", ""},
        {"\xEF\xBB\xBFtitle = Marked\n", ""},
        {"\xEF\xBB\xBFtitle = Marked\ntitle = Later\n", "Later"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(packTitle(c.text), c.title) << c.text;

    testdata::TempFolder mods;
    mods.write("same/content/thing.patch", "x");
    mods.write("same/content/pack.txt", "title = same\n");
    mods.write("empty/content/thing.patch", "x");
    mods.write("empty/content/pack.txt", "title =\n");
    mods.write("big/content/thing.patch", "x");
    mods.write("big/content/pack.txt", "title = Big\n" + std::string(kMaxPackTextBytes, '#'));
    for (const Pack& pack : discoverPacks(mods.path()))
        EXPECT_EQ(pack.title, pack.name);
}

TEST(PackDiscovery, NothingIsReadThroughALinkOutOfThePack) {
    testdata::TempFolder outside;
    outside.write("content/thing.patch", "x");
    outside.write("secret.txt", "title = Stolen\n");
    outside.write("sounds/a.wav", "x");
    testdata::TempFolder mods;
    // The pack folder itself may be the user's link.
    fs::create_directory_symlink(outside.path(), mods / "linked");
    // Parts of a pack that lead out are left out, with a line each.
    mods.write("leaky/content/strings.patch", "x");
    fs::create_symlink(outside / "content/thing.patch", mods / "leaky/content/thing.patch");
    fs::create_symlink(outside / "secret.txt", mods / "leaky/content/pack.txt");
    fs::create_directory_symlink(outside / "sounds", mods / "leaky/content/audio");
    // A link that leads nowhere (its target may appear later) is not followed.
    fs::create_symlink(outside / "missing.patch", mods / "leaky/content/soundset.patch");
    // A link that stays inside the pack is followed.
    mods.write("leaky/content/real/monster.patch", "x");
    fs::create_symlink("real/monster.patch", mods / "leaky/content/monster.patch");
    // A content folder that leads out makes no pack.
    fs::create_directory(mods / "away");
    fs::create_directory_symlink(outside / "content", mods / "away/content");

    Lines problems;
    const std::vector<Pack> packs = discoverPacks(mods.path(), &problems);
    ASSERT_EQ(names(packs), (Lines{"leaky", "linked"}));
    const Pack& leaky = packs[0];
    EXPECT_EQ(leaky.title, "leaky");
    EXPECT_FALSE(leaky.hasThingPatch || leaky.hasAudio);
    EXPECT_TRUE(leaky.hasStringsPatch);
    EXPECT_EQ(leaky.tablePatches, std::vector<TableKind>{TableKind::Monster});
    EXPECT_TRUE(packs[1].hasThingPatch);
    std::sort(problems.begin(), problems.end());
    EXPECT_EQ(problems, (Lines{"away/content: a link out of the pack (not read)",
                               "leaky/audio: a link out of the pack (not read)",
                               "leaky/pack.txt: a link out of the pack (not read)",
                               "leaky/soundset.patch: a link out of the pack (not read)",
                               "leaky/thing.patch: a link out of the pack (not read)"}));

    // A patch file swapped for a link after discovery is still not read.
    Pack late = leaky;
    fs::remove(mods / "leaky/content/strings.patch");
    fs::create_symlink(outside / "secret.txt", mods / "leaky/content/strings.patch");
    const PackFile file = readPackFile(late, "strings.patch");
    EXPECT_EQ(file.refusal, "a link out of the pack (not read)");
    EXPECT_TRUE(file.bytes.empty());
    EXPECT_TRUE(readPackFile(late, "monster.patch").refusal.empty());
}

TEST(PackDiscovery, ImagesThatAreNoRegularFileAreLeftOutAndTold) {
    testdata::TempFolder mods;
    mods.write("fifo/content/strings.patch", "x");
    ASSERT_EQ(::mkfifo((mods / "fifo/content/images.qxp").c_str(), 0600), 0);
    // Through a link that stays in the pack, as the loaders would follow it.
    fs::create_directories(mods / "device/content");
    ASSERT_EQ(::mkfifo((mods / "device/content/pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", mods / "device/content/Images.qxp");
    fs::create_directories(mods / "folder/content/images.qxp");
    mods.write("fine/content/real.qxp", "x");
    fs::create_symlink("real.qxp", mods / "fine/content/images.qxp");
    Lines problems;
    const std::vector<Pack> packs = discoverPacks(mods.path(), &problems);
    // The rest of the pack is still found.
    ASSERT_EQ(names(packs), (Lines{"fifo", "fine"}));
    EXPECT_FALSE(packs[0].hasImages);
    EXPECT_TRUE(packs[0].hasStringsPatch);
    EXPECT_TRUE(packs[1].hasImages);
    std::sort(problems.begin(), problems.end());
    EXPECT_EQ(problems, (Lines{"device/images.qxp: not a regular file (not read)",
                               "fifo/images.qxp: not a regular file (not read)",
                               "folder/images.qxp: not a regular file (not read)"}));
}

TEST(PackDiscovery, PatchFilesAboveTheLimitAreNotRead) {
    testdata::TempFolder mods;
    mods.write("big/content/thing.patch", "");
    fs::resize_file(mods / "big/content/thing.patch", kMaxPatchFileBytes + 1);
    mods.write("big/content/strings.patch", std::string(100, 'x'));
    const std::vector<Pack> packs = discoverPacks(mods.path());
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(readPackFile(packs[0], "thing.patch").refusal, "not applied: 16777217 bytes, more than 16777216");
    EXPECT_EQ(readPackFile(packs[0], "strings.patch", 99).refusal, "not applied: 100 bytes, more than 99");
    EXPECT_EQ(readPackFile(packs[0], "strings.patch").bytes.size(), 100u);
}

} // namespace
} // namespace qor::content
