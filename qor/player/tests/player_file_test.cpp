#include "qor/player/player_file.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/player/save_list.h"
#include "testdata/byte_builder.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qor::player::parsePlayerFile;
using qor::player::PlayerFile;
using qor::testdata::ByteBuilder;
using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

PlayerFile parse(const Bytes& b) {
    return parsePlayerFile(b.data(), b.size());
}

std::string parseError(const Bytes& b) {
    try {
        parse(b);
    } catch (const qor::FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(PlayerFileContainer, ZeroFilesParseAsTrailingBlocksUpTo255) {
    struct Case {
        std::size_t size;
        int blocks; // -1: refused
    };
    for (Case c : {Case{0, 0}, Case{8, 1}, Case{2040, 255}, Case{2048, -1}, Case{4, -1}, Case{12, -1}}) {
        SCOPED_TRACE(c.size);
        const Bytes zeros(c.size, 0);
        if (c.blocks < 0) {
            EXPECT_EQ(parseError(zeros), ".plr: unexpected trailing bytes at offset 0");
            continue;
        }
        const PlayerFile file = parse(zeros);
        EXPECT_TRUE(file.sections.empty());
        EXPECT_EQ(file.trailingBlocks, c.blocks);
        EXPECT_EQ(file.encode(), zeros);
    }
}

TEST(PlayerFileContainer, ZeroIdEndMarkerIsPaddingAndBlocksAndWritesBack) {
    // Data ending 4 short of a multiple of 8: the zero id fills the gap.
    ByteBuilder shortEnd;
    shortEnd.u32(7).zeros(4).u64(4).u32(0xAABBCCDD).u32(0);
    // Data ending on a multiple of 8: the zero id and its padding make one block.
    ByteBuilder evenEnd;
    evenEnd.u32(7).zeros(4).u64(8).u64(0x1122334455667788ull).u32(0).zeros(4);
    for (auto [bytes, blocks] : {std::pair{shortEnd.b, 0}, std::pair{evenEnd.b, 1}}) {
        const PlayerFile file = parse(bytes);
        ASSERT_EQ(file.sections.size(), 1u);
        EXPECT_EQ(file.trailingBlocks, blocks);
        EXPECT_EQ(file.encode(), bytes);
    }
}

TEST(PlayerFileContainer, KeepsDuplicateUnknownAndEmptySections) {
    PlayerFile file;
    file.sections = {{7, {1, 2, 3}}, {99, {}}, {7, {4}}, {0x80000000u, Bytes(13, 9)}};
    file.trailingBlocks = 2;
    const Bytes bytes = file.encode();
    // The empty section is its id, padding and a zero length only.
    EXPECT_EQ(bytes.size() % 8, 0u);
    const PlayerFile back = parse(bytes);
    EXPECT_EQ(back, file);
    EXPECT_EQ(back.find(7)->data, Bytes({1, 2, 3}));
    EXPECT_EQ(back.find(12), nullptr);
}

TEST(PlayerFileContainer, RefusesMalformedFramingWithItsText) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"zero id before data", ByteBuilder().zeros(8).u32(1).zeros(4).b,
         ".plr: section id 0 before non-zero data at offset 0"},
        {"padding not zero", ByteBuilder().u32(1).u32(1).u64(0).b,
         ".plr: non-zero padding after section id at offset 8"},
        {"length beyond the end", ByteBuilder().u32(1).zeros(4).u64(9).u64(0).b,
         ".plr: section larger than the file at offset 16"},
        {"length cut short", ByteBuilder().u32(1).zeros(4).u32(1).b,
         ".plr: unexpected end of data (need 4 bytes, have 0) at offset 12"},
        {"padding past the end", ByteBuilder().u32(1).u16(0).b,
         ".plr: unexpected end of data (need 4 bytes, have 2) at offset 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseError(c.bytes), c.error);
    }
}

TEST(PlayerFileContainer, EncodeRefusesIdZero) {
    PlayerFile file;
    file.sections = {{1, {}}, {0, {1}}};
    try {
        file.encode();
        FAIL();
    } catch (const qor::FormatError& e) {
        EXPECT_STREQ(e.what(), ".plr: section id 0");
    }
}

class PlayerFileOnDisk : public ::testing::Test {
protected:
    qor::testdata::TempFolder folder{"qor-player-file"};
    qor::StockKeys keys = qor::testdata::testPlayerKeys();
};

TEST_F(PlayerFileOnDisk, WritesEnciphersAndLoadsBack) {
    const PlayerFile file = qor::testdata::hostSections(u"Jack", 0, "War01a");
    const auto path = folder / "Jack.plr";
    qor::player::writePlayerFile(path, file, keys);
    const Bytes onDisk = qor::readFile(path);
    EXPECT_EQ(qor::testdata::decipherFile(27, onDisk), file.encode());
    EXPECT_EQ(qor::player::loadPlayerFile(path, keys), file);
    // A path spelled in another letter case is found.
    EXPECT_EQ(qor::player::loadPlayerFile(folder / "JACK.PLR", keys), file);
}

TEST_F(PlayerFileOnDisk, RefusesPartialBlocksBeforeDeciphering) {
    const auto path = folder.write("odd.plr", Bytes(12, 1));
    try {
        qor::player::loadPlayerFile(path, keys);
        FAIL();
    } catch (const qor::FormatError& e) {
        EXPECT_EQ(std::string(e.what()), path.string() + ": size is not a multiple of the cipher block");
    }
}

TEST_F(PlayerFileOnDisk, RefusesFilesAbove16MiBAndListsThemAsNotValid) {
    const auto path = folder / "huge.plr";
    { std::ofstream(path, std::ios::binary) << 'x'; }
    std::filesystem::resize_file(path, qor::player::maxPlayerFileBytes + 8);
    try {
        qor::player::loadPlayerFile(path, keys);
        FAIL();
    } catch (const qor::FormatError& e) {
        EXPECT_THAT(e.what(), HasSubstr(std::to_string(qor::player::maxPlayerFileBytes + 8) + " bytes"));
    }
    qor::player::SaveEntry entry;
    qor::player::readSaveHeader(entry, path, keys);
    EXPECT_FALSE(entry.valid);
    // The parser itself holds to the same limit.
    Bytes big(qor::player::maxPlayerFileBytes + 8, 0);
    EXPECT_THROW(parse(big), qor::FormatError);
}

TEST_F(PlayerFileOnDisk, ACharacterFileThatNeverEndsOrNeverOpensIsRefusedAtOnce) {
    // Neither can be measured first: the read's own bound holds.
    ASSERT_EQ(::mkfifo((folder / "fifo.plr").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero.plr");
    for (const char* name : {"fifo.plr", "zero.plr"}) {
        const auto path = folder / name;
        try {
            qor::player::readPlayerFileBytes(path);
            ADD_FAILURE() << name << " read";
        } catch (const std::system_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(path.string())) << name;
        }
        qor::player::SaveEntry entry;
        qor::player::readSaveHeader(entry, path, keys);
        EXPECT_FALSE(entry.valid) << name;
    }
}

TEST_F(PlayerFileOnDisk, AFailedWriteLeavesTheOldFile) {
    const PlayerFile good = qor::testdata::hostSections(u"Jack", 0, "War01a");
    const auto path = folder / "Jack.plr";
    qor::player::writePlayerFile(path, good, keys);
    const Bytes before = qor::readFile(path);
    PlayerFile bad = good;
    bad.sections.push_back({0, {}});
    EXPECT_THROW(qor::player::writePlayerFile(path, bad, keys), qor::FormatError);
    EXPECT_EQ(qor::readFile(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

} // namespace
