#include "mapedit/base/recovery_copies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qor::mapedit {
namespace {

namespace fs = std::filesystem;

class RecoveryCopiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qor-recovery-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "gameA" / "maps" / "RKeep01");
        fs::create_directories(root / "gameB");
        folder = root / "user" / "autosave";
    }
    void TearDown() override { fs::remove_all(root); }
    RecoveryCopy write(const fs::path& game, const fs::path& map, const std::string& name, std::int64_t at) {
        return writeRecoveryCopy(folder, game, map, name, image, at);
    }
    fs::path root;
    fs::path folder;
    std::vector<std::uint8_t> image{1, 2, 3, 4, 5, 6, 7, 8};
};

TEST_F(RecoveryCopiesTest, EachMapAndGameFolderHasItsOwnCopyOfferedOnlyInItsGameFolder) {
    const fs::path gameA = root / "gameA";
    const fs::path keep = gameA / "maps" / "RKeep01" / "RKeep01.map";
    write(gameA, keep, "RKeep01", 100);
    write(gameA, {}, "untitled", 300);
    // The same name in another game folder is another map.
    write(root / "gameB", root / "gameB" / "maps" / "RKeep01" / "RKeep01.map", "RKeep01", 200);
    // A later copy of the same map replaces the earlier one.
    const RecoveryCopy latest = write(gameA, keep, "RKeep01", 400);

    const std::vector<RecoveryCopy> a = listRecoveryCopies(folder, gameA / "." / "maps" / "..");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].name, "RKeep01"); // newest first
    EXPECT_EQ(a[0].savedAt, 400);
    EXPECT_EQ(a[0].copy, latest.copy);
    EXPECT_TRUE(samePlace(a[0].map, keep));
    EXPECT_TRUE(a[1].map.empty());
    const std::vector<RecoveryCopy> b = listRecoveryCopies(folder, root / "gameB");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].savedAt, 200);
    EXPECT_TRUE(listRecoveryCopies(folder, root / "gameC").empty());

    ASSERT_TRUE(findRecoveryCopy(folder, gameA, keep));
    ASSERT_TRUE(findRecoveryCopy(folder, gameA, {}));
    EXPECT_FALSE(findRecoveryCopy(folder, gameA, gameA / "maps" / "Other" / "Other.map"));

    // Saving the map drops its copy and no other.
    removeRecoveryCopy(*findRecoveryCopy(folder, gameA, keep));
    EXPECT_FALSE(findRecoveryCopy(folder, gameA, keep));
    EXPECT_TRUE(findRecoveryCopy(folder, gameA, {}));
    EXPECT_EQ(listRecoveryCopies(folder, root / "gameB").size(), 1u);
    EXPECT_FALSE(fs::exists(latest.copy));
    EXPECT_FALSE(fs::exists(latest.record));
}

TEST_F(RecoveryCopiesTest, BrokenRecordsAndLooseFilesAreNeverOffered) {
    const fs::path game = root / "gameA";
    fs::create_directories(folder);
    // An older run's bare copy, a record without its image, a record of
    // nonsense and one whose time is not a number.
    std::ofstream(folder / "Workshop.map") << "x";
    std::ofstream(folder / "gone-00000000.txt") << "name=gone\nmap=\ngame=" << game.string() << "\nsaved=5\n";
    std::ofstream(folder / "noise-1.txt") << "\x01\x02 no record";
    std::ofstream(folder / "noise-1.map") << "x";
    std::ofstream(folder / "late-2.txt") << "name=late\ngame=" << game.string() << "\nsaved=soon\n";
    std::ofstream(folder / "late-2.map") << "x";
    EXPECT_TRUE(listRecoveryCopies(folder, game).empty());
    EXPECT_TRUE(listRecoveryCopies(root / "missing", game).empty());
    // A name no file may carry is written as "untitled"; a path with a line
    // break can't be recorded.
    EXPECT_EQ(write(game, {}, "../up", 1).copy.filename().string().rfind("untitled-", 0), 0u);
    EXPECT_THROW(write(game, game / "a\nb.map", "ab", 1), std::invalid_argument);
}

// A copy marked by a claim is a running editor's while the claim lives, and
// work to recover once it is gone (or when its mark names no claim file).
TEST_F(RecoveryCopiesTest, ACopyIsARunningEditorsWhileItsClaimLives) {
    const fs::path game = root / "gameA";
    const fs::path keep = game / "maps" / "RKeep01" / "RKeep01.map";
    RecoveryCopy marked;
    {
        RecoveryClaim claim(folder);
        RecoveryClaim other(folder);
        EXPECT_NE(claim.id(), other.id());
        marked = writeRecoveryCopy(folder, game, keep, "RKeep01", image, 10, &claim);
        const std::optional<RecoveryCopy> read = findRecoveryCopy(folder, game, keep);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->heldBy, claim.id());
        EXPECT_TRUE(heldByRunningEditor(folder, *read));
    }
    const std::optional<RecoveryCopy> orphan = findRecoveryCopy(folder, game, keep);
    ASSERT_TRUE(orphan);
    EXPECT_FALSE(heldByRunningEditor(folder, *orphan));
    EXPECT_FALSE(fs::exists(folder / (orphan->heldBy + ".lock")));
    // Unmarked, or marked with what is no claim of ours: not held.
    for (const char* mark : {"", "editor-1-999", "../gameA/maps", "other-1-2"}) {
        SCOPED_TRACE(mark);
        RecoveryCopy c = *orphan;
        c.heldBy = mark;
        EXPECT_FALSE(heldByRunningEditor(folder, c));
    }
    // A claim's file left by a killed editor is not held by anyone.
    std::ofstream(folder / "editor-7-0.lock") << "";
    RecoveryCopy c = *orphan;
    c.heldBy = "editor-7-0";
    EXPECT_FALSE(heldByRunningEditor(folder, c));
}

// Two editors running on one map each keep their own copy: the second's
// autosave went over the first's, so the first's unsaved work was lost
// when it was the one to crash. Once the first is gone the second takes
// the map's own name again and its copy beside it goes.
TEST_F(RecoveryCopiesTest, TwoRunningEditorsOfOneMapKeepACopyEach) {
    const fs::path game = root / "gameA";
    const fs::path keep = game / "maps" / "RKeep01" / "RKeep01.map";
    const auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    const std::vector<std::uint8_t> first{1, 1, 1}, second{2, 2, 2}, third{3, 3, 3};
    RecoveryCopy a, b;
    {
        RecoveryClaim claimA(folder);
        RecoveryClaim claimB(folder);
        a = writeRecoveryCopy(folder, game, keep, "RKeep01", first, 10, &claimA);
        b = writeRecoveryCopy(folder, game, keep, "RKeep01", second, 20, &claimB);
        EXPECT_NE(a.copy, b.copy);
        EXPECT_EQ(bytes(a.copy), first);
        EXPECT_EQ(bytes(b.copy), second);
        // Each goes on writing its own.
        EXPECT_EQ(writeRecoveryCopy(folder, game, keep, "RKeep01", third, 30, &claimB).copy, b.copy);
        EXPECT_EQ(writeRecoveryCopy(folder, game, keep, "RKeep01", first, 40, &claimA).copy, a.copy);
        EXPECT_EQ(bytes(a.copy), first);
        EXPECT_EQ(listRecoveryCopies(folder, game).size(), 2u);
    }
    // Both claims gone (the editors crashed): both copies are offered.
    const std::vector<RecoveryCopy> left = listRecoveryCopies(folder, game);
    ASSERT_EQ(left.size(), 2u);
    for (const RecoveryCopy& c : left)
        EXPECT_FALSE(heldByRunningEditor(folder, c));
    // A copy not held by a running editor is written over as before.
    RecoveryClaim claimC(folder);
    EXPECT_EQ(writeRecoveryCopy(folder, game, keep, "RKeep01", third, 50, &claimC).copy, a.copy);
}

TEST_F(RecoveryCopiesTest, TheQuestionNamesTheMapAndTheTimeOfDay) {
    const char* old = std::getenv("TZ");
    const std::string kept = old ? old : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    RecoveryCopy copy;
    copy.name = "RKeep01";
    copy.savedAt = 2 * 3600 + 56 * 60 + 30;
    EXPECT_EQ(recoveryQuestion(copy), "RKeep01 has unsaved work from 02:56: recover?");
    if (old)
        ::setenv("TZ", kept.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_TRUE(insideFolder(root / "gameA" / "maps" / "x.map", root / "gameA"));
    EXPECT_FALSE(insideFolder(root / "gameAB" / "x.map", root / "gameA"));
    EXPECT_TRUE(insideFolder(root / "gameA" / ".." / "gameA" / "y", root / "gameA"));
}

} // namespace
} // namespace qor::mapedit
