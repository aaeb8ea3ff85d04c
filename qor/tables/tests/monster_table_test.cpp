#include "qor/tables/monster_db.h"

#include "qor/core/rounding.h"
#include "qor/core/tests/rounding_mode.h"
#include "qor/crypto/cipher.h"
#include "testdata/test_key_table.h"
#include "testdata/text_table_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::things::MonsterDb;
using qor::things::MonsterRecord;

MonsterDb parse(std::string_view text, bool solo = false) {
    return MonsterDb(text.data(), text.size(), solo);
}

// The one record of a text that opens "Test" with the given lines.
MonsterRecord record(std::string_view lines, bool solo = false) {
    const MonsterDb db = parse("Test\n" + std::string(lines) + "\nEND\n", solo);
    EXPECT_EQ(db.records.size(), 1u);
    return db.records.empty() ? MonsterRecord{} : db.records[0];
}

TEST(MonsterTable, SoloAndArenaLines) {
    const std::string text = "Ogre\nHEALTH 50\nSOLO HEALTH 30\nARENA HEALTH 80\nSPEED 3 ARENA SPEED 9\nEND\n";
    EXPECT_EQ(parse(text, false).records.at(0).health, 80);
    EXPECT_EQ(parse(text, true).records.at(0).health, 30);
    EXPECT_EQ(parse(text, false).records.at(0).speed, 9);
    EXPECT_EQ(parse(text, true).records.at(0).speed, 3);

    // A prefix alone on its line skips nothing of the next line.
    EXPECT_EQ(record("SOLO\nHEALTH 7", false).health, 7);
    EXPECT_EQ(record("arena\nHEALTH 7", true).health, 7);
    // As a name or a value the two words are ordinary.
    const MonsterDb named = parse("SOLO\nMISSILE_NAME ARENA\nEND\nARENA\nEND", true);
    ASSERT_EQ(named.records.size(), 2u);
    EXPECT_EQ(named.records[0].name, "SOLO");
    EXPECT_EQ(named.records[0].missileName, "ARENA");
    EXPECT_EQ(named.records[1].name, "ARENA");
}

TEST(MonsterTable, KeysAndValues) {
    const MonsterRecord r = record(
        "experience 40 health 50 QuestHealth -60 SPEED 12abc\n"
        "RETREAT_RATIO .5 RESUME_RATIO 1e-1 FLEE_RANGE nonsense RUN_MULTIPLIER -2.25\n"
        "MOVE_SOUND_FRAME_A 1 MOVE_SOUND_FRAME_B 2 MELEE_ATTACK_FRAME 3\n"
        "MELEE_ATTACK_RANGE 30.5 MELEE_ATTACK_DAMAGE 99999999999 MELEE_ATTACK_IMPACT 4\n"
        "MELEE_ATTACK_MIN_DELAY 5 MELEE_ATTACK_MAX_DELAY 6 MELEE_ATTACK_POISON_CHANCE 7\n"
        "MELEE_ATTACK_POISON_STRENGTH 8 MELEE_ATTACK_POISON_MAX 9\n"
        "MISSILE_NAME null MISSILE_ATTACK_RANGE 100 MISSILE_ATTACK_FRAME 10\n"
        "MISSILE_ATTACK_MIN_DELAY 11 MISSILE_ATTACK_MAX_DELAY 12\n"
        "DIE_FUNCTION MonsterDie DEAD_FUNCTION NULL MELEE_STRIKE_FUNCTION Strike\n"
        "UNKNOWN_KEY 5 HEALTH 51");
    EXPECT_EQ(r.name, "Test");
    EXPECT_EQ(r.experience, 40);
    EXPECT_EQ(r.health, 51); // the later setting wins; the unknown key took its value along
    EXPECT_EQ(r.questHealth, -60);
    EXPECT_EQ(r.speed, 12);
    EXPECT_EQ(r.retreatRatio, 0.5f);
    EXPECT_EQ(r.resumeRatio, 0.1f);
    EXPECT_EQ(r.fleeRange, 0.0f);
    EXPECT_EQ(r.runMultiplier, -2.25f);
    EXPECT_EQ(r.moveSoundFrameA, 1);
    EXPECT_EQ(r.moveSoundFrameB, 2);
    EXPECT_EQ(r.meleeAttackFrame, 3);
    EXPECT_EQ(r.meleeAttackRange, 30.5f);
    EXPECT_EQ(r.meleeAttackDamage, static_cast<std::int32_t>(99999999999 & 0xFFFFFFFF));
    EXPECT_EQ(r.meleeAttackImpact, 4.0f);
    EXPECT_EQ(r.meleeAttackMinDelay, 5);
    EXPECT_EQ(r.meleeAttackMaxDelay, 6);
    EXPECT_EQ(r.meleeAttackPoisonChance, 7);
    EXPECT_EQ(r.meleeAttackPoisonStrength, 8);
    EXPECT_EQ(r.meleeAttackPoisonMax, 9);
    EXPECT_EQ(r.missileName, "");
    EXPECT_EQ(r.missileAttackRange, 100.0f);
    EXPECT_EQ(r.missileAttackFrame, 10);
    EXPECT_EQ(r.missileAttackMinDelay, 11);
    EXPECT_EQ(r.missileAttackMaxDelay, 12);
    EXPECT_EQ(r.dieFunction, "MonsterDie");
    EXPECT_EQ(r.deadFunction, "");
    EXPECT_EQ(r.meleeStrikeFunction, "Strike");
    EXPECT_EQ(record("MISSILE_NAME Arrow").missileName, "Arrow");
}

// Numbers are read in decimal notation only, as far as they go.
TEST(MonsterTable, NumbersAreDecimal) {
    const struct {
        const char* value;
        float number;
    } cases[] = {
        {"2.5", 2.5f}, {"-.5", -0.5f}, {"+3", 3.0f}, {"1e2", 100.0f}, {"1E-1x", 0.1f}, {"7e", 7.0f},  {"7e+", 7.0f},
        {"4.", 4.0f},  {".", 0.0f},    {"-", 0.0f},  {"0x10", 0.0f},  {"inf", 0.0f},   {"NaN", 0.0f}, {"1,5", 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(record(std::string("RUN_MULTIPLIER ") + c.value).runMultiplier, c.number) << c.value;
}

TEST(MonsterTable, StatusWordsAndDamageTypes) {
    const struct {
        const char* value;
        std::uint16_t bits;
    } statuses[] = {
        {"CAN_BLOCK+alert+UNKNOWN", 0x0104},  {"STAY_DEAD", 0},    {"DESTROY_WHEN_DEAD", 0x1},
        {"ALWAYS_RUN+NEVER_RUN+BOT", 0x8000}, {"++unused+", 0x10}, {"check+CHECK", 0x2},
    };
    for (const auto& s : statuses)
        EXPECT_EQ(record(std::string("STATUS ") + s.value).status, s.bits) << s.value;
    // A later STATUS replaces the set.
    EXPECT_EQ(record("STATUS CAN_RUN STATUS ALERT").status, 0x100);

    const struct {
        const char* lines;
        std::int32_t type;
    } types[] = {
        {"MELEE_ATTACK_DAMAGE_TYPE claw", 10},
        {"MELEE_ATTACK_DAMAGE_TYPE SHARP", 0},
        {"MELEE_ATTACK_DAMAGE_TYPE AIRBORNE_ELECTRIC", 17},
        {"MELEE_ATTACK_DAMAGE_TYPE LAVA MELEE_ATTACK_DAMAGE_TYPE SHARP", 12}, // unknown keeps the value
    };
    for (const auto& t : types)
        EXPECT_EQ(record(t.lines).meleeAttackDamageType, t.type) << t.lines;
}

TEST(MonsterTable, RecordsAndLookup) {
    using namespace std::literals;
    const MonsterDb db = parse(
        "Bat HEALTH 1 END BAT HEALTH 2 END\nEND HEALTH 3 end\n"
        "Wolf\0SPEED\t4\vHEALTH\f5\r\nend\nLast SPEED"sv,
        false);
    ASSERT_EQ(db.records.size(), 5u);
    EXPECT_EQ(db.find("bat"), &db.records[0]);
    EXPECT_EQ(db.find("BAT")->health, 1);
    EXPECT_EQ(db.records[1].health, 2);
    EXPECT_EQ(db.find("End")->health, 3); // "END" where a name is expected names a record
    EXPECT_EQ(db.find("wolf")->speed, 4);
    EXPECT_EQ(db.find("wolf")->health, 5);
    // The data ends without END and SPEED has no value: still appended, 0.
    ASSERT_NE(db.find("Last"), nullptr);
    EXPECT_EQ(db.find("Last")->speed, 0);
    EXPECT_EQ(db.find("Missing"), nullptr);

    const MonsterDb lastWord = parse("Imp\nHEALTH 9", true);
    EXPECT_EQ(lastWord.find("imp")->health, 9); // the last word counts without a separator
    EXPECT_TRUE(parse("", true).records.empty());
    EXPECT_EQ(MonsterDb().find("Bat"), nullptr);
}

TEST(MonsterTable, ParsingKeepsTheThreadsRounding) {
    for (bool truncate : {false, true}) {
        SCOPED_TRACE(truncate);
        const int saved = qor::setTruncation(truncate);
        // Numbers go through a double: under round-toward-zero 0.1 would come
        // out one step low.
        const MonsterRecord r = record("RETREAT_RATIO 0.1");
        const bool after = qor::truncationOn();
        if (saved != -1)
            qor::restoreRounding(saved);
        EXPECT_EQ(after, truncate);
        EXPECT_EQ(r.retreatRatio, 0.1f);
    }
}

TEST(MonsterTable, LoadsEncipheredFile) {
    const auto path = qor::testdata::writeEncipheredTable(
        "monster.bin", qor::kMonsterKey, "Goon\nHEALTH 50\nSOLO HEALTH 30\nSTATUS CAN_DODGE+ALERT\nEND\n");
    const MonsterDb arena = qor::things::loadMonsterDb(path, false, {}, qor::testdata::testKeyTable());
    const MonsterDb solo = qor::things::loadMonsterDb(path, true, {}, qor::testdata::testKeyTable());
    ASSERT_EQ(arena.records.size(), 1u); // the cipher's zero padding makes no record
    EXPECT_EQ(arena.find("GOON")->health, 50);
    EXPECT_EQ(solo.find("goon")->health, 30);
    EXPECT_EQ(solo.find("goon")->status, 0x108);
    EXPECT_THROW(qor::things::loadMonsterDb(path.parent_path() / "none.bin", false, {}, qor::testdata::testKeyTable()),
                 std::system_error);
}

} // namespace
