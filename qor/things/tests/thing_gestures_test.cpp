#include "qor/things/thing_db.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qor::things {
namespace {

SpellRecord spellWith(std::string name, std::vector<std::uint8_t> gestures) {
    SpellRecord record;
    record.name = std::move(name);
    for (std::uint8_t g : gestures)
        record.phonemes.push_back(static_cast<Phoneme>(g));
    return record;
}

ThingDb gestureDb() {
    ThingDb db;
    db.spells.push_back(spellWith("SPELL_FIREBALL", {0, 4, 8}));
    db.spells.push_back(spellWith("SPELL_BLINK", {1, 2}));
    db.spells.push_back(spellWith("NOT_A_SPELL", {7, 7, 7})); // no spell id: never extends
    db.spells.push_back(spellWith("SPELL_LIGHT", {1, 2}));    // same gestures as Blink, later
    db.buildIndex();
    return db;
}

using Sequence = std::optional<std::vector<std::uint8_t>>;

// One gesture added to a sequence given as an optional list, the answer read
// back the same way.
Sequence added(const ThingDb& db, const Sequence& start, std::uint8_t gesture) {
    GestureSequence s;
    if (start)
        s.emplace() = *start;
    db.addGesture(s, gesture);
    return s ? Sequence(*s) : std::nullopt;
}

TEST(ThingGestures, AddGestureTable) {
    const ThingDb db = gestureDb();
    struct Case {
        Sequence start;
        std::uint8_t gesture;
        Sequence expected;
    };
    const Case cases[] = {
        {std::vector<std::uint8_t>{}, 0, std::vector<std::uint8_t>{0}},           // a prefix of Fireball
        {std::vector<std::uint8_t>{0, 4}, 8, std::vector<std::uint8_t>{0, 4, 8}}, // the whole of Fireball
        {std::vector<std::uint8_t>{0, 4, 8}, 0, std::nullopt},                    // longer than any spell
        {std::vector<std::uint8_t>{0}, 5, std::nullopt},                          // no spell begins so
        {std::vector<std::uint8_t>{}, 7, std::nullopt},                           // only an id-less record
        {std::vector<std::uint8_t>{1}, 9, std::nullopt},                          // above 8 drops
        {std::vector<std::uint8_t>{}, 255, std::nullopt},
        {std::nullopt, 0, std::nullopt}, // an inactive sequence stays inactive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(added(db, c.start, c.gesture), c.expected) << "gesture " << int(c.gesture);
    }
}

TEST(ThingGestures, SpellByGesturesTable) {
    const ThingDb db = gestureDb();
    struct Case {
        std::vector<std::uint8_t> sequence;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {{0, 4, 8}, *spellId("SPELL_FIREBALL")},
        {{0, 4}, 0u},                      // a prefix is not a spell
        {{1, 2}, *spellId("SPELL_LIGHT")}, // the last record with the gestures wins
        {{7, 7, 7}, 0u},                   // a record without a spell id
        {{}, 0u},
        {{0, 4, 8, 0}, 0u},
        {{200, 3}, 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db.spellByGestures(c.sequence), c.expected);
}

TEST(ThingGestures, EmptyDatabaseDropsEveryGesture) {
    const ThingDb db;
    EXPECT_FALSE(added(db, std::vector<std::uint8_t>{}, 4).has_value());
    EXPECT_EQ(db.spellByGestures(std::vector<std::uint8_t>{4}), 0u);
}

} // namespace
} // namespace qor::things
