// Rules files: reading by mode, writing back what was not understood,
// listing, names that stay inside the map's folder, and the host applying
// the rules of the map in play.

#include "server/host/tests/host_fixture.h"

#include "server/host/rules_files.h"
#include "server/world/world.h"

#include "qor/things/spells.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qor::server::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr std::uint32_t kDeathmatch = 0x100, kElimination = 0x400, kFlagBall = 0x40;

std::uint32_t spell(std::string_view name) {
    return *qor::things::spellId(name);
}

// Blindness and the wall switchable, fireball a spell rules cannot switch.
void addRuleSpells(qor::things::ThingDb& db) {
    for (const char* name : {"SPELL_BLIND", "SPELL_WALL", "SPELL_FIREBALL"}) {
        qor::things::SpellRecord r;
        r.name = name;
        r.flags = std::string_view(name) == "SPELL_FIREBALL" ? 0 : 0x1000000;
        db.spells.push_back(r);
    }
    db.buildIndex();
}

class RulesTest : public HostTest {
protected:
    void SetUp() override { addRuleSpells(things); }
    RuleSet read(const std::string& text, std::uint32_t mode, bool applyItems = true) {
        RuleSet rules;
        std::istringstream in(text);
        readRulesText(in, rules, mode, things, applyItems);
        return rules;
    }
    void writeFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(RulesTest, ALineBeforeAnyHeaderIsAppliedKeptAndWrittenBackWithTheModesSection) {
    const RuleSet rules = read("set weapon Bow off\n", kDeathmatch);
    EXPECT_EQ(rules.weapons, 0xFFFFFFFFu & ~0x4u);
    EXPECT_EQ(rules.otherLines, Lines{"set weapon Bow off"});
    EXPECT_EQ(rulesFileText(folder.path(), "arena", "user.rul", rules, kDeathmatch, things, false),
              "set weapon Bow off\n[DEATHMATCH]\nset weapon \"Bow\" off\n");
    // Read again for the same mode, the written file gives the same bits.
    EXPECT_EQ(
        read(rulesFileText(folder.path(), "arena", "user.rul", rules, kDeathmatch, things, false), kDeathmatch).weapons,
        rules.weapons);
}

TEST_F(RulesTest, ASectionAppliesToItsModeOnly) {
    const std::string file = "[DEATHMATCH]\nset spell SPELL_BLIND off\n";
    const RuleSet dm = read(file, kDeathmatch);
    EXPECT_FALSE(dm.spellAllowed(spell("SPELL_BLIND")));
    EXPECT_EQ(spell("SPELL_BLIND"), 3u);
    EXPECT_TRUE(dm.otherLines.empty());
    const RuleSet elim = read(file, kElimination);
    EXPECT_EQ(elim.spells, RuleSet{}.spells);
    EXPECT_EQ(elim.otherLines, (Lines{"[DEATHMATCH]", "set spell SPELL_BLIND off"}));
}

TEST_F(RulesTest, RulesInTheModesOwnSection) {
    const std::string pad = "set weapon Bow off" + std::string(255 - 18, ' ');
    struct Row {
        const char* name;
        std::string line;
        std::uint32_t weapons, armor;
        bool blind;
        bool kept;
    };
    const std::uint32_t all = 0xFFFFFFFF;
    const std::vector<Row> rows = {
        {"spell names keep their case", "set spell spell_blind off", all, all, true, true},
        {"on changes nothing and is dropped", "set spell SPELL_BLIND on", all, all, true, false},
        {"a spell rules cannot switch", "set spell SPELL_FIREBALL off", all, all, true, false},
        {"no row name has a blank", "set ARMOR \"Leather Helm\" off", all, all, true, true},
        {"kind and name in any case", "set armor leatherhelm OFF", all, all & ~0x200000u, true, false},
        {"one rule for both wands", "set weapon DemonsBreathWand off", all & ~0x80000u, all, true, false},
        {"three words are no rule", "set weapon Bow", all, all, true, true},
        {"a header in lower case is no header", "[deathmatch]", all, all, true, true},
        {"a long line is its first 255 bytes", pad + std::string(45, 'x'), all & ~0x4u, all, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const RuleSet rules = read("[DEATHMATCH]\n" + r.line + "\n", kDeathmatch);
        EXPECT_EQ(rules.weapons, r.weapons);
        EXPECT_EQ(rules.armor, r.armor);
        EXPECT_EQ(rules.spellAllowed(spell("SPELL_BLIND")), r.blind);
        EXPECT_EQ(rules.otherLines.size(), r.kept ? 1u : 0u);
        if (r.kept) {
            EXPECT_EQ(rules.otherLines[0], r.line.substr(0, 255));
        }
    }
    const RuleSet wands = read("[DEATHMATCH]\nset weapon DemonsBreathWand off\n", kDeathmatch);
    EXPECT_EQ(rulesFileText(folder.path(), "arena", "user.rul", wands, kDeathmatch, things, false),
              "[DEATHMATCH]\nset weapon \"LesserFireballWand\" off\n");
    // Item rules while items are not applied stay in the file untouched.
    const RuleSet noItems = read("set weapon Bow off\n", kDeathmatch, false);
    EXPECT_EQ(noItems.weapons, 0xFFFFFFFFu);
    EXPECT_EQ(noItems.otherLines.size(), 1u);
}

TEST_F(RulesTest, LoadingPicksTheFilesInOrder) {
    const fs::path maps = folder / "maps";
    writeFile(maps / "LongMapN" / "LongMapN.rul", "set weapon Bow off\n");
    writeFile(maps / "LongMapN" / "custom.rul", "set weapon Sword off\n");
    writeFile(folder / "internet.rul", "set armor ChainCoif off\n");
    const RuleSet own = loadRules(maps, "LongMapName", std::nullopt, 7, kDeathmatch, things, true, false);
    EXPECT_EQ(own.weapons, 0xFFFFFFFFu & ~0x4u);
    const RuleSet custom = loadRules(maps, "LongMapName", "custom.rul", 7, kDeathmatch, things, true, true);
    EXPECT_EQ(custom.weapons, 0xFFFFFFFFu & ~0x100u);
    EXPECT_EQ(custom.armor, 0xFFFFFFFFu & ~0x40000u);
    // The wall is never allowed in flag ball.
    const RuleSet ball = loadRules(maps, "LongMapName", std::nullopt, 7, kFlagBall, things, true, false);
    EXPECT_FALSE(ball.spellAllowed(132));
    EXPECT_TRUE(own.spellAllowed(132));

    EXPECT_TRUE(writeRulesFile(maps, "LongMapName", "USER.RUL", custom, kDeathmatch, things, false));
    EXPECT_TRUE(fs::exists(maps / "LongMapN" / "user.rul"));
    EXPECT_FALSE(writeRulesFile(maps, "LongMapName", "user.rul", custom, kDeathmatch | 0x80, things, false));
}

TEST_F(RulesTest, ListingAndNamesThatWouldLeaveTheMapsFolder) {
    const fs::path maps = folder / "maps";
    for (const char* name : {"user.rul", "MapA.rul", "b.RUL", "a.rul", "notes.txt"})
        writeFile(maps / "MapA" / name, "set weapon Bow off\n");
    EXPECT_EQ(listRulesFiles(maps, "MapA"), (Lines{"a", "b"}));
    EXPECT_TRUE(listRulesFiles(maps, "Nowhere").empty());

    writeFile(folder / "x.rul", "set weapon Bow off\n");
    writeFile(maps / "x.rul", "set weapon Bow off\n");
    const RuleSet rules = read("set weapon Sword off\n", kDeathmatch);
    EXPECT_FALSE(writeRulesFile(maps, "MapA", "../x.rul", rules, kDeathmatch, things, false));
    EXPECT_FALSE(writeRulesFile(maps, "..", "x.rul", rules, kDeathmatch, things, false));
    EXPECT_EQ(slurp(folder / "x.rul"), "set weapon Bow off\n");
    EXPECT_EQ(slurp(maps / "x.rul"), "set weapon Bow off\n");
    EXPECT_EQ(loadRules(maps, "MapA", "../../x.rul", 2, kDeathmatch, things, true, false).weapons, 0xFFFFFFFFu);
    EXPECT_EQ(loadRules(maps, "..", std::nullopt, 1, kDeathmatch, things, true, false).weapons, 0xFFFFFFFFu);
    EXPECT_TRUE(listRulesFiles(maps, "..").empty());
}

TEST_F(RulesTest, TheHostAppliesTheRulesOfTheMapInPlay) {
    writeFile(folder / "arena" / "arena.rul", "set spell SPELL_BLIND off\nset weapon Sword off\n");
    writeFile(folder / "arena" / "keep.rul", "x\n");
    start();
    World& w = host->world();
    EXPECT_EQ(w.spellDisabled[spell("SPELL_BLIND")], 1);
    EXPECT_EQ(w.spellDisabled[spell("SPELL_WALL")], 0);
    EXPECT_EQ(w.disabledItemTypes.count("Sword"), 1u);
    EXPECT_EQ(w.disabledItemTypes.count("Bow"), 0u);
    EXPECT_EQ(host->activeWeapons & 0x100u, 0u);

    EXPECT_EQ(host->listRules("arena"), Lines{"keep"});
    host->deleteRules("arena", "../arena/keep");
    host->deleteRules("arena", "../../keep");
    EXPECT_TRUE(fs::exists(folder / "arena" / "keep.rul"));
    host->deleteRules("arena", "keep");
    EXPECT_FALSE(fs::exists(folder / "arena" / "keep.rul"));
    EXPECT_FALSE(host->saveRules("arena", "../evil", host->activeRules, kDeathmatch));
    EXPECT_TRUE(host->saveRules("arena", "Mine", host->activeRules, kDeathmatch));
    EXPECT_TRUE(fs::exists(folder / "arena" / "mine.rul"));
    EXPECT_EQ(host->loadRulesFor("arena", kDeathmatch, "mine.rul").weapons & 0x100u, 0u);
    EXPECT_FALSE(host->internetRules().has_value());
}

} // namespace
} // namespace qor::server::test
