// The record panel in Dear ImGui frames without a renderer; what it draws is
// read back through Dear ImGui's text log.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/views/tests/drawn_text.h"

#include "qor/core/files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace videotools::gui;
using videotools::content::FieldRow;
using videotools::content::RecordKind;
using videotools::content::RecordRef;
using videotools::content::RecordTable;
using videotools::content::TableType;
namespace fs = std::filesystem;

struct Shelf {
    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    CatalogView catalog{session};
    ImagesView images{session};
    Workspace workspace{session, catalog, images};
};

struct TextFiles : ::testing::Test {
    qor::testdata::TempFolder folder;
    Shelf shelf;
    RecordPanel panel{shelf.workspace};
    HeadlessGui gui;

    void SetUp() override {
        RecordTable table;
        table.kind = TableType::Texts;
        table.title = "Texts";
        const std::vector<std::string> names = {"mode.LUAU", "pack.Json", "notes.md", "motd.txt", "huge.txt"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const fs::path path = folder.path() / names[i];
            qor::writeFile(path, "hello", 5);
            shelf.workspace.files.textFiles.push_back(path);
            table.records.emplace_back(TableType::Texts, RecordKind::File, static_cast<std::uint32_t>(i), names[i]);
        }
        fs::resize_file(folder.path() / "huge.txt", RecordPanel::kMaxFileText + 1);
        shelf.workspace.index.tables.push_back(table);
        shelf.workspace.index.reindex();
    }
    std::string show(std::uint32_t id) {
        shelf.workspace.selection = RecordRef{TableType::Texts, RecordKind::File, id};
        return drawnText(gui, [&] { panel.draw(); });
    }
};

TEST_F(TextFiles, TextKindsAreReadWholeInAnyLetterCaseAndAHugeOneIsNot) {
    EXPECT_EQ(show(0).find("Pick a record"), std::string::npos);
    EXPECT_EQ(panel.fileText(), "hello");
    show(1);
    EXPECT_EQ(panel.fileText(), "hello");
    const std::string md = show(2);
    EXPECT_EQ(panel.fileText(), "");
    EXPECT_NE(md.find("(5 bytes)"), std::string::npos) << md;
    EXPECT_NE(md.find("Show in folder"), std::string::npos);
    show(3);
    EXPECT_EQ(panel.fileText(), "hello");
    show(4);
    EXPECT_EQ(panel.fileText(), "(too large to show here: 16777217 bytes)");
}

TEST_F(TextFiles, AFileThatVanishedGivesAReadNoteAndNoSize) {
    fs::remove(folder.path() / "motd.txt");
    const std::string drawn = show(3);
    EXPECT_EQ(panel.fileText().rfind("(can't read it: ", 0), 0u) << panel.fileText();
    EXPECT_EQ(drawn.find("bytes)"), std::string::npos);
    EXPECT_NE(drawn.find("Show in folder"), std::string::npos);
}

TEST(RecordPanel, WithoutARecordOnlyAskForOne) {
    Shelf shelf;
    RecordPanel panel(shelf.workspace);
    HeadlessGui gui;
    const auto body = [&] { panel.draw(); };
    EXPECT_NE(drawnText(gui, body).find("Pick a record in Content (or search for one)."), std::string::npos);
    shelf.workspace.selection = RecordRef{TableType::Monsters, RecordKind::Monster, 3};
    const std::string drawn = drawnText(gui, body);
    EXPECT_NE(drawn.find("Pick a record in Content (or search for one)."), std::string::npos);
    EXPECT_EQ(drawn.find("Form"), std::string::npos);
}

TEST(RecordPanel, ARecordWithoutFieldsOrTextHasNoTextTabAndAnEmptyDetailNoSecondPart) {
    Shelf shelf;
    // Spell records without thing.bin: no form takes them, nothing to show.
    RecordTable table;
    table.kind = TableType::Things;
    table.title = "Spells";
    table.records.emplace_back(TableType::Things, RecordKind::Spell, 0, "Ogre");
    table.records.emplace_back(TableType::Things, RecordKind::Spell, 1, "Wolf", "pack leader");
    shelf.workspace.index.tables.push_back(table);
    shelf.workspace.index.reindex();
    RecordPanel panel(shelf.workspace);
    HeadlessGui gui;
    shelf.workspace.selection = RecordRef{TableType::Things, RecordKind::Spell, 0};
    const std::string ogre = drawnText(gui, [&] { panel.draw(); });
    EXPECT_NE(ogre.find("Ogre"), std::string::npos) << ogre;
    EXPECT_NE(ogre.find("Form"), std::string::npos);
    EXPECT_EQ(ogre.find("Text"), std::string::npos);
    EXPECT_NE(ogre.find("This record has no fields to show."), std::string::npos) << ogre;
    EXPECT_EQ(ogre.find("Ogre  "), std::string::npos);
    shelf.workspace.selection = RecordRef{TableType::Things, RecordKind::Spell, 1};
    const std::string wolf = drawnText(gui, [&] { panel.draw(); });
    EXPECT_NE(wolf.find("  pack leader"), std::string::npos) << wolf;
}

TEST(RecordPanel, ATableRecordWhoseTableDidNotLoadSaysSoInItsForm) {
    Shelf shelf;
    RecordTable table;
    table.kind = TableType::SoundSets;
    table.title = "Sound sets";
    table.records.emplace_back(TableType::SoundSets, RecordKind::SoundSet, 0, "Ogre");
    shelf.workspace.index.tables.push_back(table);
    shelf.workspace.index.reindex();
    RecordPanel panel(shelf.workspace);
    HeadlessGui gui;
    shelf.workspace.selection = RecordRef{TableType::SoundSets, RecordKind::SoundSet, 0};
    const std::string drawn = drawnText(gui, [&] { panel.draw(); });
    EXPECT_NE(drawn.find("soundset.bin didn't load."), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("This record has no fields"), std::string::npos);
}

TEST(RecordPanel, SoundValuesOtherThanNullGetPlayAndEachSampleItsButton) {
    Shelf shelf;
    RecordPanel panel(shelf.workspace);
    HeadlessGui gui;
    struct Case {
        std::string value;
        std::size_t plays;
    };
    for (const Case& c : {Case{"NULL", 0}, Case{"null", 0}, Case{"NuLl", 0}, Case{"", 0}, Case{"NULLS", 1},
                          Case{"Swing", 1}, Case{"N", 1}}) {
        const std::vector<FieldRow> rows = {{"HIT_SOUND", c.value, "", FieldRow::Sound, {}}};
        const std::string drawn = drawnText(gui, [&] { panel.fieldTable(rows, true); });
        EXPECT_EQ(countOf(drawn, "Play"), c.plays) << c.value;
    }
    const std::vector<FieldRow> plain = {{"SPEED", "Swing", "", FieldRow::Plain, {}}};
    EXPECT_EQ(countOf(drawnText(gui, [&] { panel.fieldTable(plain, true); }), "Play"), 0u);

    const std::vector<FieldRow> samples = {{"SAMPLES", "hit1.wav, hit2.wav", "", FieldRow::Files, {"hit1", "hit2"}}};
    const std::string drawn = drawnText(gui, [&] { panel.fieldTable(samples, true); });
    EXPECT_NE(drawn.find("Play hit1"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Play hit2"), std::string::npos);
    // Both on one line: the log puts a line break only between lines.
    EXPECT_EQ(drawn.find('\n', drawn.find("Play hit1")), drawn.find('\n', drawn.find("Play hit2")));
}

} // namespace
