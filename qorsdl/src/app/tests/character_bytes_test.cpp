// The character file a joining player sends: read only as a regular file of
// a character file's size, so that a FIFO or a file of gigabytes (a --plr
// the user gave) costs a line naming it, not the start.
#include "qorsdl/src/app/live_join.h"

#include "qorsdl/src/draw/tests/software_target.h"

#include "testdata/hostile_files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qorsdl {
namespace {

TEST(CharacterBytes, AFileThatNeverEndsOrClaimsGigabytesIsNotSentAndALineSaysWhy) {
    qor::testdata::TempFolder folder;
    qor::testdata::makeFifo(folder / "fifo.plr");
    qor::testdata::writeSparseFile(folder / "sparse.plr", std::uint64_t{3} << 30);
    const struct {
        const char* file;
        std::string line;
    } cases[] = {
        {"fifo.plr",
         "character file not sent: cannot open " + (folder / "fifo.plr").string() + " (not a regular file)"},
        {"sparse.plr",
         "character file not sent: cannot read " + (folder / "sparse.plr").string() + " (more than 16 MiB)"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        qor::testdata::resetPeakMemory();
        const std::uint64_t before = qor::testdata::peakMemoryBytes();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(characterBytes(folder / c.file).empty()) << c.file;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_LT(qor::testdata::peakMemoryBytes() - before, std::uint64_t{16} << 20);
        ASSERT_EQ(log.lines.size(), 1u) << c.file;
        EXPECT_EQ(log.lines[0].rfind(c.line, 0), 0u) << log.lines[0];
    }
    // A real one is sent as it is; none given, nothing and no line.
    const std::vector<std::uint8_t> real(4096, 7);
    folder.write("hero.plr", real);
    test::LogCapture log;
    EXPECT_EQ(characterBytes(folder / "hero.plr"), real);
    EXPECT_TRUE(characterBytes({}).empty());
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
} // namespace qorsdl
