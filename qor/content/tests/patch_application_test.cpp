#include "qor/content/csf_file.h"
#include "qor/content/pack_discovery.h"
#include "qor/content/pack_files.h"
#include "qor/content/pack_registry.h"
#include "qor/content/problem_list.h"
#include "qor/content/strings_patch.h"
#include "qor/content/table_patches.h"
#include "qor/content/tests/queued_reports.h"
#include "qor/content/thing_patches.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/strings/string_table.h"
#include "qor/tables/game_data.h"
#include "qor/things/thing_db.h"
#include "qor/things/type_bits.h"
#include "testdata/hostile_files.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"
#include "testdata/text_table_file.h"
#include "testdata/thing_db_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <string>

namespace qor::content {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using ::testing::HasSubstr;

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

things::ThingDb stockThings() {
    testdata::ThingDbBuilder b;
    b.addType("Apple", {"CLASS = FOOD", "SPEED = 1"});
    b.addType("Sword", {"CLASS = WEAPON", "SUBCLASS = SWORD"});
    b.db.buildIndex();
    return b.db;
}

std::vector<std::uint8_t> stockStrings() {
    CsfFile file;
    file.version = 3;
    file.labelCount = file.labelsRead = 2;
    file.stringCount = file.entriesRead = 2;
    addCsfLabel(file, "GUI:Kills", u"Kills: %d");
    addCsfLabel(file, "GUI:Title", u"The game");
    return writeCsf(file);
}

// Installs the packs of a fresh mods folder and collects every reported line.
class PatchApplication : public ::testing::Test {
protected:
    testdata::TempFolder mods;
    Lines reported;
    Lines summary;

    void SetUp() override {
        installPacks({});
        setReportSink([this](const std::string& line) { reported.push_back(line); });
    }
    void TearDown() override {
        setReportSink({});
        installPacks({});
        test::takeQueuedReports();
    }
    void load() { summary = loadPacks(mods.path()); }
};

TEST_F(PatchApplication, NoPacksLeaveEverythingAlone) {
    load();
    things::ThingDb db = stockThings();
    EXPECT_EQ(applyThingPatches(db), 0);
    EXPECT_EQ(db.types, stockThings().types);
    std::vector<std::uint8_t> bytes = stockStrings();
    EXPECT_FALSE(applyStringPatches(bytes));
    EXPECT_EQ(bytes, stockStrings());
    EXPECT_EQ(packsInUse(), PacksInUse{});
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(summary.empty());
}

TEST_F(PatchApplication, TablesOnlyChangeWhereAPackCarriesTheirPatch) {
    mods.write("a/content/gamedata.patch", "SPEED = 2;\n");
    mods.write("B/content/gamedata.patch", "SPEED = 3;\n");
    mods.write("c/content/thing.patch", "");
    load();
    std::vector<std::uint8_t> monster = bytesOf("Goblin\n  HEALTH 1\nEND\n\0\0"), before = monster;
    EXPECT_FALSE(applyTablePatches(kMonsterTable, monster));
    EXPECT_EQ(monster, before);
    EXPECT_TRUE(reported.empty());

    // The later pack in pack order wins; each line is reported once.
    std::vector<std::uint8_t> rules = bytesOf("SPEED = 1;\nOTHER = 5;\n");
    for (int i = 0; i < 2; ++i) {
        std::vector<std::uint8_t> copy = rules;
        EXPECT_TRUE(applyTablePatches(kGameDataTable, copy));
        EXPECT_EQ(std::string(copy.begin(), copy.end()), "SPEED = 3;\nOTHER = 5;\n");
    }
    EXPECT_EQ(reported, (Lines{"a/gamedata.patch: 1 changed, 0 added, 0 removed",
                               "B/gamedata.patch: 1 changed, 0 added, 0 removed"}));
}

TEST_F(PatchApplication, StringPatchesAreAllOrNothingPerPack) {
    std::string bad;
    for (int i = 0; i < 40; ++i)
        bad += "GUI:Title = Title " + std::to_string(i) + "\n";
    bad += "GUI:Kills = Kills\n";
    mods.write("a-bad/content/strings.patch", bad);
    mods.write("b-good/content/strings.patch", "GUI:Title = Patched\nNew:Label = Hello\n");
    mods.write("c-broken/content/strings.patch/oops", "a folder where the file should be");
    load();
    const fs::path csf = mods.write("qor.csf", stockStrings());
    const strings::StringTable table = strings::StringTable::load(csf, stringPatch());
    EXPECT_EQ(table.text("GUI:Title"), u"Patched");
    EXPECT_EQ(table.text("New:Label"), u"Hello");
    EXPECT_EQ(table.text("GUI:Kills"), u"Kills: %d");
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[0], "a-bad/strings.patch: not applied (1 problems)");
    EXPECT_EQ(reported[1],
              "a-bad/strings.patch: GUI:Kills: the text must keep the stock text's conversions in order (%d)");
    EXPECT_EQ(reported[2], "b-good/strings.patch: 1 changed, 1 added");
    EXPECT_THAT(reported[3], HasSubstr("c-broken/strings.patch: not applied: cannot "));

    // A string file the codec cannot read stays as it was.
    std::vector<std::uint8_t> junk = bytesOf("not a string file");
    EXPECT_TRUE(applyStringPatches(junk));
    EXPECT_EQ(junk, bytesOf("not a string file"));
    EXPECT_EQ(reported.back(), "qor.csf: the content packs' strings not applied: csf: not a CSF file at offset 4");
}

TEST_F(PatchApplication, ThingPatchesAddTypesAndRecordThem) {
    mods.write("a/content/thing.patch", "NEW Pear LIKE Apple\nEND\n");
    mods.write("b/content/thing.patch", "Apple\n  SPEED = 5\nEND\n");
    mods.write("c/content/thing.patch", "NEW Quince LIKE Pear\n  GLOW = 1\nEND\nNEW Blade LIKE Sword\nEND\n");
    mods.write("d/content/thing.patch", "Apple\n  SPEED = 6\n");
    load();
    things::ThingDb db = stockThings();
    EXPECT_EQ(applyThingPatches(db), 1);
    ASSERT_EQ(db.types.size(), 5u);
    EXPECT_EQ(db.find("Apple")->lastField("SPEED"), "5");
    EXPECT_EQ(db.find("Blade"), &db.types[4]);
    const std::string added =
        "content packs add 3 object types (a, c): only QoR Core games with the same packs "
        "can join a game this one hosts, and this one can join only hosts with the same packs "
        "or with none that add types";
    EXPECT_EQ(reported,
              (Lines{"a/thing.patch: 0 changed, 1 types added", "b/thing.patch: 1 changed",
                     "c/thing.patch: 0 changed, 2 types added",
                     "c/thing.patch: warning: Quince.GLOW: not a key GAME.EXE reads (the stock game ignores it)",
                     "d/thing.patch: not applied (1 problems)", "d/thing.patch: Apple has no END", added}));
    const PacksInUse record = packsInUse();
    EXPECT_EQ(record.addedTypeCount, 3);
    EXPECT_EQ(record.packNames, (Lines{"a", "c"}));
    EXPECT_EQ(record.addedTypes, (std::vector<std::pair<std::string, std::string>>{
                                     {"Pear", "Apple"}, {"Quince", "Apple"}, {"Blade", "Sword"}}));
    EXPECT_EQ(record.digest, addedTypesDigest(db, 2));
    ASSERT_NE(things::derivedType("Blade"), nullptr);
    EXPECT_EQ(things::derivedType("Blade")->like, "Sword");

    // Loading again gives the same database and record, and no new lines.
    things::ThingDb again = stockThings();
    applyThingPatches(again);
    EXPECT_EQ(again.types, db.types);
    EXPECT_EQ(packsInUse(), record);
    EXPECT_EQ(reported.size(), 7u);
}

TEST_F(PatchApplication, AFaultyPackIsReportedOnceAndTheOthersLoad) {
    // Two good packs and a faulty one: a thing patch without END and a link
    // out of the pack.
    testdata::TempFolder outside;
    outside.write("strings.patch", "GUI:Title = Stolen\n");
    mods.write("alpha/content/strings.patch", "GUI:Title = Patched title\n");
    mods.write("alpha/content/pack.txt", "title = Alpha pack\n");
    mods.write("beta/content/thing.patch", "NEW Pippin LIKE Apple\nEND\nNEW Russet LIKE Pippin\n  SPEED = 2\nEND\n");
    mods.write("faulty/content/thing.patch", "Apple\n  SPEED = 9\n");
    fs::create_directories(mods / "faulty/content");
    fs::create_symlink(outside / "strings.patch", mods / "faulty/content/strings.patch");
    load();
    EXPECT_EQ(summary, (Lines{"content pack alpha (Alpha pack): strings.patch", "content pack beta: thing.patch",
                              "content pack faulty: thing.patch"}));
    EXPECT_EQ(reported, Lines{"faulty/strings.patch: a link out of the pack (not read)"});

    const fs::path csf = mods.write("qor.csf", stockStrings());
    for (int load = 0; load < 3; ++load) {
        things::ThingDb db = stockThings();
        applyThingPatches(db);
        EXPECT_EQ(db.types.size(), 4u);
        EXPECT_EQ(db.find("Apple")->lastField("SPEED"), "1");
        const strings::StringTable table = strings::StringTable::load(csf, stringPatch());
        EXPECT_EQ(table.text("GUI:Title"), u"Patched title");
    }
    EXPECT_EQ(
        reported,
        (Lines{"faulty/strings.patch: a link out of the pack (not read)", "beta/thing.patch: 0 changed, 2 types added",
               "faulty/thing.patch: not applied (1 problems)", "faulty/thing.patch: Apple has no END",
               "content packs add 2 object types (beta): only QoR Core games with the same packs can join a "
               "game this one hosts, and this one can join only hosts with the same packs or with none that add "
               "types",
               "alpha/strings.patch: 1 changed, 0 added"}));
    const PacksInUse record = packsInUse();
    EXPECT_EQ(record.addedTypeCount, 2);
    EXPECT_EQ(record.addedTypes,
              (std::vector<std::pair<std::string, std::string>>{{"Pippin", "Apple"}, {"Russet", "Apple"}}));
    EXPECT_NE(record.digest, 0u);
}

TEST_F(PatchApplication, LoadersApplyTheirTablesPatch) {
    mods.write("p/content/gamedata.patch", "# faster\nSPEED = 7;\n");
    mods.write("p/content/modifier.patch", "MATERIAL\nIron\n  NOPE = 1;\nEND\nEND\n");
    load();
    const StockKeys keys(testdata::testKeyTable());
    const fs::path rules = testdata::writeEncipheredTable("gamedata.bin", kGameDataKey, "SPEED = 1;\n");
    const things::GameData data = things::loadGameData(rules, tablePatch(kGameDataTable), keys);
    ASSERT_NE(data.findNoSolo("SPEED"), nullptr);
    EXPECT_EQ(data.findNoSolo("SPEED")->front(), 7.0f);
    // A table the stock reader refuses reaches the loader as its error.
    std::vector<std::uint8_t> modifiers = bytesOf("Iron\nEND\n");
    EXPECT_THROW(applyTablePatches(kModifierTable, modifiers), FormatError);
}

} // namespace
} // namespace qor::content

namespace qor::content {
namespace {

TEST_F(PatchApplication, AFileOfMillionsOfBadLinesIsCountedAndItsFirstFewLogged) {
    const std::string twoBytes = testdata::twoByteLines(kMaxPatchFileBytes);
    const struct {
        const char* file;
        int table;        // -1 thing.patch, -2 strings.patch
        const char* last; // the last line reported, after "p/<file>: "
    } cases[] = {
        {"thing.patch", -1, "x: thing.bin has no such type (a new one is added with NEW x LIKE <type>)"},
        {"strings.patch", -2, "and 8388588 more problems"},
        // Two-byte lines read as keys and values: millions of statements.
        {"monster.patch", kMonsterTable, "not applied: more than 262144 records and keys"},
        {"soundset.patch", kSoundSetTable, "not applied: more than 262144 records and keys"},
        {"modifier.patch", kModifierTable, "not applied: modifier.bin line 1: unknown section"},
    };
    for (const auto& c : cases) {
        testdata::TempFolder folder;
        folder.write(std::string("p/content/") + c.file, twoBytes);
        const std::vector<Pack> packs = discoverPacks(folder.path());
        ASSERT_EQ(packs.size(), 1u);
        Lines lines;
        testdata::resetPeakMemory();
        const std::uint64_t before = testdata::peakMemoryBytes();
        const auto start = std::chrono::steady_clock::now();
        if (c.table == -1) {
            things::ThingDb db = stockThings();
            PacksInUse record;
            patchThings(db, packs, lines, record);
            EXPECT_EQ(db.types, stockThings().types);
        } else if (c.table == -2) {
            std::vector<std::uint8_t> bytes = stockStrings();
            patchStrings(bytes, packs, lines);
            EXPECT_EQ(bytes, stockStrings());
        } else {
            std::vector<std::uint8_t> bytes = bytesOf("Goblin\n  HEALTH 1\nEND\n"), stock = bytes;
            if (c.table == kModifierTable)
                bytes = stock = bytesOf("WEAPON_DEFINITIONS\nEND\n");
            patchTable(static_cast<TableKind>(c.table), bytes, packs, lines);
            EXPECT_EQ(bytes, stock) << c.file;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.file;
        EXPECT_LT(testdata::peakMemoryBytes() - before, std::uint64_t{160} << 20) << c.file;
        // The summary, at most the kept texts of each list and their counts.
        EXPECT_LE(lines.size(), 2 * ProblemList::kKept + 4) << c.file;
        ASSERT_FALSE(lines.empty());
        const std::string prefix = std::string("p/") + c.file + ": ";
        EXPECT_EQ(lines.back(), prefix + c.last) << c.file;
        if (c.table == -1) {
            EXPECT_EQ(lines[0], prefix + "not applied (8388609 problems)");
            EXPECT_EQ(lines[1], "p/thing.patch line 2: \"x\" in x has no '=' (END missing?)");
            EXPECT_EQ(lines[lines.size() - 2], prefix + "and 8388588 more problems");
        }
    }
}

TEST(ProblemList, KeepsTheFirstTextsBoundedAndCountsTheRest) {
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += "bad\n";
    ProblemList problems;
    parseStringsPatch(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &problems);
    EXPECT_EQ(problems.size(), 25u);
    ASSERT_EQ(problems.kept().size(), ProblemList::kKept);
    EXPECT_EQ(problems.back(), "strings.patch line 20: expected LABEL = text");
    // A long name is quoted by its start; a long text is cut.
    const std::string name(100000, 'N');
    problems.push_back("NEW " + quotedStart(name) + ": " + std::string(1000, 'z'));
    ProblemList one;
    one.push_back("NEW " + quotedStart(name) + ": " + std::string(1000, 'z'));
    EXPECT_EQ(one.front().size(), ProblemList::kMaxTextBytes);
    EXPECT_EQ(one.front().substr(0, 69), "NEW " + std::string(60, 'N') + "...: ");
    Lines lines;
    problems.appendTo(lines, "p/", "p/strings.patch: ");
    ASSERT_EQ(lines.size(), ProblemList::kKept + 1);
    EXPECT_EQ(lines.front(), "p/strings.patch line 1: expected LABEL = text");
    EXPECT_EQ(lines.back(), "p/strings.patch: and 6 more problems");
    // A stock-sized file's problems are all kept.
    ProblemList few;
    few.push_back("a");
    EXPECT_EQ(few, Lines{"a"});
}

} // namespace
} // namespace qor::content
