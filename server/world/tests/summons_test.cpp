#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/spells/lasting_spells.h"
#include "server/spells/spell_cast.h"
#include "server/spells/summon_spells.h"
#include "server/world/player_data.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

constexpr std::uint32_t SummonBat = 75;   // small
constexpr std::uint32_t SummonBear = 77;  // large
constexpr std::uint32_t SummonWolf = 106; // medium
constexpr std::uint32_t Charm = 9;
constexpr int BatGuide = 1, WolfGuide = 32, BomberGuide = 5;

qor::things::ThingDb summonThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Bat", "MONSTER",
                     {"SUBCLASS = SMALL_MONSTER", "HEALTH = 10", "EXTENT = CIRCLE 5", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Wolf", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 40", "EXTENT = CIRCLE 10", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Bear", "MONSTER",
                     {"SUBCLASS = LARGE_MONSTER", "HEALTH = 90", "EXTENT = CIRCLE 15", "CREATE = MonsterCreate"});
    b.addTypeOfClass(
        "Bomber", "MONSTER",
        {"SUBCLASS = SMALL_MONSTER + BOMBER", "HEALTH = 10", "EXTENT = CIRCLE 5", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Ogre", "MONSTER", {"HEALTH = 90", "EXTENT = CIRCLE 15", "CREATE = MonsterCreate"});
    b.addType("Glyph");
    for (std::uint32_t id : {SummonBat, SummonBear, SummonWolf, Charm})
        b.addSpell(id, 10);
    return b.parsed();
}

class SummonSeams : public SeamOverrides {
public:
    bool clear = true;
    bool marked = false;
    bool traceRay(World&, std::uint32_t, float, float, float, float) override { return clear; }
    bool tileBit(World&, float, float) override { return marked; }
};

class SummonTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = summonThings();
    SummonSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    qor::things::GameData rules{
        "SummonDuration = 30 45 60;\nCharmSmallDuration = 20 20 20 20 20;\n"
        "CharmMediumDuration = 40 40 40 40 40;\nCharmLargeDuration = 60 60 60 60 60;\n"
        "ConfuseEnchantDuration = 90;\n"};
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
    ServerObject& make(std::string_view type, float x = 500, float y = 500) {
        ServerObject* o = w().spawnObject(things, type, w().frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player(float x = 500, float y = 500) {
        ServerObject& p = make("Hero", x, y);
        PlayerData& d = p.playerData.make();
        d.characterClass = 2;
        d.mana = 100;
        d.maxMana = 200;
        d.spellLevels.fill(3);
        p.health = p.maxHealth = 100;
        return p;
    }
    bool cast(std::uint32_t spell, ServerObject& caster, ServerObject* target, float x, float y,
              ServerObject* source = nullptr, std::int32_t level = 0) {
        Fight f = fight();
        w().updateGrid();
        return Spells::cast(f, spell, caster, target, level, source, x, y, nullptr);
    }
    // One frame of the lasting pass, then the frame moves on.
    void frame() {
        Fight f = fight();
        Spells::runLasting(f);
        ++w().frame;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            frame();
    }
    std::vector<ServerObject*> ofType(std::string_view type) {
        std::vector<ServerObject*> out;
        for (auto& [id, o] : w().objects)
            if (atomName(o.typeAtom) == type && !o.deleted)
                out.push_back(&o);
        return out;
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
    // The inform lines a player was sent, as "key/number".
    std::vector<std::string> informs(const ServerObject& p) const {
        std::vector<std::string> out;
        for (const OutgoingMessage& m : sim.world->clientMessages) {
            if (m.target != p.id || m.bytes.size() < 4 || m.bytes[0] != 0xA9 || m.bytes[1] != 15)
                continue;
            std::string key(m.bytes.begin() + 3, m.bytes.end());
            key.erase(std::find(key.begin(), key.end(), '\0'), key.end());
            out.push_back(key + "/" + std::to_string(m.bytes[2]));
        }
        return out;
    }
    static std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
        return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
    }
};

TEST_F(SummonTest, ArrivesAfterItsDelayFiftyUnitsTowardThePoint) {
    ServerObject& hero = player(500, 500);
    hero.facing = 64;
    ASSERT_TRUE(cast(SummonWolf, hero, nullptr, 500, 700));
    const DurationSpell& r = w().lastingSpells.records.front();
    EXPECT_FLOAT_EQ(r.spotX, 500);
    EXPECT_FLOAT_EQ(r.spotY, 550);
    EXPECT_EQ(r.endFrame, 145u); // a medium creature waits the second delay

    const auto shown = sent(0x7E);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].size(), 12u);
    EXPECT_EQ(u16(shown[0], 1), 500);
    EXPECT_EQ(u16(shown[0], 3), 550);
    EXPECT_EQ(u16(shown[0], 5), r.summonId);
    EXPECT_EQ(u16(shown[0], 7), static_cast<std::uint16_t>(things.find("Wolf") - things.types.data() + 1));
    EXPECT_EQ(shown[0][9], 64);
    EXPECT_EQ(u16(shown[0], 10), 45);

    frames(44); // frames 100 to 143: still on its way
    EXPECT_TRUE(ofType("Wolf").empty());
    frame(); // frame 144, the one before the time-out
    const auto wolves = ofType("Wolf");
    ASSERT_EQ(wolves.size(), 1u);
    EXPECT_FLOAT_EQ(wolves[0]->x, 500);
    EXPECT_FLOAT_EQ(wolves[0]->y, 550);
    EXPECT_EQ(wolves[0]->facing, 64);
    EXPECT_EQ(wolves[0]->ownerId, hero.id);
    EXPECT_TRUE(wolves[0]->monsterData->status & monster_status::SUMMONED);
    EXPECT_EQ(sounds(899).size(), 1u);
    frame();
    EXPECT_EQ(w().lastingSpells.count(), 0u);
    EXPECT_TRUE(sent(0x7F).empty()); // an arrival sends no cancel
}

TEST_F(SummonTest, ControlLimitAtTheStartAndOnArrival) {
    ServerObject& hero = player();
    // A summoned medium and a small creature (2 + 1): one more small fits, a medium does not.
    for (const char* type : {"Wolf", "Bat"}) {
        ServerObject& c = make(type, 600, 600);
        c.ownerId = hero.id;
        c.monsterData->status |= monster_status::SUMMONED;
    }
    EXPECT_FALSE(cast(SummonWolf, hero, nullptr, 520, 500));
    EXPECT_EQ(informs(hero), std::vector<std::string>{"Summon.c:CreatureControlFailed/30"});
    EXPECT_TRUE(sent(0x7E).empty());
    ASSERT_TRUE(cast(SummonBat, hero, nullptr, 520, 500));
    // Another creature joins the player during the delay: the bat no longer fits.
    ServerObject& late = make("Bat", 620, 600);
    late.ownerId = hero.id;
    late.monsterData->status |= monster_status::SUMMONED;
    frames(40);
    EXPECT_EQ(ofType("Bat").size(), 2u);
    EXPECT_EQ(informs(hero).back(), "Summon.c:CreatureControlFailed/30");
    EXPECT_EQ(sent(0x7F).size(), 1u);
    EXPECT_EQ(w().lastingSpells.count(), 0u);
}

TEST_F(SummonTest, ASecondSummonCancelsTheFirst) {
    ServerObject& hero = player();
    ASSERT_TRUE(cast(SummonBat, hero, nullptr, 540, 500));
    const std::uint16_t firstId = w().lastingSpells.records.front().summonId;
    frames(5);
    ASSERT_TRUE(cast(SummonWolf, hero, nullptr, 460, 500));
    const auto cancels = sent(0x7F);
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].size(), 3u);
    EXPECT_EQ(u16(cancels[0], 1), firstId);
    const auto aborts = sounds(900);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_FLOAT_EQ(aborts[0].x, 540);
    EXPECT_FLOAT_EQ(aborts[0].y, 500);
    EXPECT_EQ(w().lastingSpells.count(), 1u);
    frames(60);
    EXPECT_TRUE(ofType("Bat").empty());
    EXPECT_EQ(ofType("Wolf").size(), 1u);
}

TEST_F(SummonTest, StartRefusalsAndLostChances) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool knowsGuide;
        bool clear, marked;
        bool started;
        std::string inform;
        bool resultSent;
    };
    const Case cases[] = {
        {"plain", 0x2100, false, true, false, true, "", false},
        {"guides needed", 0x2300, false, true, false, false, "Summon.c:NeedGuideToSummon/26", false},
        {"guide known", 0x2300, true, true, false, true, "", false},
        {"quest needs guides", 0x1000, false, true, false, false, "Summon.c:NeedGuideToSummon/26", false},
        {"blocked line", 0x2100, false, false, false, false, "", true},
        {"marked tile", 0x2100, false, true, true, false, "", true},
    };
    for (const Case& c : cases) {
        SetUp();
        w().clientMessages.clear();
        w().soundEvents.clear();
        w().flags = c.flags;
        seams.clear = c.clear;
        seams.marked = c.marked;
        ServerObject& hero = player();
        hero.playerData->guideEntries[BatGuide] = c.knowsGuide ? 1 : 0;
        EXPECT_EQ(cast(SummonBat, hero, nullptr, 540, 500), c.started) << c.name;
        const auto told = informs(hero);
        EXPECT_EQ(told.empty() ? "" : told[0], c.inform) << c.name;
        bool result = false;
        for (const OutgoingMessage& m : w().clientMessages)
            result |= m.target == hero.id && m.bytes.size() >= 2 && m.bytes[0] == 0xA9 && m.bytes[1] == 0;
        EXPECT_EQ(result, c.resultSent) << c.name;
        EXPECT_EQ(sent(0x7E).size(), c.started ? 1u : 0u) << c.name;
        Fight f = fight();
        Spells::stopLastingOf(f, hero, 0);
        Spells::runLasting(f);
        // Only a summon shown on its way is called off.
        EXPECT_EQ(sent(0x7F).size(), c.started ? 1u : 0u) << c.name;
        EXPECT_EQ(sounds(900).size(), c.started ? 1u : 0u) << c.name;
    }
    // A glyph's summon makes nothing.
    ServerObject& hero = player();
    ServerObject& glyph = make("Glyph");
    EXPECT_FALSE(cast(SummonBat, hero, nullptr, 540, 500, &glyph));
}

TEST_F(SummonTest, DelayEndingWithoutTheGuideOrTheCaster) {
    w().flags = 0x2300;
    ServerObject& hero = player();
    hero.playerData->guideEntries[BatGuide] = 1;
    ASSERT_TRUE(cast(SummonBat, hero, nullptr, 540, 500));
    hero.playerData->guideEntries[BatGuide] = 0;
    frames(40);
    EXPECT_TRUE(ofType("Bat").empty());
    EXPECT_EQ(informs(hero), std::vector<std::string>{"Summon.c:NeedGuideToSummon/26"});
    EXPECT_EQ(sent(0x7F).size(), 1u);

    // A caster that dies during the delay makes nothing and sends the cancel.
    w().flags = 0x2100;
    ServerObject& other = player(700, 700);
    ASSERT_TRUE(cast(SummonBat, other, nullptr, 740, 700));
    frames(3);
    other.flags |= DEAD;
    frames(40);
    EXPECT_TRUE(ofType("Bat").empty());
    EXPECT_EQ(sent(0x7F).size(), 2u);
    EXPECT_EQ(w().lastingSpells.count(), 0u);
}

TEST_F(SummonTest, ACreatureCasterSummonsAtTheClearPoint) {
    ServerObject& ogre = make("Ogre", 300, 300);
    ASSERT_TRUE(cast(SummonBat, ogre, nullptr, 400, 300));
    EXPECT_FLOAT_EQ(w().lastingSpells.records.front().spotX, 400); // no 50-unit cut for creatures
    frames(30);
    const auto bats = ofType("Bat");
    ASSERT_EQ(bats.size(), 1u);
    EXPECT_FLOAT_EQ(bats[0]->x, 400);
    EXPECT_EQ(bats[0]->ownerId, ogre.id);

    // A blocked line summons at the caster.
    seams.clear = false;
    ASSERT_TRUE(cast(SummonWolf, ogre, nullptr, 400, 300));
    EXPECT_FLOAT_EQ(w().lastingSpells.records.front().spotX, 300);
}

class CharmTest : public SummonTest {
protected:
    ServerObject& hero() {
        ServerObject& h = player(500, 500);
        h.playerData->guideEntries[WolfGuide] = 1;
        h.playerData->guideEntries[BomberGuide] = 1;
        return h;
    }
};

TEST_F(CharmTest, TakesTheCreatureOverAfterItsDelay) {
    ServerObject& h = hero();
    ServerObject& wolf = make("Wolf", 600, 500);
    ASSERT_TRUE(cast(Charm, h, nullptr, 600, 500, nullptr, 2));
    const DurationSpell& r = w().lastingSpells.records.front();
    EXPECT_EQ(r.targetId, wolf.id);
    EXPECT_EQ(r.endFrame, 140u);
    EXPECT_TRUE(wolf.enchantments & (1u << enchant::CHARMING));
    EXPECT_EQ(wolf.enchantFrames[enchant::CHARMING], 41);
    EXPECT_EQ(sent(0x9E).size(), 1u); // the caster-to-creature effect
    frames(39);
    EXPECT_EQ(wolf.ownerId, 0u);
    frame();
    EXPECT_EQ(wolf.ownerId, h.id);
    EXPECT_FALSE(wolf.enchantments & (1u << enchant::CHARMING));
    EXPECT_TRUE(wolf.monsterData->status & monster_status::SUMMONED);
    EXPECT_TRUE(wolf.subclasses & monster_subclass::MONITOR);
    EXPECT_TRUE(wolf.subclasses & monster_subclass::MIGRATE);
    EXPECT_EQ(sent(0x6C).size(), 1u); // the player is told it gained the creature
    EXPECT_TRUE(sounds(16).empty());
}

TEST_F(CharmTest, BreaksBeyondItsRange) {
    ServerObject& h = hero();
    ServerObject& wolf = make("Wolf", 600, 500);
    ASSERT_TRUE(cast(Charm, h, nullptr, 600, 500));
    frames(5);
    // 280 between the outlines still holds; 302 breaks.
    w().placeObject(wolf, w().frame, 800, 500);
    frame();
    EXPECT_EQ(w().lastingSpells.records.front().ended, 0);
    w().placeObject(wolf, w().frame, 822, 500);
    frame();
    EXPECT_EQ(informs(h).back(), "Summon.c:CharmBrokenDistance/28");
    EXPECT_EQ(sounds(16).size(), 1u);
    frame();
    EXPECT_EQ(w().lastingSpells.count(), 0u);
    EXPECT_EQ(wolf.ownerId, 0u);
    EXPECT_FALSE(wolf.enchantments & (1u << enchant::CHARMING)); // the end lets go
}

TEST_F(CharmTest, RefusedCreatures) {
    struct Case {
        const char* name;
        const char* type;
        bool owned, neverControlled, guide;
        std::string inform;
    };
    const Case cases[] = {
        {"nothing near", nullptr, false, false, true, "Summon.c:CharmNoCreatureCloseEnough/35"},
        {"already ours", "Wolf", true, false, true, ""},
        {"not to be controlled", "Wolf", false, true, true, "Summon.c:CreatureNotCharmable/29"},
        {"no field guide index", "Ogre", false, false, true, "Summon.c:CreatureNotCharmable/29"},
        {"guide unknown", "Wolf", false, false, false, "Summon.c:NeedGuideToCharm/25"},
    };
    float x = 400;
    for (const Case& c : cases) {
        // Each case far from the others.
        x += 1000;
        w().soundEvents.clear();
        ServerObject& h = player(x, 500);
        h.playerData->guideEntries[WolfGuide] = c.guide ? 1 : 0;
        if (c.type) {
            ServerObject& creature = make(c.type, x + 100, 500);
            if (c.owned) {
                creature.ownerId = h.id;
                creature.monsterData->status |= monster_status::SUMMONED;
            }
            creature.monsterData->neverControlled = c.neverControlled ? 1 : 0;
        }
        EXPECT_FALSE(cast(Charm, h, nullptr, x + 100, 500)) << c.name;
        const auto told = informs(h);
        EXPECT_EQ(told.empty() ? "" : told[0], c.inform) << c.name;
        EXPECT_EQ(sounds(16).size(), 1u) << c.name;
        EXPECT_EQ(w().lastingSpells.records.front().targetId, 0u) << c.name;
    }
}

// What changes about the creature during the delay can still call the
// charm off: it is told, the caster hears the failure and the creature
// keeps its master and loses the charm.
TEST_F(CharmTest, ChangesDuringTheDelayCallItOff) {
    struct Case {
        const char* name;
        int atFrame; // frames after the cast the change is made
        bool neverControlled, ownedByCaster;
        std::string inform;
        int endsAfter; // frames after the cast the record has ended by
    };
    const Case cases[] = {
        {"marked not to be controlled", 5, true, false, "Summon.c:CreatureControlImpossible/34", 7},
        {"already the caster's", 5, false, true, "Summon.c:CreatureAlreadyOwned/29", 41},
    };
    float x = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x += 1000;
        w().soundEvents.clear();
        ServerObject& h = player(x, 500);
        h.playerData->guideEntries[WolfGuide] = 1;
        ServerObject& wolf = make("Wolf", x + 100, 500);
        ASSERT_TRUE(cast(Charm, h, nullptr, x + 100, 500, nullptr, 2));
        const std::uint32_t id = w().lastingSpells.records.front().id;
        frames(c.atFrame);
        if (c.neverControlled)
            wolf.monsterData->neverControlled = 1;
        if (c.ownedByCaster)
            wolf.ownerId = h.id;
        frames(c.endsAfter - c.atFrame);
        EXPECT_EQ(w().lastingSpells.find(id), nullptr);
        const auto told = informs(h);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), c.inform);
        EXPECT_EQ(sounds(16).size(), 1u);
        EXPECT_FALSE(wolf.enchantments & (1u << enchant::CHARMING));
        EXPECT_FALSE(wolf.monsterData->status & monster_status::SUMMONED);
    }
}

TEST_F(CharmTest, ABomberFailsOnlyWhenTheDelayEnds) {
    ServerObject& ogre = make("Ogre", 500, 500);
    ServerObject& hero = player(900, 900);
    ServerObject& bomber = make("Bomber", 560, 500);
    bomber.ownerId = hero.id; // a foe of the ogre
    ASSERT_TRUE(cast(Charm, ogre, &bomber, 560, 500));
    frames(19);
    EXPECT_EQ(w().lastingSpells.records.front().ended, 0);
    EXPECT_EQ(w().lastingSpells.records.front().targetId, bomber.id);
    EXPECT_EQ(w().lastingSpells.records.front().endFrame, 120u);
    frame();
    EXPECT_EQ(bomber.ownerId, hero.id);
    EXPECT_EQ(sounds(16).size(), 1u);
}

TEST_F(CharmTest, AGlyphsCharmOnlyConfuses) {
    ServerObject& h = hero();
    ServerObject& glyph = make("Glyph", 600, 600);
    ServerObject& wolf = make("Wolf", 600, 500);
    EXPECT_FALSE(cast(Charm, h, &wolf, 600, 500, &glyph, 3));
    EXPECT_TRUE(wolf.enchantments & (1u << enchant::CONFUSED));
    EXPECT_EQ(wolf.enchantFrames[enchant::CONFUSED], 90);
    EXPECT_EQ(wolf.enchantPower[enchant::CONFUSED], 3);
    EXPECT_FALSE(wolf.enchantments & (1u << enchant::CHARMING));
    frame();
    EXPECT_EQ(w().lastingSpells.count(), 0u);
    EXPECT_EQ(wolf.ownerId, 0u);
}

} // namespace
} // namespace qor::server
