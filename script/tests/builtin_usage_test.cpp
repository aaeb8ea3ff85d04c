#include "script/builtin_usage.h"

#include "qor/crypto/cipher.h"
#include "qor/map/map_file.h"
#include "qor/map/script_object.h"
#include "qor/script/builtin_table.h"
#include "script/builtin_doc_texts.h"
#include "script/compile.h"
#include "script/object_file.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qor::script {
namespace {

class UsageSurvey : public ::testing::Test {
protected:
    testdata::TempFolder folder;

    void SetUp() override { testdata::installTestKeyTable(); }

    void writeFile(const std::filesystem::path& relative, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::path p = folder.path() / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> mapBytes(std::optional<std::vector<std::uint8_t>> script) {
        qor::map::MapFile map;
        map.sections.push_back({"MapInfo", std::vector<std::uint8_t>(8, 0), 0});
        if (script)
            map.sections.push_back({"ScriptObject", qor::map::writeScriptObject({1, *script}), 0});
        return testdata::encipherFile(qor::kMapKey, map.bytes(), true);
    }
    void writeMap(const std::filesystem::path& relative, std::string_view source) {
        CompileResult r = compile(source, {});
        ASSERT_TRUE(r.program);
        writeFile(relative, mapBytes(writeProgram(*r.program)));
    }
    static std::string line(const std::string& text, std::string_view builtin) {
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l))
            if (l.starts_with(std::string(builtin) + "\t"))
                return l;
        return {};
    }
};

TEST_F(UsageSurvey, AnEmptyFolderGivesTheNeverCalledForm) {
    std::string text = builtinUsageReport(folder.path(), nullptr);
    EXPECT_TRUE(text.starts_with("# How the stock maps call each builtin"));
    EXPECT_NE(text.find("\nscripts 0\n"), std::string::npos);
    EXPECT_EQ(line(text, "Wall"), "Wall\t0\t0\t");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 1 + 211);
}

// With no stock maps here, the compiled-in usage file is the survey of an empty
// folder, written with CR LF line ends.
TEST_F(UsageSurvey, TheCompiledInFileIsTheEmptySurvey) {
    std::string text = builtinUsageReport(folder.path(), nullptr);
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(builtinUsageText(), crlf);
}

// A link to a folder is not followed, so a link back up cannot loop the walk
// or count a map twice.
TEST_F(UsageSurvey, FolderLinksAreNotFollowed) {
    writeMap("maps/a.map", "void MapInitialize() { Random(1, 2); }");
    std::error_code ec;
    std::filesystem::create_directory_symlink(folder.path() / "maps", folder.path() / "maps" / "loop", ec);
    if (ec)
        GTEST_SKIP() << "no folder links here: " << ec.message();
    std::filesystem::create_directory_symlink(folder.path() / "maps", folder.path() / "again", ec);
    std::vector<std::string> problems;
    std::string text = builtinUsageReport(folder.path(), &problems);
    EXPECT_NE(text.find("\nscripts 1\n"), std::string::npos);
    EXPECT_EQ(line(text, "Random"), "Random\t1\t1\ta");
}

TEST_F(UsageSurvey, CountsCallsPerMapRanksThemAndReportsDamage) {
    writeMap("b.map", "void MapInitialize() { Random(1, 2); Random(3, 4); }");
    writeMap("sub/A.MAP", "void MapInitialize() { Random(1, 2); Random(3, 4); StopScript(); }");
    writeMap("c.map", "void MapInitialize() { Random(1, 2); }");
    for (const char* n : {"d.map", "e.map", "f.map"})
        writeMap(n, "void MapInitialize() { Random(1, 2); }");
    writeMap("packed.qxz", "void MapInitialize() { Random(1, 2); }");
    writeFile("noscript.map", mapBytes(std::nullopt));
    writeFile("broken.map", std::vector<std::uint8_t>(16, 0x5A));

    std::vector<std::string> problems;
    std::string text = builtinUsageReport(folder.path(), &problems);
    EXPECT_NE(text.find("\nscripts 6\n"), std::string::npos);
    // Equal counts in caseless name order; the sixth map counts but isn't named.
    EXPECT_EQ(line(text, "Random"), "Random\t6\t8\tA,b,c,d,e");
    EXPECT_EQ(line(text, "StopScript"), "StopScript\t1\t1\tA");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].starts_with("broken: ")) << problems[0];
    EXPECT_THROW(builtinUsageReport(folder.path() / "missing", nullptr), std::filesystem::filesystem_error);
}

} // namespace
} // namespace qor::script
