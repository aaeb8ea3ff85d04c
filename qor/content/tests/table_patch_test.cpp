#include "qor/content/table_patch.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::content {
namespace {

using Lines = std::vector<std::string>;

struct Applied {
    TableText table;
    TablePatchOutcome outcome;
};

Applied apply(TableKind kind, std::string table, std::string patch) {
    Applied a{readTableText(kind, std::move(table)), {}};
    a.outcome = applyTablePatch(a.table, readTablePatch(kind, std::move(patch)));
    return a;
}

const std::string monsters =
    "Goblin\n"
    "  HEALTH 10\n"
    "  SPEED 3\n"
    "END\n";

TEST(TablePatch, MonsterNamesAndKeysIgnoreCaseNewRecordsAreAppended) {
    Applied a = apply(TableKind::Monster, monsters, "goblin\n  health 12\n  SOLO HEALTH 8\nEND\n");
    EXPECT_TRUE(a.outcome.problems.empty());
    EXPECT_EQ(a.outcome.changed, (Lines{"goblin.health", "goblin.SOLO HEALTH"}));
    EXPECT_EQ(a.table.text, "Goblin\n  HEALTH 12\n  SOLO HEALTH 8\n  SPEED 3\nEND\n");

    const std::string bat = "Bat # flies\n  HEALTH 2\n  SPEED 9\nEND\n";
    a = apply(TableKind::Monster, monsters, bat);
    EXPECT_EQ(a.outcome.added, Lines{"Bat"});
    // The record goes in as the patch wrote it, its comment blanked out.
    EXPECT_EQ(a.table.text, monsters + "Bat" + std::string(8, ' ') + "\n  HEALTH 2\n  SPEED 9\nEND\n");
    EXPECT_EQ(a.table.records.size(), 2u);

    // A new record with a removal or an unknown key adds nothing, one problem.
    a = apply(TableKind::Monster, monsters, "Bat\n  -HEALTH 0\n  GLOW 1\nEND\n");
    EXPECT_EQ(a.outcome.problems, Lines{"Bat (new): a new record has nothing to remove"});
    a = apply(TableKind::Monster, monsters, "Bat\n  HEALTH 1\n  GLOW 1\nEND\n");
    EXPECT_EQ(a.outcome.problems,
              Lines{"Bat (new): monster.bin takes no key GLOW there (refused: the game would stop reading the file or "
                    "refuse it)"});
    EXPECT_EQ(a.table.text, monsters);
}

TEST(TablePatch, AMuchShorterWordKeepsTheEntriesBehindItInPlace) {
    // The value shrinks by more than the rest of its record: every entry
    // behind it, in its own record and the next, must still be found where
    // a fresh reading finds it.
    const std::string sets =
        "Wolf\n  DIE_SOUND " + std::string(60, 'a') + "\n  MOVE_SOUND b\nEND\nBat\n  DIE_SOUND c\nEND\n";
    for (const std::string& value : {std::string("x"), std::string(59, 'y'), std::string(90, 'z')}) {
        Applied a = apply(TableKind::SoundSet, sets, "Wolf\n  DIE_SOUND " + value + "\nEND\n");
        EXPECT_TRUE(a.outcome.problems.empty());
        const TableText again = readTableText(TableKind::SoundSet, a.table.text);
        EXPECT_EQ(again.records, a.table.records) << value.size();
        EXPECT_EQ(again.textEnd, a.table.textEnd);
    }
}

TEST(TablePatch, SoundSetNamesAndKeysAreExact) {
    const std::string sets = "Wolf\n  DIE_SOUND a\nEND\n";
    Applied a = apply(TableKind::SoundSet, sets, "Wolf\n  die_sound b\nEND\n");
    EXPECT_EQ(a.outcome.problems,
              Lines{"Wolf.die_sound: soundset.bin takes no key die_sound there (refused: the game would stop reading "
                    "the file or refuse it)"});
    a = apply(TableKind::SoundSet, sets, "wolf\n  DIE_SOUND b\nEND\n");
    EXPECT_EQ(a.outcome.added, Lines{"wolf"});
    a = apply(TableKind::SoundSet, sets, "Wolf\n  DIE_SOUND b\n  -MOVE_SOUND -\nEND\n");
    EXPECT_EQ(a.outcome.changed, Lines{"Wolf.DIE_SOUND"});
    EXPECT_EQ(a.outcome.problems, Lines{"Wolf.-MOVE_SOUND: nothing to remove"});
}

TEST(TablePatch, ModifierRecordsBySectionAndKeysByGroup) {
    const std::string table =
        "WEAPON_DEFINITIONS\n"
        "Sword\n  DAMAGE = 1;\n  RANGE = 2;\nEND\n"
        "Staff\n  DAMAGE = 1;\nEND\n"
        "END\n"
        "ARMOR_DEFINITIONS\n"
        "Helm\n  ARMOR = 3;\nEND\n"
        "END\n";
    Applied a = apply(TableKind::Modifier, table, "WEAPON_DEFINITIONS\nStaff\n  RANGE = 4;\nEND\nEND\n");
    EXPECT_TRUE(a.outcome.problems.empty());
    EXPECT_NE(a.table.text.find("Staff\n  DAMAGE = 1;\n  RANGE = 4;\nEND\n"), std::string::npos);
    a = apply(TableKind::Modifier, table, "WEAPON_DEFINITIONS\nStaff\n  ARMOR = 4;\nEND\nEND\n");
    EXPECT_EQ(a.outcome.problems.size(), 1u);
    a = apply(TableKind::Modifier, table, "ARMOR_DEFINITIONS\nSword\n  ARMOR = 4;\nEND\nEND\n");
    EXPECT_EQ(a.outcome.problems,
              Lines{"ARMOR_DEFINITIONS/Sword: modifier.bin has no such record (new ones aren't added)"});
}

TEST(TablePatch, GameDataWritesRemovalsAndProblems) {
    const std::string rules = "A = 1;\nSOLO B = 2;\nC = 3;\n";
    // The same value for exactly that mode: listed, text unchanged.
    Applied a = apply(TableKind::GameData, rules, "A = 1;\n");
    EXPECT_EQ(a.outcome.changed, Lines{"A"});
    EXPECT_EQ(a.table.text, rules);
    EXPECT_FALSE(a.table.changed);
    // A SOLO write of a value an unmarked entry holds still adds a line.
    a = apply(TableKind::GameData, rules, "SOLO A = 1;\n");
    EXPECT_EQ(a.table.text, "A = 1;\nSOLO A = 1;\nSOLO B = 2;\nC = 3;\n");
    // Removing twice: the second has nothing to remove.
    a = apply(TableKind::GameData, rules, "-C = ;\n-C = ;\nSOLO -B = x;\n");
    EXPECT_EQ(a.outcome.removed, (Lines{"C", "SOLO B"}));
    EXPECT_EQ(a.outcome.problems, Lines{"-C: nothing to remove"});
    EXPECT_EQ(a.table.text, "A = 1;\n");
}

TEST(TablePatch, EmptyOrCommentOnlyPatchesChangeNothing) {
    for (const std::string patch : {"", "# nothing\n// at all\n", "\xEF\xBB\xBF"}) {
        Applied a = apply(TableKind::Monster, monsters, patch);
        EXPECT_TRUE(a.outcome.changed.empty() && a.outcome.added.empty() && a.outcome.removed.empty() &&
                    a.outcome.problems.empty());
        EXPECT_EQ(a.table.text, monsters);
    }
    // With and without its decorations a patch reads the same.
    const Applied plain = apply(TableKind::Monster, monsters, "Goblin\n  HEALTH 4\nEND\n");
    const Applied decorated =
        apply(TableKind::Monster, monsters, "\xEF\xBB\xBF// notes\nGoblin # it\n  HEALTH 4 # four\nEND\n");
    EXPECT_EQ(decorated.table.text, plain.table.text);
    EXPECT_EQ(decorated.outcome.changed, plain.outcome.changed);
}

TEST(TablePatch, LabelsAndFileNames) {
    TableEntry entry;
    entry.key = "HEALTH";
    entry.mode = TableMode::Solo;
    EXPECT_EQ(entryLabel("Goblin", entry), "Goblin.SOLO HEALTH");
    entry.mode = TableMode::Both;
    EXPECT_EQ(entryLabel("", entry), "HEALTH");
    EXPECT_EQ(std::string(tableFileName(static_cast<TableKind>(9))), "?");
    EXPECT_EQ(std::string(tableFileName(TableKind::SoundSet)), "soundset.bin");
}

} // namespace
} // namespace qor::content
