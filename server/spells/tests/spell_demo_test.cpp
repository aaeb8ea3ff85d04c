// A whole cast inside one simulation: a player's request for Fireball, the
// chant over frames, the cast, the missile's flight by the world's missile
// pass and its burst among three monsters, in a solo and a network game.

#include "server/tests/world_fixture.h"

#include "server/spells/spell_requests.h"
#include "server/world/player_data.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace qor::server {
namespace {

using qor::things::Phoneme;
using test::testOptions;
using namespace object_flag;

constexpr std::uint32_t Fireball = 27;

qor::things::ThingDb demoThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 100", "EXTENT = CIRCLE 2", "COLLIDE = MonsterCollide"});
    b.addTypeOfClass("Fireball", "MISSILE", {"SPEED = 128", "EXTENT = CENTER", "COLLIDE = SparkExplosionCollide 30"});
    qor::things::SpellRecord& fireball = b.addSpell(Fireball, 30);
    fireball.flags = 0x1000000 | 0x20;
    fireball.phonemes = {Phoneme::Down, Phoneme::Down, Phoneme::Up, Phoneme::Up};
    return b.parsed();
}

struct Outcome {
    std::uint16_t mana = 0;
    std::uint32_t castFrame = 0;
    std::array<int, 3> lost{};
};

// A wizard of level 1 in every spell, at (500, 500) with full mana and
// health, under the demos' fireball speed.
ServerObject& demoWizard(World& w, const qor::things::ThingDb& things, std::uint32_t worldFlags) {
    static const qor::things::GameData rules{"FireballSpeedCoeff = 1 1 1 1 1;\n"};
    w.gameData = &rules;
    w.flags = worldFlags;
    ServerObject& hero = *w.spawnObject(things, "Hero", 0, 500, 500);
    PlayerData& d = hero.playerData.make();
    ++w.playerListRevision;
    d.characterClass = 1;
    d.mana = d.maxMana = 100;
    d.spellLevels.fill(1);
    hero.health = hero.maxHealth = 100;
    return hero;
}

// Requests Fireball at frame 10 facing east towards three monsters standing
// 100 units away; steps 60 frames.
Outcome castAtThree(std::uint32_t worldFlags) {
    qor::things::ThingDb things = demoThings();
    Simulation sim{things, testOptions()};
    World& w = *sim.world;
    ServerObject& hero = demoWizard(w, things, worldFlags);
    PlayerData& d = *hero.playerData;
    hero.facing = 0;
    std::array<ServerObject*, 3> ghouls{w.spawnObject(things, "Ghoul", 0, 600, 500),
                                        w.spawnObject(things, "Ghoul", 0, 600, 505),
                                        w.spawnObject(things, "Ghoul", 0, 600, 512)};
    sim.run(10);
    Spells::trySpell(w, hero, std::array<std::uint32_t, 5>{Fireball}, 0);
    Outcome out;
    for (int f = 0; f < 60; ++f) {
        sim.run(1);
        if (out.castFrame == 0 && d.mana < 100)
            out.castFrame = w.frame;
    }
    out.mana = d.mana;
    for (std::size_t i = 0; i < ghouls.size(); ++i)
        out.lost[i] = 100 - ghouls[i]->health;
    return out;
}

TEST(SpellDemo, AFireballIsChantedCastFlownAndBurstsAmongThreeMonsters) {
    const Outcome solo = castAtThree(world_flag::Solo);
    EXPECT_EQ(solo.mana, 70);    // the whole cost, paid once
    EXPECT_EQ(solo.lost[0], 15); // half the burst to the one struck
    EXPECT_GT(solo.lost[1], 0);  // within the solo radius, weakened
    EXPECT_LT(solo.lost[1], 15);
    EXPECT_EQ(solo.lost[2], 0); // beyond it
    const Outcome network = castAtThree(0);
    EXPECT_EQ(network.mana, 70);
    EXPECT_EQ(network.lost[0], 15);
    EXPECT_EQ(network.lost[1], 15); // the network radius at full strength
    EXPECT_EQ(network.lost[2], 15);
}

// A wizard with the pointer on himself casts Fireball twice: each slow ball
// (1.25 units a frame) lives out its 40 frames and bursts by itself beside
// him, with no target, and the world lets both go at the end of the frame.
TEST(SpellDemo, TwoFireballsCastAtTheCastersOwnSpotBurstBesideHimAndAreGone) {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Fireball", "MISSILE", {"SPEED = 20", "EXTENT = CIRCLE 4", "COLLIDE = SparkExplosionCollide 30"});
    qor::things::SpellRecord& spell = b.addSpell(Fireball, 25);
    spell.flags = 0x1000000 | 0x20;
    spell.phonemes = {Phoneme::Down, Phoneme::Up};
    const qor::things::ThingDb things = b.parsed();
    Simulation sim{things, testOptions()};
    World& w = *sim.world;
    ServerObject& hero = demoWizard(w, things, world_flag::Solo);
    PlayerData& d = *hero.playerData;
    hero.facing = 64;
    d.cursorX = hero.x;
    d.cursorY = hero.y;
    d.cursorTarget = hero.id;
    const std::uint32_t heroId = hero.id;

    auto fireballs = [&] {
        std::vector<const ServerObject*> out;
        for (const auto& [id, o] : w.objects)
            if (id != heroId && !o.destroyed())
                out.push_back(&o);
        return out;
    };
    std::vector<std::pair<float, float>> bursts;
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            w.clientMessages.clear();
            sim.run(1);
            for (const OutgoingMessage& m : w.clientMessages)
                if (m.bytes.size() == 6 && m.bytes[0] == 0x93)
                    bursts.emplace_back(static_cast<float>(m.bytes[1] | m.bytes[2] << 8),
                                        static_cast<float>(m.bytes[3] | m.bytes[4] << 8));
        }
    };
    step(10);
    Spells::trySpell(w, hero, std::array<std::uint32_t, 5>{Fireball}, 0);
    step(20);
    Spells::trySpell(w, hero, std::array<std::uint32_t, 5>{Fireball}, 0);
    step(20);
    EXPECT_EQ(d.mana, 50);
    EXPECT_EQ(fireballs().size(), 2u);
    step(60);
    ASSERT_EQ(bursts.size(), 2u);
    for (const auto& [x, y] : bursts) {
        const float dx = x - 500, dy = y - 500;
        EXPECT_LT(dx * dx + dy * dy, 100.0f * 100.0f) << x << "," << y; // beside the caster
    }
    EXPECT_TRUE(fireballs().empty());
    EXPECT_EQ(hero.health, 100); // each burst is well beyond its reach of 10
}

} // namespace
} // namespace qor::server
