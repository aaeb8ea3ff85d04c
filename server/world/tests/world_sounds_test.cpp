#include "server/tests/world_fixture.h"

#include "server/world/tests/sound_arithmetic.h"
#include "server/world/world_sounds.h"

#include "qor/audio/sound_names.h"
#include "qor/tables/sound_set_db.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_class;
using namespace object_flag;

std::uint32_t sid(std::string_view name) {
    return *qor::audio::soundId(name);
}

qor::things::ThingDb soundThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("PlayerFemale", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
    b.addTypeOfClass("Plate", "ARMOR", {"SUBCLASS = BREASTPLATE"});
    b.addTypeOfClass("Boots", "ARMOR", {"SUBCLASS = BOOTS"});
    b.addType("Plain");
    b.addSound("LevelUp", {"a"});                     // 902, range 600, no limit
    b.addSound("BigBell", {"a"}).range = 400;         // 774, reaches 6000
    auto& limited = b.addSound("SecretFound", {"a"}); // 904, at most 2 a listener
    limited.maxInstances = 2;
    b.addSound("HarpoonBroken", {"a"}).maxInstances = 2; // 998, flag 0x10 below
    b.addSoundOverride("HarpoonBroken").flags = 0x12;
    b.addSound("PunchMissing").hearing = 1;      // 879: no samples
    b.addSound("AwardGuide", {"a"}).hearing = 1; // 227: creatures hear it
    for (const char* phoneme : {"SpellPhonemeUp", "FemaleSpellPhonemeUp"})
        b.addSound(phoneme, {"a"});
    return b.parsed();
}

class WorldSoundsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = soundThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type, float x = 0, float y = 0) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    // The pan, sound id and half-volume of each 4-byte message.
    struct Heard {
        std::uint8_t code;
        std::int8_t pan;
        std::uint32_t sound;
        std::uint32_t half;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> hear(const SoundListener& listener) {
        const std::vector<std::uint8_t> bytes = w().soundsForListener(listener);
        EXPECT_EQ(bytes.size() % 4, 0u);
        std::vector<Heard> out;
        for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            const std::uint32_t word = bytes[i + 2] | (bytes[i + 3] << 8);
            out.push_back({bytes[i], static_cast<std::int8_t>(bytes[i + 1]), word & 0x3FF, word >> 10});
        }
        return out;
    }
    static SoundListener at(float x, float y, float panExtent = 300) {
        SoundListener l;
        l.id = 999999;
        l.x = x;
        l.y = y;
        l.panExtent = panExtent;
        return l;
    }
};

TEST_F(WorldSoundsTest, TheSimulationBuildsTheTableEveryWorldReads) {
    ASSERT_NE(w().soundTable, nullptr);
    EXPECT_EQ(w().soundTable, sim.soundTable.data());
    EXPECT_EQ(w().soundTable[774].range, 6000);
    EXPECT_EQ(w().soundTable[998].flags, 0x12);
    EXPECT_TRUE(w().hasSound(902));
    EXPECT_FALSE(w().hasSound(879)); // defined, but without samples
    EXPECT_FALSE(w().hasSound(0));
}

TEST_F(WorldSoundsTest, VolumeByDistance) {
    SoundSetting s;
    struct Case {
        std::int32_t range;
        float distance;
        std::int32_t volume;
    };
    for (const Case& c :
         {Case{600, 0, 100}, Case{600, 1, 99}, Case{600, 594, 1}, Case{600, 595, 0}, Case{600, 599.5f, 0},
          Case{600, 600, 0}, Case{0, 0, 0}, Case{-15, 0, 0}, Case{600, std::numeric_limits<float>::quiet_NaN(), 0},
          Case{600, std::numeric_limits<float>::infinity(), 0}}) {
        s.range = c.range;
        EXPECT_EQ(soundVolume(s, c.distance, 0, 0, 0), c.volume) << c.range << " at " << c.distance;
    }
}

TEST_F(WorldSoundsTest, HeardAtNinetyNinePercentOneUnitAwayAndNotAtAVolumeOfOne) {
    w().playSoundAt(902, 0, 0, 101, 100);
    w().playSoundAt(902, 0, 0, 100 + 594, 100); // volume 1: half of it is 0
    const auto heard = hear(at(100, 100));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (Heard{0xA6, 0, 902, 49})); // 99 / 2
}

TEST_F(WorldSoundsTest, MessagesCarryPanSoundAndHalfVolume) {
    ServerObject& me = make("Hero", 100, 100);
    w().playSound(902, me);
    SoundListener l = at(100, 100);
    l.id = me.id;
    const std::vector<std::uint8_t> bytes = w().soundsForListener(l);
    // The listener's own sound: 0xA7, pan 0, 902 | 50 << 10.
    const std::uint16_t word = 902 | (50 << 10);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xA7, 0, static_cast<std::uint8_t>(word & 0xFF),
                                                static_cast<std::uint8_t>(word >> 8)}));
    l.id = 1;
    EXPECT_EQ(w().soundsForListener(l)[0], 0xA6);
}

TEST_F(WorldSoundsTest, PanIsFiftyAtTheExtentAndClampedFarAway) {
    struct Case {
        float dx, extent;
        std::int8_t pan;
    };
    for (const Case& c : {Case{300, 300, 50}, Case{600, 300, 100}, Case{-300, 300, -50}, Case{3000, 300, 127},
                          Case{-3000, 300, -128}, Case{10, 0.5f, 127}, Case{-2, 0, -100}}) {
        EXPECT_EQ(soundPan(c.dx, c.extent), c.pan) << c.dx << " / " << c.extent;
    }
    // Through the world: a bell (reach 6000) far to the right is heard on the right.
    w().playSoundAt(774, 0, 0, 300, 0);
    w().playSoundAt(774, 0, 0, 600, 0);
    w().playSoundAt(774, 0, 0, 3000, 0);
    std::vector<std::int8_t> pans;
    for (const Heard& h : hear(at(0, 0)))
        pans.push_back(h.pan);
    EXPECT_EQ(pans, (std::vector<std::int8_t>{127, 100, 50})); // newest first
}

TEST_F(WorldSoundsTest, TheSoundLimitDropsThe129thSoundOfAFrame) {
    w().soundLimit = 128;
    for (int i = 0; i < 129; ++i)
        w().playSoundAt(902, 0, 0, 0, 0);
    EXPECT_EQ(w().soundEvents.size(), 128u);
    // With a limit, sounds without samples are not even recorded.
    w().soundEvents.clear();
    w().playSoundAt(879, 0, 0, 0, 0);
    EXPECT_TRUE(w().soundEvents.empty());

    w().soundLimit = 0;
    for (int i = 0; i < 200; ++i)
        w().playSoundAt(902, 0, 0, 0, 0);
    w().playSoundAt(879, 0, 0, 0, 0);
    EXPECT_EQ(w().soundEvents.size(), 201u);
    // Recorded, but never sent.
    w().soundEvents.erase(w().soundEvents.begin(), w().soundEvents.end() - 1);
    EXPECT_TRUE(hear(at(0, 0)).empty());
}

TEST_F(WorldSoundsTest, NothingIsRecordedWhileLoadingOrForSoundZero) {
    ServerObject& o = make("Plain");
    w().flags |= world_flag::SoundsOff;
    w().playSound(902, o);
    w().playSoundAt(902, 0, 0, 0, 0);
    w().flags &= ~world_flag::SoundsOff;
    w().playSound(0, o);
    w().playSoundNamed("NoSuchSound", o);
    EXPECT_TRUE(w().soundEvents.empty());
    w().playSoundNamed("levelup", o);
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].objectId, o.id);
    o.flags |= DESTROYED;
    w().playSound(902, o);
    EXPECT_EQ(w().soundEvents[1].objectId, 0u);
}

TEST_F(WorldSoundsTest, AQuietPlayerIsSilentInQuestsOnly) {
    ServerObject& p = make("Hero");
    p.playerData.make().quiet = 1;
    w().playSound(902, p);
    EXPECT_EQ(w().soundEvents.size(), 1u);
    w().flags |= world_flag::Quest;
    w().playSound(902, p);
    EXPECT_EQ(w().soundEvents.size(), 1u);
}

TEST_F(WorldSoundsTest, LimitTwoOfThreeEquallyLoudAndTheOlderFirstFlag) {
    // Three copies at the same distance, told apart by their pan.
    for (std::uint32_t sound : {904u, 998u}) {
        w().soundEvents.clear();
        w().playSoundAt(sound, 0, 0, 300, 0);  // oldest, pan 50
        w().playSoundAt(sound, 0, 0, -300, 0); // pan -50
        w().playSoundAt(sound, 0, 0, 0, 300);  // newest, pan 0
        std::vector<std::int8_t> pans;
        for (const Heard& h : hear(at(0, 0)))
            pans.push_back(h.pan);
        if (sound == 904)
            EXPECT_EQ(pans, (std::vector<std::int8_t>{0, -50})) << "newest first";
        else
            EXPECT_EQ(pans, (std::vector<std::int8_t>{50, -50})) << "flag 0x10: oldest first";
    }
}

TEST_F(WorldSoundsTest, ALouderCopyOutranksQuieterOnes) {
    w().playSoundAt(904, 0, 0, 500, 0); // faint
    w().playSoundAt(904, 0, 0, 400, 0); // fainter than the next
    w().playSoundAt(904, 0, 0, 10, 0);  // loud
    w().playSoundAt(902, 0, 0, 0, 0);   // another sound, no limit
    const auto heard = hear(at(0, 0));
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].sound, 902u); // unlimited sounds go out at once
    EXPECT_EQ(heard[1].half, 49u);   // (600 - 10) x 100 / 600 / 2
    EXPECT_EQ(heard[2].half, 16u);   // (600 - 400) x 100 / 600 / 2
}

TEST_F(WorldSoundsTest, AnOlderLouderCopyStillWinsWhenTheLimitIsFull) {
    w().playSoundAt(904, 0, 0, 10, 0); // oldest and loudest
    for (int i = 0; i < 6; ++i)
        w().playSoundAt(904, 0, 0, 400, static_cast<float>(i)); // quiet, all equally
    const auto heard = hear(at(0, 0));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].half, 49u);
    EXPECT_EQ(heard[1].half, 16u);
}

TEST_F(WorldSoundsTest, ModesTeamsAndRegions) {
    w().playSoundAt(902, 1, 3, 0, 0); // team 3
    w().playSoundAt(902, 2, 7, 0, 0); // the unit 7 alone
    SoundListener l = at(0, 0);
    EXPECT_TRUE(hear(l).empty());
    l.team = 3;
    EXPECT_EQ(hear(l).size(), 1u);
    l.id = 7;
    EXPECT_EQ(hear(l).size(), 2u);

    // A sound from a polygon with a tag reaches only listeners of that tag.
    w().soundEvents.clear();
    MapPolygon poly;
    poly.points = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    poly.minX = poly.minY = 100;
    poly.maxX = poly.maxY = 200;
    poly.minimapGroup = 4;
    w().polygons.push_back(poly);
    w().playSoundAt(902, 0, 0, 150, 120);
    w().playSoundAt(902, 0, 0, 300, 150); // outside every polygon
    SoundListener outside = at(250, 150);
    EXPECT_EQ(hear(outside).size(), 1u);
    outside.regionTag = 4;
    EXPECT_EQ(hear(outside).size(), 2u);
    // A player's own tag wins over the ground's.
    ServerObject& p = make("Hero", 150, 120);
    p.playerData.make().regionTag = 9;
    w().soundEvents.clear();
    w().playSound(902, p);
    outside.regionTag = 9;
    EXPECT_EQ(hear(outside).size(), 1u);
}

// A creature's sound takes the tag of the polygon the creature knows itself
// in, wherever the sound's point lies; one that knows no polygon (none, or
// not yet looked up) is placed by the ground under the sound. One listener
// or many hear the same.
TEST_F(WorldSoundsTest, ACreaturesSoundTakesTheTagOfThePolygonItKnowsItselfIn) {
    MapPolygon west;
    west.points = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    west.maxX = west.maxY = 100;
    west.minimapGroup = 5;
    MapPolygon east = west;
    east.points = {{200, 0}, {300, 0}, {300, 100}, {200, 100}};
    east.minX = 200;
    east.maxX = 300;
    east.minimapGroup = 6;
    w().polygons = {west, east};
    ServerObject& ghoul = make("Ghoul", 250, 50); // stands in the east
    ghoul.monsterData.make();
    SoundListener inWest = at(50, 50), inEast = at(250, 50);
    inWest.regionTag = 5;
    inEast.regionTag = 6;
    struct Case {
        std::uint32_t known; // the creature's polygon
        bool westHears, eastHears;
    };
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{0, false, true},
                          Case{0xDEADFACE, false, true}, Case{3, false, true}}) {
        ghoul.monsterData->polygon = c.known;
        w().soundEvents.clear();
        w().soundRegionMemo.clear();
        w().playSound(902, ghoul);
        EXPECT_EQ(hear(inWest).size(), c.westHears ? 1u : 0u) << c.known;
        EXPECT_EQ(hear(inEast).size(), c.eastHears ? 1u : 0u) << c.known;
        const std::vector<SoundListener> both{inWest, inEast};
        std::vector<std::vector<std::uint8_t>> outs(2);
        w().soundsForListeners(both, outs);
        EXPECT_EQ(outs[0].size(), c.westHears ? 4u : 0u) << c.known;
        EXPECT_EQ(outs[1].size(), c.eastHears ? 4u : 0u) << c.known;
    }
}

// The region check runs once per event and frame; what each listener hears
// and how far the polygon test's ray turn moves stay as a fresh check gives,
// for sounds on polygon edges and corners too (where the answer follows the
// turn) and for an event moved within the frame.
TEST_F(WorldSoundsTest, TheRememberedRegionCheckHearsAsAFreshOne) {
    MapPolygon diamond;
    diamond.points = {{200, 100}, {300, 200}, {200, 300}, {100, 200}};
    diamond.minX = diamond.minY = 100;
    diamond.maxX = diamond.maxY = 300;
    diamond.minimapGroup = 2;
    MapPolygon square;
    square.points = {{200, 200}, {400, 200}, {400, 400}, {200, 400}};
    square.minX = square.minY = 200;
    square.maxX = square.maxY = 400;
    square.minimapGroup = 3;
    w().polygons = {diamond, square};
    const float places[][2] = {{200, 200}, {150, 150}, {250, 250}, {200, 100}, {300, 200}, {400, 300},
                               {120, 130}, {350, 350}, {200, 300}, {100, 200}, {260, 160}, {500, 500}};
    for (const auto& p : places)
        w().playSoundAt(902, 0, 0, p[0], p[1]);
    std::vector<SoundListener> listeners;
    for (int k = 0; k < 9; ++k) {
        SoundListener l = at(150.0f + 20.0f * static_cast<float>(k), 250);
        l.regionTag = static_cast<std::uint8_t>(k % 4);
        listeners.push_back(l);
    }
    auto check = [&](const char* when) {
        for (std::size_t k = 0; k < listeners.size(); ++k) {
            const std::uint32_t turn = w().polygonRayTurn;
            const std::vector<std::uint8_t> remembered = w().soundsForListener(listeners[k]);
            const std::uint32_t turned = w().polygonRayTurn;
            w().soundRegionMemo.clear();
            w().polygonRayTurn = turn;
            EXPECT_EQ(w().soundsForListener(listeners[k]), remembered) << when << ", listener " << k;
            EXPECT_EQ(w().polygonRayTurn, turned) << when << ", listener " << k;
        }
    };
    for (const SoundListener& l : listeners) // every event's check remembered
        w().soundsForListener(l);
    check("remembered");
    w().soundEvents[3].x = 250; // into the diamond, out of the square's corner
    w().soundEvents[0].y = 201;
    check("moved");
    ++w().frame;
    check("next frame");
}

TEST_F(WorldSoundsTest, AMaleCasterDoesNotHearHisOwnPhonemesWhileNotHoldingTheChant) {
    ServerObject& me = make("Hero");
    ServerObject& she = make("PlayerFemale");
    EXPECT_EQ(phonemeSound(me, 1), 186u);
    EXPECT_EQ(phonemeSound(me, 0), 193u);
    EXPECT_EQ(phonemeSound(me, 8), 189u);
    EXPECT_EQ(phonemeSound(me, 4), 0u);
    EXPECT_EQ(phonemeSound(me, 9), 0u);
    EXPECT_EQ(phonemeSound(she, 1), 194u);
    EXPECT_EQ(phonemeSound(she, 3), 200u);

    w().playSound(sid("SpellPhonemeUp"), me);
    w().playSound(sid("FemaleSpellPhonemeUp"), me);
    SoundListener l = at(0, 0);
    l.id = me.id;
    auto heard = hear(l);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].sound, 194u); // the female phonemes are never filtered
    l.chantHeld = 1;
    EXPECT_EQ(hear(l).size(), 2u);
    l.chantHeld = 0;
    l.id = she.id; // another listener hears his phonemes
    EXPECT_EQ(hear(l).size(), 2u);
}

TEST_F(WorldSoundsTest, CreatureNoisesComeFromTheOwnerChain) {
    ServerObject& ghoul = make("Ghoul", 10, 20);
    ServerObject& sword = make("Sword", 30, 40);
    ServerObject& stray = make("Plain");
    sword.ownerId = ghoul.id;
    stray.ownerId = 123456; // no such object
    w().frame = 77;
    w().playSound(227, sword);
    w().playSound(227, stray);
    w().playSound(227, sword, 2, ghoul.id); // mode 2 makes no noise
    w().playSound(902, ghoul);              // not heard by creatures
    ASSERT_EQ(w().creatureNoises.size(), 1u);
    const CreatureNoise& n = w().creatureNoises[0];
    EXPECT_EQ(n.sound, 227u);
    EXPECT_EQ(n.objectId, sword.id);
    EXPECT_EQ(n.x, 30);
    EXPECT_EQ(n.frame, 77u);

    // A cycle of owners ends after 16 steps; at most 128 noises are kept.
    ServerObject& a = make("Plain");
    ServerObject& b = make("Plain");
    a.ownerId = b.id;
    b.ownerId = a.id;
    w().playSound(227, a);
    EXPECT_EQ(w().creatureNoises.size(), 1u);
    for (int i = 0; i < 200; ++i)
        w().playSound(227, ghoul);
    EXPECT_EQ(w().creatureNoises.size(), 128u);
}

TEST_F(WorldSoundsTest, ItemAndHitSoundsByMaterial) {
    ServerObject& unit = make("Hero");
    ServerObject& sword = make("Sword");
    ServerObject& boots = make("Boots");
    struct Case {
        ServerObject* item;
        std::uint16_t material;
        bool weapon, drop;
        std::uint32_t sound;
    };
    for (const Case& c : {Case{&sword, 0x10, true, true, 843}, Case{&sword, 0x08, true, false, 844},
                          Case{&sword, 0x02, true, true, 0}, Case{&boots, 0x02, false, true, 817},
                          Case{&boots, 0x12, false, false, 816}, Case{&boots, 0x04, false, true, 808}}) {
        w().soundEvents.clear();
        c.item->material = c.material;
        if (c.weapon && c.drop)
            w().playWeaponDropSound(*c.item);
        else if (c.weapon)
            w().playWeaponPickupSound(unit, *c.item);
        else if (c.drop)
            w().playArmorDropSound(*c.item);
        else
            w().playArmorPickupSound(unit, *c.item);
        const std::uint32_t got = w().soundEvents.empty() ? 0 : w().soundEvents[0].sound;
        EXPECT_EQ(got, c.sound) << c.material;
    }

    struct Hit {
        std::uint16_t hit, hitter;
        std::uint32_t sound;
    };
    for (const Hit& h : {Hit{0x1, 0x10, 862}, Hit{0x4, 0x2, 867}, Hit{0x40, 0x20, 849}, Hit{0x400, 0x2000, 869},
                         Hit{0x2000, 0x8, 870}, Hit{0x20, 0x20, 848}, Hit{0x80, 0x10, 0}, Hit{0x1, 0x4000, 0}}) {
        w().soundEvents.clear();
        w().playHitSound(unit, h.hit, h.hitter);
        EXPECT_EQ(w().soundEvents.empty() ? 0 : w().soundEvents[0].sound, h.sound) << h.hit << " by " << h.hitter;
    }
}

TEST_F(WorldSoundsTest, HurtSoundOfAPlayerWearsItsBreastplate) {
    ServerObject& hero = make("Hero");
    hero.damageSoundName = handlerAtom("PlayerDamageSound");
    ServerObject& plate = make("Plate");
    plate.material = 0x10;
    hero.inventory.push_back(plate.id);
    ServerObject& club = make("Sword");
    club.material = 0x8;
    w().playHurtSound(nullptr, hero, nullptr, &club);
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].sound, 856u); // "WoodHitMetal"
    w().playHurtSound(nullptr, hero, nullptr, nullptr);
    EXPECT_EQ(w().soundEvents.size(), 1u); // no hitter, no sound

    // A breakable object: its own break sound.
    ServerObject& crate = make("Plain");
    crate.maxHealth = 10;
    crate.material = 0x8;
    w().playHurtSound(nullptr, crate, nullptr, &club);
    EXPECT_EQ(w().soundEvents.back().sound, 875u);
}

TEST_F(WorldSoundsTest, CreatureSoundsComeFromTheirSoundSet) {
    const std::string_view text = "Ghoul TAUNT_SOUND LevelUp END\nGrunt TAUNT_SOUND BigBell END\n";
    const qor::things::SoundSetDb sets(text.data(), text.size());
    ServerObject& ghoul = make("Ghoul");
    ServerObject& hero = make("Hero");
    EXPECT_EQ(w().creatureSound(ghoul, 2), 0u); // no sound-set table
    w().soundSets = &sets;
    EXPECT_EQ(w().creatureSound(ghoul, 2), 902u);
    EXPECT_EQ(w().creatureSound(ghoul, 3), 0u);
    EXPECT_EQ(w().creatureSound(ghoul, 99), 0u);
    EXPECT_EQ(w().creatureSound(hero, 2), 0u); // not a monster
    ghoul.monsterData.make().soundSetName = std::string("Grunt");
    EXPECT_EQ(w().creatureSound(ghoul, 2), 774u);
    w().seams->sound->playCreatureSound(w(), ghoul, 2);
    w().playCreatureSound(ghoul, 3); // none: nothing recorded
    ASSERT_EQ(w().soundEvents.size(), 1u);
    EXPECT_EQ(w().soundEvents[0].sound, 774u);
}

TEST_F(WorldSoundsTest, SeamsLeadToTheWorld) {
    ServerObject& o = make("Plain", 5, 6);
    w().seams->sound->playSound(w(), o, 902);
    w().seams->sound->playSoundNamed(w(), o, "BigBell");
    w().seams->sound->playSoundAt(w(), "LevelUp", 1, 2);
    ASSERT_EQ(w().soundEvents.size(), 3u);
    EXPECT_EQ(w().soundEvents[1].sound, 774u);
    EXPECT_EQ(w().soundEvents[2].objectId, 0u);
    EXPECT_EQ(w().soundEvents[2].x, 1);
}

TEST_F(WorldSoundsTest, SpellAndAbilitySoundNames) {
    qor::testdata::ThingDbBuilder b;
    auto& spell = b.addSpell(127);
    spell.offSound = "TelekinesisOff";
    b.addAbility("ABILITY_WARCRY").abilitySounds = {"WarcryInvoke", "", "WarcryOff"};
    const qor::things::ThingDb db = b.parsed();
    EXPECT_EQ(spellSound(db, 127, 2), "TelekinesisOff");
    EXPECT_EQ(spellSound(db, 127, 3), "");
    EXPECT_EQ(spellSound(db, 5, 0), "");
    EXPECT_EQ(abilitySound(db, 2, 0), "WarcryInvoke");
    EXPECT_EQ(abilitySound(db, 2, 2), "WarcryOff");
    EXPECT_EQ(abilitySound(db, 1, 0), "");
    EXPECT_EQ(abilitySound(db, 6, 0), "");
    EXPECT_EQ(abilitySound(db, 0, 0), "");
}

} // namespace
} // namespace qor::server
