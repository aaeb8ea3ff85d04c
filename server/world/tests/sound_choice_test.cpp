// The sound choice over crowded random frames: what every listener hears, and
// how far the polygon test's ray turn moves, hashed and held to the figures
// the plain one-event-at-a-time choice gave; and the choice for many
// listeners at once hears as the choice for each in turn.
#include "server/tests/world_fixture.h"

#include "server/world/tests/sound_arithmetic.h"
#include "server/world/world_sounds.h"

#include "qor/audio/sound_names.h"
#include "qor/net/game_messages.h"
#include "qor/net/message_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;

std::uint32_t sid(std::string_view name) {
    return *qor::audio::soundId(name);
}

qor::things::ThingDb choiceThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addSound("LevelUp", {"a"});                        // range 600, no limit
    b.addSound("BigBell", {"a"}).range = 400;            // reaches 6000
    b.addSound("SecretFound", {"a"}).maxInstances = 2;   // at most 2 a listener
    b.addSound("HarpoonBroken", {"a"}).maxInstances = 3; // the older of equals first
    b.addSoundOverride("HarpoonBroken").flags = 0x12;
    b.addSound("AwardGuide", {"a", "b"}).maxInstances = 1;
    b.addSound("PunchMissing");              // no samples: never heard
    b.addSound("BigGong", {"a"}).range = 10; // reaches 150
    b.addSound("SpellPhonemeUp", {"a"}).range = 20;
    return b.parsed();
}

std::uint64_t fold(std::uint64_t h, std::uint64_t v) {
    return (h ^ v) * 0x100000001B3ull;
}

class SoundChoiceTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = choiceThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }

    // The listeners' sounds chosen one by one and then at once from the same
    // region memo and ray turn, fresh and again remembered: both ways must
    // hear alike and leave the ray turned alike. Gives what each heard.
    std::vector<std::vector<std::uint8_t>> expectAtOnceAsOneByOne(const std::vector<SoundListener>& listeners,
                                                                  std::uint32_t seed) {
        std::vector<std::vector<std::uint8_t>> oneByOne;
        for (const char* when : {"fresh", "remembered"}) {
            const std::uint32_t turn = w().polygonRayTurn;
            const std::vector<World::SoundRegionMemo> memo = w().soundRegionMemo;
            oneByOne.clear();
            for (const SoundListener& l : listeners)
                oneByOne.push_back(w().soundsForListener(l));
            const std::uint32_t turned = w().polygonRayTurn;
            w().polygonRayTurn = turn;
            w().soundRegionMemo = memo;
            std::vector<std::vector<std::uint8_t>> atOnce(listeners.size(), std::vector<std::uint8_t>{0xEE});
            w().soundsForListeners(listeners, atOnce);
            EXPECT_EQ(atOnce, oneByOne) << "seed " << seed << ", " << when;
            EXPECT_EQ(w().polygonRayTurn, turned) << "seed " << seed << ", " << when;
        }
        return oneByOne;
    }

    std::vector<std::uint32_t> sounds() {
        return {sid("LevelUp"),    sid("BigBell"),      sid("SecretFound"), sid("HarpoonBroken"),
                sid("AwardGuide"), sid("PunchMissing"), sid("BigGong"),     sid("SpellPhonemeUp")};
    }

    // A frame of `count` events crowded round a few spots, some on the
    // polygons' edges and corners, some far off the map; tagged polygons;
    // `listeners` listeners of two teams and four tags.
    std::vector<SoundListener> crowdedFrame(std::uint32_t seed, int count, int listeners) {
        std::minstd_rand rng(seed);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        w().soundEvents.clear();
        w().polygons.clear();
        for (int p = 0; p < 6; ++p) {
            MapPolygon poly;
            const std::int32_t x0 = 400 * p, y0 = 300 * p + 200;
            poly.points = {{x0, y0}, {x0 + 500, y0 + 100}, {x0 + 400, y0 + 450}, {x0 + 50, y0 + 300}};
            poly.minX = x0;
            poly.minY = y0;
            poly.maxX = x0 + 500;
            poly.maxY = y0 + 450;
            poly.minimapGroup = static_cast<std::uint8_t>(p % 4);
            w().polygons.push_back(poly);
        }
        const std::vector<std::uint32_t> ids = sounds();
        const float spots[][2] = {{500, 500}, {1500, 1200}, {2600, 2000}, {-300, 4000}, {9000, 9000}};
        for (int i = 0; i < count; ++i) {
            SoundEvent e;
            e.sound = ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
            const auto& spot = spots[pick(5)];
            const int where = pick(10);
            if (where == 0) { // a polygon's corner
                const MapPolygon& poly = w().polygons[static_cast<std::size_t>(pick(6))];
                const auto& corner = poly.points[static_cast<std::size_t>(pick(4))];
                e.x = static_cast<float>(corner.x);
                e.y = static_cast<float>(corner.y);
            } else if (where == 1) { // far off, or not a place at all
                e.x = pick(3) == 0 ? std::numeric_limits<float>::quiet_NaN() : uniform(-1e6f, 1e6f);
                e.y = uniform(-50000, 50000);
            } else {
                e.x = spot[0] + uniform(-900, 900);
                e.y = spot[1] + uniform(-900, 900);
            }
            e.mode = static_cast<std::uint8_t>(pick(8) == 0 ? 1 + pick(2) : 0);
            e.value = static_cast<std::uint32_t>(e.mode == 1 ? pick(3) : 100 + pick(listeners));
            e.objectId = pick(6) == 0 ? 100 + static_cast<std::uint32_t>(pick(listeners)) : 0;
            w().soundEvents.push_back(e);
        }
        std::vector<SoundListener> out;
        for (int k = 0; k < listeners; ++k) {
            SoundListener l;
            l.id = 100 + static_cast<std::uint32_t>(k);
            l.team = static_cast<std::uint8_t>(k % 3);
            const auto& spot = spots[pick(4)];
            l.x = spot[0] + uniform(-700, 700);
            l.y = spot[1] + uniform(-700, 700);
            l.regionTag = static_cast<std::uint8_t>(pick(4));
            l.panExtent = uniform(0, 500);
            l.chantHeld = static_cast<std::uint8_t>(pick(2));
            out.push_back(l);
        }
        out[0].x = std::numeric_limits<float>::quiet_NaN();
        out[1].x = 1e30f;
        return out;
    }

    // Each listener's messages and the ray turn after each, in one hash.
    std::uint64_t hearOneByOne(const std::vector<SoundListener>& listeners) {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const SoundListener& l : listeners) {
            const std::vector<std::uint8_t> bytes = w().soundsForListener(l);
            for (std::uint8_t b : bytes)
                h = fold(h, b);
            h = fold(h, 0x100 | (w().polygonRayTurn & 0xFF));
        }
        return h;
    }
};

// Held to the hashes the plain choice (every event tested for every
// listener, newest first) gave for these frames: a change in which copies
// are chosen, their order, their bytes or the region checks run shows here.
TEST_F(SoundChoiceTest, CrowdedFramesAreHeardAsThePlainChoiceHeardThem) {
    struct Case {
        std::uint32_t seed;
        int events, listeners;
        std::uint64_t hash, againHash;
    };
    const Case cases[] = {
        {1, 4096, 32, 11003470076692793047ull, 4977178260271482829ull},
        {2, 300, 8, 594872373849318055ull, 15728800690270177223ull},
        {3, 1, 3, 3690438294731094711ull, 3690438294731094711ull},
        {4, 2000, 17, 8458903271541071246ull, 12825431886504012715ull},
    };
    for (const Case& c : cases) {
        w().polygonRayTurn = 0;
        w().soundRegionMemo.clear();
        const std::vector<SoundListener> listeners = crowdedFrame(c.seed, c.events, c.listeners);
        const std::uint64_t first = hearOneByOne(listeners);
        // Heard again in the same frame (every region check remembered).
        const std::uint64_t again = hearOneByOne(listeners);
        EXPECT_EQ(first, c.hash) << "seed " << c.seed;
        EXPECT_EQ(again, c.againHash) << "seed " << c.seed;
    }
}

// The choice for all listeners at once gathers the events once for them all:
// each hears what the choice for it alone gives, the ray turn ends where it
// would, in a fresh frame and with the checks remembered.
TEST_F(SoundChoiceTest, ListenersChosenAtOnceHearAsOneByOne) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        std::vector<SoundListener> listeners = crowdedFrame(seed, 500 * static_cast<int>(seed), 12);
        // Bells just within (heard at a volume of 3) and just beyond the longest reach (6,000) of
        // some listeners, on every side, and in the far corners.
        listeners[2].x = listeners[2].y = 6500;
        listeners[3].x = 7000;
        listeners[4].y = 7900;
        listeners[5].x = listeners[5].y = 1000;
        for (std::size_t k = 2; k < 6; ++k)
            for (float d : {5800.0f, -5800.0f, 6001.0f}) {
                w().playSoundAt(sid("BigBell"), 0, 0, listeners[k].x + d, listeners[k].y);
                w().playSoundAt(sid("BigBell"), 0, 0, listeners[k].x, listeners[k].y + d);
            }
        w().playSoundAt(sid("BigBell"), 0, 0, -5000, -5000);
        w().playSoundAt(sid("BigBell"), 0, 0, 12000, 12000);
        expectAtOnceAsOneByOne(listeners, seed);
        ++w().frame;
    }
    std::vector<std::vector<std::uint8_t>> tooFew(1);
    EXPECT_THROW(w().soundsForListeners(crowdedFrame(6, 10, 2), tooFew), std::invalid_argument);
}

// Copies of capped and unlimited sounds at every whole distance within reach
// of a listener and a little beyond, along both axes, in a shuffled order:
// the loudness steps at whole distances, so each copy sits on one side or
// the other of the loudness a full run of its sound still lets in. Held to
// the figures the plain choice gave, one by one and all at once.
TEST_F(SoundChoiceTest, CopiesAtEveryWholeDistanceAreHeardAsThePlainChoiceHeardThem) {
    w().polygons.clear();
    w().soundEvents.clear();
    std::vector<SoundListener> listeners(3);
    const float places[][2] = {{2000, 3000}, {2000.5f, 3000}, {2310, 3000}};
    for (std::size_t k = 0; k < listeners.size(); ++k) {
        listeners[k].id = 100 + static_cast<std::uint32_t>(k);
        listeners[k].x = places[k][0];
        listeners[k].y = places[k][1];
        listeners[k].panExtent = 300;
    }
    for (const char* name : {"SecretFound", "HarpoonBroken", "AwardGuide", "LevelUp", "BigGong"})
        for (int d = -620; d <= 620; ++d) {
            w().playSoundAt(sid(name), 0, 0, 2000.0f + static_cast<float>(d), 3000);
            w().playSoundAt(sid(name), 0, 0, 2000, 3000.0f + static_cast<float>(d));
        }
    std::shuffle(w().soundEvents.begin(), w().soundEvents.end(), std::minstd_rand(3));
    const std::uint64_t oneByOne = hearOneByOne(listeners);
    std::vector<std::vector<std::uint8_t>> atOnce(listeners.size());
    w().soundsForListeners(listeners, atOnce);
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const std::vector<std::uint8_t>& bytes : atOnce) {
        for (std::uint8_t b : bytes)
            h = fold(h, b);
        h = fold(h, 0x100 | (w().polygonRayTurn & 0xFF));
    }
    EXPECT_EQ(oneByOne, 8587898656243715762ull);
    EXPECT_EQ(h, 8587898656243715762ull);
}

// The same copies at every whole distance, now within a tagged polygon's
// box, so that each is read one by one for its region check before its
// sound's run is worked out: listeners of the polygon's tag and of another,
// chosen at once, hear as one by one, fresh and remembered.
TEST_F(SoundChoiceTest, CopiesAtEveryWholeDistanceWithinAPolygonHearAtOnceAsOneByOne) {
    w().soundEvents.clear();
    w().polygons.clear();
    MapPolygon poly;
    poly.points = {{1300, 2300}, {2700, 2300}, {2700, 3700}, {1300, 3700}};
    poly.minX = 1300;
    poly.minY = 2300;
    poly.maxX = 2700;
    poly.maxY = 3700;
    poly.minimapGroup = 2;
    w().polygons.push_back(poly);
    std::vector<SoundListener> listeners(4);
    const float places[][2] = {{2000, 3000}, {2000.5f, 3000}, {2310, 3000}, {2000, 2999.5f}};
    for (std::size_t k = 0; k < listeners.size(); ++k) {
        listeners[k].id = 100 + static_cast<std::uint32_t>(k);
        listeners[k].x = places[k][0];
        listeners[k].y = places[k][1];
        listeners[k].panExtent = 300;
        listeners[k].regionTag = static_cast<std::uint8_t>(k == 3 ? 1 : 2);
    }
    for (const char* name : {"SecretFound", "HarpoonBroken", "AwardGuide", "LevelUp"})
        for (int d = -620; d <= 620; ++d) {
            w().playSoundAt(sid(name), 0, 0, 2000.0f + static_cast<float>(d), 3000);
            w().playSoundAt(sid(name), 0, 0, 2000, 3000.0f + static_cast<float>(d));
        }
    std::shuffle(w().soundEvents.begin(), w().soundEvents.end(), std::minstd_rand(5));
    std::size_t bytes = 0;
    for (const std::vector<std::uint8_t>& heard : expectAtOnceAsOneByOne(listeners, 5))
        bytes += heard.size();
    EXPECT_GT(bytes, 4u * 3 * 600) << "the copies are heard";
}

// More distinct reaches than the choice keeps apart (fourteen sounds, each of
// its own reach from 100 to 5,950 units, some capped, some putting the older
// of equals first, two of them spell gestures), over a sound table of the
// test's own: held to the figures the plain choice gave, one by one and all
// at once.
TEST_F(SoundChoiceTest, ManyReachesAreHeardAsThePlainChoiceHeardThem) {
    std::vector<SoundSetting> table(w().soundTable, w().soundTable + qor::audio::kSoundSettingCount);
    const std::uint32_t ids[] = {186, 190, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311};
    for (std::size_t k = 0; k < std::size(ids); ++k) {
        SoundSetting& s = table[ids[k]];
        s.range = 100 + 450 * static_cast<std::int32_t>(k);
        s.variants = 1;
        s.limit = static_cast<std::int32_t>(k % 4);
        s.flags = static_cast<std::uint8_t>(k % 3 == 0 ? 0x12 : 0x2);
    }
    w().soundTable = table.data();
    std::vector<std::uint64_t> hashes;
    for (std::uint32_t seed : {11u, 12u}) {
        w().polygonRayTurn = 0;
        w().soundRegionMemo.clear();
        std::vector<SoundListener> listeners = crowdedFrame(seed, 3000, 20);
        std::minstd_rand rng(seed);
        for (SoundEvent& e : w().soundEvents)
            e.sound = ids[rng() % std::size(ids)];
        const std::uint32_t turn = w().polygonRayTurn;
        hashes.push_back(hearOneByOne(listeners));
        const std::uint32_t turned = w().polygonRayTurn;
        // All at once, again from the start of the frame's checks.
        w().polygonRayTurn = turn;
        w().soundRegionMemo.clear();
        std::vector<std::vector<std::uint8_t>> atOnce(listeners.size());
        w().soundsForListeners(listeners, atOnce);
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const std::vector<std::uint8_t>& bytes : atOnce) {
            for (std::uint8_t b : bytes)
                h = fold(h, b);
            h = fold(h, 0x100);
        }
        hashes.push_back(h);
        EXPECT_EQ(w().polygonRayTurn, turned) << "seed " << seed;
        ++w().frame;
    }
    EXPECT_EQ(hashes, (std::vector<std::uint64_t>{9878045830090035566ull, 8182905742917597201ull,
                                                  4702017694032540143ull, 8107950741642531693ull}));
}

// Many listeners among crowds of copies of long-reaching capped sounds (caps
// of one to five, some putting the older of equals first, one that sends
// nothing, one unlimited), most spread evenly, some on the polygons' corners
// and edges, some kept from listeners by team, id or chant: listeners chosen
// at once hear as one by one, and the ray turn ends where it would, in a
// fresh frame and with the checks remembered.
TEST_F(SoundChoiceTest, ManyListenersAmongCrowdsOfCappedCopiesHearAsOneByOne) {
    std::vector<SoundSetting> table(w().soundTable, w().soundTable + qor::audio::kSoundSettingCount);
    struct Kind {
        std::uint32_t id;
        std::int32_t range, limit;
        std::uint8_t flags;
    };
    const Kind kinds[] = {{300, 2100, 5, 0x2},  {301, 1800, 4, 0x12}, {302, 1500, 1, 0x2},  {303, 1200, 2, 0x12},
                          {304, 900, 3, 0x2},   {305, 600, 0, 0x2},   {306, 2400, -1, 0x2}, {187, 1600, 2, 0x2},
                          {2000, 1000, 0, 0x2}, {0, 1300, 2, 0x2}};
    for (const Kind& k : kinds) {
        SoundSetting& s = table[k.id < qor::audio::kSoundSettingCount ? k.id : 0];
        s.range = k.range;
        s.variants = 1;
        s.limit = k.limit;
        s.flags = k.flags;
    }
    w().soundTable = table.data();
    for (std::uint32_t seed : {21u, 22u, 23u}) {
        w().polygonRayTurn = 0;
        w().soundRegionMemo.clear();
        std::vector<SoundListener> listeners = crowdedFrame(seed, 3000, 32);
        std::minstd_rand rng(seed);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        for (SoundEvent& e : w().soundEvents) {
            e.sound = kinds[rng() % std::size(kinds)].id;
            if (rng() % 8 != 0) {
                e.x = uniform(0, 4000);
                e.y = uniform(0, 4000);
            }
        }
        for (std::size_t k = 2; k < listeners.size(); ++k) {
            listeners[k].x = uniform(0, 4000);
            listeners[k].y = uniform(0, 4000);
        }
        std::size_t bytes = 0;
        for (const std::vector<std::uint8_t>& heard : expectAtOnceAsOneByOne(listeners, seed))
            bytes += heard.size();
        EXPECT_GT(bytes, 4u * 32 * 20) << "seed " << seed << ": the crowds are heard";
        ++w().frame;
    }
}

// Players carrying region tags make a third of a crowded frame's sounds, of
// unlimited and capped sounds alike: a maker's tag is fixed for the whole
// choice, so only listeners of that tag (or those a tag of 0 lets through)
// hear them. Listeners chosen at once hear as one by one, fresh and
// remembered.
TEST_F(SoundChoiceTest, SoundsOfTaggedPlayersAreHeardAtOnceAsOneByOne) {
    for (std::uint32_t seed : {31u, 32u}) {
        w().polygonRayTurn = 0;
        w().soundRegionMemo.clear();
        std::vector<SoundListener> listeners = crowdedFrame(seed, 1500, 16);
        std::minstd_rand rng(seed);
        std::vector<std::uint32_t> makers;
        for (int k = 0; k < 8; ++k) {
            ServerObject* p = w().createObject(things, "Hero", 500.0f + 300.0f * static_cast<float>(k), 1200);
            ASSERT_NE(p, nullptr);
            p->playerData.make().regionTag = static_cast<std::uint8_t>(k % 4);
            makers.push_back(p->id);
        }
        for (SoundEvent& e : w().soundEvents)
            if (rng() % 3 == 0)
                e.objectId = makers[rng() % makers.size()];
        std::size_t bytes = 0;
        for (const std::vector<std::uint8_t>& heard : expectAtOnceAsOneByOne(listeners, seed))
            bytes += heard.size();
        EXPECT_GT(bytes, 4u * 16 * 10) << "seed " << seed << ": the crowds are heard";
        ++w().frame;
    }
}

// The ranges of the unlimited sounds change between choices of the same
// frame, and back (one past the longest the choice keeps a loudness table
// for, one to a range another sound has): what the choice worked out for
// the earlier ranges must not serve the later ones. Listeners chosen at once
// hear as one by one each time.
TEST_F(SoundChoiceTest, RangesChangedBetweenChoicesAreHeardAtOnceAsOneByOne) {
    std::vector<SoundSetting> table(w().soundTable, w().soundTable + qor::audio::kSoundSettingCount);
    w().soundTable = table.data();
    std::vector<SoundListener> listeners = crowdedFrame(41, 2000, 10);
    std::minstd_rand rng(41);
    for (SoundEvent& e : w().soundEvents)
        e.mode = rng() % 4 == 0 ? e.mode : 0; // most copies heard by all
    struct Ranges {
        std::int32_t levelUp, bigGong;
    };
    const Ranges steps[] = {{600, 150}, {900, 150}, {600, 100000}, {6000, 600}, {600, 150}};
    for (const Ranges& r : steps) {
        table[sid("LevelUp")].range = r.levelUp;
        table[sid("BigGong")].range = r.bigGong;
        std::size_t bytes = 0;
        for (const std::vector<std::uint8_t>& heard : expectAtOnceAsOneByOne(listeners, 41))
            bytes += heard.size();
        EXPECT_GT(bytes, 4u * 10 * 10) << r.levelUp << ", " << r.bigGong << ": the crowds are heard";
    }
}

// The pan of every message, whichever way the choice reaches it (a lone
// listener, or many with the copy of an unlimited or of a capped sound), is
// soundPan's for the copy's offset: whole, fractional and halfway offsets on
// both sides, at and past where the pan is held to one side, over extents
// from none to past the 32-bit range.
TEST_F(SoundChoiceTest, EveryMessageCarriesThePanOfItsOffset) {
    w().polygons.clear();
    const float extents[] = {0,   0.5f, 1,     3,    7,    299.5f,
                             300, 401,  65536, 1e9f, 3e9f, std::numeric_limits<float>::quiet_NaN()};
    const float offsets[] = {0,   0.5f,   -0.5f, 0.99f, -0.99f, 1,    -1,     7,       -7,     8,
                             -8,  49.99f, 50,    -50,   255.5f, -256, 299.5f, -299.5f, 300,    -300,
                             301, 1e-3f,  3.75f, 99,    -99,    580,  -580,   587.75f, -587.5f};
    for (const std::uint32_t sound : {sid("LevelUp"), sid("SecretFound")})
        for (const float extent : extents)
            for (const float dx : offsets) {
                w().soundEvents.clear();
                w().playSoundAt(sound, 0, 0, 2000 + dx, 3000 + 0.25f);
                SoundListener l;
                l.id = 7;
                l.x = 2000;
                l.y = 3000;
                l.panExtent = extent;
                std::vector<std::vector<std::uint8_t>> heard(2);
                w().soundsForListeners(std::vector<SoundListener>{l, l}, heard);
                heard.push_back(w().soundsForListener(l));
                // The listener's place less the event's, as the choice works it out.
                const auto pan = static_cast<std::uint8_t>(soundPan((2000 + dx) - 2000.0f, extent));
                for (const std::vector<std::uint8_t>& bytes : heard) {
                    ASSERT_EQ(bytes.size(), 4u) << dx << " / " << extent;
                    EXPECT_EQ(bytes[1], pan) << dx << " / " << extent;
                }
            }
}

} // namespace
} // namespace qor::server
