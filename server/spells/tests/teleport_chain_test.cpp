#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/spells/chain_lightning.h"
#include "server/spells/lasting_spells.h"
#include "server/spells/spell_cast.h"
#include "server/spells/teleport_spells.h"
#include "server/world/player_data.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

constexpr std::uint32_t Blink = 4;
constexpr std::uint32_t ChainLightning = 43;
constexpr std::uint32_t Lightning = 24;
constexpr std::uint32_t Mark1 = 46;
constexpr std::uint32_t Swap = 115;
constexpr std::uint32_t TeleportToMark1 = 122;
constexpr std::uint32_t TeleportToTarget = 126;
constexpr std::uint32_t Anchored = 14;
constexpr std::uint32_t BlinkSound = 78; // the cast sound the fixture gives the moves

qor::things::ThingDb moveThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 10", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Ward", "MONSTER",
                     {"SUBCLASS = NO_SPELL_TARGET", "HEALTH = 50", "EXTENT = CIRCLE 10", "CREATE = MonsterCreate"});
    b.addType("Glyph");
    b.addType("TeleportWake");
    for (const char* t : {"TeleportGlyph1", "TeleportGlyph2", "TeleportGlyph3", "TeleportGlyph4"})
        b.addType(t);
    for (std::uint32_t id : {Blink, Swap, TeleportToMark1, TeleportToTarget})
        b.addSpell(id, 10).castSound = "LightningBolt";
    b.addSpell(ChainLightning, 10);
    b.addSpell(Lightning, 10);
    b.addSpell(Mark1, 10);
    return b.parsed();
}

class MoveSeams : public SeamOverrides {
public:
    bool clear = true;
    bool marked = false;
    bool traceRay(World&, std::uint32_t, float, float, float, float) override { return clear; }
    bool tileBit(World&, float, float) override { return marked; }
    // How often each record's end effects ran.
    std::map<std::uint32_t, int> ends;
    void lastingEnd(Fight& f, DurationSpell& r) override {
        ++ends[r.id];
        LastingRules::lastingEnd(f, r);
    }
};

class SpellFamilyTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = moveThings();
    MoveSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    qor::things::GameData rules{
        "TeleportDelay = 10 20 30 40 50;\nLightningRange = 300;\nLightningDamage = 2.5;\n"
        "LightningSearchTime = 15;\nLightningGlyphDamage = 7;\n"};
    World& w() { return *sim.world; }

    void SetUp() override {
        w().gameData = &rules;
        w().frame = 100;
    }
    Fight fight() {
        Fight f = sim.fight(w().frame);
        f.things = &things;
        return f;
    }
    ServerObject& make(std::string_view type, float x, float y) {
        ServerObject* o = w().spawnObject(things, type, w().frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        o->health = o->maxHealth = 50;
        return *o;
    }
    ServerObject& player(float x = 500, float y = 500) {
        ServerObject& p = make("Hero", x, y);
        PlayerData& d = p.playerData.make();
        d.characterClass = 1;
        d.mana = 100;
        d.maxMana = 200;
        d.spellLevels.fill(3);
        p.health = p.maxHealth = 100;
        return p;
    }
    bool cast(std::uint32_t spell, ServerObject& caster, ServerObject* target, float x = 0, float y = 0,
              std::int32_t level = 0, ServerObject* source = nullptr) {
        Fight f = fight();
        w().updateGrid();
        return Spells::cast(f, spell, caster, target, level, source, x, y, nullptr);
    }
    void frame() {
        w().updateGrid();
        Fight f = fight();
        Spells::runLasting(f);
        ++w().frame;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    std::vector<std::vector<std::uint8_t>> sent(std::uint8_t opcode) const {
        std::vector<std::vector<std::uint8_t>> out;
        for (const OutgoingMessage& m : sim.world->clientMessages)
            if (!m.bytes.empty() && m.bytes[0] == opcode)
                out.push_back(m.bytes);
        return out;
    }
    std::vector<SoundEvent> sounds(std::uint32_t id) const {
        std::vector<SoundEvent> out;
        for (const SoundEvent& e : sim.world->soundEvents)
            if (e.sound == id)
                out.push_back(e);
        return out;
    }
    bool told(const ServerObject& p, std::string_view key) const {
        for (const OutgoingMessage& m : sim.world->clientMessages) {
            if (m.target != p.id)
                continue;
            std::vector<std::uint8_t> wide;
            for (char c : key) {
                wide.push_back(static_cast<std::uint8_t>(c));
                wide.push_back(0);
            }
            if (std::search(m.bytes.begin(), m.bytes.end(), key.begin(), key.end()) != m.bytes.end() ||
                std::search(m.bytes.begin(), m.bytes.end(), wide.begin(), wide.end()) != m.bytes.end())
                return true;
        }
        return false;
    }
    void addBlinkPoint(float x, float y) {
        Waypoint wp;
        wp.id = static_cast<std::uint32_t>(w().waypoints.size() + 1);
        wp.x = x;
        wp.y = y;
        wp.enabled = 1;
        wp.roamClasses = 0x80;
        w().waypoints.push_back(wp);
    }
};

// Teleports.

TEST_F(SpellFamilyTest, MovesWaitOneFrameOutsideSoloAndTheDelayInSolo) {
    addBlinkPoint(1500, 1500);
    struct Case {
        std::uint32_t flags;
        std::int32_t level;
        std::uint32_t delay;
    };
    float x = 300;
    for (const Case c : {Case{0x2100, 2, 1}, Case{0x800, 2, 20}, Case{0x800, 4, 40}}) {
        w().flags = c.flags;
        x += 200;
        ServerObject& hero = player(x, 500);
        ASSERT_TRUE(cast(Blink, hero, &hero, 0, 0, c.level));
        EXPECT_EQ(w().lastingSpells.records.front().endFrame, w().frame + c.delay);
        frames(static_cast<int>(c.delay) - 1);
        EXPECT_FLOAT_EQ(hero.x, x) << c.delay;
        frame();
        EXPECT_FLOAT_EQ(hero.x, 1500) << c.delay;
        EXPECT_FLOAT_EQ(hero.y, 1500) << c.delay;
        frame();
        EXPECT_EQ(w().lastingSpells.count(), 0u);
    }
}

// A solo table or pack without the delay (or with one below a frame) moves
// the caster on the next frame as outside solo, and the record ends: at a
// delay of 0 the move waited for a frame already gone and the record never
// timed out, so Blink spent its mana for nothing.
TEST_F(SpellFamilyTest, ASoloDelayBelowOneFrameWaitsOneFrame) {
    addBlinkPoint(1500, 1500);
    float x = 300;
    for (const char* table : {"LightningRange = 300;\n", "TeleportDelay = 0 0 0 0 0;\n",
                              "TeleportDelay = 0.5 0.5 0.5 0.5 0.5;\n", "TeleportDelay = -20 -20 -20 -20 -20;\n",
                              "TeleportDelay = 1e12 1e12 1e12 1e12 1e12;\n", "TeleportDelay = 5;\n"}) {
        SCOPED_TRACE(table);
        const qor::things::GameData thin{table};
        w().gameData = &thin;
        w().flags = 0x800;
        x += 100;
        ServerObject& hero = player(x, 500);
        // Level 3 reads past a one-number rule: nothing there is no delay.
        ASSERT_TRUE(cast(Blink, hero, &hero, 0, 0, 3));
        EXPECT_EQ(w().lastingSpells.records.front().endFrame, w().frame + 1);
        frame();
        EXPECT_FLOAT_EQ(hero.x, 1500);
        EXPECT_FLOAT_EQ(hero.y, 1500);
        frame();
        EXPECT_EQ(w().lastingSpells.count(), 0u) << "the record outlived its move";
        w().gameData = &rules;
    }
}

TEST_F(SpellFamilyTest, BlinkShowsItsMoveAndLeavesAWake) {
    addBlinkPoint(1500, 1500);
    ServerObject& hero = player();
    ASSERT_TRUE(cast(Blink, hero, &hero));
    w().clientMessages.clear();
    w().soundEvents.clear();
    frame();
    // Before, before again, the destination, and after the move.
    EXPECT_EQ(sent(0x89).size(), 4u);
    EXPECT_EQ(sounds(BlinkSound).size(), 2u);
    std::size_t wakes = 0;
    for (const auto& [id, o] : w().objects)
        if (atomName(o.typeAtom) == "TeleportWake") {
            ++wakes;
            EXPECT_EQ(o.ownerId, hero.id);
            EXPECT_FLOAT_EQ(o.destX, 1500);
        }
    EXPECT_EQ(wakes, 1u);
}

TEST_F(SpellFamilyTest, AnInvisibleBlinkerHearsItAloneAndShowsNothing) {
    addBlinkPoint(1500, 1500);
    ServerObject& hero = player();
    hero.enchantments |= 1u << enchant::INVISIBLE;
    ASSERT_TRUE(cast(Blink, hero, &hero));
    w().clientMessages.clear();
    w().soundEvents.clear();
    frame();
    EXPECT_FLOAT_EQ(hero.x, 1500);
    EXPECT_TRUE(sent(0x89).empty());
    const auto heard = sounds(BlinkSound);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].mode, 0); // the sound before the move is everyone's
    EXPECT_EQ(heard[1].mode, 2); // the one after, the mover's own
    EXPECT_EQ(heard[1].value, hero.id);
}

TEST_F(SpellFamilyTest, AnAnchoredObjectIsNeverMoved) {
    addBlinkPoint(1500, 1500);
    ServerObject& hero = player();
    ServerObject& ghoul = make("Ghoul", 600, 500);
    for (std::uint32_t spell : {Blink, Swap}) {
        ServerObject& anchored = spell == Blink ? hero : ghoul;
        anchored.enchantments |= 1u << Anchored;
        w().soundEvents.clear();
        ASSERT_TRUE(cast(spell, hero, spell == Blink ? &hero : &ghoul)) << spell;
        frame();
        EXPECT_FLOAT_EQ(hero.x, 500) << spell;
        EXPECT_FLOAT_EQ(ghoul.x, 600) << spell;
        EXPECT_EQ(sounds(231).size(), 1u) << spell;
        anchored.enchantments = 0;
        frame();
    }
}

TEST_F(SpellFamilyTest, TeleportToMarkUsesTheMarkUp) {
    ServerObject& hero = player();
    ASSERT_TRUE(cast(Mark1, hero, nullptr));
    EXPECT_EQ(hero.playerData->markerUses[0], 3);
    ServerObject* mark = w().objectById(hero.playerData->markerIds[0]);
    ASSERT_NE(mark, nullptr);
    w().placeObject(*mark, w().frame, 900, 900);

    hero.playerData->markerUses[0] = 2;
    ASSERT_TRUE(cast(TeleportToMark1, hero, &hero));
    frame();
    EXPECT_FLOAT_EQ(hero.x, 900);
    EXPECT_EQ(hero.playerData->markerUses[0], 1);
    EXPECT_EQ(hero.playerData->markerIds[0], mark->id); // a mark with uses left stays
    EXPECT_TRUE(sent(0x81).empty());

    w().placeObject(hero, w().frame, 500, 500);
    ASSERT_TRUE(cast(TeleportToMark1, hero, &hero));
    frame();
    EXPECT_FLOAT_EQ(hero.x, 900);
    EXPECT_EQ(hero.playerData->markerIds[0], 0u);
    EXPECT_TRUE(mark->deleted);
    EXPECT_EQ(sent(0x81).size(), 1u);

    // With the mark gone the spell does not start.
    EXPECT_FALSE(cast(TeleportToMark1, hero, &hero));
}

TEST_F(SpellFamilyTest, SwapNeedsTheTargetInView) {
    ServerObject& hero = player(500, 500);
    ServerObject& far = make("Ghoul", 900, 500); // 400 across, the view reaches 320
    ASSERT_TRUE(cast(Swap, hero, &far));
    frame();
    EXPECT_FLOAT_EQ(hero.x, 500);
    EXPECT_TRUE(told(hero, "ExecDur.c:NeedClearLOSForSwap"));

    ServerObject& near = make("Ghoul", 700, 600);
    ASSERT_TRUE(cast(Swap, hero, &near));
    frame();
    EXPECT_FLOAT_EQ(hero.x, 700);
    EXPECT_FLOAT_EQ(hero.y, 600);
    EXPECT_FLOAT_EQ(near.x, 500);
    EXPECT_FLOAT_EQ(near.y, 500);
    EXPECT_EQ(sent(0x89).size(), 2u);

    // Nobody swaps with itself.
    EXPECT_FALSE(cast(Swap, hero, &hero));
}

TEST_F(SpellFamilyTest, TeleportToTargetChecksTheTileAndTheLine) {
    ServerObject& hero = player();
    seams.marked = true;
    EXPECT_FALSE(cast(TeleportToTarget, hero, nullptr, 800, 500));
    EXPECT_TRUE(told(hero, "ExecDur.c:UnseenTarget"));
    EXPECT_EQ(sounds(231).size(), 1u);
    seams.marked = false;
    seams.clear = false;
    EXPECT_FALSE(cast(TeleportToTarget, hero, nullptr, 800, 500));
    seams.clear = true;
    ASSERT_TRUE(cast(TeleportToTarget, hero, nullptr, 800, 500));
    hero.enchantments |= 1u << enchant::INVISIBLE;
    w().clientMessages.clear();
    frame();
    EXPECT_FLOAT_EQ(hero.x, 800);
    // The effect where it left is sent even for an invisible mover; the one where it arrives is not.
    const auto shown = sent(0x89);
    ASSERT_EQ(shown.size(), 1u);
}

// Chain Lightning.

class ChainLightningTest : public SpellFamilyTest {
protected:
    // Five foes in a row east of the caster, 60 apart.
    std::vector<ServerObject*> row() {
        std::vector<ServerObject*> foes;
        for (int i = 0; i < 5; ++i)
            foes.push_back(&make("Ghoul", 560.0f + 60.0f * static_cast<float>(i), 500));
        return foes;
    }
    static std::size_t struck(const std::vector<ServerObject*>& foes) {
        return static_cast<std::size_t>(
            std::count_if(foes.begin(), foes.end(), [](const ServerObject* o) { return o->health < 50; }));
    }
    std::vector<std::pair<std::uint16_t, std::uint16_t>> bolts(std::uint8_t kind) const {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
        for (const auto& m : sent(0x9E))
            if (m.size() == 7 && m[1] == kind)
                out.emplace_back(m[3] | m[4] << 8, m[5] | m[6] << 8);
        return out;
    }
};

TEST_F(ChainLightningTest, StrikesOneThreeAndFiveFoesByLevel) {
    for (const auto& [level, count] : {std::pair{1, 1u}, std::pair{3, 3u}, std::pair{5, 5u}}) {
        SetUp();
        const float y = 500.0f + 400.0f * static_cast<float>(level);
        ServerObject& hero = player(500, y);
        std::vector<ServerObject*> foes;
        for (int i = 0; i < 5; ++i)
            foes.push_back(&make("Ghoul", 560.0f + 60.0f * static_cast<float>(i), y));
        ASSERT_TRUE(cast(ChainLightning, hero, nullptr, 0, 0, level));
        frame();
        EXPECT_EQ(struck(foes), count) << level;
        const DurationSpell& r = w().lastingSpells.records.front();
        EXPECT_EQ(r.bolts.size(), count) << level;
        EXPECT_EQ(r.bolts.back(), (std::pair{hero.id, foes[0]->id})) << level;
        if (level == 3) { // every bolt beyond the first starts from the first foe
            EXPECT_EQ(r.bolts, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                   {foes[0]->id, foes[2]->id}, {foes[0]->id, foes[1]->id}, {hero.id, foes[0]->id}}));
        }
        if (level == 5) {
            EXPECT_EQ(r.bolts.front(), (std::pair{foes[2]->id, foes[4]->id}));
        }
        Fight f = fight();
        Spells::stopLasting(f, w().lastingSpells.records.front());
        frame();
    }
}

TEST_F(ChainLightningTest, DamageCarriesItsFractionAndTheCasterPays) {
    ServerObject& hero = player();
    const auto foes = row();
    ASSERT_TRUE(cast(ChainLightning, hero, nullptr, 0, 0, 1));
    frames(2);
    // 2.5 a frame: 2, then 3.
    EXPECT_EQ(foes[0]->health, 45);
    EXPECT_EQ(hero.playerData->mana, 98);
    EXPECT_EQ(w().lastingSpells.records.front().endFrame, w().frame - 1 + 15);
}

TEST_F(ChainLightningTest, BoltEffectsOnlyWhenAPairChanges) {
    ServerObject& hero = player();
    const auto foes = row();
    ASSERT_TRUE(cast(ChainLightning, hero, nullptr, 0, 0, 3));
    frame();
    EXPECT_EQ(bolts(3).size(), 3u);
    w().clientMessages.clear();
    frame();
    EXPECT_TRUE(bolts(3).empty());
    EXPECT_TRUE(bolts(10).empty());
    // Only the first foe is left in reach: the two dropped pairs get off.
    for (std::size_t i = 1; i < foes.size(); ++i)
        w().placeObject(*foes[i], w().frame, 2500, 2500);
    frame();
    const auto off = bolts(10);
    for (const auto& pair : {std::pair{foes[0]->id, foes[1]->id}, std::pair{foes[0]->id, foes[2]->id}})
        EXPECT_NE(std::find(off.begin(), off.end(), std::pair<std::uint16_t, std::uint16_t>(pair)), off.end());
    EXPECT_EQ(w().lastingSpells.records.front().bolts.size(), 1u);
}

TEST_F(ChainLightningTest, NoFoeEndsAfterTheSearchTime) {
    ServerObject& hero = player();
    ServerObject& ward = make("Ward", 560, 500); // never a spell's target
    ASSERT_TRUE(cast(ChainLightning, hero, nullptr));
    frames(30);
    EXPECT_EQ(w().lastingSpells.records.front().ended, 0);
    frame(); // 30 frames after the cast
    EXPECT_EQ(w().lastingSpells.records.front().ended, 1);
    EXPECT_EQ(ward.health, 50);
    EXPECT_EQ(hero.playerData->mana, 100);
    frame();
    EXPECT_EQ(w().lastingSpells.count(), 0u);

    // A strike keeps it going a search time past the last one.
    auto foes = row();
    ASSERT_TRUE(cast(ChainLightning, hero, nullptr));
    frame();
    const std::uint32_t end = w().lastingSpells.records.front().endFrame;
    EXPECT_EQ(end, w().frame - 1 + 15);
    for (ServerObject* o : foes)
        w().placeObject(*o, w().frame, 2500, 2500);
    frames(14);
    EXPECT_EQ(w().lastingSpells.records.front().ended, 0);
    frame();
    EXPECT_EQ(w().lastingSpells.records.front().ended, 1);
}

TEST_F(ChainLightningTest, ASecondCastWhileOneRunsDoesNothing) {
    ServerObject& hero = player();
    row();
    ASSERT_TRUE(cast(ChainLightning, hero, nullptr));
    ASSERT_TRUE(cast(ChainLightning, hero, nullptr));
    EXPECT_EQ(w().lastingSpells.count(), 1u);
}

TEST_F(ChainLightningTest, StopsLightningAndEndsWhenTheCasterIsHurt) {
    ServerObject& hero = player();
    row();
    ASSERT_TRUE(cast(Lightning, hero, nullptr));
    ASSERT_TRUE(cast(ChainLightning, hero, nullptr));
    EXPECT_EQ(w().lastingSpells.records.back().ended, 1); // the Lightning
    frames(4);
    hero.lastHurtFrame = w().frame - 1;
    frame();
    EXPECT_EQ(w().lastingSpells.records.front().ended, 1);
}

TEST_F(ChainLightningTest, AGlyphStrikesEveryFoeInRangeOnce) {
    ServerObject& hero = player(100, 100);
    ServerObject& glyph = make("Glyph", 700, 700);
    std::vector<ServerObject*> inRange{&make("Ghoul", 650, 700), &make("Ghoul", 700, 950), &make("Ghoul", 900, 700)};
    ServerObject& beyond = make("Ghoul", 1001, 700);
    ASSERT_TRUE(cast(ChainLightning, hero, nullptr, 0, 0, 2, &glyph));
    frame();
    for (ServerObject* o : inRange)
        EXPECT_EQ(o->health, 43);
    EXPECT_EQ(beyond.health, 50);
    EXPECT_EQ(sent(0x81).size(), 4u); // one at the glyph, one at each foe
    EXPECT_EQ(w().lastingSpells.records.front().ended, 1);
}

// Random casts of these families with any targets, none or gone ones, and
// wild points: nothing breaks, every record leaves once, nobody lands nowhere.
TEST_F(SpellFamilyTest, RandomCastsStaySound) {
    addBlinkPoint(1200, 1200);
    std::minstd_rand random(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<ServerObject*> casters{&player(400, 400), &player(700, 400), &make("Ghoul", 500, 600),
                                       &make("Ghoul", 600, 700), &make("Ward", 450, 450)};
    casters[0]->playerData->markerIds[1] = make("TeleportGlyph2", 300, 300).id;
    casters[0]->playerData->markerUses[1] = 2;
    ServerObject& glyph = make("Glyph", 550, 550);
    const std::uint32_t spells[] = {Blink, Swap, 122, 123, 124, 125, TeleportToTarget, ChainLightning, 9, 75, 77, 106};
    const float points[] = {
        500, -1e30f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 5000, 0};
    for (int i = 0; i < 600; ++i) {
        if (pick(0, 3) == 0) {
            ServerObject& caster = *casters[static_cast<std::size_t>(pick(0, 4))];
            ServerObject* target = pick(0, 3) == 0 ? nullptr : casters[static_cast<std::size_t>(pick(0, 4))];
            const float x = points[pick(0, 5)], y = points[pick(0, 5)];
            if (!caster.hasFlag(DEAD))
                cast(spells[pick(0, 11)], caster, target, x, y, pick(1, 5), pick(0, 4) == 0 ? &glyph : nullptr);
        }
        if (pick(0, 50) == 0) {
            ServerObject& o = *casters[static_cast<std::size_t>(pick(0, 4))];
            o.flags ^= DEAD;
        }
        frame();
        for (const auto& [id, o] : w().objects)
            ASSERT_TRUE(std::isfinite(o.x) && std::isfinite(o.y)) << atomName(o.typeAtom) << " frame " << i;
        std::vector<std::uint32_t> ids;
        for (const DurationSpell& r : w().lastingSpells.records)
            ids.push_back(r.id);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    }
    for (ServerObject* o : casters)
        o->flags |= DEAD;
    frames(3);
    EXPECT_EQ(w().lastingSpells.count(), 0u);
    EXPECT_GT(w().lastingSpells.counter, 50u);
    for (std::uint32_t id = 1; id <= w().lastingSpells.counter; ++id)
        EXPECT_EQ(seams.ends[id], 1) << "record " << id;
}

} // namespace
} // namespace qor::server
