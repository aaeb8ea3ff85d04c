#include "qorcontent/packs/pack_export.h"

#include "qorcontent/packs/tests/pack_game.h"
#include "qorcontent/packs/tests/winter_pack.h"

#include "qor/audio/audio_bag_writer.h"
#include "qor/content/csf_file.h"
#include "qor/content/table_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace videotools::content;
using pack_test::OpenedGame;
using winter_test::FixtureGame;
namespace fs = std::filesystem;

namespace {

std::string withoutZeros(const qor::content::TableText& table) {
    return table.text.substr(0, table.textEnd);
}

std::vector<std::string> typeNames(const qor::things::ThingDb& db) {
    std::vector<std::string> out;
    for (const qor::things::ThingType& t : db.types)
        out.push_back(t.name);
    return out;
}

} // namespace

TEST(PackExport, EveryFileInItsOrderAndEachReadsBackAsTheWorkingCopy) {
    FixtureGame g;
    PackEditor& e = g.editor;
    winter_test::makeWinter(e, g.work / "pack", g.work);
    const fs::path out = g.work / "out" / "deeper";
    std::vector<std::string> notes;
    const std::vector<fs::path> written = e.exportWholeFiles(out, &notes);
    const std::vector<fs::path> expected = {
        out / "gamedata.bin", out / "monster.bin", out / "soundset.bin",
        out / "modifier.bin", out / "qor.csf",     out / "Dialog" / "WinterHello.wav",
        out / "Audio.bag",    out / "Audio.idx",   out / "thing.bin"};
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(notes.empty()) << notes.front();
    // What it names is what it wrote.
    std::vector<fs::path> named;
    for (const WholeFile& file : e.wholeFiles())
        named.push_back(out / file.name);
    EXPECT_EQ(named, expected);

    for (std::uint8_t kind = 0; kind < 4; ++kind) {
        const auto tableKind = static_cast<qor::content::TableKind>(kind);
        const qor::content::TableText back = qor::content::decipherTable(tableKind, qor::readFile(written[kind]));
        EXPECT_EQ(withoutZeros(back), withoutZeros(*e.tableFor(kind))) << int(kind);
    }
    const std::vector<std::uint8_t> csf = qor::readFile(out / "qor.csf");
    // The header's counts follow the labels written.
    EXPECT_EQ(qor::content::readCsf(csf.data(), csf.size()).labels, e.workingStringTable()->labels);
    EXPECT_EQ(qor::readFile(written[5]), winter_test::shortWave(330));

    const qor::audio::AudioIndex index = qor::audio::readAudioIndex(qor::readFile(out / "Audio.idx"));
    const std::optional<std::size_t> barrel = qor::audio::findIndexEntry(index, "barrel");
    ASSERT_TRUE(barrel);
    EXPECT_NE(index.entries[*barrel].flags & 0x8u, 0u); // the pack's sound, encoded anew
    EXPECT_GE(std::uintmax_t{index.entries[*barrel].offset}, fs::file_size(g.game / "Audio.bag"));

    std::vector<std::uint8_t> thing = qor::testdata::decipherFile(qor::kThingKey, qor::readFile(out / "thing.bin"));
    const qor::things::ThingDb db(thing.data(), thing.size());
    EXPECT_EQ(typeNames(db), typeNames(*e.workingContent()));
    EXPECT_EQ(db.find("SnowWolf")->field("HEALTH"), "80");
    EXPECT_EQ(db.find("Barrel")->field("HEALTH"), "25");
}

TEST(PackExport, ASoundTheBagLacksEndsItAfterTheDialogCopies) {
    FixtureGame g;
    PackEditor& e = g.editor;
    winter_test::makeWinter(e, g.work / "pack", g.work);
    e.setSoundFile(0, "nosuch", g.work.write("nosuch.wav", winter_test::shortWave(500)));
    const fs::path out = g.work / "out";
    EXPECT_THROW(e.exportWholeFiles(out), std::exception);
    EXPECT_TRUE(fs::exists(out / "qor.csf"));
    EXPECT_TRUE(fs::exists(out / "Dialog" / "WinterHello.wav"));
    EXPECT_FALSE(fs::exists(out / "Audio.bag"));
    EXPECT_FALSE(fs::exists(out / "Audio.idx"));
    EXPECT_FALSE(fs::exists(out / "thing.bin"));

    // An undecodable WAV ends it with its text.
    e.soundFiles.back().file = g.work.write("noise.wav", "RIFF junk");
    try {
        e.exportWholeFiles(g.work / "out2");
        FAIL();
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()).rfind((g.work / "noise.wav").string() + ": ", 0), 0u) << error.what();
    }
}

TEST(PackExport, AGameFolderIsRefusedBeforeAnythingIsWritten) {
    FixtureGame g;
    PackEditor& e = g.editor;
    winter_test::makeWinter(e, g.work / "pack", g.work);
    const std::vector<std::uint8_t> stock = qor::readFile(g.game / "thing.bin");
    for (const fs::path& target : {g.game.path(), g.game / "." / "Dialog" / ".."}) {
        try {
            e.exportWholeFiles(target);
            FAIL() << target;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Can't export into a game folder: ", 0), 0u) << error.what();
        }
    }
    EXPECT_EQ(qor::readFile(g.game / "thing.bin"), stock);
    // A folder whose thing.bin is a link to the game's own.
    fs::create_directories(g.work / "links");
    fs::create_symlink(g.game / "thing.bin", g.work / "links" / "thing.bin");
    EXPECT_THROW(e.exportWholeFiles(g.work / "links"), std::runtime_error);
    EXPECT_EQ(qor::readFile(g.game / "thing.bin"), stock);
    EXPECT_FALSE(fs::exists(g.work / "links" / "gamedata.bin"));
    // A folder holding a game install.
    g.work.write("install/game.EXE", "MZ");
    EXPECT_THROW(e.exportWholeFiles(g.work / "install"), std::runtime_error);
    // Sounds named out of their folder.
    e.soundFiles.push_back({1, "../../escape", g.work / "nosuch.wav", false});
    EXPECT_THROW(e.exportWholeFiles(g.work / "fine"), std::runtime_error);
    EXPECT_FALSE(fs::exists(g.work / "fine"));
}

TEST(PackExport, WhatTheExportCantWriteIsANoteNeverSilence) {
    OpenedGame g;
    PackEditor& e = g.editor;
    const qor::testdata::TempFolder work("qor-pack-export");
    EXPECT_TRUE(e.exportWholeFiles(work / "none").empty());
    EXPECT_TRUE(fs::is_directory(work / "none"));

    // Kept text alone still writes its table; a line the game refuses is a note.
    e.tableExtraText[3] = "WEAPON_DEFINITIONS\nSword\n    DAMAGE = 11;\nEND\nEND\n";
    e.tableStale[3] = true;
    e.stringEdits = {{"Msg:Found", {u"Nothing here"}, std::nullopt}, {"GUI:Ok", {u"Fine"}, std::nullopt}};
    ASSERT_EQ(e.setThingValue("Barrel", "HEALTH", "30"), "");
    e.thingLayout.complete = false;
    e.gameMessages = {"thing.bin: the write-back check stopped at offset 12"};
    std::vector<std::string> notes;
    const std::vector<fs::path> written = e.exportWholeFiles(work / "out", &notes);
    EXPECT_EQ(written, (std::vector<fs::path>{work / "out" / "modifier.bin", work / "out" / "qor.csf"}));
    const std::vector<std::string> expected = {
        "qor.csf: 1 of the pack's string lines are refused by the game (not in the export)",
        "thing.bin not written: the write-back check stopped at offset 12"};
    EXPECT_EQ(notes, expected);
    std::vector<std::string> planNotes;
    std::vector<fs::path> named;
    for (const WholeFile& file : e.wholeFiles(&planNotes))
        named.push_back(work / "out" / file.name);
    EXPECT_EQ(named, written);
    EXPECT_EQ(planNotes, expected);

    // Without the game's thing.bin and monster.bin: notes, no files.
    fs::remove(g.game / "thing.bin");
    fs::remove(g.game / "monster.bin");
    e.openGame(g.game.path());
    e.stringEdits.clear();
    e.tableExtraText[3].clear();
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 0, "70"));
    notes.clear();
    EXPECT_TRUE(e.exportWholeFiles(work / "out3", &notes).empty());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].rfind("monster.bin not written: ", 0), 0u) << notes[0];
    EXPECT_EQ(notes[1].rfind("thing.bin not written: ", 0), 0u) << notes[1];
}
