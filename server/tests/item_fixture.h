#pragma once

// Items on the host: a thing database and modifier table of weapons, armour,
// food and keys, and a world in which players carry and wear them.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/items/inventory.h"

#include "qor/audio/sound_names.h"
#include "qor/tables/modifier_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace qor::server::test {

using namespace object_class;
using namespace object_flag;
using Bytes = std::vector<std::uint8_t>;

inline qor::things::ThingDb itemThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150", "CARRYCAPACITY = 10"});
    b.addTypeOfClass("Ogre", "MONSTER", {"HEALTH = 200", "CARRYCAPACITY = 10"});
    b.addTypeOfClass(
        "Apple", "FOOD",
        {"SUBCLASS = APPLE", "WEIGHT = 1", "USE = ConsumeUse 10", "DROP = FoodDrop", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("RedPotion", "FOOD",
                     {"SUBCLASS = POTION + HEALTH_POTION", "WEIGHT = 1", "USE = PotionUse 20", "DROP = PotionDrop"});
    b.addTypeOfClass("BluePotion", "FOOD", {"SUBCLASS = POTION + MANA_POTION", "WEIGHT = 1", "USE = PotionUse 30"});
    b.addTypeOfClass("HastePotion", "FOOD",
                     {"SUBCLASS = POTION + HEALTH_POTION + HASTE_POTION", "WEIGHT = 1", "USE = PotionUse 20"});
    b.addTypeOfClass("CurePotion", "FOOD", {"SUBCLASS = POTION + CURE_POISON_POTION", "USE = PotionUse 0"});
    b.addTypeOfClass("PotionSoup", "FOOD", {"SUBCLASS = POTION + SIMPLE", "USE = ConsumeUse 10"});
    b.addTypeOfClass("Cider", "FOOD", {"SUBCLASS = JUG", "USE = ConsumeConfuseUse 5"});
    b.addTypeOfClass("Mushroom", "FOOD", {"SUBCLASS = MUSHROOM", "USE = MushroomUse"});
    b.addTypeOfClass("Flag", "FLAG", {"WEIGHT = 0"});
    b.addTypeOfClass("Boulder", "IMMOBILE", {"WEIGHT = 30"});
    b.addTypeOfClass("SilverKey", "KEY", {"WEIGHT = 0"});
    b.addTypeOfClass("Longsword", "WEAPON", {"SUBCLASS = LONG_SWORD", "WEIGHT = 5", "HEALTH = 100"});
    b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD", "WEIGHT = 4", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("GreatSword", "WEAPON", {"SUBCLASS = GREAT_SWORD", "WEIGHT = 6"});
    b.addTypeOfClass("Bow", "WEAPON", {"SUBCLASS = BOW", "WEIGHT = 2", "DROP = WeaponDrop"});
    b.addTypeOfClass("CrossBow", "WEAPON", {"SUBCLASS = CROSSBOW", "WEIGHT = 2"});
    b.addTypeOfClass("Quiver", "WEAPON", {"SUBCLASS = QUIVER", "WEIGHT = 1"});
    b.addTypeOfClass("StaffWooden", "WAND", {"SUBCLASS = STAFF", "WEIGHT = 2"});
    b.addTypeOfClass("SteelShield", "ARMOR", {"SUBCLASS = SHIELD", "WEIGHT = 3"});
    b.addTypeOfClass("WoodenShield", "ARMOR", {"SUBCLASS = SHIELD", "WEIGHT = 2"});
    b.addTypeOfClass("SteelHelm", "ARMOR", {"SUBCLASS = HELMET", "WEIGHT = 1"});
    b.addTypeOfClass("LeatherHelm", "ARMOR", {"SUBCLASS = HELMET", "WEIGHT = 1"});
    b.addTypeOfClass("Breastplate", "ARMOR", {"SUBCLASS = BREASTPLATE", "WEIGHT = 0"});
    b.addTypeOfClass("ChainTunic", "ARMOR", {"SUBCLASS = BREASTPLATE", "WEIGHT = 0"});
    b.addTypeOfClass("PlateArms", "ARMOR", {"SUBCLASS = ARM_ARMOR", "WEIGHT = 0"});
    b.addTypeOfClass("PlateLeggings", "ARMOR", {"SUBCLASS = LEG_ARMOR", "WEIGHT = 0"});
    b.addTypeOfClass("PlateBoots", "ARMOR", {"SUBCLASS = BOOTS", "WEIGHT = 0"});
    b.addTypeOfClass("StreetSneakers", "ARMOR", {"SUBCLASS = BOOTS", "WEIGHT = 0"});
    b.addTypeOfClass("LeatherBoots", "ARMOR", {"SUBCLASS = BOOTS", "WEIGHT = 0"});
    b.addTypeOfClass("StreetPants", "ARMOR", {"SUBCLASS = PANTS", "WEIGHT = 0"});
    b.addTypeOfClass("MedievalPants", "ARMOR", {"SUBCLASS = PANTS", "WEIGHT = 0"});
    b.addTypeOfClass("StreetShirt", "ARMOR", {"SUBCLASS = SHIRT", "WEIGHT = 0"});
    b.addTypeOfClass("SulphorousFlareWand", "WAND", {"SUBCLASS = STAFF_SULPHOROUS_FLARE", "WEIGHT = 0"});
    b.addTypeOfClass("WizardRobe", "ARMOR", {"SUBCLASS = SHIRT", "WEIGHT = 0"});
    return b.parsed();
}

// Warriors' weapons and armour; the wizard's robe; a sword nobody may use.
inline qor::things::ModifierDb itemTable() {
    return qor::things::ModifierDb(
        "WEAPON_DEFINITIONS\n"
        "Longsword\nCLASSUSE = WARRIOR;\nREQUIRED_STRENGTH = 30;\nEND\n"
        "Sword\nEND\n"
        "GreatSword\nCLASSUSE = WARRIOR;\nEND\n"
        "Bow\nCLASSUSE = WARRIOR;\nEND\n"
        "CrossBow\nCLASSUSE = WARRIOR;\nEND\n"
        "Quiver\nCLASSUSE = WARRIOR;\nEND\n"
        "StaffWooden\nCLASSUSE = WARRIOR WIZARD CONJURER;\nEND\n"
        "END\n"
        "ARMOR_DEFINITIONS\n"
        "SteelShield\nCLASSUSE = WARRIOR;\nARMOR_VALUE = 0.2;\nEND\n"
        "WoodenShield\nCLASSUSE = WARRIOR CONJURER;\nARMOR_VALUE = 0.1;\nEND\n"
        "SteelHelm\nCLASSUSE = WARRIOR;\nARMOR_VALUE = 0.1;\nREQUIRED_STRENGTH = 90;\nEND\n"
        "LeatherHelm\nCLASSUSE = WARRIOR WIZARD CONJURER;\nARMOR_VALUE = 0.05;\nEND\n"
        "Breastplate\nCLASSUSE = WARRIOR;\nARMOR_VALUE = 0.4;\nEND\n"
        "ChainTunic\nCLASSUSE = WARRIOR;\nARMOR_VALUE = 0.3;\nEND\n"
        "PlateArms\nCLASSUSE = WARRIOR;\nARMOR_VALUE = 0.3;\nEND\n"
        "PlateLeggings\nCLASSUSE = WARRIOR;\nARMOR_VALUE = 0.3;\nEND\n"
        "PlateBoots\nCLASSUSE = WARRIOR;\nARMOR_VALUE = 0.3;\nEND\n"
        "StreetSneakers\nCLASSUSE = WARRIOR WIZARD CONJURER;\nEND\n"
        "LeatherBoots\nCLASSUSE = WARRIOR WIZARD CONJURER;\nARMOR_VALUE = 0.05;\nEND\n"
        "StreetPants\nCLASSUSE = WARRIOR WIZARD CONJURER;\nEND\n"
        "WizardRobe\nCLASSUSE = WIZARD;\nARMOR_VALUE = 0.05;\nEND\n"
        "END\n");
}

class TeamRecording : public SeamOverrides {
public:
    std::uint8_t activeTeam = 0, slot = 0;
    std::uint8_t activeTeamSlot(World&, std::uint8_t team) override { return team == activeTeam ? slot : 0; }
    // Walls: whether the segment from the unit to a point is clear.
    std::function<bool(float, float)> clear;
    std::vector<std::uint32_t> rayModes;
    bool traceRay(World&, std::uint32_t mask, float, float, float x1, float y1) override {
        rayModes.push_back(mask);
        return !clear || clear(x1, y1);
    }
};

class ItemsTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = itemThings();
    qor::things::ModifierDb table = itemTable();
    TeamRecording seams;
    Simulation sim{things, testOptions(1, &seams)};
    World& w() { return *sim.world; }
    Items items() {
        Items i = Items::of(w());
        i.things = &things;
        i.modifiers = &table;
        return i;
    }
    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player(std::uint8_t cls = 0, std::uint32_t strength = 50) {
        ServerObject& p = make("Hero");
        PlayerData& pd = p.playerData.make();
        pd.characterClass = cls;
        pd.strength = strength;
        return p;
    }
    // Puts the item in without reports or wearing.
    ServerObject& hold(ServerObject& unit, std::string_view type) {
        ServerObject& item = make(type);
        items().addToInventory(unit, item, false);
        return item;
    }
    std::vector<Bytes> sent(std::uint32_t target) const {
        std::vector<Bytes> out;
        for (const auto& m : sim.world->clientMessages)
            if (m.target == target)
                out.push_back(m.bytes);
        return out;
    }
    static Bytes inform(std::string_view key) {
        Bytes b(key.size() + 4, 0);
        b[0] = 0xA9;
        b[1] = 0x0F;
        std::copy(key.begin(), key.end(), b.begin() + 3);
        return b;
    }
    bool heard(std::string_view name) const {
        const auto id = qor::audio::soundId(name);
        for (const auto& e : sim.world->soundEvents)
            if (id && e.sound == *id)
                return true;
        return false;
    }
};

} // namespace qor::server::test
