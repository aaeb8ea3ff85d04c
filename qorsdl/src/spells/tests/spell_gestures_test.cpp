#include "qorsdl/src/spells/spell_gestures.h"

#include "qor/things/spells.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <vector>

namespace qorsdl {
namespace {

using qor::things::Phoneme;

std::uint32_t id(std::string_view name) {
    return qor::things::spellId(name).value();
}

class Gestures : public ::testing::Test {
protected:
    Gestures() {
        qor::testdata::ThingDbBuilder b;
        b.addSpell(id("SPELL_FIREBALL")).phonemes = {Phoneme::Up, Phoneme::Up, Phoneme::Up};
        b.addSpell(id("SPELL_BLINK")).phonemes = {Phoneme::Centre};
        b.addSpell(id("SPELL_HASTE")).phonemes = {Phoneme::Left, Phoneme::Right};
        b.addNamedImage("SpellGestureN", {});
        db = b.parsed();
        g = SpellGestures(db);
    }
    // Steps from tick `from` to `to`, recording (tick, sound).
    void run(std::uint32_t from, std::uint32_t to, bool female = false) {
        for (std::uint32_t t = from; t <= to; ++t)
            g.step(t, female, [&](std::uint16_t s) { sounds.push_back({t, s}); });
    }
    qor::things::ThingDb db;
    SpellGestures g;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> sounds;
};

TEST_F(Gestures, ThreeUpsThreeTicksApart) {
    g.start(static_cast<std::uint8_t>(id("SPELL_FIREBALL")), 100);
    run(100, 101);
    EXPECT_EQ(g.litSlots(101), std::vector<int>{1});
    run(102, 110);
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> expected{{100, 186}, {103, 186}, {106, 186}};
    EXPECT_EQ(sounds, expected);
    EXPECT_EQ(g.spell, 0);
    EXPECT_EQ(g.litSlots(110), std::vector<int>{1}); // lit at 106, for 4 ticks
    EXPECT_TRUE(g.litSlots(111).empty());
    run(111, 111);
    EXPECT_EQ(g.lit[1], 0u); // dark again
}

TEST_F(Gestures, CentreIsSilentButLightsNorth) {
    g.start(static_cast<std::uint8_t>(id("SPELL_BLINK")), 5);
    run(5, 5);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(g.litSlots(5), std::vector<int>{1});
}

TEST_F(Gestures, VoiceAndRestart) {
    g.start(static_cast<std::uint8_t>(id("SPELL_HASTE")), 0);
    run(0, 0, true);
    EXPECT_EQ(g.lit[3], 1u); // lit at tick 0 is kept as 1
    g.start(static_cast<std::uint8_t>(id("SPELL_FIREBALL")), 1);
    run(1, 1, true);
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> expected{{0, 200}, {1, 194}};
    EXPECT_EQ(sounds, expected);
    EXPECT_EQ(g.litSlots(1), (std::vector<int>{1, 3}));
    g.reset();
    EXPECT_TRUE(g.litSlots(1).empty());
    EXPECT_EQ(phonemeSound(9, false), 0);
    EXPECT_EQ(phonemeSound(8, true), 197);
}

TEST_F(Gestures, TablesFromTheThingDatabase) {
    EXPECT_EQ(g.phonemes[id("SPELL_FIREBALL")], (std::vector<std::uint8_t>{1, 1, 1}));
    EXPECT_TRUE(g.gestures[1].has_value());
    EXPECT_FALSE(g.gestures[0].has_value());
    // A spell without phonemes finishes at once.
    g.start(static_cast<std::uint8_t>(id("SPELL_SHIELD")), 0);
    run(0, 0);
    EXPECT_EQ(g.spell, 0);
    EXPECT_TRUE(sounds.empty());
}

} // namespace
} // namespace qorsdl
