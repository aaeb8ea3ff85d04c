#include "server/tests/world_fixture.h"

#include "server/world/thing_setup.h"

#include "qor/core/rounding.h"
#include "qor/core/tests/rounding_mode.h"
#include "qor/map/object_xfer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::server {
namespace {

using test::testOptions;
using namespace object_flag;
using namespace object_class;

// Types written by the project's thing.bin writer and read back.
qor::things::ThingDb setUpThings() {
    qor::testdata::ThingDbBuilder b;
    b.addType("NoMass");
    b.addTypeOfClass("Pillar", "IMMOBILE", {"MASS = 7"});
    b.addType("Rock7", {"MASS = 99"});
    b.addType("Boulder", {"MASS = 5"});
    b.addType("Runner", {"SPEED = 32"});
    b.addTypeOfClass("Bolt", "MISSILE", {"SPEED = 32"});
    b.addType("WoodMetal", {"MATERIAL = WOOD+METAL"});
    b.addType("Unknownium", {"MATERIAL = UNOBTAINIUM"});
    b.addType("Ghostly", {"COLLIDE = NoCollide"});
    b.addType("Burner", {"COLLIDE = DamageCollide 10 0 DAMAGE_FLAME"});
    b.addType("TwoKinds", {"COLLIDE = DamageCollide 1 2 DAMAGE_POISON DAMAGE_BLADE"});
    b.addType("Wand", {"USE = WandUse 20 Fireball 0.5 MULTI_SHOT"});
    b.addType("StuckWand", {"USE = WandUse 20 Fireball 0"});
    b.addType("ShortWand", {"USE = WandUse 20 Fireball"});
    b.addType("CastWand", {"USE = WandCastUse 7 1.5 SPELL_BLINK"});
    b.addType("LongWand", {"USE = WandUse 3 " + std::string(100, 'M') + " 2 MULTI_SHOT"});
    b.addType("BadCircle", {"EXTENT = CIRCLE"});
    b.addType("BadBox", {"EXTENT = BOX 20"});
    b.addType("Circle", {"EXTENT = CIRCLE 12.5"});
    b.addType("Lifetime", {"UPDATE = LifetimeUpdate 90"});
    b.addType("Skull", {"UPDATE = SkullUpdate Fireball Extra"});
    b.addType("Dier", {"DIE = ExplodeDie"});
    b.addType("FullDier", {"DIE = SpawnObjectDie Barrel NULL"});
    b.addType("Potion", {"USE = PotionUse 25", "PICKUP = PotionPickup", "DROP = PotionDrop"});
    b.addType("Flagged", {"FLAGS = SHADOW", "COLLIDE = DamageCollide"});
    b.addType("Healthy", {"HEALTH = 70000", "WEIGHT = 300", "CARRYCAPACITY = 70000.9"});
    b.addType("Hostile", {"MASS = nan", "HEALTH = 1e30", "SPEED = inf", "EXPERIENCE = -0x10", "WEIGHT = junk"});
    b.addTypeOfClass("Gold", "TREASURE", {"INIT = GoldInit", "COLLIDE = PickupCollide"});
    b.addType("Chest", {"INIT = ChestInit"});
    b.addType("Facing11", {"INIT = DirectionInit 1 1"});
    b.addType("Facing20", {"INIT = DirectionInit 2 0"});
    b.addType("FacingOne", {"INIT = DirectionInit 1"});
    b.addType("Obelisk", {"CREATE = ObeliskCreate"});
    b.addType("Glyph", {"INIT = GlyphInit"});
    b.addTypeOfClass("Trinket", "WEAPON", {});
    b.addTypeOfClass("Hero", "PLAYER", {});
    return b.parsed();
}

class CreationTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = setUpThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type) {
        ServerObject* o = w().createObject(things, type, 10, 20);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
};

TEST_F(CreationTest, DefaultObjectState) {
    ServerObject o;
    EXPECT_EQ(o.flags, ENABLED);
    EXPECT_EQ(o.mass, 1.0f);
    EXPECT_EQ(o.damping, 0.5f);
    EXPECT_EQ(o.modifiers, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(o.chargePercent, 100);
    EXPECT_EQ(o.resendMask, -1);
    EXPECT_EQ(o.unplaced, 1);
    EXPECT_EQ(o.material, 0x4000);
}

TEST_F(CreationTest, MassRules) {
    EXPECT_EQ(make("NoMass").mass, 10.0f);
    EXPECT_EQ(make("Pillar").mass, 1e11f);
    EXPECT_EQ(make("Rock7").mass, 2.5f);
    ServerObject& boulder = make("Boulder");
    EXPECT_EQ(boulder.mass, 1000.0f);
    EXPECT_EQ(boulder.damping, 0.01f);
}

TEST_F(CreationTest, SpeedAndMissiles) {
    ServerObject& runner = make("Runner");
    EXPECT_EQ(runner.baseSpeed, 1.0f);
    EXPECT_EQ(runner.speed, 1.0f);
    for (bool cached : {true, false}) {
        w().prototypes.enabled = cached;
        ServerObject& bolt = make("Bolt");
        EXPECT_EQ(bolt.damping, 1.0f);
        EXPECT_EQ(bolt.speed, 2.0f);
        EXPECT_EQ(bolt.subStepMotion, 1);
    }
}

TEST_F(CreationTest, MaterialsFlagsAndCollide) {
    EXPECT_EQ(make("WoodMetal").material, 0x18);
    EXPECT_EQ(make("Unknownium").material, 0);
    EXPECT_EQ(make("NoMass").material, 0x4000);
    ServerObject& ghost = make("Ghostly");
    EXPECT_EQ(ghost.collides, 0);
    EXPECT_TRUE(ghost.flags & NO_COLLIDE);
    EXPECT_TRUE(make("NoMass").flags & NO_COLLIDE); // no COLLIDE line
    ServerObject& burner = make("Burner");
    EXPECT_EQ(burner.collides, 1);
    EXPECT_EQ(atomName(burner.collideAtom), "DamageCollide");
    EXPECT_EQ(burner.collideNumber1, 10);
    EXPECT_EQ(burner.collideNumber2, 0);
    EXPECT_EQ(burner.collideDamageType, 1);
    ServerObject& two = make("TwoKinds");
    EXPECT_EQ(two.collideNumber1, 1);
    EXPECT_EQ(two.collideNumber2, 2);
    EXPECT_EQ(two.collideDamageType,
              5); // POISON (5) comes after BLADE (0) in table order
    ServerObject& flagged = make("Flagged");
    EXPECT_EQ(flagged.flags,
              SHADOW | ENABLED); // the FLAGS line replaces ENABLED, then it is added back
}

TEST_F(CreationTest, Wands) {
    ServerObject& wand = make("Wand");
    EXPECT_EQ(wand.charges, 20);
    EXPECT_EQ(wand.maxCharges, 20);
    EXPECT_EQ(wand.chargeDelay, 60);
    EXPECT_EQ(wand.multiShot, 1);
    EXPECT_EQ(atomName(wand.wandMissile), "Fireball");
    EXPECT_EQ(make("StuckWand").chargeDelay, 0); // a rate of 0
    ServerObject& shortWand = make("ShortWand");
    EXPECT_EQ(shortWand.charges, 0);
    EXPECT_EQ(shortWand.wandMissile, nullptr);
    ServerObject& cast = make("CastWand");
    EXPECT_EQ(cast.charges, 7);
    EXPECT_EQ(cast.chargeDelay, 20);
    EXPECT_EQ(cast.spellId, 4); // SPELL_BLINK
}

TEST_F(CreationTest, LongWordsAreReadWhole) {
    // No fixed-width buffers: a missile name of 100 characters stays one word
    // and the rate after it is still read.
    ServerObject& wand = make("LongWand");
    EXPECT_EQ(atomName(wand.wandMissile), std::string(100, 'M'));
    EXPECT_EQ(wand.chargeDelay, 15);
    EXPECT_EQ(wand.multiShot, 1);
}

TEST_F(CreationTest, ExtentsAndHandlers) {
    EXPECT_EQ(make("BadCircle").shapeKind, 0);
    EXPECT_EQ(make("BadBox").shapeKind, 0);
    ServerObject& circle = make("Circle");
    EXPECT_EQ(circle.shapeKind, 2);
    EXPECT_EQ(circle.shapeRadius, 12.5f);
    EXPECT_EQ(make("Lifetime").param, 90);
    ServerObject& skull = make("Skull");
    ASSERT_TRUE(skull.shooterData);
    EXPECT_EQ(skull.shooterData->text, "Fireball");
    ServerObject& dier = make("Dier");
    EXPECT_EQ(atomName(dier.dieHandler), "ExplodeDie");
    EXPECT_EQ(dier.dieCreates, nullptr);
    EXPECT_EQ(dier.dieSound, 0);
    EXPECT_EQ(atomName(make("FullDier").dieCreates), "Barrel");
    ServerObject& potion = make("Potion");
    EXPECT_EQ(atomName(potion.useAtom), "PotionUse");
    EXPECT_EQ(potion.useAmount, 25);
    EXPECT_EQ(atomName(potion.pickupAtom), "PotionPickup");
    EXPECT_EQ(make("Obelisk").param, 50);
    EXPECT_TRUE(make("Glyph").glyphData);
}

TEST_F(CreationTest, NumbersKeepTheirLowBits) {
    ServerObject& healthy = make("Healthy");
    EXPECT_EQ(healthy.maxHealth, 70000 & 0xFFFF);
    EXPECT_EQ(healthy.health, healthy.maxHealth);
    EXPECT_EQ(healthy.takesDamage, 1);
    EXPECT_EQ(healthy.weight, 300 & 0xFF);
    EXPECT_EQ(healthy.carryCapacity, 70000 & 0xFFFF);
}

TEST_F(CreationTest, HostileNumbersTakeTheX86Answer) {
    ServerObject& o = make("Hostile");
    EXPECT_TRUE(std::isnan(o.mass));
    EXPECT_EQ(o.maxHealth, 0); // 1e30 does not fit: 0x80000000, low 16 bits 0
    EXPECT_TRUE(std::isinf(o.speed));
    EXPECT_EQ(o.experience, -16.0f);
    EXPECT_EQ(o.weight, 0); // not a number: the default
}

TEST_F(CreationTest, NumberOrUnderAnyRounding) {
    qor::RoundingScope zero(true);
    EXPECT_EQ(numberOr(std::string_view("12abc"), 5), 12.0f);
    EXPECT_EQ(numberOr(std::string_view("abc"), 5), 5.0f);
    EXPECT_EQ(numberOr(std::nullopt, 5), 5.0f);
    EXPECT_EQ(numberOr(std::string_view("0.1"), 0), 0.1f); // parsed to nearest
    EXPECT_TRUE(qor::truncationOn());
}

TEST_F(CreationTest, PrototypeCacheSetsUpOncePerKey) {
    ServerObject& a = make("Burner");
    const auto setUps = w().prototypes.setUps;
    ServerObject& b = make("Burner");
    EXPECT_EQ(w().prototypes.setUps, setUps);
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.scriptId, b.scriptId);
    EXPECT_EQ(a.collideAtom, b.collideAtom);
    w().flags ^= world_flag::Quest;
    make("Burner");
    EXPECT_EQ(w().prototypes.setUps, setUps + 1);
}

TEST_F(CreationTest, CreationPlacesAndFilesTheObject) {
    w().frame = 42;
    ServerObject& o = make("Circle");
    EXPECT_EQ(o.id, 16384u);
    EXPECT_EQ(o.scriptId, 1000000000u);
    EXPECT_EQ(w().nextScriptId, 1000000001u);
    EXPECT_EQ(o.createdFrame, 42u);
    EXPECT_EQ(o.timer, 42u);
    EXPECT_EQ(o.frameStartX, 10.0f);
    EXPECT_EQ(o.prevY, 20.0f);
    EXPECT_EQ(w().newObjectIds.back(), o.id);
    EXPECT_EQ(w().objectById(o.id), &o);
    EXPECT_EQ(o.typeId, things.find("Circle") - things.types.data() + 1);
    EXPECT_EQ(w().createObject(things, "NoSuchType", 0, 0), nullptr);
    EXPECT_EQ(w().spawnObject(things, "NoSuchType", 1, 0, 0), nullptr);
    EXPECT_EQ(w().objects.size(), 1u);
}

TEST_F(CreationTest, TypeInitRules) {
    ServerObject& gold = make("Gold");
    EXPECT_GE(gold.goldAmount, 15u);
    EXPECT_LE(gold.goldAmount, 30u);
    EXPECT_EQ(make("Chest").stateBits, 0x2u);
    EXPECT_EQ(make("Facing11").facing, 32);
    EXPECT_EQ(make("Facing20").facing, 0);
    EXPECT_EQ(make("FacingOne").facing, 0);
    // Gold already counted keeps its amount.
    ServerObject kept;
    kept.goldAmount = 77;
    applyTypeInit(w(), kept, *things.find("Gold"), true);
    EXPECT_EQ(kept.goldAmount, 77u);
}

TEST_F(CreationTest, GoldFollowsThePlayersExperience) {
    ServerObject& hero = make("Hero");
    hero.playerData.make();
    ++w().playerListRevision;
    hero.experience = 10000;
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t amount = make("Gold").goldAmount;
        EXPECT_GE(amount, 100u + 200u + 15u);
        EXPECT_LE(amount, 200u + 200u + 30u);
    }
}

TEST_F(CreationTest, SpawnRules) {
    w().flags = world_flag::Arena;
    ServerObject& arenaGold = *w().spawnObject(things, "Gold", 9, 5, 6);
    EXPECT_TRUE(arenaGold.flags & NO_COLLIDE);
    EXPECT_TRUE(arenaGold.flags & ACTIVE);
    EXPECT_EQ(arenaGold.createdFrame, 9u);
    EXPECT_EQ(arenaGold.targetX, 5.0f);
    EXPECT_TRUE(w().spawnObject(things, "Trinket", 9, 5, 6)->flags & NO_COLLIDE);
    w().flags = world_flag::Arena | world_flag::Quest;
    ServerObject& questGold = *w().spawnObject(things, "Gold", 9, 5, 6);
    EXPECT_FALSE(questGold.flags & NO_COLLIDE);
}

TEST_F(CreationTest, CopiesAreDeepAndShareTheRecord) {
    ServerObject a;
    a.monsterData.make().aggression = 0.2f;
    a.mapLinks = std::make_shared<qor::map::ObjectXfer>();
    ServerObject b = a;
    b.monsterData->aggression = 0.9f;
    EXPECT_EQ(a.monsterData->aggression, 0.2f);
    EXPECT_EQ(a.mapLinks, b.mapLinks);
}

TEST(NetworkNumber, Rules) {
    ServerObject o;
    o.id = 40000;
    EXPECT_EQ(o.networkNumber(), 0);
    o.id = 20;
    EXPECT_EQ(o.networkNumber(), 20);
    o.classes = IMMOBILE;
    o.linkId = 7;
    EXPECT_EQ(o.networkNumber(), 32775);
    o.linkId = 40000;
    EXPECT_EQ(o.networkNumber(), 0);
}

TEST(ReportMasks, PlayersEveryoneOthersTheirClients) {
    ServerObject player;
    player.classes = PLAYER;
    player.markModifiersChanged();
    EXPECT_EQ(player.modifiersDirty, 0xFFFFFFFFu);
    ServerObject item;
    item.modifiersDirty = 0x1;
    item.knownTo = 0x6;
    item.markModifiersChanged();
    EXPECT_EQ(item.modifiersDirty, 0x7u);
    EXPECT_EQ(item.resendMask, -1);
}

} // namespace
} // namespace qor::server
