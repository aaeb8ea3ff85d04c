// The record panel's editing forms on the fixture game: values typed into
// their cells in headless frames become changes of the pack, and Revert
// takes them back; the rules behind the widgets by tables of cases.
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/field_values.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/session/tests/headless_gui.h"
#include "qorcontent/views/tests/drawn_text.h"

#include "qor/core/files.h"
#include "testdata/draw_record_builder.h"
#include "testdata/fixture_game.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace videotools::gui;
using qor::content::TableKind;
using qor::content::TableMode;
using videotools::content::FieldDoc;
using videotools::content::FieldKind;
using videotools::content::RecordKind;
using videotools::content::RecordRef;
namespace fs = std::filesystem;

// --- The rules behind the widgets ---

TEST(FieldValues, ColoursReadMissingNumbersAsZeroAndWriteRoundedChannels) {
    const std::array<float, 3> rgb = colourOf("255 128");
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(rgb[1], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(rgb[2], 0.0f);
    EXPECT_EQ(colourText({rgb[0], rgb[1], 0.5f}), "255 128 128");
    EXPECT_EQ(colourText(colourOf("  7   8 9 ")), "7 8 9");
    EXPECT_EQ(colourText(colourOf("x 300 -4")), "0 255 0");
}

TEST(FieldValues, FlagsTickInSchemaSpellingAndClearToNull) {
    EXPECT_EQ(flagParts("A + b+NULL"), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(tickedFlags("A + b+NULL", "C", true), "A+b+C");
    std::string value = "A+b+C";
    for (const char* name : {"A", "B", "C"})
        value = tickedFlags(value, name, false);
    EXPECT_EQ(value, "NULL");
    EXPECT_EQ(tickedFlags("a+A+ B", "A", false), "B");
    EXPECT_TRUE(flagParts(" + null + ").empty());
}

TEST(FieldValues, ATypedTextCountsWhenTrimmedItDiffers) {
    struct Case {
        const char* current;
        const char* typed;
        bool change;
    };
    for (const Case& c : {Case{"12", " 12 ", false}, Case{"12", "13", true}, Case{"12", "12", false},
                          Case{"", "  ", false}, Case{"a b", "a  b", true}})
        EXPECT_EQ(typedChange(c.current, c.typed), c.change) << c.current << "|" << c.typed;
}

TEST(FieldValues, SoundNamesAreSortedOnceAndFilteredInAnyCase) {
    const auto& names = sortedSoundNames();
    ASSERT_GT(names.size(), 500u);
    EXPECT_EQ(&names, &sortedSoundNames());
    EXPECT_EQ(std::find(names.begin(), names.end(), "NULL"), names.end());
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LE(qor::lowerAscii(names[i - 1]), qor::lowerAscii(names[i])) << names[i];
    const auto swo = soundNamesMatching("SWO");
    ASSERT_FALSE(swo.empty());
    for (const std::string_view name : swo)
        EXPECT_NE(qor::lowerAscii(name).find("swo"), std::string::npos) << name;
    EXPECT_TRUE(std::is_sorted(swo.begin(), swo.end(), [](std::string_view a, std::string_view b) {
        return qor::lowerAscii(a) < qor::lowerAscii(b);
    }));
    EXPECT_EQ(soundNamesMatching("").size(), names.size());
}

// A flags cell keeps its "..." (the picker of the allowed names) inside the
// cell: the field leaves it room instead of filling the cell and pushing
// the button past the column's edge, where the cell cuts it off.
TEST(FieldValues, AFlagsCellKeepsItsPickerButtonInsideTheCell) {
    const FieldDoc* status = videotools::content::findFieldDoc(1, "STATUS");
    ASSERT_TRUE(status);
    ASSERT_EQ(status->kind, FieldKind::flagNames);
    ASSERT_FALSE(status->choices.empty());
    HeadlessGui gui;
    ImVec2 buttonMin, buttonMax;
    float cellLeft = 0, cellRight = 0;
    for (int pass = 0; pass < 2; ++pass)
        gui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 200));
            ImGui::Begin("Record");
            if (ImGui::BeginTable("cells", 1)) {
                ImGui::TableNextRow();
                ValueCell cell;
                cell.key = "STATUS";
                cell.doc = status;
                valueCell(cell, TableMode::Solo);
                buttonMin = ImGui::GetItemRectMin();
                buttonMax = ImGui::GetItemRectMax();
                const ImGuiTable* table = ImGui::GetCurrentTable();
                cellLeft = table->Columns[0].MinX;
                cellRight = table->Columns[0].ClipRect.Max.x;
                ImGui::EndTable();
            }
            ImGui::End();
        });
    EXPECT_LT(buttonMax.x - buttonMin.x, 60) << "the last item is the small button";
    EXPECT_GT(buttonMin.x, cellLeft + 100) << "the field comes first";
    EXPECT_LE(buttonMax.x, cellRight + 0.5f) << "the button ends past the cell";
}

TEST(FormRules, LengthNotesAllowEightUpTo35AndAQuarterAbove) {
    struct Case {
        std::size_t own, length;
        bool noted;
    };
    for (const Case& c : {Case{6, 14, false}, Case{6, 15, true}, Case{40, 50, false}, Case{40, 51, true},
                          Case{35, 43, false}, Case{36, 45, false}, Case{36, 46, true}, Case{0, 900, false}})
        EXPECT_EQ(lengthNoted(c.own, c.length), c.noted) << c.own << " " << c.length;
}

TEST(FormRules, DialogNamesDropTheirLastExtensionOnly) {
    EXPECT_EQ(dialogSoundName("ABC01.wav"), "ABC01");
    EXPECT_EQ(dialogSoundName("a.b.wav"), "a.b");
    EXPECT_EQ(dialogSoundName("plain"), "plain");
    EXPECT_EQ(dialogSoundName(".wav"), ".wav");
}

TEST(FormRules, ATakenSoundReportsItsLengthRateAndStereo) {
    qor::audio::Pcm mono{22050, 1, std::vector<std::int16_t>(44100)};
    EXPECT_EQ(soundTakenText("a.wav", mono), "a.wav: 2.0 s, 22050 Hz");
    qor::audio::Pcm stereo{22050, 2, std::vector<std::int16_t>(44100)};
    EXPECT_EQ(soundTakenText("b.wav", stereo), "b.wav: 1.0 s, 22050 Hz stereo");
    qor::audio::Pcm odd{0, 0, std::vector<std::int16_t>(10)};
    EXPECT_EQ(soundTakenText("c.wav", odd), "c.wav: 0.0 s, 0 Hz");
}

TEST(FormRules, ATypesTextHasItsLinesDrawAndImageKeys) {
    qor::testdata::ThingDbBuilder b;
    b.addType("Plain", {"CLASS = OBSTACLE", "HEALTH = 5"});
    auto& iconed = b.addType("Iconed", {"CLASS = FOOD"});
    iconed.menuIcon = qor::testdata::imageNumber(12);
    iconed.prettyImage = qor::things::ImageRef{-1, 0, ""};
    const qor::things::ThingDb db = b.parsed();
    EXPECT_EQ(thingTypeText(*db.find("Plain")), "Plain\n    CLASS = OBSTACLE\n    HEALTH = 5\n");
    EXPECT_EQ(thingTypeText(*db.find("Iconed")), "Iconed\n    CLASS = FOOD\n    MENUICON 12\n    PRETTYIMAGE \n");
}

// --- The forms on the fixture game ---

struct Forms : ::testing::Test {
    static inline qor::testdata::TempFolder* game = nullptr;
    static void SetUpTestSuite() {
        game = new qor::testdata::TempFolder;
        qor::testdata::writeFixtureGame(game->path());
    }
    static void TearDownTestSuite() {
        delete game;
        game = nullptr;
    }

    Settings settings;
    Session session{nullptr, nullptr, settings, 1.0f};
    CatalogView catalog{session};
    ImagesView images{session};
    Workspace w{session, catalog, images};
    RecordPanel panel{w};
    HeadlessGui gui;
    std::function<void()> body;

    void SetUp() override {
        w.files = videotools::content::GameFiles::load({game->path(), {}, {}});
        w.index = videotools::content::RecordIndex::build(w.files);
        w.pack.openGame(game->path());
        ImGui::GetIO().DisplaySize = ImVec2(1400, 2400);
    }
    RecordRef find(RecordKind kind, std::string_view name) {
        const auto found = w.index.find(kind, name);
        EXPECT_TRUE(found) << name;
        return found.value_or(RecordRef{});
    }
    // The form drawn alone in a tall "Record" window (every row shown).
    void showForm(const std::function<void()>& form) {
        body = [form] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1300, 2300));
            ImGui::Begin("Record");
            form();
            ImGui::End();
        };
    }
    std::string drawn() { return loggedText(gui, body); }
    static ImGuiID windowId() {
        const ImGuiWindow* window = ImGui::FindWindowByName("Record");
        return window ? window->ID : 0;
    }
    static ImGuiID in(ImGuiID seed, const char* label) { return ImHashStr(label, 0, seed); }
    static ImGuiID in(ImGuiID seed, int n) { return ImHashData(&n, sizeof n, seed); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            gui.frame(body);
    }
    void press(ImGuiID id) {
        gui.frame([&] {
            ImGui::ActivateItemByID(id);
            body();
        });
        frames(3);
    }
    // Activates the field, selects its text, types over it and leaves with Enter.
    void type(ImGuiID id, const char* text, bool enter = true) {
        gui.frame([&] {
            ImGui::ActivateItemByID(id);
            body();
        });
        frames(2);
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiMod_Ctrl, true);
        io.AddKeyEvent(ImGuiKey_A, true);
        frames(1);
        io.AddKeyEvent(ImGuiKey_A, false);
        io.AddKeyEvent(ImGuiMod_Ctrl, false);
        io.AddInputCharactersUTF8(text);
        frames(1);
        if (enter) {
            gui.frameWithKey(ImGuiKey_Enter, body);
        } else {
            gui.frame([&] {
                ImGui::ClearActiveID();
                body();
            });
        }
        frames(1);
    }
    // Row r's item of the form's table (a cell's column c, when given).
    ImGuiID cellId(const char* table, int row, const char* label, int column = -1) {
        ImGuiID seed = in(in(windowId(), table), row);
        if (column >= 0)
            seed = in(seed, column);
        return in(seed, label);
    }
    int rowOf(const std::string& text, const std::string& key, const std::vector<std::string>& keys) {
        (void)text;
        const auto at = std::find(keys.begin(), keys.end(), key);
        EXPECT_NE(at, keys.end()) << key;
        return static_cast<int>(at - keys.begin());
    }
};

TEST_F(Forms, TableReferencesOfEveryTableKindAndNoneForOthers) {
    const RecordRef ogre = find(RecordKind::Monster, "Ogre");
    EXPECT_EQ(tableRef(w, ogre), (TableRef{TableKind::Monster, "", "Ogre"}));
    EXPECT_FALSE(tableRef(w, find(RecordKind::Type, "Bear")));
    EXPECT_FALSE(tableRef(w, RecordRef{videotools::content::TableType::Monsters, RecordKind::Monster, 99999}));
    for (const auto& table : w.index.tables)
        for (const auto& record : table.records) {
            const auto ref = tableRef(w, record.ref());
            switch (record.kind) {
                case RecordKind::Weapon:
                    ASSERT_TRUE(ref);
                    EXPECT_EQ(ref->section, "WEAPON_DEFINITIONS");
                    break;
                case RecordKind::Armour:
                    ASSERT_TRUE(ref);
                    EXPECT_EQ(ref->section, "ARMOR_DEFINITIONS");
                    break;
                case RecordKind::Modifier:
                    ASSERT_TRUE(ref);
                    EXPECT_EQ(ref->section, w.files.modifiers->modifiers[record.id].section);
                    EXPECT_EQ(ref->kind, TableKind::Modifier);
                    break;
                case RecordKind::Tuning:
                    ASSERT_TRUE(ref);
                    EXPECT_EQ(*ref, (TableRef{TableKind::GameData, "", ""}));
                    break;
                case RecordKind::SoundSet:
                    ASSERT_TRUE(ref);
                    EXPECT_EQ(*ref, (TableRef{TableKind::SoundSet, "", record.name}));
                    break;
                default:
                    break;
            }
        }
}

TEST_F(Forms, OgresNetworkHealthTypedIsAChangeAndRevertTakesEveryColumn) {
    const RecordRef ogre = find(RecordKind::Monster, "Ogre");
    showForm([&] { panel.tableForm(ogre); });
    std::string text = drawn();
    EXPECT_NE(text.find("Solo"), std::string::npos) << text;
    EXPECT_NE(text.find("Network (arena)"), std::string::npos);
    EXPECT_NE(text.find("Changes go into a content pack"), std::string::npos);
    EXPECT_EQ(text.find("HEALTH *"), std::string::npos);

    const auto rows = tableFormRows(*tableRef(w, ogre), "Ogre", w.pack.stockTables[1]->records[1]);
    std::vector<std::string> keys;
    for (const auto& row : rows)
        keys.push_back(row.key);
    const int health = rowOf(text, "HEALTH", keys);
    type(cellId("tableForm", health, "##v", 2), "75");
    ASSERT_EQ(w.pack.tableEdits.size(), 1u);
    EXPECT_EQ(w.pack.tableEdits[0].mode, 2);
    EXPECT_EQ(w.pack.tableEdits[0].record, "Ogre");
    EXPECT_EQ(w.pack.tableEdits[0].value, "75");
    EXPECT_EQ(w.pack.tableEdits[0].scope(), videotools::content::Scope::serverOnly);
    EXPECT_EQ(w.pack.changeCount(), 1u);
    type(cellId("tableForm", health, "##v", 1), "33");
    EXPECT_EQ(w.pack.tableEdits.size(), 2u);
    text = drawn();
    EXPECT_NE(text.find("HEALTH *"), std::string::npos) << text;

    press(cellId("tableForm", health, "Revert"));
    EXPECT_TRUE(w.pack.tableEdits.empty());
    EXPECT_EQ(drawn().find("HEALTH *"), std::string::npos);
}

TEST_F(Forms, TwoWordsForAMonsterAreRefusedWithTheOneWordMessage) {
    const RecordRef ogre = find(RecordKind::Monster, "Ogre");
    showForm([&] { panel.tableForm(ogre); });
    drawn();
    const auto rows = tableFormRows(*tableRef(w, ogre), "Ogre", w.pack.stockTables[1]->records[1]);
    std::vector<std::string> keys;
    for (const auto& row : rows)
        keys.push_back(row.key);
    type(cellId("tableForm", rowOf("", "MISSILE_NAME", keys), "##v", 2), "Fire Ball");
    EXPECT_TRUE(w.pack.tableEdits.empty());
    EXPECT_EQ(session.problemText, std::string(refusalMessage(TableKind::Monster)));
    EXPECT_NE(refusalMessage(TableKind::GameData), refusalMessage(TableKind::Monster));
}

TEST_F(Forms, TableRowsListUndescribedKeysOnceAfterTheSchema) {
    qor::content::TableText monsters =
        qor::content::readTableText(TableKind::Monster, "Ogre\nhealth 5\nODD 1\nodd 2\nSOLO ODD 3\nEND\n");
    const auto rows = tableFormRows(TableRef{TableKind::Monster, "", "Ogre"}, "", monsters.records.at(0));
    const auto docs = videotools::content::fieldDocsOf(1, "");
    ASSERT_EQ(rows.size(), docs.size() + 1);
    EXPECT_EQ(rows.back().key, "ODD");
    EXPECT_EQ(rows.back().doc, nullptr);
    const auto gamedata = tableFormRows(TableRef{TableKind::GameData, "", ""}, "NoSuchRule", monsters.records[0]);
    ASSERT_EQ(gamedata.size(), 1u);
    EXPECT_EQ(gamedata[0].doc, nullptr);
}

TEST_F(Forms, ColumnsByTableKind) {
    struct Case {
        RecordKind kind;
        std::size_t columns;
    };
    for (const auto& table : w.index.tables)
        for (const auto& record : table.records)
            if (const auto ref = tableRef(w, record.ref())) {
                const std::size_t expected =
                    (record.kind == RecordKind::Monster || record.kind == RecordKind::Tuning) ? 2 : 1;
                EXPECT_EQ(tableColumns(ref->kind).size(), expected) << record.name;
            }
    // A gamedata.bin rule nobody reads is "mods"; a known one shows its reach.
    const auto tuning = std::find_if(w.index.tables.begin(), w.index.tables.end(),
                                     [](const auto& t) { return t.kind == videotools::content::TableType::GameData; });
    ASSERT_NE(tuning, w.index.tables.end());
    ASSERT_FALSE(tuning->records.empty());
    showForm([&] { panel.tableForm(tuning->records.front().ref()); });
    const std::string text = drawn();
    EXPECT_NE(text.find("Network (arena)"), std::string::npos) << text;
}

TEST_F(Forms, BearsExtentSetBackToTheGamesLeavesNoChangeAndItsClassIsLocked) {
    const RecordRef bear = find(RecordKind::Type, "Bear");
    showForm([&] { panel.thingForm(bear); });
    std::string text = drawn();
    EXPECT_NE(text.find("(locked)"), std::string::npos) << text;
    // A game type shows the lines it has: Bear has a menu icon and no
    // pretty image (only a new type always shows both).
    EXPECT_NE(text.find("MENUICON"), std::string::npos);
    EXPECT_EQ(text.find("PRETTYIMAGE"), std::string::npos);
    const std::vector<std::string> keys = thingFormKeys(w.pack.workingContent()->types[bear.id], w.pack.thingEdits);
    const int extent = rowOf(text, "EXTENT", keys);
    type(cellId("thingForm", extent, "##v"), "CIRCLE 20");
    ASSERT_EQ(w.pack.thingEdits.size(), 1u);
    EXPECT_EQ(w.pack.thingEdits[0].value, "CIRCLE 20");
    EXPECT_EQ(w.pack.thingEditScope(w.pack.thingEdits[0]), videotools::content::Scope::serverShownByClients);
    EXPECT_NE(drawn().find("EXTENT *"), std::string::npos);
    type(cellId("thingForm", extent, "##v"), "CIRCLE 14");
    EXPECT_TRUE(w.pack.thingEdits.empty());
    // A locked row has no editor and no Remove.
    const int klass = rowOf(text, "CLASS", keys);
    type(cellId("thingForm", klass, "##v"), "FOOD");
    EXPECT_TRUE(w.pack.thingEdits.empty());
    press(cellId("thingForm", klass, "Remove"));
    EXPECT_TRUE(w.pack.thingEdits.empty());
}

TEST(FormRules, AddALineOffersNeitherImageKeyNorDrawAndFixedKeysOnlyToNewTypes) {
    const std::vector<std::string> rows = {"CLASS", "health", "MENUICON", "PRETTYIMAGE"};
    const auto has = [](const std::vector<std::string_view>& keys, std::string_view key) {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    };
    const auto stock = addableKeys(rows, false);
    const auto fresh = addableKeys(rows, true);
    for (const char* key : {"MENUICON", "PRETTYIMAGE", "DRAW", "HEALTH", "CLASS"}) {
        EXPECT_FALSE(has(stock, key)) << key;
        EXPECT_FALSE(has(fresh, key)) << key;
    }
    for (const char* key : {"XFER", "FLAGS", "COLLIDE"}) {
        EXPECT_FALSE(has(stock, key)) << key;
        EXPECT_TRUE(has(fresh, key)) << key;
    }
    EXPECT_TRUE(has(stock, "EXTENT"));
}

TEST_F(Forms, RemovingAKeyShowsTheGamesValueAndRevertBringsItBack) {
    const RecordRef bear = find(RecordKind::Type, "Bear");
    showForm([&] { panel.thingForm(bear); });
    const std::string before = drawn();
    const std::vector<std::string> keys = thingFormKeys(w.pack.workingContent()->types[bear.id], w.pack.thingEdits);
    const int extent = rowOf(before, "EXTENT", keys);
    press(cellId("thingForm", extent, "Remove"));
    ASSERT_EQ(w.pack.thingEdits.size(), 1u);
    EXPECT_FALSE(w.pack.thingEdits[0].value);
    const std::string removed = drawn();
    EXPECT_NE(removed.find("(removed; the game's own: CIRCLE 14)"), std::string::npos) << removed;
    // The row stays, after the image keys.
    const std::vector<std::string> after = thingFormKeys(w.pack.workingContent()->types[bear.id], w.pack.thingEdits);
    EXPECT_EQ(after.back(), "EXTENT");
    press(cellId("thingForm", rowOf(removed, "EXTENT", after), "Revert"));
    EXPECT_TRUE(w.pack.thingEdits.empty());
}

TEST_F(Forms, AddALineKeepsItsKeyAcrossTypesAndAddsIt) {
    const RecordRef bear = find(RecordKind::Type, "Bear");
    const RecordRef ogre = find(RecordKind::Type, "Ogre");
    panel.pendingKey = "LIGHTINTENSITY";
    showForm([&] { panel.thingForm(ogre); });
    drawn();
    EXPECT_EQ(panel.pendingKey, "LIGHTINTENSITY");
    showForm([&] { panel.thingForm(bear); });
    drawn();
    type(in(windowId(), "##newValue"), "0.5");
    ASSERT_EQ(w.pack.thingEdits.size(), 1u) << session.problemText;
    EXPECT_EQ(w.pack.thingEdits[0].type, "Bear");
    EXPECT_TRUE(panel.pendingKey.empty());
    EXPECT_TRUE(panel.pendingValue.empty());
}

TEST_F(Forms, NewTypeLikeBearIsAddedSelectedAndChoosesItsOwnPictures) {
    const RecordRef bear = find(RecordKind::Type, "Bear");
    showForm([&] { panel.thingForm(bear); });
    drawn();
    press(in(windowId(), "New type like this..."));
    ASSERT_TRUE(HeadlessGui::popupOpen("New type"));
    EXPECT_EQ(panel.newTypeName, "Bear2");
    // The name field has the focus: Enter adds.
    gui.frameWithKey(ImGuiKey_Enter, body);
    frames(2);
    ASSERT_EQ(w.pack.newTypes.size(), 1u) << panel.newTypeError;
    EXPECT_EQ(w.pack.newTypes[0].name, "Bear2");
    EXPECT_EQ(w.pack.newTypes[0].like, "Bear");
    EXPECT_FALSE(HeadlessGui::popupOpen("New type"));
    w.perFrame();
    ASSERT_TRUE(w.selection);
    EXPECT_EQ(w.index.record(*w.selection)->name, "Bear2");

    const RecordRef bear2 = *w.selection;
    showForm([&] { panel.thingForm(bear2); });
    const std::string text = drawn();
    EXPECT_NE(text.find("new in this pack, made like Bear."), std::string::npos) << text;
    EXPECT_NE(text.find("monster.bin has no Bear2"), std::string::npos);
    EXPECT_EQ(text.find("(locked)"), std::string::npos);
    const std::vector<std::string> keys = thingFormKeys(w.pack.workingContent()->types[bear2.id], w.pack.thingEdits);
    type(cellId("thingForm", rowOf(text, "MENUICON", keys), "##v"), "5");
    ASSERT_EQ(w.pack.thingEdits.size(), 1u) << session.problemText;
    EXPECT_EQ(w.pack.thingEdits[0].key, "MENUICON");
    EXPECT_EQ(w.pack.workingContent()->types[bear2.id].menuIcon->index, 5);
}

TEST_F(Forms, NewTypeNamesAreRefusedWithASentence) {
    struct Case {
        const char* name;
        const char* starts;
    };
    for (const Case& c : {Case{"1Bear", "A new type's name is letters"}, Case{"Be-ar", "A new type's name is letters"},
                          Case{"", "A new type's name is 1 to 63"}, Case{"   ", "A new type's name is 1 to 63"},
                          Case{"end", "NEW, LIKE and END"}, Case{"Like", "NEW, LIKE and END"},
                          Case{"bear", "There's a type called bear already"}}) {
        const std::string answer = w.pack.addNewType(c.name, "Bear");
        EXPECT_EQ(answer.rfind(c.starts, 0), 0u) << c.name << ": " << answer;
        EXPECT_EQ(answer.back(), '.') << answer;
    }
    EXPECT_TRUE(w.pack.newTypes.empty());
    // Blanks around a name are cut, in the pack and in the selection.
    panel.newTypeName = "  Cub  ";
    panel.newTypeLike = "Bear";
    showForm([&] {
        if (!ImGui::IsPopupOpen("New type"))
            ImGui::OpenPopup("New type");
        panel.newTypePopup();
    });
    frames(2);
    gui.frameWithKey(ImGuiKey_Enter, body);
    ASSERT_EQ(w.pack.newTypes.size(), 1u) << panel.newTypeError;
    EXPECT_EQ(w.pack.newTypes[0].name, "Cub");
    EXPECT_EQ(w.typeToSelect, "Cub");
}

TEST_F(Forms, ASecondVariantOfALabelIsAddedTypedAndRemoved) {
    const RecordRef barrel = find(RecordKind::String, "thing.db:Barrel");
    showForm([&] { panel.stringForm(barrel); });
    std::string text = drawn();
    EXPECT_NE(text.find("Barrel"), std::string::npos) << text;
    EXPECT_EQ(text.find("Remove this variant"), std::string::npos);
    press(in(windowId(), "Add a variant"));
    ASSERT_EQ(w.pack.stringEdits.size(), 1u) << session.problemText;
    EXPECT_EQ(w.pack.stringEdits[0].texts.size(), 2u);
    type(in(in(windowId(), 1), "##t"), "A barrel of ale", false);
    ASSERT_EQ(w.pack.stringEdits.size(), 1u);
    EXPECT_EQ(w.pack.stringEdits[0].texts, (std::vector<std::u16string>{u"Barrel", u"A barrel of ale"}));
    text = drawn();
    EXPECT_NE(text.find("Variant 2"), std::string::npos);
    EXPECT_EQ(text.find("characters, the game's own"), std::string::npos) << text;
    // 14 units over the game's own 6 pass; 15 are noted.
    type(in(in(windowId(), 0), "##t"), "Barrel of ale!", false);
    EXPECT_EQ(drawn().find("characters, the game's own"), std::string::npos);
    type(in(in(windowId(), 0), "##t"), "Barrel of ales!", false);
    text = drawn();
    EXPECT_NE(text.find("15 characters, the game's own 6: check that it fits"), std::string::npos) << text;
    press(in(in(windowId(), 0), "Remove this variant"));
    ASSERT_EQ(w.pack.stringEdits.size(), 1u);
    EXPECT_EQ(w.pack.stringEdits[0].texts, (std::vector<std::u16string>{u"A barrel of ale"}));
}

TEST_F(Forms, ALabelThePackRemovesShowsOnlyTheGamesTextAndRevert) {
    const RecordRef barrel = find(RecordKind::String, "thing.db:Barrel");
    showForm([&] { panel.stringForm(barrel); });
    drawn();
    press(in(windowId(), "Remove the label"));
    const std::string text = drawn();
    EXPECT_NE(text.find("(removed by the pack; the game's own: Barrel)"), std::string::npos) << text;
    EXPECT_EQ(text.find("Add a variant"), std::string::npos);
    press(in(windowId(), "Revert"));
    EXPECT_TRUE(w.pack.stringEdits.empty());
}

TEST_F(Forms, AWaveForSampleBarrelIsTakenAndARawMp3IsNot) {
    qor::testdata::TempFolder folder;
    const fs::path wav = folder.path() / "boom.wav";
    const std::vector<std::uint8_t> bytes =
        qor::testdata::pcm16Wave(22050, 1, qor::testdata::squareWave(44100, 50, 900));
    qor::writeFile(wav, bytes.data(), bytes.size());
    const fs::path mp3 = folder.path() / "boom.mp3.wav";
    const std::string raw = "ID3\x03\x00\x00\x00\x00\x00\x00 not a wave";
    qor::writeFile(mp3, raw.data(), raw.size());

    const RecordRef barrel = find(RecordKind::Audio, "barrel");
    w.selection = barrel;
    showForm([&] { panel.draw(); });
    std::string text = drawn();
    EXPECT_NE(text.find("Replace with a .wav..."), std::string::npos) << text;

    panel.pendingSound = "barrel";
    panel.pendingIsSample = true;
    panel.takeSound(mp3.string());
    EXPECT_TRUE(w.pack.soundFiles.empty());
    EXPECT_EQ(session.problemText, "That file can't be played: not a WAVE file");
    EXPECT_FALSE(panel.pendingSound);

    panel.takeSound(wav.string()); // no pick pending: dropped
    EXPECT_TRUE(w.pack.soundFiles.empty());
    panel.pendingSound = "barrel";
    panel.takeSound(wav.string());
    ASSERT_EQ(w.pack.soundFiles.size(), 1u);
    EXPECT_EQ(w.pack.soundFiles[0].kind, 0);
    EXPECT_EQ(w.pack.soundFiles[0].name, "barrel");
    EXPECT_EQ(session.statusText, "boom.wav: 2.0 s, 22050 Hz");
    text = drawn();
    EXPECT_NE(text.find("Replaced by "), std::string::npos) << text;
    EXPECT_NE(text.find("(copied in when the pack is saved)"), std::string::npos);
    press(in(in(in(windowId(), "recordTabs"), "Form"), "Revert"));
    EXPECT_EQ(w.pack.findSoundFile(0, "BARREL"), nullptr);
}

TEST_F(Forms, RecordTextsFollowThePack) {
    const RecordRef bear = find(RecordKind::Type, "Bear");
    EXPECT_EQ(panel.recordText(bear).rfind(
                  "Bear\n    CLASS = MONSTER + COMPLEX\n    SUBCLASS = LARGE_MONSTER\n    EXTENT = CIRCLE 14\n", 0),
              0u)
        << panel.recordText(bear);
    ASSERT_EQ(w.pack.setThingValue("Bear", "EXTENT", "CIRCLE 20"), "");
    EXPECT_NE(panel.recordText(bear).find("EXTENT = CIRCLE 20"), std::string::npos);
    const RecordRef ogre = find(RecordKind::Monster, "Ogre");
    ASSERT_TRUE(w.pack.setTableValue(1, "", "Ogre", "HEALTH", 2, "75"));
    const std::string monster = panel.recordText(ogre);
    EXPECT_EQ(monster.rfind("Ogre\n", 0), 0u) << monster;
    EXPECT_NE(monster.find("ARENA HEALTH 75"), std::string::npos) << monster;
    EXPECT_EQ(monster.substr(monster.size() - 3), "END");
    EXPECT_EQ(panel.recordText(RecordRef{videotools::content::TableType::Things, RecordKind::Type, 999999}), "");
    EXPECT_EQ(panel.recordText(find(RecordKind::String, "thing.db:Barrel")), "");
}

TEST(FormRules, GamedataTextIsEveryLineOfTheKeyInFileOrder) {
    const qor::content::TableText table =
        qor::content::readTableText(TableKind::GameData, "SOLO Rate = 1;\nOther = 2;\nARENA rate = 3;\n");
    const std::string text = tableRecordText(table, TableRef{TableKind::GameData, "", ""}, "RATE");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_LT(text.find('1'), text.find('3'));
    EXPECT_EQ(tableRecordText(table, TableRef{TableKind::GameData, "", ""}, "Missing"), "");
}

} // namespace
