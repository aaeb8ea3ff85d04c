// The Tide's data read from fixture modules: what is kept, each check's
// text, and the one-time read of the process-wide record.
#include "modes/tide_data/tide_data.h"

#include "modes/script/luau_data.h"
#include "modes/tide_data/tests/tide_fixture.h"
#include "qor/things/spells.h"
#include "qor/things/thing_type.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace qor::server::test {
namespace {

using qor::modes::LuauData;

LuauData fixtureRoot() {
    return qor::modes::readLuauData("tide/server/data.luau", tideDataSource());
}

// The reader's error for the fixture after a change, or "" when it reads.
std::string errorWith(const std::function<void(LuauData&)>& change) {
    LuauData root = fixtureRoot();
    change(root);
    try {
        readTideData(root);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

LuauData stringValue(std::string text, std::string path) {
    LuauData v;
    v.kind = LuauData::String;
    v.text = std::move(text);
    v.path = std::move(path);
    return v;
}

TEST(TideData, TheFixtureReadsWhole) {
    const TideData d = readTideData(fixtureRoot());
    ASSERT_EQ(d.weapons.size(), 37u);
    EXPECT_EQ(d.weapons[0].name, "Weapon 1");
    EXPECT_EQ(d.weapons[0].classes, 3);
    EXPECT_EQ(d.weapons[1].classes, 0) << "an empty classes list";
    EXPECT_EQ(d.weapons[0].icon.spell, static_cast<std::int32_t>(*qor::things::spellId("SPELL_FIREBALL")));
    EXPECT_EQ(d.weapons[0].icon.ability, 2);
    EXPECT_EQ(d.weapons[2].icon.spell, 0);
    EXPECT_EQ(d.weapons[2].icon.ability, 0);
    EXPECT_TRUE(d.weapons[2].iconItemName.empty());
    EXPECT_EQ(d.weaponMost, 5);
    ASSERT_EQ(d.passives.size(), 6u);
    ASSERT_EQ(d.difficulties.size(), 4u);
    EXPECT_EQ(d.difficulties[3].name, "Oblivion");
    EXPECT_EQ(d.pickupTypes, (std::vector<std::string>{"RedPotion", "Ruby"}));
    EXPECT_EQ(d.things.portal, "Portal");
    EXPECT_EQ(d.gems.most, 150u);
    EXPECT_EQ(d.pickupField.most, ~std::uint64_t{0}) << "a negative count is one no list reaches";
    EXPECT_EQ(d.timers.openChest, 600);
    EXPECT_EQ(d.scenery.classes, qor::things::classBitsFromText("OBSTACLE+IMMOBILE")) << "unknown words add no bit";
    EXPECT_NE(d.scenery.classes, 0u);
    EXPECT_EQ(d.scenery.working, 0u);
    EXPECT_EQ(d.disarm, qor::things::classBitsFromText("WEAPON"));
    EXPECT_EQ(d.rules, (std::vector<std::string>{"Walk", "Pick"}));
    EXPECT_EQ(d.listedLobby, "Zavede Zire");
    EXPECT_EQ(d.listedRun, "Line {minutes}");
}

TEST(TideData, EachIconViewsItsOwnWeaponsName) {
    TideData d = readTideData(fixtureRoot());
    const auto viewsOwn = [](const TideData& data) {
        for (const TideData::Weapon& w : data.weapons)
            if (w.icon.item.data() != w.iconItemName.data() || w.icon.item != w.iconItemName)
                return false;
        return true;
    };
    EXPECT_TRUE(viewsOwn(d));
    EXPECT_EQ(d.weapons[4].icon.item, "Sword5");
    const TideData copy = d;
    EXPECT_TRUE(viewsOwn(copy));
    std::vector<TideData::Weapon> grown = d.weapons;
    grown.resize(500);
    EXPECT_TRUE(viewsOwn(d));
    EXPECT_EQ(grown[36].icon.item, "Sword37");
    EXPECT_EQ(grown[36].icon.item.data(), grown[36].iconItemName.data());
}

TEST(TideData, ChecksAndTheirTexts) {
    struct Row {
        const char* what;
        std::function<void(LuauData&)> change;
        std::string error;
    };
    const auto weapons = [](LuauData& r) -> std::vector<LuauData>& { return r.fields.at("weapons").items; };
    const auto firstWeapon = [weapons](LuauData& r) -> LuauData& { return weapons(r)[0]; };
    const Row rows[] = {
        {"36 weapons", [&](LuauData& r) { weapons(r).pop_back(); }, "weapons has 36, not 37"},
        {"38 weapons", [&](LuauData& r) { weapons(r).push_back(weapons(r)[0]); }, "weapons has 38, not 37"},
        {"Warrior", [&](LuauData& r) { firstWeapon(r).fields.at("classes").items[0].text = "Warrior"; },
         "weapons[1]: no class Warrior"},
        {"no spell", [&](LuauData& r) { firstWeapon(r).fields.at("spell").text = "SPELL_NONE"; },
         "weapons[1].spell: no spell SPELL_NONE"},
        {"no aim", [&](LuauData& r) { firstWeapon(r).fields.at("aim").text = "atNothing"; },
         "weapons[1].aim: no aim atNothing"},
        {"no enchantment", [&](LuauData& r) { firstWeapon(r).fields.at("enchant").text = "ENCHANT_GLOW"; },
         "weapons[1].enchant: no enchantment ENCHANT_GLOW"},
        {"empty special",
         [](LuauData& r) { r.fields.at("creatures").fields.at("woods").fields.at("special").items = {}; }, ""},
        {"empty hard", [](LuauData& r) { r.fields.at("creatures").fields.at("crypt").fields.at("hard").items = {}; },
         "creatures.crypt needs low, mid and hard creatures"},
        {"a biome naming no set", [](LuauData& r) { r.fields.at("biomeCreatures").fields.at("forest").text = "elves"; },
         "biomeCreatures.forest: no creature set elves"},
        {"no chests", [](LuauData& r) { r.fields.at("chests").items = {}; }, "chests: none"},
        {"no chests and a bad disarm",
         [](LuauData& r) {
             r.fields.at("chests").items = {};
             r.fields.at("disarm").kind = LuauData::Number;
         },
         "disarm is a number, not a string"},
        {"placeholders in another order",
         [](LuauData& r) { r.fields.at("text").fields.at("setsDifficulty").text = "{about} {difficulty} {player}"; },
         ""},
        {"a repeated placeholder",
         [](LuauData& r) { r.fields.at("text").fields.at("coming").text = "{difficulty} {difficulty}"; },
         "text.coming must name the fields difficulty, each once"},
        {"an extra line", [](LuauData& r) { r.fields.at("text").fields["foo"] = stringValue("Foo", "text.foo"); },
         "text.foo: the Tide has no such line"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(errorWith(r.change), r.error) << r.what;
}

TEST(TideData, TheBuiltInModuleReadsOnceAndWhole) {
    const TideData& d = tideData();
    EXPECT_EQ(&d, &tideData()) << "one record for the process";
    ASSERT_EQ(d.weapons.size(), 37u);
    EXPECT_EQ(d.weapons[0].name, "Sword");
    EXPECT_EQ(d.weapons[0].iconItemName, "Longsword");
    EXPECT_EQ(d.weapons[2].classes, 5) << "warrior and conjurer";
    EXPECT_EQ(d.weapons[29].classes, 0) << "Firewalk is no class's pick";
    EXPECT_EQ(d.weapons[32].icon.ability, 2);
    EXPECT_EQ(d.weapons[36].name, "Will-o'-wisps");
    ASSERT_EQ(d.pickupTypes.size(), 16u);
    EXPECT_EQ(d.pickupTypes[15], "Diamond");
    EXPECT_EQ(d.passives[4].most, 3);
    EXPECT_EQ(d.difficulties[3].name, "Oblivion");
    EXPECT_EQ(d.things.portal, "GauntletExitA");
    EXPECT_EQ(d.things.board, "SignShop01");
    EXPECT_EQ(d.rules.size(), 7u);
    EXPECT_EQ(d.listedLobby, "Zavede Zire");
    EXPECT_EQ(d.listedRun, "Tide {minutes}m");
    EXPECT_EQ(d.timers.offer, 300);
    EXPECT_EQ(d.disarm, qor::things::classBitsFromText("WEAPON+WAND"));
}

} // namespace
} // namespace qor::server::test
