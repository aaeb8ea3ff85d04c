#include "server/tests/player_rules_fixture.h"

#include "server/items/item_modifiers.h"

#include "qor/tables/modifier_db.h"

namespace qor::server {
namespace {

using namespace object_class;
using namespace object_flag;

// Modifier ids follow the records' order: 0 Haste, 1 Healing, 2 Recharge,
// 3 Drain, 4 Toughened, 5 Worn.
constexpr const char* modifierText =
    "ENCHANTMENT\n"
    "Haste\nENGAGEEFFECT = SpeedEngage 0.5;\nDISENGAGEEFFECT = SpeedDisengage 0.5;\nEND\n"
    "Healing\nUPDATEEFFECT = RegenerationUpdate 60;\nEND\n"
    "Recharge\nUPDATEEFFECT = ContinualReplenishmentUpdate 30;\nEND\n"
    "Drain\nATTACKPREDAMAGEEFFECT = DrainManaEffect 0.5;\nEND\n"
    "END\n"
    "MATERIAL\n"
    "Toughened\nDEFENDEFFECT = ArmorMultiplierEffect 1.5;\nEND\n"
    "Worn\nDEFENDEFFECT = DurabilityMultiplierEffect 0.25;\nEND\n"
    "END\n"
    "ARMOR_DEFINITIONS\nWizardRobe\nARMOR_VALUE = 0.2;\nEND\nEND\n";

class ItemEffectsTest : public test::PlayerRulesTest {
protected:
    qor::things::ModifierDb db{modifierText};
    void SetUp() override { w().modifierTable = &db; }
    // An item of the classes worn by the holder, with one modifier in a slot.
    ServerObject& item(ServerObject& holder, std::uint32_t classes, std::size_t slot, std::uint8_t modifier) {
        ServerObject& i = *w().createObject(things, "Plain", 0, 0);
        i.classes = classes;
        i.flags |= EQUIPPED;
        i.holderId = holder.id;
        i.modifiers[slot] = modifier;
        holder.inventory.push_back(i.id);
        return i;
    }
    Fight fight(std::uint32_t frame) {
        Fight f = sim.fight(frame);
        f.modifiers = &db;
        return f;
    }
};

TEST_F(ItemEffectsTest, SpeedItemsOnAndOff) {
    ASSERT_EQ(db.byId(0)->name, "Haste");
    ServerObject& p = player();
    ServerObject& boots = item(p, ARMOR, 2, 0);
    ServerObject& ring = item(p, ARMOR, 3, 0);
    w().clientMessages.clear();
    w().applyItemEffects(&db, p, boots);
    w().applyItemEffects(&db, p, ring);
    EXPECT_EQ(p.wornEffects, 0x10);
    EXPECT_FLOAT_EQ(p.speedBonus, 1.0f);
    EXPECT_EQ(seams.soundCount(59), 2u);
    const auto reports = messagesWithCode(0x68);
    ASSERT_EQ(reports.size(), 2u);
    ASSERT_EQ(reports[1].size(), 8u);
    EXPECT_EQ(reports[1][1] | (reports[1][2] << 8), static_cast<int>(p.id & 0xFFFF));
    // Off with one: its own value goes, the bit stays for the other.
    boots.flags &= ~EQUIPPED;
    w().removeItemEffects(&db, p, boots);
    EXPECT_EQ(p.wornEffects, 0x10);
    EXPECT_FLOAT_EQ(p.speedBonus, 0.5f);
    ring.flags &= ~EQUIPPED;
    w().removeItemEffects(&db, p, ring);
    EXPECT_EQ(p.wornEffects, 0);
    EXPECT_FLOAT_EQ(p.speedBonus, 0.0f);
    EXPECT_EQ(seams.soundCount(60), 2u);
    // A creature that is no player gets no speed.
    ServerObject& ghoul = *w().createObject(things, "Ghoul", 0, 0);
    w().applyItemEffects(&db, ghoul, ring);
    EXPECT_EQ(ghoul.wornEffects, 0);
    EXPECT_EQ(ghoul.speedBonus, 0.0f);
}

TEST_F(ItemEffectsTest, Regeneration) {
    ServerObject& p = player();
    item(p, WEAPON, 1, 1); // power 60 against 100 health: 1 point every 18 frames
    p.maxHealth = 100;
    p.health = 50;
    p.lastHurtFrame = 0;
    for (std::uint32_t f = 100; f < 136; ++f) {
        Fight ctx = fight(f);
        w().itemModifierEffects(ctx, p.inventory);
    }
    EXPECT_EQ(p.health, 52); // frames 108 and 126
    // Hurt within the last 29 frames: nothing.
    p.lastHurtFrame = 150;
    Fight late = fight(162);
    w().itemModifierEffects(late, p.inventory);
    Fight later = fight(180);
    p.lastHurtFrame = 151;
    w().itemModifierEffects(later, p.inventory);
    EXPECT_EQ(p.health, 52);
    // Too weak for the holder's health: never.
    p.maxHealth = 2000;
    for (std::uint32_t f = 1000; f < 1100; ++f) {
        Fight ctx = fight(f);
        w().itemModifierEffects(ctx, p.inventory);
    }
    EXPECT_EQ(p.health, 52);
    // A wizard's robe works at a third of its power: 20 against 100, every 6 frames.
    ServerObject& q = player(1);
    ServerObject& robe = item(q, ARMOR, 1, 1);
    robe.typeAtom = handlerAtom("WizardRobe");
    q.maxHealth = 100;
    q.health = 10;
    for (std::uint32_t f = 100; f < 136; ++f) {
        Fight ctx = fight(f);
        w().itemModifierEffects(ctx, q.inventory);
    }
    EXPECT_EQ(q.health, 16);
}

TEST_F(ItemEffectsTest, WandRecharge) {
    ServerObject& p = player();
    ServerObject& wand = item(p, WAND, 0, 2);
    wand.charges = 1;
    wand.maxCharges = 2;
    w().clientMessages.clear();
    for (std::uint32_t f = 29; f <= 91; ++f) {
        Fight ctx = fight(f);
        seams.itemModifierEffects(ctx, p); // as the objects pass calls it
    }
    EXPECT_EQ(wand.charges, 2);
    const auto reports = messagesTo(p.id);
    ASSERT_EQ(reports.size(), 1u); // only the change is reported
    EXPECT_EQ(reports[0], (std::vector<std::uint8_t>{0x64, static_cast<std::uint8_t>(wand.id),
                                                     static_cast<std::uint8_t>(wand.id >> 8), 2, 2}));
}

TEST_F(ItemEffectsTest, DrainManaAndArmourValue) {
    ServerObject& p = player();
    p.playerData->mana = 0;
    p.playerData->maxMana = 5000;
    ServerObject& sword = item(p, WEAPON, 0, 3);
    ServerObject& ghoul = *w().createObject(things, "Ghoul", 0, 0);
    Fight f = fight(10);
    preDamageEffects(f, ghoul, &p, &sword, 4000); // 2000 asked, a creature gives at most 1000
    EXPECT_EQ(p.playerData->mana, 1000);
    ServerObject& dry = player(1);
    dry.playerData->mana = 0;
    preDamageEffects(f, dry, &p, &sword, 10); // a victim with no mana gives nothing
    EXPECT_EQ(p.playerData->mana, 1000);
    dry.playerData->mana = 3;
    dry.playerData->maxMana = 3;
    preDamageEffects(f, dry, &p, &sword, 100);
    EXPECT_EQ(dry.playerData->mana, 0);
    EXPECT_EQ(p.playerData->mana, 1003);

    ServerObject& robe = item(p, ARMOR, 0, 4);
    robe.typeAtom = handlerAtom("WizardRobe");
    EXPECT_FLOAT_EQ(armorValue(&db, robe), 0.3f);
    robe.modifiers[0] = 5;
    EXPECT_FLOAT_EQ(armorValue(&db, robe), 0.35f);
    robe.modifiers[0] = 255;
    EXPECT_FLOAT_EQ(armorValue(&db, robe), 0.2f);
    EXPECT_EQ(armorValue(nullptr, robe), 0.0f);
    EXPECT_EQ(armorValue(&db, sword), 0.0f);
}

} // namespace
} // namespace qor::server
