#include "server/tests/spell_family_fixture.h"

#include "server/spells/channelled_spells.h"
#include "server/world/directions.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::server {
namespace {

using namespace object_flag;

constexpr std::uint32_t ChannelLife = 8;
constexpr std::uint32_t DrainMana = 22;
constexpr std::uint32_t Lightning = 24;
constexpr std::uint32_t GreaterHeal = 35;
constexpr std::uint32_t Plasma = 59;
constexpr std::uint32_t OblivionOrb = 0x4000000;

class ChannelledSpellsTest : public test::SpellFamilyTest {
protected:
    // A monster caster at (500, 500) looking at (560, 500).
    ServerObject& caster() {
        ServerObject& c = monster("Ghoul", 500, 500);
        c.facing = directionOf(60, 0);
        return c;
    }
    void passes(int n) {
        for (int i = 0; i < n; ++i)
            pass();
    }
};

enum class Upset { Nothing, Hurt, Moved };

TEST_F(ChannelledSpellsTest, EachStopsWhenItsCasterIsHurtOrMoves) {
    struct Case {
        std::uint32_t spell;
        Upset upset;
        bool stops;
    };
    const Case cases[] = {
        {DrainMana, Upset::Nothing, false},   {DrainMana, Upset::Hurt, true},    {DrainMana, Upset::Moved, true},
        {Lightning, Upset::Nothing, false},   {Lightning, Upset::Hurt, true},    {Lightning, Upset::Moved, true},
        {GreaterHeal, Upset::Nothing, false}, {GreaterHeal, Upset::Hurt, true},  {GreaterHeal, Upset::Moved, true},
        {Plasma, Upset::Nothing, false},      {Plasma, Upset::Moved, true},      {Plasma, Upset::Hurt, false},
        {ChannelLife, Upset::Nothing, false}, {ChannelLife, Upset::Hurt, false}, {ChannelLife, Upset::Moved, true},
    };
    for (const Case& c : cases) {
        w().lastingSpells.records.clear();
        ServerObject& wizard = caster();
        ServerObject& foe = player(560, 500);
        ServerObject& friendly = monster("Ghoul", 500, 540);
        friendly.health = 20;
        ServerObject* target = c.spell == ChannelLife ? &wizard : nullptr;
        const float tx = c.spell == GreaterHeal ? friendly.x : 0, ty = c.spell == GreaterHeal ? friendly.y : 0;
        ASSERT_TRUE(start(c.spell, &wizard, target, 2, 0, nullptr, tx, ty)) << c.spell;
        passes(3);
        ASSERT_TRUE(running(c.spell)) << c.spell;
        if (c.upset == Upset::Hurt)
            wizard.lastHurtFrame = w().frame;
        if (c.upset == Upset::Moved)
            wizard.x += 5;
        pass();
        EXPECT_EQ(running(c.spell), !c.stops) << c.spell << " upset " << static_cast<int>(c.upset);
        // What the spell did while it ran.
        if (c.spell == DrainMana) {
            EXPECT_LT(foe.playerData->mana, 100);
        }
        if (c.spell == Lightning || c.spell == Plasma) {
            EXPECT_LT(foe.health, 100) << c.spell;
        }
        if (c.spell == GreaterHeal) {
            EXPECT_GT(friendly.health, 20);
        }
        for (ServerObject* o : {&wizard, &foe, &friendly})
            o->flags |= DESTROYED;
    }
}

TEST_F(ChannelledSpellsTest, LightningHurtInItsFirstTwoFramesGoesOn) {
    ServerObject& wizard = caster();
    player(560, 500);
    ASSERT_TRUE(start(Lightning, &wizard, nullptr, 2, 30));
    pass();
    wizard.lastHurtFrame = w().frame;
    pass();
    EXPECT_TRUE(running(Lightning));
}

TEST_F(ChannelledSpellsTest, GreaterHealAtLevelOneHealsOneEveryOtherFrame) {
    ServerObject& healer = player(500, 500, 100);
    healer.health = 50;
    ASSERT_TRUE(start(GreaterHeal, &healer, nullptr, 1, 0, nullptr, 500, 500));
    std::vector<int> health;
    for (int i = 0; i < 6; ++i) {
        pass();
        health.push_back(healer.health);
    }
    EXPECT_EQ(health, (std::vector<int>{50, 51, 51, 52, 52, 53}));
    EXPECT_EQ(healer.playerData->mana, 94);
}

TEST_F(ChannelledSpellsTest, GreaterHealRefusesFoesAndMissingTargets) {
    ServerObject& healer = player(500, 500);
    ServerObject& foe = monster("Ghoul", 700, 500);
    EXPECT_FALSE(start(GreaterHeal, &healer, nullptr, 2, 0, nullptr, foe.x, foe.y));
    EXPECT_EQ(record(GreaterHeal)->targetId, foe.id);
    w().lastingSpells.records.clear();
    healer.flags |= DESTROYED;
    foe.flags |= DESTROYED;
    ServerObject& alone = player(3000, 3000);
    w().clientMessages.clear();
    EXPECT_FALSE(start(GreaterHeal, &alone, nullptr, 2, 0, nullptr, 3500, 3000));
    bool told = false;
    for (const OutgoingMessage& m : w().clientMessages)
        told |= m.target == alone.id &&
                std::string(m.bytes.begin(), m.bytes.end()).find("GreaterHealNoTarget") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(ChannelledSpellsTest, GlyphGreaterHealHealsTwentyOnceAndEnds) {
    ServerObject& wounded = monster("Ghoul", 600, 600);
    wounded.health = 10;
    ServerObject& glyph = make("Glyph", 600, 600);
    EXPECT_FALSE(start(GreaterHeal, nullptr, nullptr, 2, 0, &glyph, 600, 600));
    passes(3);
    EXPECT_EQ(wounded.health, 30);
}

TEST_F(ChannelledSpellsTest, ChannelLifeStopsAtFullManaAndKeepsTheLastPointOfHealth) {
    ServerObject& p = player(500, 500, 190);
    ASSERT_TRUE(start(ChannelLife, &p, &p, 2));
    std::vector<int> mana;
    for (int i = 0; i < 6; ++i) {
        pass();
        mana.push_back(p.playerData->mana);
    }
    EXPECT_EQ(mana, (std::vector<int>{193, 196, 199, 200, 200, 200}));
    EXPECT_EQ(p.health, 96);
    EXPECT_FALSE(running(ChannelLife));

    w().lastingSpells.records.clear();
    p.playerData->mana = 0;
    p.health = 3;
    ASSERT_TRUE(start(ChannelLife, &p, &p, 2));
    passes(5);
    EXPECT_EQ(p.health, 1);
    EXPECT_FALSE(running(ChannelLife));
}

TEST_F(ChannelledSpellsTest, DrainManaSources) {
    struct Case {
        const char* what;
        bool quest;
        bool obelisk;
        int sourceLeft;
        int drained;
    };
    // Level 2 drains 5 a frame; three frames.
    const Case cases[] = {
        {"obelisk outside a quest", false, true, 35, 15},
        {"obelisk in a quest", true, true, 50, 15},
        {"spellcasting monster", false, false, -1, 3},
    };
    for (const Case& c : cases) {
        w().lastingSpells.records.clear();
        w().flags = c.quest ? (w().flags | 0x1000) : (w().flags & ~0x1000u);
        ServerObject& p = player(500, 500, 0);
        ServerObject& source = c.obelisk ? make("Obelisk", 550, 500) : monster("Ghoul", 550, 500);
        if (c.obelisk)
            source.param = 50;
        else
            (source.monsterData ? *source.monsterData : source.monsterData.make()).status |=
                monster_status::CAN_CAST_SPELLS;
        ASSERT_TRUE(start(DrainMana, &p, nullptr, 2));
        passes(3);
        EXPECT_EQ(p.playerData->mana, c.drained) << c.what;
        if (c.obelisk) {
            EXPECT_EQ(source.param, c.sourceLeft) << c.what;
        }
        EXPECT_EQ(record(DrainMana)->targetId, source.id) << c.what;
        p.flags |= DESTROYED;
        source.flags |= DESTROYED;
    }
}

TEST_F(ChannelledSpellsTest, LightningSearchesUntilItsSearchTimePassesAfterTheLastHit) {
    ServerObject& p = player(500, 500, 100);
    p.facing = directionOf(60, 0);
    ServerObject& foe = monster("Ghoul", 560, 500);
    ASSERT_TRUE(start(Lightning, &p, nullptr, 2, 30));
    pass(); // hit at frame 100: 2 damage
    EXPECT_EQ(foe.health, 98);
    EXPECT_EQ(record(Lightning)->endFrame, 130u);
    EXPECT_EQ(p.playerData->mana, 99);
    foe.x = 5000; // out of range: no more hits
    while (w().frame < 130) {
        pass();
        ASSERT_TRUE(running(Lightning)) << w().frame;
    }
    pass();
    EXPECT_FALSE(running(Lightning));
    EXPECT_EQ(foe.health, 98);
}

TEST_F(ChannelledSpellsTest, PlasmaNeedsAnOrbAndEndsWithItsCharges) {
    ServerObject& p = player(500, 500, 100);
    p.facing = directionOf(60, 0);
    monster("Ghoul", 560, 500);
    EXPECT_FALSE(start(Plasma, &p, nullptr, 2, 40));

    w().lastingSpells.records.clear();
    ServerObject& staff = make("OrbStaff", 500, 500);
    staff.subclasses |= OblivionOrb;
    staff.casting = 1;
    staff.charges = 3;
    staff.maxCharges = 10;
    p.playerData->weaponId = staff.id;
    w().clientMessages.clear();
    ASSERT_TRUE(start(Plasma, &p, nullptr, 2, 40));
    EXPECT_EQ(record(Plasma)->staffId, staff.id);
    passes(2);
    EXPECT_TRUE(running(Plasma));
    pass();
    EXPECT_FALSE(running(Plasma));
    EXPECT_EQ(staff.charges, 0);
    std::vector<int> reported;
    for (const OutgoingMessage& m : w().clientMessages)
        if (m.target == p.id && m.bytes.size() == 5 && m.bytes[0] == 0x64)
            reported.push_back(m.bytes[3]);
    EXPECT_EQ(reported, (std::vector<int>{2, 1, 0}));
}

// A foe behind the caster is still burnt, but its hits no longer put off
// the search time: the spell ends by its time-out. One in front keeps it
// going.
TEST_F(ChannelledSpellsTest, PlasmaOnAFoeBehindEndsByItsTimeOut) {
    struct Case {
        const char* name;
        float foeOffset;
        bool runsOn;
    };
    const Case cases[] = {{"in front", 60, true}, {"behind", -60, false}};
    float x = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerObject& p = player(x, 500, 100);
        p.facing = directionOf(60, 0);
        ServerObject& staff = make("OrbStaff", x, 500);
        staff.subclasses |= OblivionOrb;
        p.playerData->weaponId = staff.id;
        ServerObject& foe = monster("Ghoul", x + c.foeOffset, 500);
        foe.health = foe.maxHealth = 5000;
        ASSERT_TRUE(start(Plasma, &p, nullptr, 2, 40));
        const std::uint32_t id = w().lastingSpells.records.front().id;
        passes(60);
        const DurationSpell* r = w().lastingSpells.find(id);
        EXPECT_EQ(r && !r->ended, c.runsOn);
        // Burnt on many frames either way, not just the first.
        EXPECT_LT(foe.health, 5000 - 5 * 20);
        x += 2000;
    }
}

TEST_F(ChannelledSpellsTest, NearestFoeSkipsFriendsTheUnseenSideAndTheDead) {
    ServerObject& viewer = caster();
    ServerObject& behind = player(450, 500);
    ServerObject& dead = player(520, 500);
    dead.flags |= DEAD;
    ServerObject& ahead = player(580, 500);
    monster("Ghoul", 530, 500); // a fellow monster: no foe
    w().updateGrid();
    Fight f = fight();
    EXPECT_EQ(Spells::nearestFoe(f, &viewer, false, viewer.x, viewer.y, 300), &ahead);
    EXPECT_EQ(Spells::nearestFoe(f, &viewer, true, viewer.x, viewer.y, 300), &behind);
    EXPECT_EQ(Spells::nearestFoe(f, &viewer, true, viewer.x, viewer.y, 40), nullptr);
}

} // namespace
} // namespace qor::server
