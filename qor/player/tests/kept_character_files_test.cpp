#include "qor/player/kept_character_files.h"

#include "qor/core/files.h"
#include "qor/player/player_file.h"
#include "qor/player/spell_sets.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

namespace {

using namespace qor::player;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Plain bytes of a host's character file padded out to `size` with a
// section of filler (size at least 24 and a multiple of 8 minus the framing).
Bytes hostBytes(std::size_t size) {
    PlayerFile file;
    file.sections.push_back({99, Bytes(size - 16, 0x5A)});
    Bytes bytes = file.encode();
    bytes.resize(size); // the padding of an unaligned end goes
    return bytes;
}

class KeptCharacterFiles : public ::testing::Test {
protected:
    qor::testdata::TempFolder folder{"qor-kept-plr"};
    qor::StockKeys keys = qor::testdata::testPlayerKeys();
};

TEST_F(KeptCharacterFiles, WritesHostBytesPaddedAndEnciphered) {
    struct Case {
        std::size_t size;
        bool force;
        int result;
        std::size_t onDisk; // 0: nothing written
    };
    for (Case c : {Case{699, false, characterTooShort, 0}, Case{699, true, characterWritten, 704},
                   Case{800, false, characterWritten, 800}, Case{801, false, characterWritten, 808},
                   Case{70000, false, characterWritten, 70000}}) {
        SCOPED_TRACE(c.size);
        const fs::path dir = folder / ("d" + std::to_string(c.size) + (c.force ? "f" : ""));
        const Bytes bytes = hostBytes(c.size);
        EXPECT_EQ(writeCharacterFile(dir, dir / "Jack.plr", bytes.data(), bytes.size(), c.force, keys), c.result);
        if (c.onDisk == 0) {
            EXPECT_FALSE(fs::exists(dir));
            continue;
        }
        const Bytes disk = qor::readFile(dir / "Jack.plr");
        EXPECT_EQ(disk.size(), c.onDisk);
        Bytes padded = bytes;
        padded.resize(c.onDisk, 0);
        EXPECT_EQ(qor::testdata::decipherFile(27, disk), padded);
    }
}

TEST_F(KeptCharacterFiles, BytesThatDoNotParseKeepTheOldFile) {
    const fs::path file = folder / "Jack.plr";
    const Bytes good = hostBytes(800);
    ASSERT_EQ(writeCharacterFile(folder.path(), file, good.data(), good.size(), false, keys), characterWritten);
    const Bytes before = qor::readFile(file);
    Bytes junk(800, 0);
    junk[100] = 1; // zeros, then data: a zero id before data
    EXPECT_EQ(writeCharacterFile(folder.path(), file, junk.data(), junk.size(), false, keys), characterNotWritten);
    EXPECT_EQ(qor::readFile(file), before);
    // A folder that cannot be written gives 2 as well.
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    if (::access(locked.c_str(), W_OK) != 0) {
        EXPECT_EQ(writeCharacterFile(locked, locked / "x.plr", good.data(), good.size(), false, keys),
                  characterNotWritten);
    }
    ::chmod(locked.c_str(), 0700);
}

TEST_F(KeptCharacterFiles, AppendsTheClientSectionsOnceOnly) {
    const fs::path file = folder / "Player.plr";
    const PlayerFile host = qor::testdata::hostSections(u"Jack", 1, "Wiz01a");
    qor::testdata::writeCharacter(file, host);
    const Gui gui = makeGui(defaultSpellSets(1, 0, nullptr), 1);
    const FileInfo info = qor::testdata::sampleFileInfo(u"Jack", 1, 1, {2024, 3, 2, 5, 9, 7, 0, 0});
    const Music music{11, Music::Body{{1, 2, 3, 4}, {}}};
    ASSERT_TRUE(appendClientSections(file, gui, info, music, keys));

    const PlayerFile joined = loadPlayerFile(file, keys);
    ASSERT_EQ(joined.sections.size(), host.sections.size() + 3);
    EXPECT_TRUE(std::equal(host.sections.begin(), host.sections.end(), joined.sections.begin()));
    EXPECT_EQ(joined.sections[host.sections.size()].id, guiSection);
    EXPECT_EQ(readFileInfo(joined.find(fileInfoSection)->data.data(), joined.find(fileInfoSection)->data.size()), info);
    EXPECT_EQ(joined.sections.back().id, musicSection);

    // A second append would leave a file that no longer loads: refused, and
    // the file stays as it was.
    const Bytes before = qor::readFile(file);
    EXPECT_FALSE(appendClientSections(file, gui, info, music, keys));
    EXPECT_EQ(qor::readFile(file), before);
}

TEST_F(KeptCharacterFiles, AppendRefusesMissingBrokenAndUnwritableInput) {
    const Gui gui = makeGui(SpellSets{}, 0);
    const FileInfo info;
    const Music music;
    EXPECT_FALSE(appendClientSections(folder / "none.plr", gui, info, music, keys));
    EXPECT_FALSE(fs::exists(folder / "none.plr"));

    // A host file that ends in zero padding: the joined file would not load.
    PlayerFile padded = qor::testdata::hostSections(u"Jack", 0, "War01a");
    padded.trailingBlocks = 1;
    const fs::path file = qor::testdata::writeCharacter(folder / "padded.plr", padded);
    const Bytes before = qor::readFile(file);
    EXPECT_FALSE(appendClientSections(file, gui, info, music, keys));
    EXPECT_EQ(qor::readFile(file), before);

    // A record a writer refuses: nothing written.
    const fs::path host = qor::testdata::writeCharacter(folder / "host.plr", qor::testdata::hostSections(u"A", 0, "x"));
    const Bytes hostBefore = qor::readFile(host);
    FileInfo longName;
    longName.name = std::u16string(300, u'a');
    EXPECT_FALSE(appendClientSections(host, gui, longName, music, keys));
    EXPECT_EQ(qor::readFile(host), hostBefore);
}

} // namespace
