#include "qorcontent/gamefiles/character_file.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "testdata/fixture_game.h"
#include "testdata/player_file_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using namespace videotools::content;
namespace fs = std::filesystem;
using qor::testdata::TempFolder;

namespace {

using Bytes = std::vector<std::uint8_t>;
using qor::player::PlayerFile;

qor::player::FileInfo info(std::u16string name = u"Zorbatester", std::uint8_t characterClass = 1) {
    return qor::testdata::sampleFileInfo(std::move(name), characterClass, qor::player::soloCharacter,
                                         qor::player::SaveTime{2004, 5, 0, 6, 12, 30, 0, 0});
}

// A whole character file with a section the tool knows nothing of between
// the others and a few trailing zero blocks.
PlayerFile richFile() {
    PlayerFile file = qor::testdata::fullCharacterFile(info());
    file.sections.insert(file.sections.begin() + 3, {99, {1, 2, 3, 4, 5}});
    file.trailingBlocks = 3;
    return file;
}

std::string loadFailure(const fs::path& path) {
    try {
        loadCharacterFile(path, qor::testdata::testPlayerKeys());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(loaded)";
}

} // namespace

TEST(CharacterFile, FilesThatAreNoCharacterFail) {
    TempFolder folder;
    PlayerFile noInfo;
    noInfo.sections.push_back({qor::player::attribSection, qor::player::writeAttribSection({})});
    const struct {
        const char* what;
        fs::path path;
        std::string error;
    } cases[] = {
        {"empty", folder.write("empty.plr", Bytes{}), "no File Info section"},
        {"7 bytes", folder.write("seven.plr", Bytes(7, 1)), "its size isn't a whole number of cipher blocks"},
        {"no section 1", qor::testdata::writeCharacter(folder / "noinfo.plr", noInfo), "no File Info section"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loadFailure(c.path), c.error) << c.what;

    EXPECT_EQ(loadFailure(folder / "missing.plr").rfind("cannot open " + (folder / "missing.plr").string(), 0), 0u);

    // Refused from its size alone: the file is never read.
    const fs::path huge = folder.write("huge.plr", Bytes{});
    fs::resize_file(huge, qor::player::maxPlayerFileBytes + 8);
    EXPECT_NE(loadFailure(huge).find("larger than the 16 MiB a character file may have"), std::string::npos);

    // Section 2 that does not decode fails the whole file.
    PlayerFile badAttrib = qor::testdata::fullCharacterFile(info());
    badAttrib.find(qor::player::attribSection)->data.resize(3);
    const fs::path bad = qor::testdata::writeCharacter(folder / "bad.plr", badAttrib);
    EXPECT_THROW(loadCharacterFile(bad, qor::testdata::testPlayerKeys()), qor::FormatError);
}

TEST(CharacterFile, AnUnchangedSaveGivesTheSameBytes) {
    TempFolder folder;
    const fs::path original = qor::testdata::writeCharacter(folder / "Save" / "Zorbatester.plr", richFile());
    // Letter case of the path is forgiven.
    CharacterFile c = loadCharacterFile(folder / "Save" / "ZORBATESTER.PLR", qor::testdata::testPlayerKeys());
    EXPECT_EQ(c.fileInfo.name, u"Zorbatester");
    EXPECT_EQ(c.fileInfo.characterClass, 1);
    ASSERT_TRUE(c.attrib);
    EXPECT_FALSE(c.changed);
    EXPECT_EQ(c.file.trailingBlocks, 3);

    const fs::path copy = folder / "copy" / "Zorbatester.plr";
    fs::create_directories(copy.parent_path());
    c.save(copy, qor::testdata::testPlayerKeys());
    EXPECT_EQ(qor::readFile(copy), qor::readFile(original));
    EXPECT_EQ(c.path, copy);
    EXPECT_EQ(c.encode(), richFile().encode());
}

TEST(CharacterFile, NamesTakeOneTo24Units) {
    const struct {
        std::u16string name;
        bool taken;
        std::u16string after;
        bool changed;
    } cases[] = {
        {std::u16string(25, u'x'), false, u"Zorbatester", false},
        {u"", false, u"Zorbatester", false},
        {std::u16string(24, u'y'), true, std::u16string(24, u'y'), true},
        {u"Zorbatester", true, u"Zorbatester", false},
        {u"zorbatester", true, u"zorbatester", true},
    };
    for (const auto& k : cases) {
        CharacterFile c = parseCharacterFile(richFile().encode());
        EXPECT_EQ(c.setName(k.name), k.taken);
        EXPECT_EQ(c.fileInfo.name, k.after);
        EXPECT_EQ(c.attrib->name, k.after);
        EXPECT_EQ(c.changed, k.changed);
    }
}

TEST(CharacterFile, SkinColourCarriesTheFeaturesDrawnInIt) {
    CharacterFile c = parseCharacterFile(richFile().encode());
    const CharacterColour skin{230, 190, 160};
    ASSERT_EQ(c.fileInfo.colours[skinColour], skin);
    // Bald, and a beard equal to the skin: neither is there.
    c.fileInfo.colours[hairColour] = skin;
    c.fileInfo.colours[beardColour] = skin;
    c.setColour(skinColour, {10, 20, 30});
    const qor::player::Colours expected{{{10, 20, 30}, {10, 20, 30}, {90, 60, 30}, {90, 60, 30}, {10, 20, 30}}};
    EXPECT_EQ(c.fileInfo.colours, expected);
    EXPECT_EQ(c.attrib->colours, expected);
    EXPECT_TRUE(c.changed);

    // Another colour moves alone.
    c.setColour(hairColour, {1, 2, 3});
    EXPECT_EQ(c.fileInfo.colours[hairColour], (CharacterColour{1, 2, 3}));
    EXPECT_EQ(c.fileInfo.colours[skinColour], (CharacterColour{10, 20, 30}));
    EXPECT_EQ(c.attrib->colours, c.fileInfo.colours);
    EXPECT_THROW(c.setColour(5, {}), std::invalid_argument);
}

TEST(CharacterFile, ClothesTakeNumbersUpTo31) {
    CharacterFile c = parseCharacterFile(richFile().encode());
    EXPECT_FALSE(c.setClothesColour(shirtTrimColour, 32));
    EXPECT_EQ(c.fileInfo.clothes[shirtTrimColour], 11);
    EXPECT_FALSE(c.changed);
    EXPECT_TRUE(c.setClothesColour(shirtTrimColour, 31));
    EXPECT_EQ(c.fileInfo.clothes, (qor::player::Clothes{3, 7, 31, 1, 2}));
    EXPECT_EQ(c.attrib->clothes, c.fileInfo.clothes);
    EXPECT_TRUE(c.changed);
    EXPECT_THROW(c.setClothesColour(-1, 0), std::invalid_argument);
}

TEST(CharacterFile, AFileWithoutAttribEditsAndSavesWithoutOne) {
    TempFolder folder;
    PlayerFile file = richFile();
    std::erase_if(file.sections, [](const auto& s) { return s.id == qor::player::attribSection; });
    const fs::path path = qor::testdata::writeCharacter(folder / "a.plr", file);
    CharacterFile c = loadCharacterFile(path, qor::testdata::testPlayerKeys());
    EXPECT_FALSE(c.attrib);
    EXPECT_TRUE(c.setName(u"Nadia"));
    c.setColour(skinColour, {1, 1, 1});
    EXPECT_TRUE(c.setClothesColour(pantsColour, 5));
    c.save(folder / "b.plr", qor::testdata::testPlayerKeys());

    const CharacterFile back = loadCharacterFile(folder / "b.plr", qor::testdata::testPlayerKeys());
    EXPECT_FALSE(back.attrib);
    EXPECT_EQ(back.file.find(qor::player::attribSection), nullptr);
    EXPECT_EQ(back.fileInfo.name, u"Nadia");
    EXPECT_EQ(back.fileInfo.clothes[pantsColour], 5);
    EXPECT_EQ(back.file.sections.size(), file.sections.size());
}

TEST(CharacterFile, AFailedSaveLeavesTheObjectAsItWas) {
    TempFolder folder;
    const fs::path path = qor::testdata::writeCharacter(folder / "a.plr", richFile());
    CharacterFile c = loadCharacterFile(path, qor::testdata::testPlayerKeys());
    ASSERT_TRUE(c.setName(u"Other"));
    // No such folder; then a folder where the file should be.
    fs::create_directories(folder / "taken.plr");
    for (const fs::path& target : {folder / "none" / "b.plr", folder / "taken.plr"}) {
        EXPECT_THROW(c.save(target, qor::testdata::testPlayerKeys()), std::system_error) << target;
        EXPECT_EQ(c.path, path);
        EXPECT_TRUE(c.changed);
    }
    // A save path too long for its length prefix fails in the section writer.
    // The file already at the target stays as it was.
    const fs::path existing = folder.write("c.plr", "old bytes");
    c.fileInfo.savePath.assign(70000, 'x');
    EXPECT_THROW(c.save(existing, qor::testdata::testPlayerKeys()), qor::FormatError);
    EXPECT_EQ(qor::readFile(existing), (Bytes{'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'}));
    EXPECT_EQ(c.path, path);
    EXPECT_TRUE(c.changed);
}

TEST(CheckCopyTarget, RefusesTheReadFileTheGameFolderAndInstalls) {
    TempFolder top;
    const fs::path game = top / "game";
    fs::create_directories(game / "Save" / "deep");
    top.write("game/Game.exe", "exe");
    const fs::path read = qor::testdata::writeCharacter(top / "chars" / "read.plr", richFile());
    fs::create_symlink(read, top / "chars" / "link.plr");
    top.write("other/GAME.exe", "exe");
    fs::create_directories(top / "other" / "sub");
    fs::create_directories(top / "fresh");
    // A link elsewhere to a file inside the game folder.
    top.write("game/Save/inside.plr", "x");
    fs::create_symlink(game / "Save" / "inside.plr", top / "fresh" / "into-game.plr");

    const std::string gameText = "that's in the game's folder: save somewhere else (a copy of the game, say)";
    const std::string readText = "that's the file it was read from: save a new one";
    const std::string otherText =
        fs::weakly_canonical(top / "other").string() + " holds GAME.EXE (a game install): save somewhere else";
    const struct {
        const char* what;
        fs::path target;
        std::string result;
    } cases[] = {
        {"empty target", {}, "no file name given"},
        {"trailing separator", top / "fresh" / "", "no file name given"},
        {"the read file", read, readText},
        {"through a link", top / "chars" / "link.plr", readText},
        {"through other folder steps", top / "chars" / ".." / "chars" / "." / "read.plr", readText},
        {"a new file beside it", top / "chars" / "new.plr", ""},
        {"the game folder", game / "x.plr", gameText},
        {"its Save folder", game / "Save" / "x.plr", gameText},
        {"a subfolder of it", game / "Save" / "deep" / "x.plr", gameText},
        {"a folder holding GAME.EXE", top / "other" / "x.plr", otherText},
        {"below such a folder", top / "other" / "sub" / "x.plr", otherText},
        {"a fresh folder", top / "fresh" / "x.plr", ""},
        {"a folder not yet made", top / "fresh" / "a" / "b" / "x.plr", ""},
        {"not yet made, in the game folder", game / "new" / "x.plr", gameText},
        {"a link into the game folder", top / "fresh" / "into-game.plr", gameText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkCopyTarget(c.target, read, game), c.result) << c.what;

    // Without a game folder only the installs and the read file count; a
    // relative target is judged where it is.
    EXPECT_EQ(checkCopyTarget(game / "Save" / "x.plr", {}, {}),
              fs::weakly_canonical(game).string() + " holds GAME.EXE (a game install): save somewhere else");
    EXPECT_EQ(checkCopyTarget(read, {}, {}), "");
}

TEST(CharacterFile, ACopyOfTheFixtureGameRoundTripsACharacter) {
    TempFolder top;
    const fs::path game = top / "game";
    qor::testdata::writeFixtureGame(game);
    const fs::path path =
        qor::testdata::writeCharacter(game / "Save" / "Zorbatester.plr", qor::testdata::fullCharacterFile(info()));

    CharacterFile c = loadCharacterFile(path, qor::testdata::testPlayerKeys());
    EXPECT_EQ(c.fileInfo.name, u"Zorbatester");
    EXPECT_EQ(c.fileInfo.characterClass, 1);
    ASSERT_TRUE(c.setName(u"Zorbanew"));
    c.setColour(hairColour, {1, 2, 3});
    ASSERT_TRUE(c.setClothesColour(shoesColour, 30));

    for (const fs::path& refused : {game / "Zorbanew.plr", game / "Save" / "Zorbanew.plr"})
        EXPECT_EQ(checkCopyTarget(refused, c.path, game),
                  "that's in the game's folder: save somewhere else (a copy of the game, say)");
    const fs::path target = top / "mine" / "Zorbanew.plr";
    fs::create_directories(target.parent_path());
    ASSERT_EQ(checkCopyTarget(target, c.path, game), "");
    c.save(target, qor::testdata::testPlayerKeys());
    EXPECT_FALSE(c.changed);

    const CharacterFile back = loadCharacterFile(target, qor::testdata::testPlayerKeys());
    EXPECT_EQ(back.fileInfo.name, u"Zorbanew");
    EXPECT_EQ(back.attrib->name, u"Zorbanew");
    EXPECT_EQ(back.fileInfo.colours[hairColour], (CharacterColour{1, 2, 3}));
    EXPECT_EQ(back.fileInfo.clothes[shoesColour], 30);
    EXPECT_EQ(back.attrib->clothes, back.fileInfo.clothes);
    // The original is as it was.
    EXPECT_EQ(loadCharacterFile(path, qor::testdata::testPlayerKeys()).fileInfo.name, u"Zorbatester");
}
