// The mod's folder on disk: names resolved inside it (links out of it and
// to it refused), one file written through a temporary file or removed, the
// whole folder read within its caps.
#include "mapedit/mod_access/mod_file_write.h"
#include "mapedit/mod_access/mod_folder.h"
#include "mapedit/mod_access/mod_paths.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace qor::mapedit;
using Bytes = std::vector<std::uint8_t>;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write(const fs::path& mod, std::string_view name, std::string_view text, std::string& error) {
    return writeModFile(mod, name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), error);
}

class ModFolderAccess : public ::testing::Test {
protected:
    qor::testdata::TempFolder temp{"qor-mod-access"};
    fs::path mod = temp / "mods" / "sample";
    void SetUp() override { fs::create_directories(mod); }
};

TEST(SlashPath, JoinsComponentsWithSlashes) {
    EXPECT_EQ(slashPath(fs::path("ui") / "main.luau"), "ui/main.luau");
    EXPECT_EQ(slashPath("/"), "/");
    EXPECT_EQ(slashPath("/a/b"), "/a/b");
    EXPECT_EQ(slashPath("a"), "a");
}

TEST_F(ModFolderAccess, PathsStayInsideTheMod) {
    fs::create_directories(temp / "outside");
    fs::create_symlink(temp / "outside", mod / "out");
    fs::create_symlink(mod, mod / "self");
    fs::create_directories(mod / "ui");
    fs::create_symlink(mod / "ui", mod / "inner");
    struct Case {
        const char* name;
        bool inside;
    };
    for (const Case& c : {Case{"server/main.luau", true}, Case{"new/deep/a.luau", true}, Case{"out/x.luau", false},
                          Case{"out", false}, Case{"self", false}, Case{"self/x", true}, Case{"inner/a.luau", true},
                          Case{"../sample2/x", false}, Case{"a/../b", false}, Case{"Con.txt", false}}) {
        const auto p = modFilePath(mod, c.name);
        EXPECT_EQ(p.has_value(), c.inside) << c.name;
        if (p) {
            EXPECT_EQ(*p, mod / c.name);
        }
    }
    // A link to the mod's folder is itself refused: it names the folder.
    fs::create_symlink(temp / "mods", mod / "up");
    EXPECT_FALSE(modFilePath(mod, "up/sample"));
}

TEST_F(ModFolderAccess, WritesMakeFoldersAndReplaceWhole) {
    std::string error;
    ASSERT_TRUE(write(mod, "ui/new/a.luau", "return 1\n", error)) << error;
    EXPECT_EQ(read(mod / "ui" / "new" / "a.luau"), "return 1\n");
    ASSERT_TRUE(write(mod, "ui/new/a.luau", "", error));
    EXPECT_TRUE(fs::exists(mod / "ui/new/a.luau"));
    EXPECT_EQ(fs::file_size(mod / "ui/new/a.luau"), 0u);
    EXPECT_FALSE(fs::exists(mod / "ui/new/a.luau.saving"));
    EXPECT_TRUE(error.empty());

    EXPECT_FALSE(write(mod, "a/../b", "x", error));
    EXPECT_EQ(error, "\"a/../b\" isn't a path inside the mod");
}

TEST_F(ModFolderAccess, AFailedRenameKeepsTheOldFileAndLeavesNoTemporary) {
    // A folder under the file's name: the rename over it fails.
    fs::create_directories(mod / "ui" / "main.luau");
    std::string error;
    EXPECT_FALSE(write(mod, "ui/main.luau", "new", error));
    EXPECT_TRUE(error.starts_with("can't write ui/main.luau: ")) << error;
    EXPECT_GT(error.size(), std::string("can't write ui/main.luau: ").size());
    EXPECT_TRUE(fs::is_directory(mod / "ui" / "main.luau"));
    EXPECT_FALSE(fs::exists(mod / "ui" / "main.luau.saving"));
}

TEST_F(ModFolderAccess, LinksCantRedirectAWrite) {
    fs::create_directories(temp / "outside");
    // A folder link made before the write: refused once the folders exist.
    fs::create_symlink(temp / "outside", mod / "ui");
    std::string error;
    EXPECT_FALSE(write(mod, "ui/main.luau", "x", error));
    EXPECT_EQ(error, "\"ui/main.luau\" isn't a path inside the mod");
    EXPECT_TRUE(fs::is_empty(temp / "outside"));

    // A link left where the temporary file goes is not followed.
    fs::create_directories(mod / "server");
    fs::create_symlink(temp / "outside" / "victim", mod / "server" / "main.luau.saving");
    ASSERT_TRUE(write(mod, "server/main.luau", "safe", error)) << error;
    EXPECT_EQ(read(mod / "server" / "main.luau"), "safe");
    EXPECT_FALSE(fs::exists(temp / "outside" / "victim"));
}

TEST_F(ModFolderAccess, TheTemporaryFileOpensThroughTheCheckedFolder) {
    fs::create_directories(temp / "outside");
    const fs::path confined = fs::weakly_canonical(mod);
    const std::uint8_t b = 'x';
    // The path names a folder outside: the opened folder is checked, not the text.
    const ReplaceResult r = replaceThroughTemporary(temp / "outside" / "f", &b, 1, &confined);
    EXPECT_EQ(r.failure, ReplaceResult::Outside);
    EXPECT_TRUE(fs::is_empty(temp / "outside"));
    EXPECT_EQ(replaceThroughTemporary(mod / "f", &b, 1, &confined).failure, ReplaceResult::None);
}

TEST_F(ModFolderAccess, RemovesFilesNeverFolders) {
    std::string error;
    ASSERT_TRUE(write(mod, "ui/main.luau", "x", error));
    EXPECT_TRUE(removeModFile(mod, "missing.luau", error));
    EXPECT_FALSE(removeModFile(mod, "ui", error));
    EXPECT_EQ(error, "ui is a folder");
    EXPECT_TRUE(removeModFile(mod, "ui/main.luau", error));
    EXPECT_FALSE(fs::exists(mod / "ui" / "main.luau"));
    EXPECT_FALSE(removeModFile(mod, "x/", error));
    EXPECT_EQ(error, "\"x/\" isn't a path inside the mod");
    // A link goes itself, not what it points at; one leading out is refused.
    ASSERT_TRUE(write(mod, "keep", "k", error));
    fs::create_symlink(mod / "keep", mod / "link");
    EXPECT_TRUE(removeModFile(mod, "link", error));
    EXPECT_FALSE(fs::is_symlink(mod / "link"));
    EXPECT_TRUE(fs::exists(mod / "keep"));
    fs::create_directories(temp / "outside");
    std::ofstream(temp / "outside" / "keep") << "k";
    fs::create_symlink(temp / "outside" / "keep", mod / "away");
    EXPECT_FALSE(removeModFile(mod, "away", error));
    EXPECT_TRUE(fs::exists(temp / "outside" / "keep"));
}

TEST_F(ModFolderAccess, ReadsAcceptableFilesAndPassesOverTheRest) {
    temp.write("mods/sample/mode.json", "{}");
    temp.write("mods/sample/server/main.luau", "return {}");
    temp.write("mods/sample/server/main.luau.saving", "half");
    temp.write("mods/sample/bad:name", "x");
    temp.write("mods/sample/a/b/c/d/e/f/g/seen.txt", "8 parts");
    temp.write("mods/sample/a/b/c/d/e/f/g/h/unseen.txt", "9 parts");
    fs::create_directories(temp / "outside");
    temp.write("outside/secret", "s");
    fs::create_symlink(temp / "outside", mod / "linked");
    fs::create_symlink(temp / "outside" / "secret", mod / "secret");
    const ModFolder f = readModFolder(mod);
    EXPECT_EQ(f.error, "");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : f.files)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"a/b/c/d/e/f/g/seen.txt", "mode.json", "server/main.luau"}));
    EXPECT_EQ(f.files.at("server/main.luau"), (Bytes{'r', 'e', 't', 'u', 'r', 'n', ' ', '{', '}'}));
}

TEST_F(ModFolderAccess, OfTwoClashingNamesOnlyOneIsKept) {
    temp.write("mods/sample/A.luau", "upper");
    temp.write("mods/sample/a.luau", "lower");
    const ModFolder f = readModFolder(mod);
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(f.files.size(), 1u);
}

TEST_F(ModFolderAccess, CapsEndTheRead) {
    struct Case {
        std::vector<std::pair<std::string, std::size_t>> files;
        std::string error;
    };
    const std::size_t mib = 1u << 20;
    const std::vector<Case> cases = {
        {{{"big.bin", 4 * mib}}, ""},
        {{{"big.bin", 4 * mib + 1}}, "big.bin is over 4 MB"},
        {{{"a", 4 * mib}, {"b", 4 * mib}, {"c", 4 * mib}, {"d", 4 * mib}, {"e", 4 * mib}, {"f", 4 * mib}}, ""},
        {{{"a", 4 * mib}, {"b", 4 * mib}, {"c", 4 * mib}, {"d", 4 * mib}, {"e", 4 * mib}, {"f", 4 * mib}, {"g", 1}},
         "the mod is over 320 files or 24 MB"},
    };
    for (const Case& c : cases) {
        qor::testdata::TempFolder t("qor-mod-caps");
        for (const auto& [name, size] : c.files)
            t.write(name, Bytes(size, 'x'));
        EXPECT_EQ(readModFolder(t.path()).error, c.error);
    }
    qor::testdata::TempFolder many("qor-mod-caps");
    for (int i = 0; i < 320; ++i)
        many.write("f" + std::to_string(i), "x");
    EXPECT_EQ(readModFolder(many.path()).error, "");
    many.write("one-more", "x");
    const ModFolder over = readModFolder(many.path());
    EXPECT_EQ(over.error, "the mod is over 320 files or 24 MB");
    EXPECT_EQ(over.files.size(), 320u);
}

TEST_F(ModFolderAccess, AMissingOrUnreadableFolderIsAnError) {
    EXPECT_EQ(readModFolder(temp / "nothing").error, "no folder " + slashPath(temp / "nothing"));
    temp.write("mods/sample/locked.luau", "x");
    ::chmod((mod / "locked.luau").c_str(), 0);
    if (::geteuid() != 0) {
        const ModFolder f = readModFolder(mod);
        EXPECT_EQ(f.error, "can't read locked.luau");
        EXPECT_FALSE(f.files.contains("locked.luau"));
    }
}

} // namespace
