#include "server/tests/item_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace qor::server {
namespace {

using namespace test;

// Every class may use every kit item; the colour modifiers follow
// "UserColor1" in file order.
qor::things::ModifierDb outfitTable(bool withQuality) {
    std::string text = "WEAPON_DEFINITIONS\n";
    for (const char* w : {"Sword", "StaffWooden", "SulphorousFlareWand", "Bow", "Longsword"})
        text += std::string(w) + "\nCLASSUSE = WARRIOR WIZARD CONJURER;\nEND\n";
    text += "END\nARMOR_DEFINITIONS\n";
    for (const char* a :
         {"StreetShirt", "StreetPants", "StreetSneakers", "MedievalPants", "WoodenShield", "WizardRobe", "LeatherHelm"})
        text += std::string(a) + "\nCLASSUSE = WARRIOR WIZARD CONJURER;\nEND\n";
    text +=
        "END\nMATERIAL\nMaterial1\nWORTH = 1;\nEND\nEND\n"
        "ENCHANTMENT\nReplenishment1\nWORTH = 1;\nEND\nUserColor1\nWORTH = 1;\nEND\n"
        "UserColor2\nWORTH = 1;\nEND\nUserColor3\nWORTH = 1;\nEND\nEND\n";
    if (withQuality)
        text += "EFFECTIVENESS\nArmorQuality1\nWORTH = 1;\nEND\nEND\n";
    return qor::things::ModifierDb(text);
}

class OutfitTest : public ItemsTest {
protected:
    qor::things::ModifierDb outfit = outfitTable(true);
    Items kit() {
        Items i = items();
        i.modifiers = &outfit;
        return i;
    }
    // Type name to modifiers of everything the unit holds.
    std::multimap<std::string, std::array<std::uint8_t, 4>> held(const ServerObject& unit) {
        std::multimap<std::string, std::array<std::uint8_t, 4>> out;
        for (std::uint32_t id : unit.inventory)
            if (const ServerObject* o = w().objectById(id))
                out.emplace(o->typeAtom->name, o->modifiers);
        return out;
    }
    std::uint8_t id(const char* name) { return outfit.find(name)->id; }
};

TEST_F(OutfitTest, KitsByClassAndGame) {
    const std::array<std::uint8_t, 4> none{255, 255, 255, 255};
    struct Case {
        const char* what;
        std::uint32_t flags, mapFlags;
        std::uint8_t cls;
        std::vector<std::string> kit;
    };
    const Case cases[] = {
        {"network warrior", 0x2100, 0, 0, {"Longsword", "WoodenShield"}},
        {"network wizard", 0x2100, 0, 1, {"WizardRobe"}},
        {"network conjurer", 0x2100, 0, 2, {}},
        {"solo warrior", 0x800, 0, 0, {"Sword"}},
        {"solo conjurer", 0x800, 0, 2, {"StaffWooden"}},
        {"quest wizard", 0x1000, 0, 1, {"SulphorousFlareWand"}},
        {"quest conjurer", 0x1000, 0, 2, {"Bow"}},
        {"quest map without kits", 0x1000, 0x80000000u, 1, {"WizardRobe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w().flags = c.flags;
        w().mapFlags = c.mapFlags;
        ServerObject& p = player(c.cls, 100);
        kit().giveStartingOutfit(p);
        auto items = held(p);
        items.erase("StreetShirt");
        items.erase("StreetPants");
        items.erase("StreetSneakers");
        std::vector<std::string> names;
        for (const auto& [name, mods] : items)
            names.push_back(name);
        std::vector<std::string> want = c.kit;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(names, want);
        if (c.what == std::string("solo warrior")) {
            EXPECT_EQ(items.begin()->second,
                      (std::array<std::uint8_t, 4>{id("ArmorQuality1"), id("Material1"), 255, 255}));
        }
        if (c.what == std::string("quest wizard")) {
            EXPECT_EQ(items.begin()->second, (std::array<std::uint8_t, 4>{255, 255, id("Replenishment1"), 255}));
        }
        if (c.what == std::string("network warrior")) {
            EXPECT_EQ(items.begin()->second, none);
        }
    }
}

TEST_F(OutfitTest, NetworkWarriorKeepsWornStreetClothesOnly) {
    w().flags = 0x2100;
    ServerObject& p = player(0, 100);
    p.playerData->colours = {1, 2, 3, 4, 5};
    ServerObject& pants = hold(p, "StreetPants");
    ServerObject& sneakers = hold(p, "StreetSneakers");
    ASSERT_TRUE(kit().equip(p, pants));
    ASSERT_TRUE(kit().equip(p, sneakers));
    ServerObject& looseShirt = hold(p, "StreetShirt");
    ServerObject& helm = hold(p, "LeatherHelm");
    ASSERT_TRUE(kit().equip(p, helm));
    ServerObject& apple = hold(p, "Apple");
    w().clientMessages.clear();
    kit().giveStartingOutfit(p);
    for (const ServerObject* gone : {&looseShirt, &helm, &apple}) {
        EXPECT_EQ(gone->deleted, 1);
        EXPECT_EQ(gone->holderId, 0u);
    }
    EXPECT_EQ(pants.deleted, 0);
    EXPECT_EQ(sneakers.deleted, 0);
    const auto now = held(p);
    EXPECT_EQ(now.count("StreetShirt"), 0u); // no shirt for a warrior in a network game
    EXPECT_EQ(now.count("StreetPants"), 1u);
    EXPECT_EQ(now.count("Longsword"), 1u);
    // Drop reports for the three, then the respawn message to all.
    const auto mine = sent(p.id);
    ASSERT_GE(mine.size(), 3u);
    EXPECT_EQ(mine[0], (Bytes{0x4D, std::uint8_t(apple.id), std::uint8_t(apple.id >> 8), std::uint8_t(apple.typeId),
                              std::uint8_t(apple.typeId >> 8)}));
    const auto all = sent(0);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].size(), 9u);
    EXPECT_EQ(all[0][0], 0xE9);
    EXPECT_EQ(all[0][7], 0xFF);
    EXPECT_EQ(all[0][8], 0x01);
}

TEST_F(OutfitTest, NewStreetClothesTakeTheColourChoices) {
    w().flags = 0x800;
    ServerObject& p = player(1, 100);
    p.playerData->colours = {1, 2, 0, 1, 2};
    kit().giveStartingOutfit(p);
    const std::uint8_t u = id("UserColor1");
    const auto now = held(p);
    EXPECT_EQ(now.find("StreetSneakers")->second,
              (std::array<std::uint8_t, 4>{std::uint8_t(u + 2), std::uint8_t(u + 1), 255, 255}));
    EXPECT_EQ(now.find("StreetPants")->second, (std::array<std::uint8_t, 4>{255, std::uint8_t(u + 1), 255, 255}));
    EXPECT_EQ(now.find("StreetShirt")->second, (std::array<std::uint8_t, 4>{255, std::uint8_t(u + 2), u, 255}));

    // Without "ArmorQuality1" the solo sword's first slot is empty.
    qor::things::ModifierDb plain = outfitTable(false);
    Items i = items();
    i.modifiers = &plain;
    ServerObject& warrior = player(0, 100);
    i.giveStartingOutfit(warrior);
    const auto kitNow = held(warrior);
    EXPECT_EQ(kitNow.find("Sword")->second[0], 255);
}

} // namespace
} // namespace qor::server
