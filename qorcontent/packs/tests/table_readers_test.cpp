// Every key the record forms offer for monster.bin and soundset.bin, and
// say the game reads, is one the game's own readers take: a value set
// through the form changes the record the host plays with.

#include "qorcontent/packs/field_docs.h"

#include "qor/tables/monster_db.h"
#include "qor/tables/sound_set_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace videotools::content;

namespace {

auto fieldsOf(const qor::things::MonsterRecord& r) {
    return std::tie(r.experience, r.health, r.questHealth, r.speed, r.retreatRatio, r.resumeRatio, r.fleeRange,
                    r.status, r.runMultiplier, r.moveSoundFrameA, r.moveSoundFrameB, r.meleeAttackFrame,
                    r.meleeAttackRange, r.meleeAttackDamage, r.meleeAttackImpact, r.meleeAttackDamageType,
                    r.meleeAttackMinDelay, r.meleeAttackMaxDelay, r.meleeAttackPoisonChance,
                    r.meleeAttackPoisonStrength, r.meleeAttackPoisonMax, r.missileName, r.missileAttackRange,
                    r.missileAttackFrame, r.missileAttackMinDelay, r.missileAttackMaxDelay, r.dieFunction,
                    r.deadFunction, r.meleeStrikeFunction);
}

// A value of the row's kind that no stock record starts with.
std::string sampleValue(const FieldDoc& row) {
    switch (row.kind) {
        case FieldKind::wholeNumber:
            return "7";
        case FieldKind::number:
            return "0.5";
        default:
            return "Sample";
    }
}

qor::things::MonsterRecord parsed(const std::string& text) {
    const qor::things::MonsterDb db(text.data(), text.size(), true);
    const qor::things::MonsterRecord* r = db.find("Wolf");
    return r ? *r : qor::things::MonsterRecord{};
}

TEST(TableReaders, EveryMonsterKeyTheFormOffersChangesTheHostsRecord) {
    for (const FieldDoc& row : fieldDocsOf(1, "")) {
        if (row.readBy == ReadBy::none)
            continue;
        std::vector<std::string> values{sampleValue(row)};
        // A name list offers each of its names.
        if (row.kind == FieldKind::flagNames || row.kind == FieldKind::oneName)
            values.assign(row.choices.begin(), row.choices.end());
        for (const std::string& value : values) {
            // One name of a list starts as another, so that the first name
            // (often the record's zero) shows too.
            std::string before;
            if (row.kind == FieldKind::oneName)
                before = std::string(row.key) + " " + std::string(row.choices[value == row.choices[0] ? 1 : 0]) + "\n";
            const qor::things::MonsterRecord base = parsed("Wolf\n" + before + "END\n");
            const qor::things::MonsterRecord set =
                parsed("Wolf\n" + before + std::string(row.key) + " " + value + "\nEND\n");
            EXPECT_NE(fieldsOf(set), fieldsOf(base))
                << row.key << " " << value << ": the form offers it, monster.bin's reader doesn't take it";
        }
    }
}

TEST(TableReaders, EverySoundSetKeyTheFormOffersIsAnEventOfTheReader) {
    for (const FieldDoc& row : fieldDocsOf(2, "")) {
        const auto& events = qor::things::soundEventNames;
        EXPECT_NE(std::find(events.begin(), events.end(), row.key), events.end())
            << row.key << ": the form offers it, soundset.bin's reader has no such event";
    }
}

} // namespace
