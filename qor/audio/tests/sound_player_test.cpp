#include "qor/audio/sound_player.h"
#include "qor/audio/audio_bag.h"
#include "qor/audio/mixer.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <set>

namespace qor::audio {
namespace {

using namespace qor::testdata;

// A bag of entries "v0".."v7": 16-bit mono 8000 Hz, 100 frames each, every
// sample of vi being (i + 1) * 1000; "bad" runs past the end of the bag.
struct Rig {
    testdata::TempFolder temp;
    AudioBag bag;
    SoundEventTable table;
    Mixer mixer{8000};

    static AudioBag makeBag(const testdata::TempFolder& temp) {
        std::vector<std::uint8_t> bag;
        std::vector<std::uint8_t> index;
        put32(index, 0);
        put32(index, 2);
        put32(index, 9);
        for (std::uint32_t i = 0; i < 9; ++i) {
            std::string name = i < 8 ? "v" + std::to_string(i) : "bad";
            name.resize(16, '\0');
            index.insert(index.end(), name.begin(), name.end());
            put32(index, static_cast<std::uint32_t>(bag.size()));
            put32(index, i < 8 ? 200 : 100000);
            put32(index, 8000);
            put32(index, 4);
            put32(index, 0);
            if (i < 8) {
                for (int f = 0; f < 100; ++f) {
                    put16(bag, (i + 1) * 1000);
                }
            }
        }
        temp.write("Audio.idx", index);
        temp.write("Audio.bag", bag);
        return openAudioBag(temp.path());
    }

    Rig() : bag(makeBag(temp)) {}

    SoundEvent& define(std::uint32_t id, std::int32_t priority, std::vector<std::string> variants = {"v0"}) {
        SoundEvent& e = table.events[id];
        e.defined = true;
        e.flags = 2;
        e.priority = priority;
        e.setSamples(variants, bag, table.missing);
        return e;
    }
};

TEST(SoundPlayer, StealsTheQuietestVoiceOfLowestPriority) {
    for (const int slot3Volume : {31, 43}) {
        Rig rig;
        rig.define(1, 1);
        rig.define(2, 1);
        rig.define(3, 0);
        SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
        const std::vector<int> volumes = {49, 49, 43, slot3Volume, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70, 70};
        for (int v : volumes) {
            player.play(1, v, 0);
        }
        player.update(0);
        EXPECT_EQ(player.slot(0).gainSent, 49 * 163);
        EXPECT_EQ(player.stats().slotsStarted, 16U);
        player.play(3, 100, 0);
        EXPECT_TRUE(player.instances().back()->released) << "priority 0 gets no voice";
        player.play(2, 100, 0);
        EXPECT_EQ(player.instances().back()->voiceSlot, slot3Volume == 31 ? 3 : 0);
    }
    Rig rig;
    rig.define(5, 5);
    SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
    for (int i = 0; i < 17; ++i) {
        player.play(5, 100, 0);
        player.update(0);
    }
    EXPECT_GE(player.instances().back()->voiceSlot, 0) << "equal priority may steal";
}

TEST(SoundPlayer, PitchSpreadsWithinTheEventsRange) {
    Rig rig;
    SoundEvent& e = rig.define(1, 1);
    e.pitchLow = -10;
    e.pitchHigh = 10;
    SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
    std::set<int> pitches;
    for (int i = 0; i < 16; ++i) {
        player.play(1, 100, 0);
        const int p = player.slot(static_cast<std::size_t>(i)).pitch.value();
        EXPECT_GE(p, 90);
        EXPECT_LE(p, 110);
        pitches.insert(p);
    }
    EXPECT_GT(pitches.size(), 3U);
}

// Plays sound 1 from now 0, updating and mixing 10 ms at a time; returns the
// variants heard in order (consecutive repeats of one sample as separate
// entries when a new start is seen), and the times they began.
struct Heard {
    std::vector<int> variants;
    std::vector<std::uint64_t> starts;
};

Heard listen(Rig& rig, SoundPlayer& player, std::uint64_t until) {
    Heard heard;
    std::vector<float> out(2 * 80);
    float last = 0;
    int framesOfLast = 0;
    for (std::uint64_t now = 0; now < until; now += 10) {
        player.update(now);
        rig.mixer.mix(out.data(), 80);
        for (std::size_t f = 0; f < 80; ++f) {
            const float v = out[2 * f];
            const bool newSample = v != 0 && (v != last || framesOfLast >= 100);
            if (newSample) {
                heard.variants.push_back(
                    static_cast<int>(std::lround(v / player.slot(0).gainSent * 16384 * 32768 / 1000)) - 1);
                heard.starts.push_back(now + f / 8);
                framesOfLast = 0;
            }
            framesOfLast += v != 0 ? 1 : 0;
            last = v;
        }
        if (player.instances().empty()) {
            break;
        }
    }
    return heard;
}

TEST(SoundPlayer, RepeatsVariantsGaplessly) {
    {
        Rig rig;
        SoundEvent& e = rig.define(1, 1, {"v0", "v1"});
        e.flags = 0x5;
        e.repeatCount = 3;
        SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
        player.play(1, 100, 0);
        const Heard heard = listen(rig, player, 2000);
        EXPECT_EQ(heard.variants, (std::vector<int>{0, 1, 0, 1, 0, 1}));
        EXPECT_TRUE(player.instances().empty());
    }
    {
        Rig rig;
        SoundEvent& e = rig.define(1, 1, {"v0", "v1"});
        e.flags = 0x1;
        e.repeatCount = 3;
        SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
        player.play(1, 100, 0);
        EXPECT_EQ(listen(rig, player, 2000).variants, (std::vector<int>{0, 0, 0}));
    }
    {
        Rig rig;
        SoundEvent& e = rig.define(1, 1, {"v0", "v1"});
        e.flags = 0x5;
        SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
        player.play(1, 100, 0);
        EXPECT_EQ(listen(rig, player, 1000).variants.size(), 80U) << "repeat count 0 plays until stopped";
        EXPECT_EQ(player.instances().size(), 1U);
        player.stopAll();
        EXPECT_TRUE(player.instances().empty());
    }
    {
        Rig rig;
        SoundEvent& e = rig.define(1, 1, {"bad"});
        e.flags = 0x5;
        SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
        player.play(1, 100, 0);
        player.update(0);
        EXPECT_TRUE(player.instances().empty()) << "nothing loadable: it ends at once";
    }
}

TEST(SoundPlayer, GapsBetweenVariantsFromTheDeck) {
    Rig rig;
    SoundEvent& e = rig.define(1, 1, {"v0", "v1", "v2"});
    e.flags = 12;
    e.gapLow = 2000;
    e.gapHigh = 5000;
    SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
    player.play(1, 100, 0);
    const Heard heard = listen(rig, player, 30000);
    EXPECT_EQ(heard.variants, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(heard.starts.size(), 3U);
    EXPECT_GE(heard.starts[0], 2000U);
    EXPECT_LE(heard.starts[0], 5020U);
    for (std::size_t i = 1; i < 3; ++i) {
        const std::uint64_t pause = heard.starts[i] - (heard.starts[i - 1] + 12);
        EXPECT_GE(pause, 1990U) << i;
        EXPECT_LE(pause, 5030U) << i;
    }
    EXPECT_TRUE(player.instances().empty());
}

TEST(SoundPlayer, CrowdGain) {
    for (const auto& [count, target] : std::vector<std::pair<int, int>>{{3, 16384}, {4, 12800}}) {
        Rig rig;
        SoundEvent& e = rig.define(1, 1);
        e.volume = 16300;
        e.flags = 0x1; // repeats forever: the sounds stay live
        SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
        for (int i = 0; i < count; ++i) {
            player.play(1, 100, 0);
        }
        player.update(0);
        EXPECT_EQ(player.stage(2).volume.target >> 16, target);
        player.update(100);
        if (target != 16384) {
            EXPECT_NEAR(player.stats().crowdGain, 16384 - 1638, 2) << "glides at the volume speed";
        }
        player.update(1500);
        EXPECT_EQ(player.stats().crowdGain, target);
    }
}

TEST(SoundPlayer, InstanceCapAndLimits) {
    Rig rig;
    rig.define(1, 1);
    SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
    std::vector<LoopHandle> loops(201);
    for (auto& loop : loops) {
        player.updateLoop(loop, 1, 50, 0, 0);
    }
    EXPECT_NE(loops[199].handle, 0U);
    EXPECT_EQ(loops[200].handle, 0U) << "the 201st is refused";
    player.stopLoop(loops[0], 0);
    EXPECT_EQ(loops[0].handle, 0U);
    player.updateLoop(loops[200], 1, 50, 0, 0);
    EXPECT_NE(loops[200].handle, 0U) << "released ones are purged first";
    EXPECT_EQ(player.instances().size(), 200U);
    player.stopAll();

    for (const bool newestWins : {false, true}) {
        Rig r;
        SoundEvent& e = r.define(2, 1);
        e.instanceLimit = 2;
        e.flags = 0x1 | (newestWins ? 0x10U : 0U);
        SoundPlayer p(r.table, r.bag, r.mixer, 0);
        p.play(2, 60, 0);
        p.play(2, 60, 0);
        p.play(2, 60, 0);
        const std::uint32_t first = p.instances()[0]->handle;
        const std::uint32_t third = p.instances()[2]->handle;
        p.update(0);
        ASSERT_EQ(p.instances().size(), 2U);
        const std::uint32_t gone = newestWins ? first : third;
        for (const auto& i : p.instances()) {
            EXPECT_NE(i->handle, gone) << newestWins;
        }
        // The quietest goes whatever its age.
        SoundPlayer q(r.table, r.bag, r.mixer, 0);
        q.play(2, 100, 0);
        q.play(2, 10, 0);
        q.play(2, 80, 0);
        const std::uint32_t quiet = q.instances()[1]->handle;
        q.update(0);
        ASSERT_EQ(q.instances().size(), 2U);
        for (const auto& i : q.instances()) {
            EXPECT_NE(i->handle, quiet);
        }
    }

    // A definition's limit byte 0xFF arrives as -1: no limit, not a limit
    // every count passes.
    Rig r;
    r.define(2, 1).instanceLimit = -1;
    SoundPlayer p(r.table, r.bag, r.mixer, 0);
    for (int i = 0; i < 3; ++i) {
        p.play(2, 60, 0);
    }
    p.update(0);
    EXPECT_EQ(p.instances().size(), 3U);
    EXPECT_EQ(p.stats().slotsStarted, 3U);
}

TEST(SoundPlayer, LoopsAndTheSwitch) {
    Rig rig;
    rig.define(1, 1).flags = 0x1;
    rig.define(2, 1).flags = 0x1;
    SoundPlayer player(rig.table, rig.bag, rig.mixer, 0);
    LoopHandle loop;
    player.updateLoop(loop, 1, 80, 0, 0);
    player.update(0);
    ASSERT_NE(loop.handle, 0U);
    const std::uint32_t first = loop.handle;
    player.updateLoop(loop, 1, 40, 10, 10);
    EXPECT_EQ(loop.handle, first);
    EXPECT_NE(player.findInstance(loop), nullptr);
    player.updateLoop(loop, 2, 40, 10, 20);
    EXPECT_NE(loop.handle, first);
    EXPECT_EQ(loop.soundId, 2U);
    player.updateLoop(loop, 2, 0, 0, 30);
    EXPECT_EQ(loop.handle, 0U);
    player.update(40);
    EXPECT_TRUE(player.instances().empty());

    player.updateLoop(loop, 1, 80, 0, 50);
    player.update(50);
    player.setEnabled(false);
    player.update(60);
    EXPECT_TRUE(player.instances().empty());
    EXPECT_EQ(player.stats().slotsStarted, 0U);
    player.updateLoop(loop, 1, 80, 0, 70);
    EXPECT_EQ(loop.handle, 0U) << "no instances while disabled";
    player.setEnabled(true);
    player.updateLoop(loop, 1, 80, 0, 80);
    EXPECT_NE(loop.handle, 0U);
    // Stopping a slot ends its instance at the next frame.
    player.update(90);
    ASSERT_EQ(player.stats().slotsStarted, 1U);
    player.stopSlot(0, 100);
    EXPECT_EQ(player.stats().slotsStarted, 0U);
    player.update(110);
    EXPECT_TRUE(player.instances().empty());
    EXPECT_EQ(player.randomInt(5, 5), 5);
    EXPECT_EQ(player.range(1), 600);
    EXPECT_EQ(player.range(3), 0);
    EXPECT_EQ(player.range(5000), 0);
}

} // namespace
} // namespace qor::audio
