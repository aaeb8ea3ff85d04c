#include "server/saves/player_sections.h"

#include "qor/player/game_data_section.h"
#include "testdata/player_file_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using qor::player::PlayerFile;
using qor::server::encodePlayerSections;
using qor::server::readNextExtent;
using qor::server::splitPlayerSections;
using Bytes = std::vector<std::uint8_t>;

TEST(SplitPlayerSections, ReadsWhatTheEncoderWritesAndStopsAtAZeroId) {
    PlayerFile file;
    file.sections = {{2, Bytes{1, 2, 3}}, {9, Bytes(17, 9)}, {40, Bytes{}}};
    file.trailingBlocks = 2;
    Bytes bytes = file.encode();
    const auto back = splitPlayerSections(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sections, file.sections);
    // What follows a zero id is not read, however it looks.
    bytes.insert(bytes.end(), {5, 0, 0, 0, 0xFF, 0xFF});
    EXPECT_EQ(splitPlayerSections(bytes.data(), bytes.size())->sections, file.sections);
}

TEST(SplitPlayerSections, ShortInputIsEmptyAndARunawayLengthIsRefused) {
    const Bytes three{7, 0, 0};
    ASSERT_TRUE(splitPlayerSections(three.data(), three.size()));
    EXPECT_TRUE(splitPlayerSections(three.data(), three.size())->sections.empty());
    PlayerFile file;
    file.sections = {{2, Bytes(10, 1)}};
    Bytes bytes = file.encode();
    for (std::size_t cut : {std::size_t{8}, std::size_t{15}, std::size_t{25}}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(splitPlayerSections(bytes.data(), cut));
    }
    bytes[8] = 0xFF; // a length far past the end
    EXPECT_FALSE(splitPlayerSections(bytes.data(), bytes.size()));
    // A length with high bits set is read by its low 32 bits.
    bytes[8] = 10;
    bytes[12] = 1;
    ASSERT_TRUE(splitPlayerSections(bytes.data(), bytes.size()));
}

TEST(EncodePlayerSections, CutsAfterTheHostSectionsByHowFarTheEndIsFromABoundary) {
    struct Case {
        std::size_t dataSize;
        std::size_t kept;
    };
    // One Attrib section: 16 bytes of header, then the data.
    for (Case c : {Case{8, 24}, Case{5, 21}, Case{7, 23}, Case{6, 22}, Case{1, 21}, Case{4, 24}, Case{3, 23}}) {
        SCOPED_TRACE(c.dataSize);
        PlayerFile file;
        file.sections = {{2, Bytes(c.dataSize, 0xAB)}};
        const Bytes full = file.encode();
        const Bytes cut = encodePlayerSections(file);
        EXPECT_EQ(cut.size(), c.kept);
        EXPECT_EQ(cut, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.kept)));
    }
}

TEST(EncodePlayerSections, LeavesOutWhatFollowsTheHostSectionsAndKeepsLargeFilesWhole) {
    PlayerFile file;
    file.sections = {{2, Bytes(8, 1)}, {11, Bytes(8, 0)}, {7, Bytes(40, 7)}};
    EXPECT_EQ(encodePlayerSections(file).size(), 48u);
    PlayerFile large;
    large.sections = {{4, Bytes(70000, 4)}, {11, Bytes(8, 0)}};
    EXPECT_EQ(encodePlayerSections(large), large.encode());
}

Bytes savedFile(std::uint16_t gameDataVersion, std::uint32_t nextExtent) {
    qor::player::GameData gameData;
    gameData.version = gameDataVersion;
    gameData.nextExtent = nextExtent;
    gameData.mapNameBytes = {'m', 'a', 0, 0};
    PlayerFile file;
    file.sections = {{2, Bytes(8, 1)}, {10, qor::player::writeGameDataSection(gameData)}, {11, Bytes(8, 0)}};
    Bytes bytes = file.encode();
    qor::player::encipherPlayerBytes(bytes, qor::testdata::testPlayerKeys());
    return bytes;
}

TEST(ReadNextExtent, TakesTheSavedCounterOnlyFromAVersion5SoloSave) {
    const auto keys = qor::testdata::testPlayerKeys();
    const Bytes v5 = savedFile(5, 1000000123);
    EXPECT_EQ(readNextExtent(v5.data(), v5.size(), true, keys), 1000000123u);
    EXPECT_EQ(readNextExtent(v5.data(), v5.size(), false, keys), 1000000000u);
    EXPECT_EQ(readNextExtent(v5.data(), v5.size() - 4, true, keys), 1000000000u);
    EXPECT_EQ(readNextExtent(v5.data(), 0, true, keys), 1000000000u);
    const Bytes v4 = savedFile(4, 0);
    EXPECT_EQ(readNextExtent(v4.data(), v4.size(), true, keys), 1000000000u);
    const Bytes zero = savedFile(5, 0);
    EXPECT_EQ(readNextExtent(zero.data(), zero.size(), true, keys), 1000000000u);
    const Bytes noise(64, 0x5A);
    EXPECT_EQ(readNextExtent(noise.data(), noise.size(), true, keys), 1000000000u);
}

} // namespace
