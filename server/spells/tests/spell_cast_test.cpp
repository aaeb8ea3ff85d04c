#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/items/inventory.h"
#include "server/spells/lasting_spells.h"
#include "server/spells/spell_cast.h"
#include "server/spells/spell_operations.h"
#include "server/spells/spell_requests.h"
#include "server/world/player_data.h"

#include "qor/core/rounding.h"
#include "qor/core/tests/rounding_mode.h"
#include "qor/tables/game_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

constexpr std::uint32_t Haste = 36;
constexpr std::uint32_t Stun = 74;
constexpr std::uint32_t Fireball = 27;
constexpr std::uint32_t Fist = 29;
constexpr std::uint32_t MagicMissile = 50;
constexpr std::uint32_t CleansingFlame = 10;
constexpr std::uint32_t ManaFlame = 11;
constexpr std::uint32_t Counterspell = 13;
constexpr std::uint32_t CurePoison = 14;
constexpr std::uint32_t LesserHeal = 41;
constexpr std::uint32_t Lock = 44;
constexpr std::uint32_t Mark = 45;
constexpr std::uint32_t Confuse = 12;
constexpr std::uint32_t Fear = 26;
constexpr std::uint32_t Invisibility = 39;
constexpr std::uint32_t Offensive = 16; // death ray: hostile
constexpr std::uint32_t CreaturesOnly = 3;
constexpr std::uint32_t InMagicMissile = 60;

qor::things::ThingDb castThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 100", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ghoul", "MONSTER", {"HEALTH = 50", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Ogre", "MONSTER", {"HEALTH = 200", "EXTENT = CIRCLE 20", "MASS = 2"});
    b.addTypeOfClass("Barrel", "OBSTACLE", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    b.addType("ImaginaryCaster");
    b.addType("Glyph");
    for (const char* t : {"Fireball", "StrongFireball", "TitanFireball"})
        b.addTypeOfClass(t, "MISSILE", {"SPEED = 64", "EXTENT = CIRCLE 5"});
    for (const char* t : {"SmallFist", "MediumFist", "LargeFist", "Meteor", "MeteorShower", "ToxicCloud", "MediumFlame",
                          "ScorchMarkFloorMediumA", "TelekinesisHand", "ArachnaphobiaFocus"})
        b.addType(t);
    for (const char* t : {"TeleportGlyph1", "TeleportGlyph2", "TeleportGlyph3", "TeleportGlyph4"})
        b.addType(t);
    b.addTypeOfClass("MagicMissile", "MISSILE", {"SPEED = 320", "EXTENT = CENTER"});
    b.addTypeOfClass(
        "Magic", "MISSILE",
        {"SUBCLASS = MISSILE_COUNTERSPELL", "SPEED = 96", "EXTENT = CENTER", "COLLIDE = SpellProjectileCollide"});
    b.addTypeOfClass("DeathBall", "MISSILE", {"SUBCLASS = MISSILE_COUNTERSPELL", "EXTENT = CIRCLE 8"});
    b.addTypeOfClass("DeathBallFragment", "MISSILE", {"SPEED = 128", "EXTENT = CENTER"});
    b.addTypeOfClass("Pixie", "MISSILE", {"EXTENT = CIRCLE 3"});
    for (const char* t :
         {"SmallFlameCleanse", "MediumFlameCleanse", "FlameCleanse", "LargeFlameCleanse", "SmallBlueFlameCleanse",
          "MediumBlueFlameCleanse", "BlueFlameCleanse", "LargeBlueFlameCleanse"})
        b.addTypeOfClass(t, "FIRE", {"EXTENT = CIRCLE 7.9"});
    b.addSpell(Haste, 10);
    b.addSpell(Fireball, 30).castSound = "FireballCast";
    b.addSpell(MagicMissile, 15);
    b.addSpell(Counterspell, 20);
    b.addSpell(CurePoison, 25);
    b.addSpell(Confuse, 10).flags = 0x40000;
    b.addSpell(Fear, 10);
    b.addSpell(Offensive, 10).flags = 0x20;
    b.addSpell(CreaturesOnly, 10).flags = 0x80;
    b.addSpell(InMagicMissile, 10).flags = 0x4;
    b.addSpell(75, 10).flags = 0x40000; // a summon that can be countered
    // What a fumble knocks loose.
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
    b.addTypeOfClass("StaffWooden", "WAND", {"SUBCLASS = STAFF"});
    b.addTypeOfClass("SteelShield", "ARMOR", {"SUBCLASS = SHIELD"});
    b.addTypeOfClass("SteelHelm", "ARMOR", {"SUBCLASS = HELMET"});
    b.addTypeOfClass("Apple", "FOOD", {"SUBCLASS = APPLE"});
    b.addTypeOfClass("Npc", "MONSTER", {"SUBCLASS = NPC", "HEALTH = 50", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("Bomber", "MONSTER", {"SUBCLASS = BOMBER", "HEALTH = 50", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("GameBall", "OBSTACLE", {"UPDATE = BallUpdate", "EXTENT = CIRCLE 8", "MASS = 1"});
    return b.parsed();
}

class CastSeams : public SeamOverrides {
public:
    bool clear = true;
    std::vector<std::uint32_t> collidedWithNothing;
    std::vector<std::uint32_t> masks; // the wall masks the ray tests asked for
    bool traceRay(World&, std::uint32_t mask, float, float, float, float) override {
        masks.push_back(mask);
        return clear;
    }
    void collideWithNothing(Fight&, ServerObject& missile) override { collidedWithNothing.push_back(missile.id); }
    // Lasting spells started without their own start checks, so that a cast
    // shows only what the cast switch does.
    bool switchOnly = false;
    int lastingBegin(Fight& f, DurationSpell& r) override { return switchOnly ? 0 : LastingRules::lastingBegin(f, r); }
};

class SpellCastTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = castThings();
    CastSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    qor::things::GameData rules{
        "HasteEnchantDuration = 300;\nConfuseEnchantDuration = 90;\nFearEnchantDuration = 60;\n"
        "StunEnchantDuration = 45;\nFireballSpeedCoeff = 1 1.5 2 2.5 3;\nMagicMissileCount = 2 3 4 5 6;\n"
        "CounterspellRange = 200;\nLesserHealAmount = 15;\nPlasmaSearchTime = 40;\n"
        "InvisibilityEnchantDuration = 100;\n"};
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
    ServerObject& player(std::uint8_t characterClass = 1, float x = 500, float y = 500) {
        ServerObject& p = make("Hero", x, y);
        PlayerData& d = p.playerData.make();
        d.characterClass = characterClass;
        d.mana = 100;
        d.maxMana = 200;
        d.spellLevels.fill(3);
        p.health = p.maxHealth = 100;
        return p;
    }
    bool cast(std::uint32_t spell, ServerObject& caster, ServerObject* target, std::int32_t level = 0,
              ServerObject* source = nullptr, float x = 900, float y = 900, const CastOptions& options = {}) {
        Fight f = fight();
        w().updateGrid();
        return Spells::cast(f, spell, caster, target, level, source, x, y, nullptr, options);
    }
    std::vector<ServerObject*> ofType(std::string_view type) {
        std::vector<ServerObject*> out;
        for (auto& [id, o] : w().objects)
            if (atomIs(o.typeAtom, std::string(type).c_str()) && !o.deleted)
                out.push_back(&o);
        return out;
    }
    std::size_t sounds(std::uint32_t id) const {
        std::size_t n = 0;
        for (const SoundEvent& e : sim.world->soundEvents)
            n += e.sound == id;
        return n;
    }
    // The string-table keys told to a player (without a string table the
    // text sent is the key itself).
    std::vector<std::string> informs(const ServerObject& p) const {
        static const char* keys[] = {"ExecSpel.c:TooManyFists",  "mmissile.c:TooManyMissiles",
                                     "plyrspel.c:TooManySpells", "ExecSpel.c:PoisonCure",
                                     "ExecSpel.c:PoisonClean",   "ExecSpel.c:DoorAlreadyLocked"};
        std::vector<std::string> out;
        for (const OutgoingMessage& m : sim.world->clientMessages) {
            if (m.target != p.id)
                continue;
            for (const char* key : keys) {
                std::vector<std::uint8_t> wide;
                for (const char* c = key; *c; ++c) {
                    wide.push_back(static_cast<std::uint8_t>(*c));
                    wide.push_back(0);
                }
                const std::string_view narrow(key);
                if (std::search(m.bytes.begin(), m.bytes.end(), wide.begin(), wide.end()) != m.bytes.end() ||
                    std::search(m.bytes.begin(), m.bytes.end(), narrow.begin(), narrow.end()) != m.bytes.end())
                    out.emplace_back(key);
            }
        }
        return out;
    }
};

TEST_F(SpellCastTest, LevelsAreTheCastersOwnAndClamped) {
    ServerObject& wizard = player();
    ServerObject& imaginary = make("ImaginaryCaster");
    struct Case {
        ServerObject* caster;
        std::int32_t level;
        std::uint8_t power;
    };
    const Case cases[] = {{&wizard, 0, 3},  {&imaginary, 0, 1}, {&wizard, 9, 5},
                          {&wizard, -4, 1}, {&wizard, 2, 2},    {&wizard, 5, 5}};
    for (const Case& c : cases) {
        ServerObject& target = make("Ghoul");
        ASSERT_TRUE(cast(Haste, *c.caster, &target, c.level)) << c.level;
        EXPECT_EQ(target.enchantPower[enchant::HASTED], c.power) << c.level;
        EXPECT_EQ(target.enchantFrames[enchant::HASTED], 300) << c.level;
    }
}

TEST_F(SpellCastTest, EverySpellIdIsDispatched) {
    seams.switchOnly = true;
    ServerObject& caster = player();
    const std::set<std::uint32_t> quietFailures{0, 117, 118, 119, 120, 121};
    const std::set<std::uint32_t> quietSuccesses{6, 7, 18, 20, 25, 30, 57, 63, 73, 79, 134, 135, 136};
    const std::map<std::uint32_t, std::uint32_t> timed{{21, 70}, {24, 30}, {43, 30}, {28, 90}, {31, 20}, {59, 40}};
    std::set<std::uint32_t> lasting{4, 8, 9, 22, 35, 51, 54, 56, 67, 115, 116, 122, 123, 124, 125, 126, 132};
    for (std::uint32_t s = 75; s <= 114; ++s)
        if (s != 79)
            lasting.insert(s);
    for (std::uint32_t spell = 0; spell <= 136; ++spell) {
        ServerObject& target = make("Ghoul", 560, 500);
        const std::size_t records = w().lastingSpells.count();
        const std::uint32_t lastId = w().lastingSpells.counter;
        const std::size_t fizzles = sounds(soundSpellFailed);
        const bool result = cast(spell, caster, &target);
        if (quietFailures.count(spell)) {
            EXPECT_FALSE(result) << spell;
            EXPECT_EQ(sounds(soundSpellFailed), fizzles + (spell != 0 ? 1 : 0)) << spell;
        }
        if (quietSuccesses.count(spell)) {
            EXPECT_TRUE(result) << spell;
            EXPECT_EQ(w().lastingSpells.count(), records) << spell;
        }
        if (lasting.count(spell) || timed.count(spell)) {
            // The per-spell starts are left out here (their own tests hold
            // them), so every lasting record is made and the cast works.
            EXPECT_TRUE(result) << spell;
            ASSERT_EQ(w().lastingSpells.counter, lastId + 1) << spell;
            const DurationSpell& made = w().lastingSpells.records.front();
            EXPECT_EQ(made.spell, spell);
            const bool onTarget = spell == 51 || spell == 54 || spell == 67;
            EXPECT_EQ(made.casterId, onTarget ? target.id : caster.id) << spell;
            const auto it = timed.find(spell);
            // The Wall's own start sets its time by the level.
            const std::uint32_t frames = spell == 132        ? 9000u + 1800u * static_cast<std::uint32_t>(made.level)
                                         : it == timed.end() ? 0u
                                                             : it->second;
            EXPECT_EQ(made.endFrame - made.startFrame, frames) << spell;
        }
    }
    EXPECT_FALSE(cast(137, caster, nullptr));
    EXPECT_FALSE(cast(0xFFFFFFFF, caster, nullptr));
}

TEST_F(SpellCastTest, FailureSoundAndItsExceptions) {
    ServerObject& caster = player();
    ServerObject& barrel = make("Barrel", 520, 500);
    // A spell that needs a target fails with the sound at the source.
    EXPECT_FALSE(cast(Fear, caster, nullptr));
    EXPECT_EQ(sounds(soundSpellFailed), 1u);
    // Not when cast as an item's effect.
    CastOptions effect;
    effect.asEffect = true;
    EXPECT_FALSE(cast(Fear, caster, nullptr, 0, nullptr, 0, 0, effect));
    EXPECT_EQ(sounds(soundSpellFailed), 1u);
    // Not when a lasting start failed (a Shield without a target).
    EXPECT_FALSE(cast(51, caster, nullptr));
    EXPECT_EQ(sounds(soundSpellFailed), 1u);
    // A creatures-only spell at an object that is no creature fails without sound.
    EXPECT_FALSE(cast(CreaturesOnly, caster, &barrel));
    EXPECT_EQ(sounds(soundSpellFailed), 1u);
    EXPECT_EQ(barrel.enchantments, 0u);
}

TEST_F(SpellCastTest, EnchantmentRules) {
    ServerObject& caster = player();
    ServerObject& warrior = player(0, 540, 500);
    ServerObject& ghoul = make("Ghoul", 560, 500);
    ServerObject& ogre = make("Ogre", 600, 500);
    ASSERT_TRUE(cast(Stun, caster, &warrior));
    ASSERT_TRUE(cast(Stun, caster, &ghoul));
    ASSERT_TRUE(cast(Stun, caster, &ogre));
    EXPECT_TRUE(warrior.enchantments & (1u << enchant::SLOWED));
    EXPECT_TRUE(ghoul.enchantments & (1u << 5)); // held
    EXPECT_TRUE(ogre.enchantments & (1u << enchant::SLOWED));
    // The kill-credit mark for a player hit by another player.
    EXPECT_EQ(warrior.playerData->harpoonedBy, caster.id);
    EXPECT_EQ(warrior.playerData->harpoonedAt, 100u);
    // Death does not stack.
    ASSERT_TRUE(cast(15, caster, &ghoul));
    EXPECT_EQ(ghoul.enchantFrames[enchant::DEATH], 450);
    EXPECT_FALSE(cast(15, caster, &ghoul));
    // Invisibility ends the target's own hostile lasting spells and shows smoke.
    Fight f = fight();
    ASSERT_TRUE(Spells::startLasting(f, Offensive, &warrior, &warrior, &warrior, nullptr, 0, 0, 1, 0, false));
    ASSERT_TRUE(cast(Invisibility, caster, &warrior));
    EXPECT_TRUE(w().lastingSpells.records.front().ended);
    EXPECT_EQ(w().clientMessages.back().bytes[0], 0x8A);
    // Villain lasts 360 frames a level.
    ASSERT_TRUE(cast(131, caster, &ghoul, 2));
    EXPECT_EQ(ghoul.enchantFrames[10], 720);
}

TEST_F(SpellCastTest, FireballByLevel) {
    ServerObject& caster = player();
    caster.facing = 0;
    const float fireballSpeed = make("Fireball", 0, 0).speed;
    const char* expected[] = {"Fireball", "StrongFireball", "TitanFireball", "TitanFireball", "TitanFireball"};
    for (std::int32_t level = 1; level <= 5; ++level) {
        for (ServerObject* old : ofType(expected[level - 1]))
            old->deleted = 1;
        ASSERT_TRUE(cast(Fireball, caster, nullptr, level));
        const std::vector<ServerObject*> balls = ofType(expected[level - 1]);
        ASSERT_EQ(balls.size(), 1u) << level;
        const ServerObject& ball = *balls.back();
        EXPECT_EQ(ball.ownerId, caster.id);
        EXPECT_EQ(ball.x, 520.0f); // twice the caster's radius ahead
        const float coefficient[] = {1, 1.5f, 2, 2.5f, 3};
        EXPECT_FLOAT_EQ(ball.vx, fireballSpeed * coefficient[level - 1]) << level;
        EXPECT_TRUE(ball.hasFlag(ACTIVE));
    }
    // A wall right ahead: the fireball starts at the caster.
    seams.clear = false;
    ASSERT_TRUE(cast(Fireball, caster, nullptr, 1));
    EXPECT_EQ(ofType("Fireball").back()->x, 500.0f);
}

TEST_F(SpellCastTest, FistsByLevelAndTheirLimit) {
    ServerObject& caster = player();
    ASSERT_TRUE(cast(Fist, caster, nullptr, 5, nullptr, 700, 700));
    ASSERT_EQ(ofType("LargeFist").size(), 1u);
    EXPECT_EQ(ofType("LargeFist")[0]->z, 255.0f);
    EXPECT_TRUE(ofType("LargeFist")[0]->hasFlag(BOUNCY));
    EXPECT_FALSE(cast(Fist, caster, nullptr, 1, nullptr, 700, 700));
    EXPECT_EQ(informs(caster), (std::vector<std::string>{"ExecSpel.c:TooManyFists"}));
    EXPECT_TRUE(ofType("SmallFist").empty());
    // A blocked line to the point: code 2 to the player.
    ofType("LargeFist")[0]->deleted = 1;
    seams.clear = false;
    EXPECT_FALSE(cast(Fist, caster, nullptr, 1, nullptr, 700, 700));
    const OutgoingMessage& last = w().clientMessages.back();
    EXPECT_EQ(last.bytes, (std::vector<std::uint8_t>{0xA9, 0, 2, 0, 0, 0}));
}

TEST_F(SpellCastTest, MagicMissilesFanOutAndStopAtTheirCount) {
    ServerObject& caster = player();
    caster.facing = 100;
    ASSERT_TRUE(cast(MagicMissile, caster, nullptr, 5));
    std::vector<ServerObject*> missiles = ofType("MagicMissile");
    ASSERT_EQ(missiles.size(), 6u);
    const float typeSpeed = make("MagicMissile", 0, 0).speed;
    w().objects.rbegin()->second.deleted = 1;
    const int offsets[] = {0, -16, 16, -32, 32, 32};
    for (std::size_t i = 0; i < missiles.size(); ++i) {
        EXPECT_EQ(missiles[i]->facing, static_cast<std::uint8_t>(100 + offsets[i])) << i;
        EXPECT_TRUE(missiles[i]->hasFlag(AIRBORNE));
        const float speed = missiles[i]->speed;
        EXPECT_GE(speed, typeSpeed * 0.8f - 1e-3f);
        EXPECT_LE(speed, typeSpeed * 1.2f + 1e-3f);
    }
    EXPECT_FALSE(cast(MagicMissile, caster, nullptr, 5));
    EXPECT_EQ(informs(caster), (std::vector<std::string>{"mmissile.c:TooManyMissiles"}));
    // As an item's effect the missiles home on the given target.
    for (ServerObject* m : missiles)
        m->deleted = 1;
    ServerObject& ghoul = make("Ghoul", 700, 500);
    CastOptions effect;
    effect.asEffect = true;
    ASSERT_TRUE(cast(MagicMissile, caster, &ghoul, 1, nullptr, 0, 0, effect));
    for (ServerObject* m : ofType("MagicMissile"))
        EXPECT_EQ(m->homingTargetId, ghoul.id);
}

TEST_F(SpellCastTest, WildNumbersFromTheGameDataAreHeld) {
    qor::things::GameData wild{"MagicMissileCount = 2000000000;\nPixieCount = 1e9;\nHasteEnchantDuration = 100000;\n"};
    w().gameData = &wild;
    ServerObject& caster = player();
    ASSERT_TRUE(cast(MagicMissile, caster, nullptr, 1));
    EXPECT_EQ(ofType("MagicMissile").size(), 256u);
    ASSERT_TRUE(cast(58, caster, nullptr, 1));
    EXPECT_EQ(ofType("Pixie").size(), 256u);
    // The count left over for the next cast is what the cap leaves.
    EXPECT_FALSE(cast(MagicMissile, caster, nullptr, 1));
    // A duration beyond the enchantment's 16-bit timer lasts as long as it can.
    ServerObject& ghoul = make("Ghoul");
    ASSERT_TRUE(cast(Haste, caster, &ghoul, 1));
    EXPECT_EQ(ghoul.enchantFrames[enchant::HASTED], 65535);
}

TEST_F(SpellCastTest, CleansingFlameSizes) {
    w().flags |= world_flag::Solo;
    ServerObject& caster = player();
    ASSERT_TRUE(cast(CleansingFlame, caster, nullptr, 5));
    std::set<std::string> names;
    for (auto& [id, o] : w().objects)
        if (o.ownerId == caster.id)
            names.insert(std::string(atomName(o.typeAtom)));
    EXPECT_EQ(names, (std::set<std::string>{"LargeFlameCleanse", "SmallBlueFlameCleanse"}));
    for (ServerObject* flame : ofType("LargeFlameCleanse")) {
        const float dx = flame->x - 500, dy = flame->y - 500;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 7.9f + 10 + 4, 1e-3f);
        EXPECT_TRUE(flame->hasClass(CLIENT_PREDICT));
        EXPECT_GE(flame->timer, 190u);
        EXPECT_LE(flame->timer, 280u);
    }
    // One more while they burn is refused.
    for (auto& [id, o] : w().objects)
        if (o.ownerId == caster.id)
            o.deleted = 1;
    ServerObject& mage = player(1, 300, 300);
    ASSERT_TRUE(cast(ManaFlame, mage, nullptr, 5));
    for (auto& [id, o] : w().objects) {
        if (o.ownerId == mage.id) {
            EXPECT_EQ(atomName(o.typeAtom), "LargeBlueFlameCleanse");
        }
    }
    EXPECT_FALSE(cast(ManaFlame, mage, nullptr, 5));
    EXPECT_EQ(informs(mage), (std::vector<std::string>{"plyrspel.c:TooManySpells"}));
}

TEST_F(SpellCastTest, CounterspellOnMissilesEnchantmentsAndLastingSpells) {
    ServerObject& caster = player();
    ServerObject& ball = make("DeathBall", 550, 500);
    ServerObject& magic = make("Magic", 450, 500);
    ServerObject& far = make("Magic", 900, 500);
    ServerObject& ghoul = make("Ghoul", 520, 520);
    ServerObject& foe = make("Ghoul", 480, 520);
    ball.ownerId = foe.id;
    const float fragmentSpeed = make("DeathBallFragment", 0, 0).speed;
    w().objects.rbegin()->second.deleted = 1;
    w().enchant(ghoul, enchant::CONFUSED, 90, 1);
    w().enchant(foe, enchant::CONFUSED, 0, 1); // for good
    Fight f = fight();
    ASSERT_TRUE(Spells::startLasting(f, 75, &foe, &foe, &foe, nullptr, 0, 0, 1, 0, false));
    ASSERT_TRUE(cast(Counterspell, caster, nullptr));
    EXPECT_TRUE(ball.deleted);
    EXPECT_TRUE(magic.deleted);
    EXPECT_FALSE(far.deleted);
    const std::vector<ServerObject*> fragments = ofType("DeathBallFragment");
    ASSERT_EQ(fragments.size(), 3u);
    for (const ServerObject* piece : fragments) {
        EXPECT_EQ(piece->ownerId, foe.id);
        EXPECT_NEAR(std::sqrt(piece->vx * piece->vx + piece->vy * piece->vy), fragmentSpeed, 1e-4f);
    }
    EXPECT_TRUE(seams.collidedWithNothing.empty()); // the death ball and the Magic neither collide
    EXPECT_FALSE(ghoul.enchantments & (1u << enchant::CONFUSED));
    EXPECT_TRUE(foe.enchantments & (1u << enchant::CONFUSED));
    EXPECT_TRUE(w().lastingSpells.records.front().ended);
}

TEST_F(SpellCastTest, HealingAndCurePoison) {
    ServerObject& caster = player();
    ServerObject& friendly = player(1, 540, 500);
    // Lesser heal on oneself at full health fails with the sound; on another it works.
    EXPECT_FALSE(cast(LesserHeal, caster, &caster));
    EXPECT_EQ(sounds(soundSpellFailed), 1u);
    EXPECT_TRUE(cast(LesserHeal, caster, &friendly));
    caster.health = 50;
    EXPECT_TRUE(cast(LesserHeal, caster, &caster));
    EXPECT_EQ(caster.health, 65);
    // Poison above the level drops by the level; at or below it clears.
    friendly.poison = 5;
    ASSERT_TRUE(cast(CurePoison, caster, &friendly, 3));
    EXPECT_EQ(friendly.poison, 2);
    ASSERT_TRUE(cast(CurePoison, caster, &friendly, 3));
    EXPECT_EQ(friendly.poison, 0);
    EXPECT_EQ(informs(friendly), (std::vector<std::string>{"ExecSpel.c:PoisonCure", "ExecSpel.c:PoisonClean"}));
    // On oneself without poison: the paid cost back, else the spell's mana.
    SpellCost paid{25, 4};
    caster.playerData->mana = 10;
    CastOptions options;
    options.pendingCost = &paid;
    ASSERT_TRUE(cast(CurePoison, caster, &caster, 0, nullptr, 0, 0, options));
    EXPECT_EQ(caster.playerData->mana, 35);
    EXPECT_EQ(caster.health, 69);
    EXPECT_EQ(paid, SpellCost{});
    caster.playerData->mana = 190;
    ASSERT_TRUE(cast(CurePoison, caster, &caster));
    EXPECT_EQ(caster.playerData->mana, 200);
}

TEST_F(SpellCastTest, LockTakesTheNearestDoor) {
    ServerObject& caster = player();
    ServerObject& rival = player(1, 100, 100);
    ServerObject& door = make("Door", 560, 500);
    make("Door", 700, 500); // beyond 150
    ASSERT_TRUE(cast(Lock, caster, nullptr));
    EXPECT_EQ(door.ownerId, caster.id);
    EXPECT_EQ(door.timer, 1900u);
    ServerObject& thief = player(1, 540, 520);
    EXPECT_FALSE(cast(Lock, thief, nullptr));
    EXPECT_EQ(informs(thief), (std::vector<std::string>{"ExecSpel.c:DoorAlreadyLocked"}));
    EXPECT_FALSE(cast(Lock, rival, nullptr)); // no door near
}

TEST_F(SpellCastTest, MarksFillSlotsThenReplaceTheOldest) {
    ServerObject& caster = player();
    for (std::uint32_t i = 0; i < 4; ++i) {
        w().frame = 100 + i;
        ASSERT_TRUE(cast(Mark, caster, nullptr));
    }
    const auto ids = caster.playerData->markerIds;
    for (std::size_t i = 0; i < 4; ++i)
        ASSERT_NE(w().objectById(ids[i]), nullptr) << i;
    EXPECT_EQ(atomName(w().objectById(ids[2])->typeAtom), "TeleportGlyph3");
    w().frame = 200;
    caster.x = 650;
    ASSERT_TRUE(cast(Mark, caster, nullptr));
    EXPECT_EQ(caster.playerData->markerIds, ids); // the oldest marker moved
    EXPECT_EQ(w().objectById(ids[0])->x, 650.0f);
    EXPECT_EQ(w().objectById(ids[0])->createdFrame, 200u);
    ServerObject& ghoul = make("Ghoul");
    EXPECT_TRUE(cast(Mark, ghoul, nullptr)); // others: nothing, but no failure
}

TEST_F(SpellCastTest, AUnitsOwnCast) {
    ServerObject& caster = player();
    ServerObject& ghoul = make("Ghoul", 600, 500);
    w().enchant(caster, enchant::INVISIBLE, 100, 1);
    Fight f = fight();
    ASSERT_TRUE(Spells::startLasting(f, 67, &caster, &caster, &caster, &caster, 0, 0, 1, 0, false));
    ASSERT_TRUE(Spells::castByUnit(f, Offensive, caster, &ghoul, 900, 900));
    EXPECT_FALSE(caster.enchantments & (1u << enchant::INVISIBLE));
    EXPECT_TRUE(w().lastingSpells.records.front().ended);
    // A spell that travels inside a "Magic" missile at another object.
    caster.facing = 0;
    ASSERT_TRUE(Spells::castByUnit(f, InMagicMissile, caster, &ghoul, 0, 0));
    const std::vector<ServerObject*> magic = ofType("Magic");
    ASSERT_EQ(magic.size(), 1u);
    EXPECT_EQ(magic[0]->homingTargetId, ghoul.id);
    EXPECT_EQ(magic[0]->carriedSpell, static_cast<std::int32_t>(InMagicMissile));
    EXPECT_EQ(magic[0]->param, 3);
    EXPECT_EQ(magic[0]->x, 514.0f);
    // Facing a wall at point-blank range nothing is made.
    seams.clear = false;
    EXPECT_FALSE(Spells::castByUnit(f, InMagicMissile, caster, &ghoul, 0, 0));
    EXPECT_EQ(ofType("Magic").size(), 1u);
}

// A spell sent off in a "Magic" missile is cast when the missile reaches its
// target, and not once its sender is gone.
TEST_F(SpellCastTest, AMagicMissileCastsItsSpellOnItsTarget) {
    for (const bool senderGone : {false, true}) {
        ServerObject& caster = player();
        caster.facing = 0;
        ServerObject& ghoul = make("Ghoul", 600, 500);
        Fight f = fight();
        ASSERT_TRUE(Spells::launchMagic(f, caster, &ghoul, Confuse));
        std::vector<ServerObject*> magic = ofType("Magic");
        ASSERT_FALSE(magic.empty());
        ServerObject& m = *magic.back();
        if (senderGone)
            m.spellTargetId = 0xFFFFF;
        f.missileCollide(m, &ghoul, 0, 0);
        EXPECT_EQ((ghoul.enchantments >> enchant::CONFUSED) & 1u, senderGone ? 0u : 1u) << senderGone;
        EXPECT_TRUE(m.deleted);
    }
}

TEST_F(SpellCastTest, TheCastSeamCastsAndOddIdsDoNothing) {
    ServerObject& caster = player();
    ServerObject& ghoul = make("Ghoul");
    Fight f = fight();
    EXPECT_TRUE(w().seams->spell->castSpell(f, Haste, caster, &ghoul, 2, 0, 0));
    EXPECT_EQ(ghoul.enchantPower[enchant::HASTED], 2);
    EXPECT_FALSE(w().seams->spell->castSpell(f, 117, caster, &ghoul, 2, 0, 0)); // teleport other to mark 1
    EXPECT_TRUE(w().seams->spell->castSpell(f, 79, caster, &ghoul, 2, 0, 0));   // a bomber comes from elsewhere
    EXPECT_TRUE(ofType("Bomber").empty());
}

TEST_F(SpellCastTest, ObjectsFromTheSkyAndOnTheGround) {
    qor::things::GameData sky{
        "BurnDuration = 120;\nMeteorDamage = 10 20 30 40 50;\nMeteorSpeed = 6;\n"
        "ToxicCloudLifetime = 2.5;\n"};
    w().gameData = &sky;
    ServerObject& caster = player();
    const auto clearAway = [&] {
        for (auto& [id, o] : w().objects)
            if (&o != &caster)
                o.deleted = 1;
    };
    // The wall mask of the line to the point: the falling ones look past
    // low walls in a solo game only.
    struct MaskCase {
        std::uint32_t spell;
        bool solo;
        std::uint32_t mask;
    };
    const MaskCase masks[] = {{5, false, 9},   {128, false, 9}, {29, false, 73}, {29, true, 9},
                              {52, false, 73}, {52, true, 9},   {53, false, 73}, {53, true, 9}};
    for (const MaskCase& c : masks) {
        clearAway();
        w().flags = c.solo ? static_cast<std::uint32_t>(world_flag::Solo) : 0u;
        seams.masks.clear();
        ASSERT_TRUE(cast(c.spell, caster, nullptr, 1)) << c.spell;
        ASSERT_FALSE(seams.masks.empty()) << c.spell;
        EXPECT_EQ(seams.masks.front(), c.mask) << c.spell << (c.solo ? " solo" : "");
    }
    w().flags = 0;

    clearAway();
    ASSERT_TRUE(cast(5, caster, nullptr, 1));
    ASSERT_EQ(ofType("MediumFlame").size(), 1u);
    const ServerObject& flame = *ofType("MediumFlame")[0];
    EXPECT_EQ(flame.x, 900.0f);
    EXPECT_EQ(flame.ownerId, caster.id);
    EXPECT_TRUE(flame.hasFlag(ACTIVE));
    EXPECT_EQ(flame.decayFrame, 220u);
    const auto spark = std::find_if(w().clientMessages.begin(), w().clientMessages.end(),
                                    [](const OutgoingMessage& m) { return !m.bytes.empty() && m.bytes[0] == 0x93; });
    ASSERT_NE(spark, w().clientMessages.end());
    EXPECT_EQ(spark->bytes, (std::vector<std::uint8_t>{0x93, 0x84, 0x03, 0x84, 0x03, 64}));

    // A glyph's Burn flames up on the glyph itself, whatever stands between
    // it and the point, and the flame is the glyph's.
    clearAway();
    ServerObject& glyph = make("Glyph", 300, 320);
    seams.clear = false;
    seams.masks.clear();
    ASSERT_TRUE(cast(5, caster, nullptr, 1, &glyph));
    EXPECT_TRUE(seams.masks.empty());
    ASSERT_EQ(ofType("MediumFlame").size(), 1u);
    EXPECT_EQ(ofType("MediumFlame")[0]->x, 300.0f);
    EXPECT_EQ(ofType("MediumFlame")[0]->y, 320.0f);
    EXPECT_EQ(ofType("MediumFlame")[0]->ownerId, glyph.id);
    seams.clear = true;

    clearAway();
    ASSERT_TRUE(cast(52, caster, nullptr, 3));
    ASSERT_EQ(ofType("Meteor").size(), 1u);
    const ServerObject& meteor = *ofType("Meteor")[0];
    EXPECT_EQ(meteor.ownerId, caster.id);
    EXPECT_EQ(meteor.param, 30);
    EXPECT_EQ(meteor.z, 255.0f);
    EXPECT_EQ(meteor.vz, -6.0f);
    // A second meteor waits for the first.
    EXPECT_FALSE(cast(52, caster, nullptr, 3));

    ASSERT_TRUE(cast(53, caster, nullptr, 2));
    ASSERT_EQ(ofType("MeteorShower").size(), 1u);
    EXPECT_EQ(ofType("MeteorShower")[0]->param, 20);
    EXPECT_EQ(ofType("MeteorShower")[0]->z, 0.0f); // the shower does not fall itself

    ASSERT_TRUE(cast(128, caster, nullptr, 1));
    ASSERT_EQ(ofType("ToxicCloud").size(), 1u);
    EXPECT_EQ(ofType("ToxicCloud")[0]->param, 75); // seconds of the rule in frames
    EXPECT_EQ(ofType("ToxicCloud")[0]->ownerId, caster.id);
}

TEST_F(SpellCastTest, ABurnsFlameGoesOutAtItsTimeInTheWorldStep) {
    qor::things::GameData burn{"BurnDuration = 3;\n"};
    w().gameData = &burn;
    ServerObject& caster = player();
    ASSERT_TRUE(cast(5, caster, nullptr, 1));
    ASSERT_EQ(ofType("MediumFlame").size(), 1u);
    const std::uint32_t flame = ofType("MediumFlame")[0]->id;
    while (w().frame < 103) {
        ASSERT_NE(w().objectById(flame), nullptr) << "frame " << w().frame;
        sim.step();
    }
    sim.step();
    EXPECT_EQ(w().objectById(flame), nullptr);
}

TEST_F(SpellCastTest, FumbleKnocksLooseWhatIsWieldedOrCarried) {
    constexpr std::uint32_t Fumble = 33;
    Fight f = fight();
    Items items = Items::of(f);
    const auto hold = [&](ServerObject& unit, std::string_view type, bool worn) -> ServerObject& {
        ServerObject& item = make(type, 0, 0);
        items.addToInventory(unit, item, false);
        if (worn)
            item.flags |= EQUIPPED;
        return item;
    };
    const auto carries = [](const ServerObject& unit, const ServerObject& item) {
        return std::find(unit.inventory.begin(), unit.inventory.end(), item.id) != unit.inventory.end();
    };
    ServerObject& caster = player();

    // A player loses what he wields and his shield, and the ball he holds.
    ServerObject& victim = player(0, 700, 500);
    ServerObject& sword = hold(victim, "Sword", true);
    ServerObject& staff = hold(victim, "StaffWooden", true);
    ServerObject& shield = hold(victim, "SteelShield", true);
    ServerObject& helm = hold(victim, "SteelHelm", true);
    ServerObject& spare = hold(victim, "Sword", false);
    ServerObject& apple = hold(victim, "Apple", false);
    ServerObject& ball = make("GameBall", 710, 500);
    ball.ownerId = victim.id;
    ASSERT_TRUE(cast(Fumble, caster, &victim));
    for (const ServerObject* lost : {&sword, &staff, &shield}) {
        EXPECT_FALSE(carries(victim, *lost)) << atomName(lost->typeAtom);
        EXPECT_EQ(lost->holderId, 0u);
        EXPECT_LE(std::hypot(lost->x - victim.x, lost->y - victim.y), 60.0f);
    }
    for (const ServerObject* kept : {&helm, &spare, &apple})
        EXPECT_TRUE(carries(victim, *kept)) << atomName(kept->typeAtom);
    EXPECT_EQ(ball.ownerId, 0u);
    EXPECT_EQ(sounds(926), 1u);

    // An NPC is disarmed the same way.
    ServerObject& npc = make("Npc", 500, 700);
    ServerObject& npcSword = hold(npc, "Sword", true);
    ServerObject& npcApple = hold(npc, "Apple", false);
    ASSERT_TRUE(cast(Fumble, caster, &npc));
    EXPECT_FALSE(carries(npc, npcSword));
    EXPECT_TRUE(carries(npc, npcApple));
    EXPECT_EQ(sounds(926), 1u); // no ball of his

    // A bomber keeps its load; any other creature drops everything.
    ServerObject& bomber = make("Bomber", 300, 500);
    hold(bomber, "Apple", false);
    ServerObject& ghoul = make("Ghoul", 500, 300);
    hold(ghoul, "Apple", false);
    hold(ghoul, "Sword", true);
    ASSERT_TRUE(cast(Fumble, caster, &bomber));
    ASSERT_TRUE(cast(Fumble, caster, &ghoul));
    EXPECT_EQ(bomber.inventory.size(), 1u);
    EXPECT_TRUE(ghoul.inventory.empty());

    EXPECT_FALSE(cast(Fumble, caster, nullptr)); // it needs a target
}

TEST_F(SpellCastTest, PixiesMakeUpTheMissingNumber) {
    constexpr std::uint32_t PixieSwarm = 58;
    qor::things::GameData swarm{"PixieCount = 1 2 3 4 5;\n"};
    w().gameData = &swarm;
    ServerObject& caster = player();
    caster.team = 2;
    ServerObject& flying = make("Pixie", 700, 700);
    flying.ownerId = caster.id;
    ServerObject& burst = make("Pixie", 700, 700); // destroyed ones leave room
    burst.ownerId = caster.id;
    burst.flags |= DESTROYED;
    ASSERT_TRUE(cast(PixieSwarm, caster, nullptr, 3));
    std::vector<ServerObject*> made;
    for (ServerObject* p : ofType("Pixie"))
        if (p != &flying && p != &burst)
            made.push_back(p);
    ASSERT_EQ(made.size(), 2u);
    for (const ServerObject* p : made) {
        EXPECT_EQ(p->ownerId, caster.id);
        EXPECT_EQ(p->team, 2);
        EXPECT_TRUE(p->hasFlag(ACTIVE));
        EXPECT_EQ(p->carriedSpell, static_cast<std::int32_t>(PixieSwarm));
        EXPECT_NEAR(std::hypot(p->x - 500, p->y - 500), 10 + 4, 1e-3f); // just outside the caster
        EXPECT_EQ(p->vx, 0.0f);
        EXPECT_EQ(p->targetX, 500.0f);
        const std::uint32_t life = p->endFrame - 100;
        EXPECT_EQ(life % 30, 0u);
        EXPECT_GE(life, 900u);
        EXPECT_LE(life, 2700u);
    }
    // A full swarm makes none and still counts as cast; so does a swarm
    // whose every spot is walled off.
    ASSERT_TRUE(cast(PixieSwarm, caster, nullptr, 3));
    EXPECT_EQ(ofType("Pixie").size(), 4u);
    for (ServerObject* p : made)
        p->deleted = 1;
    seams.clear = false;
    ASSERT_TRUE(cast(PixieSwarm, caster, nullptr, 3));
    EXPECT_EQ(ofType("Pixie").size(), 2u);
}

TEST(ReadFloatTruncated, ParsesTowardZeroAndRestoresTheRounding) {
    const bool before = qor::truncationOn();
    const float nearest = std::strtof("0.1", nullptr);
    const float truncated = readFloatTruncated("0.1");
    EXPECT_LT(truncated, nearest);
    EXPECT_EQ(qor::truncationOn(), before);
    EXPECT_EQ(readFloatTruncated(" 12.5"), 12.5f);
    EXPECT_EQ(readFloatTruncated("junk"), 0.0f);
    EXPECT_EQ(readFloatTruncated(""), 0.0f);
}

} // namespace
} // namespace qor::server
