#include "qor/tables/sound_set_db.h"

#include "qor/audio/sound_names.h"
#include "qor/crypto/cipher.h"
#include "testdata/test_key_table.h"
#include "testdata/text_table_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::things::SoundSetDb;

SoundSetDb parse(std::string_view text) {
    return SoundSetDb(text.data(), text.size());
}

std::uint32_t id(std::string_view sound) {
    return qor::audio::soundId(sound).value();
}

// Slot numbers of some events.
constexpr int kListen = 1, kTaunt = 2, kIdle = 4, kDie = 15, kMove = 18;

TEST(SoundSetTable, EventsTakeStockSoundNumbers) {
    EXPECT_EQ(qor::things::soundEventNames[kIdle - 1], "IDLE_SOUND");
    EXPECT_EQ(qor::things::soundEventNames[kMove - 1], "MOVE_SOUND");
    const SoundSetDb db = parse(
        "Bat\n"
        "LISTEN_SOUND fireballcast\n"
        "IDLE_SOUND NoSuchSound\n"
        "DIE_SOUND AnchorCast\nDIE_SOUND FIREBALLCAST\n"
        "MOVE_SOUND NULL\n"
        "END\n"
        "Ogre TAUNT_SOUND AnchorCast END\n");
    ASSERT_EQ(db.records.size(), 2u);
    const auto& bat = *db.find("Bat");
    EXPECT_EQ(bat.sounds[kListen], id("FireballCast"));
    EXPECT_NE(bat.sounds[kListen], 0u);
    EXPECT_EQ(bat.sounds[kIdle], 0u);                // not a stock sound
    EXPECT_EQ(bat.sounds[kDie], id("FireballCast")); // the later line wins
    EXPECT_EQ(bat.sounds[kMove], 0u);
    EXPECT_EQ(bat.sounds[0], 0u);
    EXPECT_EQ(db.find("Ogre")->sounds[kTaunt], id("AnchorCast"));
}

TEST(SoundSetTable, CommentsDropTheirLine) {
    const SoundSetDb db = parse(
        "Bat\n"
        "LISTEN_SOUND AnchorCast\n"
        "// TAUNT_SOUND AnchorCast any words here\n"
        "IDLE_SOUND AnchorCast // note\n"
        "END\n"
        "Lost// the name goes with the comment\n"
        "Kept\nEND\n"
        "a/b END\n");
    ASSERT_EQ(db.records.size(), 3u);
    EXPECT_EQ(db.records[0].sounds[kTaunt], 0u);
    EXPECT_EQ(db.records[0].sounds[kIdle], id("AnchorCast"));
    EXPECT_EQ(db.records[1].name, "Kept");
    EXPECT_EQ(db.records[2].name, "a/b"); // a single slash is an ordinary byte
}

// An unknown event, a closing word in small letters and a last name with no
// line feed after it used to end the reading and lose what followed.
TEST(SoundSetTable, BadLinesLoseOnlyThemselves) {
    const SoundSetDb db = parse(
        "Bat\n"
        "LISTEN_SOUND AnchorCast\n"
        "SNEEZE_SOUND AnchorCast\n"
        "idle_sound AnchorCast\n"
        "TAUNT_SOUND AnchorCast\n"
        "end\n"
        "Ogre\n"
        "DIE_SOUND FireballCast");
    ASSERT_EQ(db.records.size(), 2u);
    const auto& bat = db.records[0];
    EXPECT_EQ(bat.sounds[kListen], id("AnchorCast"));
    EXPECT_EQ(bat.sounds[kIdle], 0u); // event names count letter case
    EXPECT_EQ(bat.sounds[kTaunt], id("AnchorCast"));
    EXPECT_EQ(db.records[1].name, "Ogre");
    EXPECT_EQ(db.records[1].sounds[kDie], id("FireballCast"));

    // An event without its sound at the very end: the set is still appended.
    const SoundSetDb cut = parse("Imp LISTEN_SOUND AnchorCast IDLE_SOUND");
    ASSERT_EQ(cut.records.size(), 1u);
    EXPECT_EQ(cut.records[0].sounds[kListen], id("AnchorCast"));
    EXPECT_EQ(cut.records[0].sounds[kIdle], 0u);
}

TEST(SoundSetTable, LastSetOfANameWinsCaseCounts) {
    const SoundSetDb db = parse("Bat LISTEN_SOUND AnchorCast END\nBat LISTEN_SOUND FireballCast END\n");
    ASSERT_EQ(db.records.size(), 2u);
    EXPECT_EQ(db.find("Bat"), &db.records[1]);
    EXPECT_EQ(db.find("bat"), nullptr);
    EXPECT_EQ(db.find("Ba"), nullptr);
    EXPECT_TRUE(parse("").records.empty());
    EXPECT_EQ(SoundSetDb().find("Bat"), nullptr);
}

TEST(SoundSetTable, LoadsEncipheredFile) {
    const auto path = qor::testdata::writeEncipheredTable(
        "soundset.bin", qor::kSoundSetKey, "// monster sounds\nWolfSounds\nMOVE_SOUND AnchorCast\nEND\n");
    const SoundSetDb db = qor::things::loadSoundSetDb(path, {}, qor::testdata::testKeyTable());
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.find("WolfSounds")->sounds[kMove], id("AnchorCast"));
    EXPECT_THROW(qor::things::loadSoundSetDb(path.parent_path() / "none.bin", {}, qor::testdata::testKeyTable()),
                 std::system_error);
}

} // namespace
