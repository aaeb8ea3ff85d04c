#include "qorcontent/packs/pack_save.h"

#include "qorcontent/packs/tests/pack_game.h"
#include "qorcontent/packs/tests/winter_pack.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

using namespace videotools::content;
using pack_test::OpenedGame;
namespace fs = std::filesystem;

namespace {

std::string textOf(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = qor::readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

fs::file_time_type::rep stamp(const fs::path& path) {
    return fs::last_write_time(path).time_since_epoch().count();
}

} // namespace

TEST(PackSave, NoOpenPackAndBadSoundNamesAreRefusedBeforeAnythingIsWritten) {
    OpenedGame g;
    PackEditor& e = g.editor;
    e.tableEdits = {{0, "", "", "BaseMana", 0, "5"}};
    try {
        e.save();
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "no content pack is open");
    }
    const qor::testdata::TempFolder work("qor-pack-save");
    const fs::path wav = work.write("x.wav", winter_test::shortWave(440));
    for (const std::string name : {"../x", "a/b", "a\nb", "x\\y"}) {
        e.folder = work / "pack";
        e.dirty = true;
        e.soundFiles = {{0, "fine", wav, false}, {1, name, {}, false}};
        try {
            e.save();
            FAIL() << name;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      name +
                          ".wav: not a plain file name (the pack's sounds are files of its audio and dialog "
                          "folders)");
        }
        EXPECT_FALSE(fs::exists(work / "pack")) << name;
        EXPECT_FALSE(fs::exists(work / "x.wav.wav"));
        EXPECT_TRUE(e.dirty);
    }
}

TEST(PackSave, AnEmptyPackDeletesEveryPatchFileInAnyCaseAndKeepsTheRest) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder pack("qor-pack-save");
    for (const char* file : {"GAMEDATA.patch", "monster.PATCH", "soundset.patch", "Modifier.Patch", "Strings.patch",
                             "THING.PATCH", "notes.txt", "music/theme.mp3"})
        pack.write(file, "old");
    pack.write("pack.txt", "# mine\ntitle = Something Else\nauthor = me\n");
    e.folder = pack.path();
    e.name = "New Name";
    e.dirty = true;
    e.save();
    EXPECT_FALSE(e.dirty);
    const std::map<std::string, std::string> left = winter_test::folderFiles(pack.path());
    const std::map<std::string, std::string> expected = {{"notes.txt", "old"},
                                                         {"music/theme.mp3", "old"},
                                                         {"pack.txt", "# mine\ntitle = Something Else\nauthor = me\n"}};
    EXPECT_EQ(left, expected);
    // A folder without one gets its pack.txt once.
    fs::remove(pack / "pack.txt");
    e.save();
    EXPECT_EQ(textOf(pack / "pack.txt"), "title = New Name\n");
    e.name = "Renamed";
    e.save();
    EXPECT_EQ(textOf(pack / "pack.txt"), "title = New Name\n");
}

TEST(PackSave, WavCopiesAreMadeOnceAndRemovalMarksDeleteExactlyThePacksCopy) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder work("qor-pack-save");
    const fs::path pack = work / "pack";
    e.folder = pack;
    e.name = "Sounds";
    const fs::path chosen = work.write("chosen/boom.wav", winter_test::shortWave(440));
    e.setSoundFile(0, "Boom", chosen);
    e.setSoundFile(1, "Greeting", work.write("chosen/hi.wav", winter_test::shortWave(220)));
    e.save();
    ASSERT_EQ(e.soundFiles.size(), 2u);
    EXPECT_EQ(e.soundFiles[0].file, pack / "audio" / "Boom.wav");
    EXPECT_TRUE(e.soundFiles[0].inPack);
    EXPECT_EQ(textOf(pack / "audio" / "Boom.wav"), textOf(chosen));
    EXPECT_EQ(e.soundFiles[1].file, pack / "dialog" / "Greeting.wav");

    // A second save copies nothing and writes the same bytes.
    const auto before = winter_test::folderFiles(pack);
    const auto boomStamp = stamp(pack / "audio" / "Boom.wav");
    fs::remove(chosen); // a copy would now fail
    e.save();
    EXPECT_EQ(winter_test::folderFiles(pack), before);
    EXPECT_EQ(stamp(pack / "audio" / "Boom.wav"), boomStamp);

    // A chosen file that already is the target is no copy, yet in the pack.
    e.soundFiles = {{0, "Boom", pack / "audio" / "Boom.wav", false}};
    e.save();
    EXPECT_TRUE(e.soundFiles[0].inPack);
    EXPECT_EQ(stamp(pack / "audio" / "Boom.wav"), boomStamp);

    // Taking it back deletes the copy of that name only.
    work.write("pack/audio/boom.WAV", "another spelling");
    e.removeSoundFile(0);
    ASSERT_EQ(e.soundFiles.size(), 1u);
    e.save();
    EXPECT_TRUE(e.soundFiles.empty());
    EXPECT_FALSE(fs::exists(pack / "audio" / "Boom.wav"));
    EXPECT_TRUE(fs::exists(pack / "audio" / "boom.WAV"));
}

TEST(PackSave, AFailedCopyLeavesTheOldCopyAndThePackUnsaved) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder work("qor-pack-save");
    const fs::path pack = work / "pack";
    e.folder = pack;
    e.setSoundFile(0, "Boom", work.write("first.wav", winter_test::shortWave(440)));
    e.save();
    const std::string kept = textOf(pack / "audio" / "Boom.wav");
    ASSERT_EQ(e.setTexts("GUI:Ok", {u"Fine"}, std::nullopt), "");
    e.setSoundFile(0, "Boom", work / "missing.wav");
    try {
        e.save();
        FAIL();
    } catch (const std::system_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("cannot open ", 0), 0u) << error.what();
    }
    EXPECT_TRUE(e.dirty);
    EXPECT_EQ(textOf(pack / "audio" / "Boom.wav"), kept);
    EXPECT_FALSE(e.soundFiles[0].inPack);
    // Files before the copy were written; thing.patch, after it, was not touched.
    EXPECT_TRUE(fs::exists(pack / "strings.patch"));
}

TEST(PackSave, SavedElsewhereThePacksSoundsAreCopiedAgain) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder work("qor-pack-save");
    e.folder = work / "one";
    e.setSoundFile(1, "Hi", work.write("hi.wav", winter_test::shortWave(440)));
    e.save();
    e.folder = work / "two";
    e.save();
    EXPECT_EQ(textOf(work / "two" / "dialog" / "Hi.wav"), textOf(work / "one" / "dialog" / "Hi.wav"));
    EXPECT_EQ(e.soundFiles[0].file, work / "two" / "dialog" / "Hi.wav");
}

TEST(PackSave, LinksOutOfThePackAreNotWrittenThrough) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder work("qor-pack-save");
    const fs::path outside = work.write("outside/monster.patch", "precious");
    const fs::path outsideSounds = work / "outside" / "sounds";
    fs::create_directories(outsideSounds);
    work.write("outside/sounds/Boom.wav", "precious too");
    fs::create_directories(work / "pack");
    fs::create_symlink(outside, work / "pack" / "monster.patch");
    fs::create_directory_symlink(outsideSounds, work / "pack" / "audio");
    e.folder = work / "pack";
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 0, "70"));
    e.setSoundFile(0, "Boom", work.write("boom.wav", winter_test::shortWave(440)));
    e.save();
    EXPECT_EQ(textOf(outside), "precious");
    EXPECT_EQ(textOf(outsideSounds / "Boom.wav"), "precious too");
    EXPECT_FALSE(fs::is_symlink(work / "pack" / "monster.patch"));
    EXPECT_FALSE(fs::is_symlink(work / "pack" / "audio"));
    EXPECT_EQ(textOf(work / "pack" / "audio" / "Boom.wav"), textOf(work / "boom.wav"));
}
