#include "qorcontent/packs/pack_editor.h"
#include "qorcontent/packs/pack_files.h"

#include "qorcontent/packs/pack_edits.h"
#include "qorcontent/packs/tests/pack_game.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace videotools::content;
using pack_test::OpenedGame;

namespace {

bool allStale(const PackEditor& e) {
    return e.tableStale[0] && e.tableStale[1] && e.tableStale[2] && e.tableStale[3] && e.thingsStale && e.stringsStale;
}

void clearStale(PackEditor& e) {
    e.tableStale.fill(false);
    e.thingsStale = false;
    e.stringsStale = false;
}

} // namespace

TEST(PackEditor, NewEditorHoldsNothingAndEverythingIsStale) {
    PackEditor e;
    EXPECT_EQ(e.changeCount(), 0u);
    EXPECT_FALSE(e.scope());
    EXPECT_TRUE(e.thingPatchRecords().empty());
    EXPECT_TRUE(allStale(e));
    EXPECT_FALSE(e.dirty);
    EXPECT_FALSE(e.stockThings || e.stockStrings || e.stockTables[0] || e.workingThings);
    EXPECT_FALSE(e.thingLayout.complete);
    EXPECT_EQ(e.tableFor(1), nullptr);
    EXPECT_EQ(e.workingContent(), nullptr);
    EXPECT_EQ(e.workingStringTable(), nullptr);
}

TEST(PackEditor, TableValueBackAtStockTextDropsTheEditButStillCounts) {
    OpenedGame g;
    PackEditor& e = g.editor;
    ASSERT_TRUE(e.setTableValue(1, "", "Bat", "HEALTH", 0, "70"));
    ASSERT_EQ(e.tableEdits.size(), 1u);
    clearStale(e);
    e.dirty = false;
    // Blanks around the stock text are normalised away before the comparison.
    EXPECT_TRUE(e.setTableValue(1, "", "bat", "HEALTH", 0, "  10 "));
    EXPECT_TRUE(e.setTableValue(1, "", "Bat", "HEALTH", 0, "  10 "));
    EXPECT_TRUE(e.tableEdits.empty());
    EXPECT_TRUE(e.tableStale[1]);
    EXPECT_TRUE(e.dirty);
    // Ogre's solo and network games read different lines: each mode has its
    // own stock text, and the plain key none.
    EXPECT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 1, "30"));
    EXPECT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 2, "50"));
    EXPECT_TRUE(e.tableEdits.empty());
    EXPECT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 0, "50"));
    // A key the record lacks, a record the table lacks: always an edit.
    EXPECT_TRUE(e.setTableValue(1, "", "Ogre", "EXPERIENCE", 0, "5"));
    EXPECT_TRUE(e.setTableValue(1, "", "Nobody", "HEALTH", 0, "50"));
    EXPECT_EQ(e.tableEdits.size(), 3u);
}

TEST(PackEditor, TableValueWithoutItsStockTableIsAlwaysAnEdit) {
    PackEditor e;
    EXPECT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 0, "50"));
    ASSERT_EQ(e.tableEdits.size(), 1u);
    EXPECT_EQ(e.tableEdits[0].value, "50");
}

TEST(PackEditor, RefusedTableValuesChangeNothing) {
    OpenedGame g;
    PackEditor& e = g.editor;
    ASSERT_TRUE(e.setTableValue(0, "", "", "BaseHealth", 0, "120"));
    clearStale(e);
    e.dirty = false;
    const std::vector<TableEdit> before = e.tableEdits;
    struct Case {
        std::uint8_t table;
        std::string key;
        std::uint8_t mode;
        std::string text;
    };
    const Case cases[] = {
        {1, "HEALTH", 0, "10 20"},      // two words in monster.bin
        {1, "HEALTH", 0, "   "},        // nothing
        {0, "BaseHealth", 0, "10 #x"},  // the saved patch would read back "10"
        {0, "BaseHealth", 0, "10\t#x"}, //
        {0, "BaseHealth", 0, "#10"},    // a comment from the start
        {4, "HEALTH", 0, "10"},         // no such table
        {1, "HEALTH", 3, "10"},         // no such mode word
        {1, "", 0, "10"},               // no key
        {1, "HE ALTH", 0, "10"},        //
        {1, "-HEALTH", 0, "10"},        // would read back as a removal
        {1, "END", 0, "10"},            // would close the record
        {0, "Base=Health", 0, "10"},    //
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(e.setTableValue(c.table, "", "Ogre", c.key, c.mode, c.text)) << c.key << " " << c.text;
        EXPECT_EQ(e.tableEdits, before);
        EXPECT_FALSE(e.dirty);
        EXPECT_FALSE(e.tableStale[0] || e.tableStale[1] || e.tableStale[2] || e.tableStale[3]);
    }
    // A '#' inside a word is the value's own.
    EXPECT_TRUE(e.setTableValue(0, "", "", "BaseHealth", 0, "10#x"));
}

TEST(PackEditor, KeysInAnotherCaseAreTwoEditsFoundByEitherSpelling) {
    PackEditor e;
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 0, "60"));
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "health", 0, "70"));
    ASSERT_EQ(e.tableEdits.size(), 2u);
    EXPECT_EQ(e.findTableEdit(1, "", "Ogre", "Health", 0), &e.tableEdits[0]);
    EXPECT_EQ(e.findTableEdit(1, "", "Ogre", "health", 0), &e.tableEdits[0]);
    // Record, section and mode compare exactly.
    EXPECT_EQ(e.findTableEdit(1, "", "ogre", "HEALTH", 0), nullptr);
    EXPECT_EQ(e.findTableEdit(1, "X", "Ogre", "HEALTH", 0), nullptr);
    EXPECT_EQ(e.findTableEdit(1, "", "Ogre", "HEALTH", 2), nullptr);
    // Setting the same identity again replaces it at the end.
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 0, "80"));
    ASSERT_EQ(e.tableEdits.size(), 2u);
    EXPECT_EQ(e.tableEdits[0].key, "health");
    EXPECT_EQ(e.tableEdits[1].value, "80");
    e.removeTableKey(1, "", "Ogre", "HEALTH", 0);
    ASSERT_EQ(e.tableEdits.size(), 2u);
    EXPECT_FALSE(e.tableEdits[1].value);
}

TEST(PackEditor, FindSoundFilePassesOverRemovalMarks) {
    PackEditor e;
    e.soundFiles = {{0, "Swing", {}, false}, {0, "SWING", "/x/swing.wav", false}, {1, "Swing", "/y.wav", false}};
    ASSERT_NE(e.findSoundFile(0, "swing"), nullptr);
    EXPECT_EQ(e.findSoundFile(0, "swing")->file, "/x/swing.wav");
    EXPECT_EQ(e.findSoundFile(1, "SWING")->file, "/y.wav");
    e.soundFiles.erase(e.soundFiles.begin() + 1);
    EXPECT_EQ(e.findSoundFile(0, "Swing"), nullptr);
}

TEST(PackEditor, RemovingASavedSoundTwiceLeavesAMarkThenNothing) {
    PackEditor e;
    e.soundFiles = {{0, "Swing", "/pack/audio/Swing.wav", true}, {1, "Intro", "/x/intro.wav", false}};
    e.removeSoundFile(0);
    EXPECT_EQ(e.changeCount(), 2u);
    EXPECT_TRUE(e.dirty);
    EXPECT_TRUE(e.soundFiles[0].file.empty());
    EXPECT_FALSE(e.soundFiles[0].inPack);
    // The mark counts as a change, not as a sound the pack supplies.
    e.removeSoundFile(1);
    EXPECT_EQ(e.changeCount(), 1u);
    EXPECT_FALSE(e.scope());
    e.removeSoundFile(0);
    EXPECT_EQ(e.changeCount(), 0u);
}

TEST(PackEditor, RemovalsByIndexPastTheEndDoNothing) {
    PackEditor e;
    ASSERT_TRUE(e.setTableValue(2, "", "Bat", "DIE_SOUND", 0, "Hit"));
    clearStale(e);
    e.dirty = false;
    e.removeTableEdit(1);
    e.removeThingEdit(0);
    e.removeStringEdit(0);
    e.removeSoundFile(5);
    EXPECT_EQ(e.changeCount(), 1u);
    EXPECT_FALSE(e.dirty);
    EXPECT_FALSE(e.tableStale[2] || e.thingsStale || e.stringsStale);
    e.removeTableEdit(0);
    EXPECT_TRUE(e.tableStale[2]);
    EXPECT_FALSE(e.tableStale[1]);
    EXPECT_TRUE(e.dirty);
}

TEST(PackEditor, TakeAwayLabelReplacesAnEditInAnotherCase) {
    OpenedGame g;
    PackEditor& e = g.editor;
    ASSERT_EQ(e.setTexts("GUI:OK", {u"Fine"}, std::nullopt), "");
    ASSERT_EQ(e.setTexts("GUI:Other", {u"New"}, std::nullopt), "");
    e.takeAwayLabel("gui:ok");
    ASSERT_EQ(e.stringEdits.size(), 2u);
    EXPECT_EQ(e.stringEdits[1].label, "gui:ok");
    EXPECT_TRUE(e.stringEdits[1].texts.empty());
    EXPECT_EQ(e.findStringEdit("Gui:Ok"), &e.stringEdits[1]);
}

TEST(PackEditor, ThingPatchRecordsGroupByExactTypeName) {
    PackEditor e;
    e.newTypes = {{"BigOgre", "Ogre"}, {"Plain", "Barrel"}};
    e.thingEdits = {{"BigOgre", "HEALTH", "90"},
                    {"bigogre", "SPEED", "5"},
                    {"Barrel", "WEIGHT", std::nullopt},
                    {"BigOgre", "SPEED", "6"}};
    const std::vector<qor::content::ThingPatchBlock> records = e.thingPatchRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].name, "BigOgre");
    EXPECT_EQ(records[0].like, "Ogre");
    ASSERT_EQ(records[0].lines.size(), 2u);
    EXPECT_EQ(records[0].lines[1].value, "6");
    EXPECT_TRUE(records[0].lines[1].hasValue);
    EXPECT_EQ(records[1].name, "Plain");
    EXPECT_TRUE(records[1].lines.empty());
    EXPECT_EQ(records[2].name, "bigogre");
    EXPECT_TRUE(records[2].like.empty());
    EXPECT_EQ(records[3].name, "Barrel");
    ASSERT_EQ(records[3].lines.size(), 1u);
    EXPECT_TRUE(records[3].lines[0].remove);
    EXPECT_FALSE(records[3].lines[0].hasValue);
    // The case-split record is structural only for the exact spelling.
    EXPECT_EQ(e.thingEditScope(e.thingEdits[0]), Scope::structural);
    EXPECT_NE(e.thingEditScope(e.thingEdits[1]), Scope::structural);
}

TEST(PackEditor, ScopeOfThePackIsItsMostDemandingChange) {
    struct Case {
        const char* what;
        bool strings, wav, mark, newType;
        std::optional<Scope> expected;
    };
    const Case cases[] = {
        {"nothing", false, false, false, false, std::nullopt},
        {"strings", true, false, false, false, Scope::serverShownByClients},
        {"strings and a WAV", true, true, false, false, Scope::serverShownByClients},
        {"a WAV", false, true, false, false, Scope::clientVisible},
        {"a removal mark", false, false, true, false, std::nullopt},
        {"a new type", false, true, false, true, Scope::structural},
    };
    for (const Case& c : cases) {
        PackEditor e;
        if (c.strings)
            e.takeAwayLabel("GUI:Ok");
        if (c.wav)
            e.setSoundFile(0, "Swing", "/x/swing.wav");
        if (c.mark)
            e.setSoundFile(1, "Intro", {});
        if (c.newType)
            e.newTypes.push_back({"BigOgre", "Ogre"});
        EXPECT_EQ(e.scope(), c.expected) << c.what;
    }
    // Table and thing edits take their documented key's scope; undocumented
    // keys count as server-only.
    PackEditor e;
    e.thingEdits.push_back({"Barrel", "NOT_A_KEY", "1"});
    EXPECT_EQ(e.scope(), Scope::serverOnly);
    e.tableEdits.push_back({1, "", "Ogre", "HEALTH", 0, "5"});
    const FieldDoc* health = findFieldDoc(1, "HEALTH");
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(e.tableEdits[0].scope(), scopeOfReadBy(health->readBy));
    EXPECT_EQ(e.scope(), widerScope(Scope::serverOnly, scopeOfReadBy(health->readBy)));
    EXPECT_EQ((TableEdit{1, "", "Ogre", "NO_SUCH", 0, "5"}.scope()), Scope::serverOnly);
}

// Every reach the pack's changes have is there, each once, the most
// demanding first: the widest alone hid a client-visible change beside a
// server-only one.
TEST(PackEditor, ScopesOfThePackAreEveryReachItsChangesHave) {
    PackEditor e;
    EXPECT_TRUE(e.scopes().empty());
    e.thingEdits.push_back({"Barrel", "NOT_A_KEY", "1"}); // server-only
    EXPECT_EQ(e.scopes(), (std::vector<Scope>{Scope::serverOnly}));
    e.setSoundFile(0, "Swing", "/x/swing.wav");
    e.setSoundFile(0, "Bang", "/x/bang.wav");
    const std::vector<Scope> two = e.scopes();
    ASSERT_EQ(two.size(), 2u) << "the WAVs once, beside the edit";
    EXPECT_NE(std::find(two.begin(), two.end(), Scope::clientVisible), two.end());
    EXPECT_NE(std::find(two.begin(), two.end(), Scope::serverOnly), two.end());
    EXPECT_EQ(widerScope(two[0], two[1]), two[0]);
    e.setSoundFile(1, "Intro", {}); // a removal mark reaches no one
    e.takeAwayLabel("GUI:Ok");
    e.newTypes.push_back({"BigOgre", "Ogre"});
    const std::vector<Scope> all = e.scopes();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.front(), Scope::structural);
    EXPECT_EQ(all.front(), *e.scope()) << "the first is the pack's scope";
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_EQ(widerScope(all[i - 1], all[i]), all[i - 1]) << "widest first";
}

TEST(PackEditor, ResetClosesThePackAndKeepsTheStockData) {
    OpenedGame g;
    PackEditor& e = g.editor;
    e.folder = "/mods/Winter/content";
    e.name = "Winter";
    ASSERT_EQ(e.setThingValue("Barrel", "HEALTH", "99"), "");
    ASSERT_NE(e.workingContent(), nullptr);
    ASSERT_EQ(e.workingContent()->find("Barrel")->field("HEALTH"), "99");
    e.tableExtraText[1] = "Imp\nHEALTH 5\nEND\n";
    e.setSoundFile(0, "Swing", {});
    e.takeAwayLabel("GUI:Ok");
    e.reset();
    EXPECT_EQ(e.changeCount(), 0u);
    EXPECT_TRUE(e.folder.empty());
    EXPECT_TRUE(e.name.empty());
    EXPECT_TRUE(e.tableExtraText[1].empty());
    EXPECT_FALSE(e.dirty);
    EXPECT_TRUE(allStale(e));
    EXPECT_TRUE(e.stockThings);
    EXPECT_EQ(e.gameFolder, g.game.path());
    EXPECT_EQ(e.workingContent()->find("Barrel")->field("HEALTH"), "20");
}

TEST(PackEditor, RevertDropsEveryCountedChangeAndMarksSavedSounds) {
    OpenedGame g;
    PackEditor& e = g.editor;
    e.folder = "/mods/Winter/content";
    ASSERT_TRUE(e.setTableValue(1, "", "Ogre", "HEALTH", 0, "70"));
    ASSERT_EQ(e.setThingValue("Barrel", "HEALTH", "99"), "");
    ASSERT_EQ(e.addNewType("BigOgre", "Ogre"), "");
    ASSERT_EQ(e.setTexts("GUI:Ok", {u"Fine"}, std::nullopt), "");
    e.tableExtraText[1] = "Imp\nHEALTH 5\nEND\n";
    e.soundFiles = {{0, "Saved", "/mods/Winter/content/audio/Saved.wav", true},
                    {0, "Chosen", "/x/chosen.wav", false},
                    {1, "Gone", {}, false}};
    ASSERT_EQ(e.workingStringTable()->labels[0].entries[0].units.size(), 4u);
    clearStale(e);
    e.dirty = false;
    e.revert();
    EXPECT_TRUE(e.tableEdits.empty() && e.thingEdits.empty() && e.newTypes.empty() && e.stringEdits.empty());
    EXPECT_TRUE(e.tableExtraText[1].empty());
    // Only removal marks are left: the saved copy will be deleted at the next
    // save, the mark stays a mark.
    ASSERT_EQ(e.soundFiles.size(), 2u);
    EXPECT_EQ(e.soundFiles[0].name, "Saved");
    EXPECT_TRUE(e.soundFiles[0].file.empty());
    EXPECT_FALSE(e.soundFiles[0].inPack);
    EXPECT_EQ(e.soundFiles[1].name, "Gone");
    EXPECT_FALSE(e.scope());
    EXPECT_TRUE(allStale(e));
    EXPECT_TRUE(e.dirty);
    EXPECT_EQ(e.folder, "/mods/Winter/content");
    EXPECT_EQ(qor::content::csfText(e.workingStringTable()->labels[0].entries[0]), u"Ok");
}

TEST(PackEditor, TableEditLabels) {
    struct Case {
        TableEdit edit;
        const char* label;
    };
    const Case cases[] = {
        {{3, "WEAPON_DEFINITIONS", "Sword", "DAMAGE", 0, "5"}, "WEAPON_DEFINITIONS/Sword.DAMAGE"},
        {{0, "", "", "BaseHealth", 1, "5"}, "SOLO BaseHealth"},
        {{1, "", "Ogre", "HEALTH", 2, std::nullopt}, "Ogre.ARENA HEALTH"},
        {{1, "", "Ogre", "HEALTH", 7, "1"}, "Ogre.HEALTH"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tableEditLabel(c.edit), c.label);
    EXPECT_EQ(withModeWord(2, "HEALTH"), "ARENA HEALTH");
}
