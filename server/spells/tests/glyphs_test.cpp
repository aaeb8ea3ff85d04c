#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/spells/glyphs.h"
#include "server/spells/spell_cast.h"
#include "server/spells/spell_requests.h"
#include "server/world/handler_atom.h"
#include "server/world/player_data.h"

#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;

constexpr std::uint32_t Blind = 3, Freeze = 32, DetonateGlyphs = 19, TriggerGlyph = 129;
constexpr std::uint32_t blindBit = 1u << 2, freezeBit = 1u << 25;

qor::things::ThingDb glyphThings(bool withBomber = true) {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 10", "CREATE = MonsterCreate"});
    if (withBomber)
        b.addTypeOfClass("Bomber", "MONSTER",
                         {"SUBCLASS = BOMBER", "HEALTH = 10", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Arrow", "MISSILE", {"SPEED = 32", "EXTENT = CENTER"});
    b.addType("Glyph", {"INIT = GlyphInit", "EXTENT = CENTER"});
    b.addSpell(Blind, 5).flags = 0x1000000;
    b.addSpell(Freeze, 5).flags = 0x1000000 | 0x1; // cast only at a unit that stepped on the glyph
    for (std::uint32_t id : {spellGlyph, DetonateGlyphs, TriggerGlyph})
        b.addSpell(id, 5).flags = 0x1000000;
    b.addWall("Stone", 1, 0);
    return b.parsed();
}

// Records the ability question; Tread Lightly runs for the units listed.
class GlyphSeams : public SeamOverrides {
public:
    std::vector<std::uint32_t> treadingLightly;
    bool abilityActive(World&, const ServerObject& unit, std::uint32_t ability) override {
        return ability == 4 &&
               std::find(treadingLightly.begin(), treadingLightly.end(), unit.id) != treadingLightly.end();
    }
};

class GlyphsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = glyphThings();
    qor::things::GameData rules{"MaxTrapCount = 2;\nMaxBomberCount = 1;\nGlyphRange = 200;\n"};
    GlyphSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }

    void SetUp() override {
        w().gameData = &rules;
        w().wallMaterialFlags = {1};
    }
    Fight fight() {
        Fight f = sim.fight(w().frame);
        f.things = &things;
        return f;
    }
    ServerObject& make(std::string_view type, float x, float y) {
        ServerObject* o = w().spawnObject(things, type, w().frame, x, y);
        EXPECT_NE(o, nullptr) << type;
        w().updateGrid();
        return *o;
    }
    ServerObject& player(std::uint8_t characterClass, float x = 500, float y = 500, bool anyClass = false) {
        ServerObject& p = make("Hero", x, y);
        PlayerData& pd = p.playerData.make();
        pd.characterClass = characterClass;
        pd.allClasses = anyClass ? 1 : 0;
        pd.spellLevels[Blind] = pd.spellLevels[Freeze] = 2;
        return p;
    }
    SpellCaster& queue(const ServerObject& p, std::vector<std::uint32_t> spells) {
        SpellCaster& state = w().spellCasters[p.id];
        state.queuedSpells = {};
        std::copy(spells.begin(), spells.end(), state.queuedSpells.begin());
        state.queuedCount = static_cast<std::uint8_t>(spells.size());
        return state;
    }
    // A glyph on the ground holding the spells, owned by `owner`.
    ServerObject& glyph(float x, float y, ServerObject* owner, std::vector<std::uint32_t> spells = {Blind}) {
        ServerObject& g = make("Glyph", x, y);
        EXPECT_TRUE(g.glyphData);
        if (owner)
            g.ownerId = owner->id;
        std::copy(spells.begin(), spells.end(), g.glyphData->spells.begin());
        g.glyphData->spellCount = static_cast<std::uint8_t>(spells.size());
        g.glyphData->pointX = x;
        g.glyphData->pointY = y;
        return g;
    }
    ServerObject* onlyGlyph() {
        ServerObject* found = nullptr;
        for (auto& [id, o] : w().objects)
            if (atomIs(o.typeAtom, "Glyph"))
                found = &o;
        return found;
    }
    bool gone(const ServerObject& o) const { return o.deleted && o.destroyed(); }
    std::size_t pointMessages(std::uint8_t code) const {
        std::size_t n = 0;
        for (const OutgoingMessage& m : sim.world->clientMessages)
            n += m.bytes.size() == 5 && m.bytes[0] == code;
        return n;
    }
    bool told(const ServerObject& p, std::uint32_t code) const {
        for (const OutgoingMessage& m : sim.world->clientMessages)
            if (m.target == p.id &&
                m.bytes == std::vector<std::uint8_t>{0xA9, 0, static_cast<std::uint8_t>(code), 0, 0, 0})
                return true;
        return false;
    }
    bool heard(std::uint32_t sound) const {
        for (const SoundEvent& e : sim.world->soundEvents)
            if (e.sound == sound)
                return true;
        return false;
    }
};

TEST_F(GlyphsTest, AWizardsGlyphHoldsTheQueuedSpellsThatExist) {
    ServerObject& wizard = player(1);
    wizard.facing = 64;
    SpellCaster& state = queue(wizard, {Blind, 77, Freeze}); // 77 has no record here
    w().frame = 300;
    Fight f = fight();
    ASSERT_TRUE(Spells::castGlyph(f, wizard, wizard, 640, 480));
    ServerObject* g = onlyGlyph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ownerId, wizard.id);
    EXPECT_EQ(g->holderId, 0u);
    EXPECT_TRUE(g->hasFlag(ACTIVE));
    EXPECT_EQ(g->createdFrame, 300u);
    EXPECT_EQ(g->facing, 64);
    EXPECT_EQ(g->x, 500.0f);
    EXPECT_EQ(g->glyphData->spellCount, 2);
    EXPECT_EQ(g->glyphData->spells[0], Blind);
    EXPECT_EQ(g->glyphData->spells[1], Freeze);
    EXPECT_EQ(g->glyphData->pointX, 640.0f);
    EXPECT_EQ(g->glyphData->pointY, 480.0f);
    EXPECT_EQ(state.queuedCount, 0);
    EXPECT_EQ(wizard.playerData->trapCount, 1u);
}

TEST_F(GlyphsTest, TrapLimitsAndWhoseGlyphsCount) {
    struct Case {
        std::uint8_t characterClass;
        bool anyClass;
        std::uint32_t countAfter;
    };
    // A warrior with every class's rights counts like a wizard; a conjurer's
    // glyphs ride on bombers and never count.
    for (const Case c : {Case{1, false, 1}, Case{0, true, 1}, Case{2, false, 0}, Case{0, false, 0}}) {
        ServerObject& p = player(c.characterClass, 500, 500, c.anyClass);
        queue(p, {Blind});
        Fight f = fight();
        ASSERT_TRUE(Spells::castGlyph(f, p, p, 0, 0)) << int(c.characterClass);
        EXPECT_EQ(p.playerData->trapCount, c.countAfter) << int(c.characterClass) << c.anyClass;
    }

    ServerObject& wizard = player(1);
    wizard.playerData->trapCount = 2;
    queue(wizard, {Blind});
    Fight f = fight();
    EXPECT_FALSE(Spells::castGlyph(f, wizard, wizard, 0, 0));
    EXPECT_TRUE(told(wizard, spell_result::TooManyGlyphs));
    wizard.playerData->trapCount = 0;
    queue(wizard, {});
    EXPECT_FALSE(Spells::castGlyph(f, wizard, wizard, 0, 0));
    EXPECT_TRUE(told(wizard, spell_result::CantCastGlyph));

    // A creature's Glyph spell does nothing and is no failure.
    ServerObject& ghoul = make("Ghoul", 100, 100);
    const std::size_t before = w().objects.size();
    EXPECT_TRUE(Spells::castGlyph(f, ghoul, ghoul, 0, 0));
    EXPECT_EQ(w().objects.size(), before);
}

TEST_F(GlyphsTest, ABomberCarriesItsConjurersGlyph) {
    ServerObject& conjurer = player(2);
    queue(conjurer, {Blind, Freeze});
    Fight f = fight();
    ASSERT_TRUE(Spells::castGlyph(f, conjurer, conjurer, 700, 500));
    ServerObject* bomber = nullptr;
    for (auto& [id, o] : w().objects)
        if (atomIs(o.typeAtom, "Bomber"))
            bomber = &o;
    ASSERT_NE(bomber, nullptr);
    EXPECT_EQ(bomber->ownerId, conjurer.id);
    const float dx = bomber->x - 500, dy = bomber->y - 500;
    EXPECT_LE(dx * dx + dy * dy, 50.0f * 50.0f + 0.01f);
    ServerObject* g = onlyGlyph();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->holderId, bomber->id);
    EXPECT_EQ(g->ownerId, bomber->id);
    EXPECT_EQ(bomber->inventory, std::vector<std::uint32_t>{g->id});
    EXPECT_EQ(g->glyphData->spellCount, 2);
    EXPECT_TRUE(heard(367));
    EXPECT_EQ(conjurer.playerData->trapCount, 0u);

    // One bomber is the limit here.
    queue(conjurer, {Blind});
    EXPECT_FALSE(Spells::castGlyph(f, conjurer, conjurer, 700, 500));
    EXPECT_TRUE(told(conjurer, spell_result::TooManyGlyphs));

    // Set off, the glyph leaves the bomber and casts for the conjurer.
    ServerObject& ghoul = make("Ghoul", bomber->x + 30, bomber->y);
    Spells::springGlyph(f, *g, &ghoul);
    EXPECT_TRUE(gone(*g));
    EXPECT_EQ(g->holderId, 0u);
    EXPECT_TRUE(bomber->inventory.empty());
    EXPECT_TRUE(ghoul.enchantments & blindBit);
    EXPECT_TRUE(ghoul.enchantments & freezeBit);
}

TEST(GlyphsWithoutBomber, ABomberThatCannotBeMadeStillUsesTheSpells) {
    qor::things::ThingDb things = glyphThings(false);
    Simulation sim{things, testOptions()};
    World& w = *sim.world;
    const qor::things::GameData rules{"MaxTrapCount = 2;\nMaxBomberCount = 1;\n"};
    w.gameData = &rules;
    ServerObject& conjurer = *w.spawnObject(things, "Hero", 0, 500, 500);
    conjurer.playerData.make().characterClass = 2;
    SpellCaster& state = w.spellCasters[conjurer.id];
    state.queuedSpells[0] = Blind;
    state.queuedCount = 1;
    Fight f = sim.fight(0);
    f.things = &things;
    const std::size_t before = w.objects.size();
    EXPECT_TRUE(Spells::castGlyph(f, conjurer, conjurer, 0, 0));
    EXPECT_EQ(w.objects.size(), before);
    EXPECT_EQ(state.queuedCount, 0);
    EXPECT_TRUE(
        std::any_of(w.soundEvents.begin(), w.soundEvents.end(), [](const SoundEvent& e) { return e.sound == 367; }));
}

TEST_F(GlyphsTest, ASpellForAUnitOnTheGlyphIsSkippedWithoutOne) {
    ServerObject& wizard = player(1, 100, 100);
    ServerObject& stepper = make("Ghoul", 500, 500);
    ServerObject& bystander = make("Ghoul", 800, 500);

    ServerObject& stepped = glyph(500, 500, &wizard, {Blind, Freeze});
    wizard.playerData->trapCount = 2;
    Fight f = fight();
    Spells::springGlyph(f, stepped, &stepper);
    EXPECT_TRUE(gone(stepped));
    EXPECT_EQ(stepper.enchantments & (blindBit | freezeBit), blindBit | freezeBit);
    EXPECT_EQ(stepped.glyphData->target[0], stepper.id);
    EXPECT_EQ(wizard.playerData->trapCount, 1u);
    EXPECT_EQ(pointMessages(0x81), 1u);
    EXPECT_TRUE(heard(40));

    // Triggered from afar, it finds the nearest foe and skips Freeze.
    ServerObject& far = glyph(800, 560, &wizard, {Blind, Freeze});
    ASSERT_TRUE(Spells::cast(f, TriggerGlyph, wizard, nullptr, 1, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(gone(far));
    EXPECT_EQ(far.glyphData->target[0], bystander.id);
    EXPECT_EQ(bystander.enchantments & (blindBit | freezeBit), blindBit);
    EXPECT_EQ(wizard.playerData->trapCount, 0u);

    // Nothing left to trigger: the spell fails with the failure sound.
    w().soundEvents.clear();
    EXPECT_FALSE(Spells::cast(f, TriggerGlyph, wizard, nullptr, 1, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(heard(soundSpellFailed));
    // A glyph already set off does nothing when sprung again.
    bystander.enchantments = 0;
    Spells::springGlyph(f, far, nullptr);
    EXPECT_EQ(bystander.enchantments, 0u);
}

TEST_F(GlyphsTest, TriggerPicksTheNearestOwnGlyphOnTheGround) {
    ServerObject& wizard = player(1, 100, 100);
    ServerObject& other = player(1, 900, 900);
    ServerObject& farOwn = glyph(400, 100, &wizard);
    ServerObject& nearOthers = glyph(120, 100, &other);
    ServerObject& nearOwn = glyph(200, 100, &wizard);
    Fight f = fight();
    ASSERT_TRUE(Spells::triggerNearestGlyph(f, wizard));
    EXPECT_TRUE(gone(nearOwn));
    EXPECT_FALSE(farOwn.deleted);
    EXPECT_FALSE(nearOthers.deleted);
}

TEST_F(GlyphsTest, GlyphsInReachChainOnALaterFrame) {
    struct Case {
        float distance;
        bool wallBetween;
        bool chains;
    };
    for (const Case c : {Case{90, false, true}, Case{110, false, false}, Case{90, true, false}}) {
        Simulation local{things, testOptions(1, &seams)};
        World& lw = *local.world;
        lw.gameData = &rules;
        lw.wallMaterialFlags = {1};
        if (c.wallBetween) {
            WallCell& cell = *lw.makeWallCell(10, 10).first; // x 230 to 253 on the row y 230 to 253
            cell.facing = 1;
        }
        ServerObject& a = *lw.spawnObject(things, "Glyph", 0, 200, 241);
        ServerObject& b = *lw.spawnObject(things, "Glyph", 0, 200 + c.distance, 241);
        lw.updateGrid();
        Fight f = local.fight(lw.frame);
        f.things = &things;
        Spells::springGlyph(f, a, nullptr);
        EXPECT_TRUE(gone(a));
        EXPECT_FALSE(b.deleted) << "not in the same frame";
        EXPECT_EQ(b.updateAtom == handlerAtom("GlyphChainUpdate"), c.chains) << c.distance;
        const std::uint32_t second = b.id;
        local.step();
        const ServerObject* after = lw.objectById(second);
        const bool sprung = !after || after->destroyed();
        EXPECT_EQ(sprung, c.chains) << c.distance << (c.wallBetween ? " behind a wall" : "");
    }
}

TEST_F(GlyphsTest, WhoSetsAGlyphOff) {
    ServerObject& wizard = player(1, 100, 100);
    ServerObject& rival = player(1, 900, 900);
    ServerObject& ghoul = make("Ghoul", 300, 300);
    ServerObject& pet = make("Ghoul", 320, 300);
    pet.ownerId = wizard.id;
    ServerObject& g = glyph(300, 300, &wizard);

    EXPECT_TRUE(Spells::glyphTriggeredBy(w(), g, ghoul));
    EXPECT_TRUE(Spells::glyphTriggeredBy(w(), g, rival));
    EXPECT_FALSE(Spells::glyphTriggeredBy(w(), g, wizard));
    EXPECT_FALSE(Spells::glyphTriggeredBy(w(), g, pet));
    seams.treadingLightly = {ghoul.id};
    EXPECT_FALSE(Spells::glyphTriggeredBy(w(), g, ghoul));
    seams.treadingLightly.clear();

    w().flags |= world_flag::CoopTeams;
    EXPECT_FALSE(Spells::glyphTriggeredBy(w(), g, rival));
    EXPECT_TRUE(Spells::glyphTriggeredBy(w(), g, ghoul));
    w().flags &= ~world_flag::CoopTeams;

    w().flags |= world_flag::Solo;
    const auto players = w().playerObjects();
    ASSERT_FALSE(players->empty());
    players->front()->flags |= NO_UPDATE;
    EXPECT_FALSE(Spells::glyphTriggeredBy(w(), g, ghoul));
}

TEST_F(GlyphsTest, DetonateSetsOffTheSidesGlyphsInReach) {
    ServerObject& wizard = player(1, 500, 241);
    ServerObject& rival = player(1, 2000, 2000);
    WallCell& cell = *w().makeWallCell(16, 10).first; // x 368 to 391
    cell.facing = 1;
    ServerObject& own1 = glyph(600, 241, &wizard);
    ServerObject& own2 = glyph(500, 400, &wizard);
    ServerObject& behindWall = glyph(300, 241, &wizard);
    ServerObject& tooFar = glyph(850, 241, &wizard);
    ServerObject& rivals = glyph(550, 300, &rival);
    ServerObject& ownerless = glyph(520, 260, nullptr);
    Fight f = fight();
    EXPECT_TRUE(Spells::cast(f, DetonateGlyphs, wizard, nullptr, 1, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(gone(own1));
    EXPECT_TRUE(gone(own2));
    EXPECT_FALSE(behindWall.deleted);
    EXPECT_FALSE(tooFar.deleted);
    EXPECT_FALSE(rivals.deleted);
    EXPECT_FALSE(ownerless.deleted) << "a player's side owns no ownerless glyph";

    // A creature's detonation takes the ownerless ones too.
    ServerObject& ghoul = make("Ghoul", 520, 250);
    EXPECT_TRUE(Spells::detonateGlyphs(f, ghoul, ghoul));
    EXPECT_TRUE(gone(ownerless));
    EXPECT_FALSE(rivals.deleted);
}

TEST_F(GlyphsTest, DetonateStopsAtAGlyphThatCannotGoOff) {
    ServerObject& wizard = player(1, 500, 500);
    ServerObject& inert = glyph(520, 500, &wizard);
    inert.flags |= DESTROYED; // destroyed but not yet marked for removal
    ServerObject& live = glyph(540, 500, &wizard);
    Fight f = fight();
    EXPECT_TRUE(Spells::detonateGlyphs(f, wizard, wizard));
    EXPECT_TRUE(gone(live));
    EXPECT_FALSE(inert.deleted);
}

TEST_F(GlyphsTest, AUnitLeavingTakesItsGlyphsCreaturesAndMissiles) {
    struct Case {
        std::uint8_t characterClass;
        bool anyClass;
        bool glyphsGo, creaturesGo;
    };
    for (const Case c : {Case{1, false, true, false}, Case{2, false, false, true}, Case{0, true, true, true},
                         Case{0, false, false, false}}) {
        ServerObject& p = player(c.characterClass, 100, 100, c.anyClass);
        ServerObject& g = glyph(200, 100, &p);
        ServerObject& bomber = make("Bomber", 300, 100);
        bomber.ownerId = p.id;
        bomber.monsterData->status |= monster_status::SUMMONED;
        ServerObject& carried = glyph(300, 100, &bomber);
        carried.holderId = bomber.id;
        bomber.inventory.push_back(carried.id);
        ServerObject& arrow = make("Arrow", 150, 100);
        arrow.ownerId = p.id;
        ServerObject& othersArrow = make("Arrow", 150, 120);

        Fight f = fight();
        w().seams->spell->removeOwnedObjects(f, p);
        const std::string label = std::to_string(c.characterClass) + (c.anyClass ? " any" : "");
        EXPECT_EQ(gone(g), c.glyphsGo) << label;
        EXPECT_EQ(gone(bomber), c.creaturesGo) << label;
        EXPECT_EQ(carried.deleted != 0, c.creaturesGo) << label;
        EXPECT_TRUE(gone(arrow)) << label;
        EXPECT_FALSE(othersArrow.deleted) << label;
    }
}

// The glyphs a wizard loses (leaving play as an observer, or at his lives'
// end) leave his limit with him: at the limit before, he lays glyphs again.
TEST_F(GlyphsTest, GlyphsTakenAwayNoLongerCountAgainstTheLimit) {
    ServerObject& wizard = player(1, 100, 100);
    Fight f = fight();
    for (int i = 0; i < 2; ++i) {
        queue(wizard, {Blind});
        ASSERT_TRUE(Spells::castGlyph(f, wizard, wizard, 0, 0));
    }
    queue(wizard, {Blind});
    EXPECT_FALSE(Spells::castGlyph(f, wizard, wizard, 0, 0));
    EXPECT_EQ(wizard.playerData->trapCount, 2u);

    w().seams->spell->removeOwnedObjects(f, wizard);
    EXPECT_EQ(wizard.playerData->trapCount, 0u);
    queue(wizard, {Blind});
    EXPECT_TRUE(Spells::castGlyph(f, wizard, wizard, 0, 0));
    EXPECT_EQ(wizard.playerData->trapCount, 1u);
}

} // namespace
} // namespace qor::server
