#include "qor/audio/sound_events.h"
#include "qor/audio/audio_bag.h"
#include "qor/things/thing_db.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

namespace qor::audio {
namespace {

using namespace qor::testdata;

std::uint16_t entryOf(const AudioBag& bag, std::string_view name) {
    return static_cast<std::uint16_t>(bag.find(name).first);
}

// A bag whose index names s1 to s40 (all empty samples).
AudioBag namedBag(const testdata::TempFolder& temp, const std::vector<std::string>& names) {
    std::vector<std::uint8_t> index;
    put32(index, 0);
    put32(index, 2);
    put32(index, static_cast<std::uint32_t>(names.size()));
    for (std::string name : names) {
        name.resize(16, '\0');
        index.insert(index.end(), name.begin(), name.end());
        for (int i = 0; i < 5; ++i) {
            put32(index, 0);
        }
    }
    temp.write("Audio.idx", index);
    temp.write("Audio.bag", std::vector<std::uint8_t>{});
    return openAudioBag(temp.path());
}

things::SoundRecord definition(std::string name, std::uint8_t volume, std::int16_t range, std::int8_t priority,
                               std::vector<std::string> samples = {}) {
    things::SoundRecord r;
    r.name = std::move(name);
    r.volume = volume;
    r.range = range;
    r.priority = priority;
    r.samples = std::move(samples);
    return r;
}

TEST(SoundEvents, DefinitionsAndPatchesFold) {
    testdata::TempFolder temp;
    std::vector<std::string> names;
    for (int i = 1; i <= 40; ++i) {
        names.push_back("s" + std::to_string(i));
    }
    names.push_back("bang");
    AudioBag bag = namedBag(temp, names);
    things::ThingDb db;
    db.sounds.push_back(definition("FireballCast", 80, 20, 3, {"bang.wav"}));
    db.sounds.push_back(definition("BlindCast", 50, 0, -2));
    db.sounds.push_back(definition("BlindOn", 50, -4, 0));
    db.sounds.push_back(definition("NoSuchSound", 50, 4, 0));
    db.sounds.push_back(definition("null", 50, 4, 0));
    std::vector<std::string> forty = names;
    forty.resize(40);
    forty[2] = "gone";
    db.sounds.push_back(definition("BlinkCast", 10, 1, 1, forty));
    db.sounds.push_back(definition("BurnCast", 10, 1, 1, {"s1"}));
    things::SoundOverrideRecord volumeOnly;
    volumeOnly.name = "fireballcast";
    volumeOnly.volume = 50;
    db.soundOverrides.push_back(volumeOnly);
    things::SoundOverrideRecord full;
    full.name = "BurnCast";
    full.samples = std::vector<std::string>{"s2", "s3"};
    full.priority = 0xFE;
    full.pitch = std::make_pair(std::uint8_t{0xF6}, std::uint8_t{10});
    full.delay = std::make_pair(2000U, 5000U);
    full.loops = 3;
    db.soundOverrides.push_back(full);
    things::SoundOverrideRecord onDefaults;
    onDefaults.name = "ChainPull";
    onDefaults.flags = 5;
    db.soundOverrides.push_back(onDefaults);

    SoundEventTable table;
    buildSoundEvents(table, db, bag);
    const SoundEvent& fireball = table.events[41];
    EXPECT_TRUE(fireball.defined);
    EXPECT_EQ(fireball.flags, 2U);
    EXPECT_EQ(fireball.volume, 50 * 163) << "the patch's volume replaced 13040";
    EXPECT_EQ(fireball.range, 300);
    EXPECT_EQ(fireball.priority, 3);
    EXPECT_EQ(fireball.samples, (std::vector<std::uint16_t>{entryOf(bag, "bang")}));
    EXPECT_EQ(table.events[4].range, 600);
    EXPECT_EQ(table.events[4].priority, -2);
    EXPECT_EQ(table.events[5].range, 600);
    EXPECT_FALSE(table.events[0].defined);

    const SoundEvent& blink = table.events[7];
    ASSERT_EQ(blink.samples.size(), 32U);
    EXPECT_EQ(blink.samples[0], bag.find("s1").first);
    EXPECT_EQ(blink.samples[1], bag.find("s2").first);
    EXPECT_EQ(blink.samples[2], bag.find("s4").first);
    EXPECT_EQ(blink.samples[31], bag.find("s33").first);
    EXPECT_EQ(table.missing, (std::vector<std::string>{"gone"}));

    const SoundEvent& burn = table.events[8];
    EXPECT_EQ(burn.samples, (std::vector<std::uint16_t>{entryOf(bag, "s2"), entryOf(bag, "s3")}));
    EXPECT_EQ(burn.priority, 254);
    EXPECT_EQ(burn.pitchLow, -10);
    EXPECT_EQ(burn.pitchHigh, 10);
    EXPECT_EQ(burn.gapLow, 2000U);
    EXPECT_EQ(burn.gapHigh, 5000U);
    EXPECT_EQ(burn.repeatCount, 3);
    EXPECT_EQ(burn.flags, 2U);

    const SoundEvent& chain = table.events[*soundId("ChainPull")];
    EXPECT_TRUE(chain.defined);
    EXPECT_EQ(chain.flags, 5U);
    EXPECT_EQ(chain.volume, 16384);
    EXPECT_EQ(chain.range, 600);
}

} // namespace
} // namespace qor::audio
