#include "qor/player/host_sections.h"

#include "qor/player/player_file.h"
#include "testdata/player_file_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using qor::player::PlayerFile;
using Bytes = std::vector<std::uint8_t>;

Bytes enciphered(const PlayerFile& file) {
    Bytes b = file.encode();
    qor::player::encipherPlayerBytes(b, qor::testdata::testPlayerKeys());
    return b;
}

Bytes hostCopy(const Bytes& b) {
    return qor::player::decipherPlayerFile(b.data(), b.size(), qor::testdata::testPlayerKeys());
}

TEST(DecipherPlayerFile, KeepsOnlyTheHostSectionsThenTheZeroEnd) {
    PlayerFile file;
    file.sections = {{1, Bytes(13, 0x11)}, {7, Bytes(9, 0x77)}, {2, Bytes{1, 2, 3}}, {12, Bytes(4, 0xCC)}};
    PlayerFile attribOnly;
    attribOnly.sections = {{2, Bytes{1, 2, 3}}};
    Bytes expected = attribOnly.encode();
    expected.resize(16 + 3); // the section itself, unpadded
    expected.resize(19 + 8); // the file's zero id: eight zero bytes
    EXPECT_EQ(hostCopy(enciphered(file)), expected);
}

TEST(DecipherPlayerFile, ReadsOnlyWholeBlocksAndAnswersShortInputWithAZeroId) {
    PlayerFile file;
    file.sections = {{3, Bytes(20, 0x33)}, {9, Bytes(3, 0x99)}};
    const Bytes full = enciphered(file);
    EXPECT_EQ(hostCopy(Bytes(full.begin(), full.begin() + 7)), Bytes(4, 0));
    EXPECT_EQ(hostCopy(Bytes(full.begin(), full.begin() + 9)), hostCopy(Bytes(full.begin(), full.begin() + 8)));
    // A section whose data runs past the end ends the copy before it.
    const Bytes cut(full.begin(), full.begin() + 32);
    EXPECT_EQ(hostCopy(cut), Bytes(4, 0));
    // Whole sections before a cut one are kept, followed by four zero bytes.
    const Bytes firstOnly(full.begin(), full.begin() + 40);
    Bytes expected = hostCopy(full);
    expected.resize(36);
    expected.resize(40, 0);
    EXPECT_EQ(hostCopy(firstOnly), expected);
}

TEST(DecipherPlayerFile, TheCopyReadsBackAsTheHostSections) {
    const PlayerFile whole = qor::testdata::fullCharacterFile(
        qor::testdata::sampleFileInfo(u"Jack", 1, 1, qor::player::SaveTime{2004, 5, 0, 6, 12, 30, 0, 0}));
    const Bytes copy = hostCopy(enciphered(whole));
    Bytes padded = copy;
    padded.resize((padded.size() + 7) / 8 * 8, 0);
    const PlayerFile back = qor::player::parsePlayerFile(padded.data(), padded.size());
    std::vector<PlayerFile::Section> expected;
    for (const auto& s : whole.sections)
        if (qor::player::isHostSection(s.id))
            expected.push_back(s);
    EXPECT_EQ(back.sections, expected);
}

TEST(StripCarriedSections, DropsGameDataAndWithoutItsDataTheSpellsAndGuide) {
    struct Case {
        std::vector<PlayerFile::Section> in;
        bool noGameData;
        std::vector<std::uint32_t> kept;
    };
    const std::vector<Case> cases{
        {{{2, {1}}, {8, {1}}, {5, {1}}, {10, {}}, {11, {1}}}, true, {2, 11}},
        {{{2, {1}}, {8, {1}}, {5, {1}}, {10, {5, 0}}, {11, {1}}}, false, {2, 8, 5, 11}},
        {{{10, {}}, {10, {1}}, {5, {1}}}, false, {5}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        PlayerFile file;
        file.sections = c.in;
        EXPECT_EQ(file.stripCarriedSections(), c.noGameData);
        std::vector<std::uint32_t> ids;
        for (const auto& s : file.sections)
            ids.push_back(s.id);
        EXPECT_EQ(ids, c.kept);
    }
}

} // namespace
