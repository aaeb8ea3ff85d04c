#include "bot/brain_settings.h"
#include "bot/chat_lines.h"
#include "bot/item_kinds.h"
#include "bot/personas.h"
#include "bot/random_draw.h"
#include "qor/tables/game_data.h"
#include "qor/tables/modifier_db.h"
#include "testdata/thing_db_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace qor::bot {
namespace {

struct Tables {
    qor::things::ThingDb things;
    qor::things::ModifierDb modifiers;
    qor::things::GameData gameData{"ManaDrainRange = 120\nMaxHarpoonFlightDistance = 300 5\n"};

    Tables()
        : modifiers(
              "WEAPON_DEFINITIONS\n"
              "LongBow\nDAMAGE_MIN = 99;\nREQUIRED_STRENGTH = 3;\nCLASSUSE = WARRIOR;\nEND\n"
              "Sword\nDAMAGE_MIN = 10;\nREQUIRED_STRENGTH = 2;\nRANGE = 15;\nEND\n"
              "WarHammer\nDAMAGE_MIN = 20;\nREQUIRED_STRENGTH = 1;\nRANGE = 10;\nCLASSUSE = WARRIOR;\nEND\n"
              "END\n"
              "ARMOR_DEFINITIONS\n"
              "Helm\nARMOR_VALUE = 0.25;\nCLASSUSE = WARRIOR+CONJURER;\nEND\n"
              "END\n"
              "MATERIAL\nSteel\nEND\nMaterialTeamBlue\nEND\nMaterialTeamOrange\nEND\nEND\n") {
        qor::testdata::ThingDbBuilder b;
        b.addTypeOfClass("DeathStaff", "WAND + WEAPON", {"SUBCLASS = STAFF_DEATH_RAY"});
        b.addTypeOfClass("PlainStaff", "WAND", {"SUBCLASS = STAFF"});
        b.addTypeOfClass("Quiver", "WEAPON", {"SUBCLASS = QUIVER"});
        b.addTypeOfClass("LongBow", "WEAPON", {"SUBCLASS = BOW"});
        b.addTypeOfClass("CrossBow", "WEAPON", {"SUBCLASS = CROSSBOW"});
        b.addTypeOfClass("Sword", "WEAPON", {"SUBCLASS = SWORD"});
        b.addTypeOfClass("WarHammer", "WEAPON", {"SUBCLASS = HAMMER"});
        b.addTypeOfClass("Club", "WEAPON", {"SUBCLASS = MACE"});
        b.addTypeOfClass("Arrow", "WEAPON + MISSILE", {"SUBCLASS = ARROW"});
        b.addTypeOfClass("Helm", "ARMOR", {"SUBCLASS = HELMET+HEAVY"});
        b.addTypeOfClass("CapOfFools", "ARMOR", {"SUBCLASS = HELMET"});
        b.addTypeOfClass("Shield", "ARMOR", {"SUBCLASS = SHIELD"});
        b.addTypeOfClass("RedPotion", "FOOD", {"SUBCLASS = HEALTH_POTION"});
        b.addTypeOfClass("BluePotion", "FOOD", {"SUBCLASS = MANA_POTION"});
        b.addTypeOfClass("CurePoison", "FOOD", {"SUBCLASS = CURE_POISON_POTION"});
        b.addTypeOfClass("Apple", "FOOD");
        b.addTypeOfClass("Obelisk", "IMMOBILE", {"SUBCLASS = VISIBLE_OBELISK", "UPDATE = ObeliskUpdate"});
        b.addTypeOfClass("Ghoul", "MONSTER");
        b.addTypeOfClass("Flag", "FLAG");
        things = b.parsed();
    }
    const ItemKind& kind(const ItemKinds& k, std::string_view name) const {
        for (std::size_t i = 0; i < things.types.size(); ++i) {
            if (things.types[i].name == name)
                return k.kinds[i];
        }
        throw std::runtime_error("no type");
    }
};

TEST(ItemKinds, KindsValuesAndFlags) {
    Tables t;
    ItemKinds k;
    makeItemKinds(k, t.things, &t.modifiers, &t.gameData);
    ASSERT_EQ(k.kinds.size(), t.things.types.size());
    EXPECT_EQ(k.manaDrainRange, 120);
    EXPECT_EQ(k.harpoonRange, 300);
    // A number the table keeps for the solo game alone is not the bots'.
    const qor::things::GameData soloLast{"ManaDrainRange = 120\nSOLO ManaDrainRange = 40\n"};
    ItemKinds solo;
    makeItemKinds(solo, t.things, &t.modifiers, &soloLast);
    EXPECT_EQ(solo.manaDrainRange, 120);
    struct Case {
        const char* type;
        std::uint8_t kind, classMask;
        float value, reach;
        std::uint8_t slot;
    };
    const Case cases[] = {
        {"DeathStaff", kindStaff, 7, 60, 0, 0},
        {"PlainStaff", kindStaff, 7, 10, 0, 0},
        {"Quiver", kindQuiver, 7, 0, 0, 0},
        {"LongBow", kindWeapon, 1, 40, 0, 0},
        {"CrossBow", kindWeapon, 7, 50, 0, 0},
        {"Sword", kindWeapon, 7, 210, 35, 0},
        {"WarHammer", kindWeapon, 1, 120, 55, 0},
        {"Club", kindWeapon, 7, 0, 0, 0},
        {"Arrow", kindNone, 7, 0, 0, 0},
        {"Helm", kindArmour, 5, 250, 0, 1},
        {"CapOfFools", kindArmour, 7, 0, 0, 1},
        {"Shield", kindArmour, 7, 0, 0, 2},
        {"RedPotion", kindHealthPotion, 7, 0, 0, 0},
        {"BluePotion", kindManaPotion, 7, 0, 0, 0},
        {"CurePoison", kindCurePoison, 7, 0, 0, 0},
        {"Apple", kindNone, 7, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ItemKind& e = t.kind(k, c.type);
        EXPECT_EQ(e.kind, c.kind) << c.type;
        EXPECT_EQ(e.classMask, c.classMask) << c.type;
        EXPECT_FLOAT_EQ(e.value, c.value) << c.type;
        EXPECT_FLOAT_EQ(e.reach, c.reach) << c.type;
        EXPECT_EQ(e.slot, c.slot) << c.type;
    }
    EXPECT_TRUE(t.kind(k, "DeathStaff").namedStaff);
    EXPECT_TRUE(t.kind(k, "Arrow").missile);
    EXPECT_TRUE(t.kind(k, "CrossBow").bow && t.kind(k, "CrossBow").crossbow);
    EXPECT_TRUE(t.kind(k, "WarHammer").heavy);
    EXPECT_EQ(t.kind(k, "WarHammer").staminaCost, 100);
    EXPECT_TRUE(t.kind(k, "Shield").greatSwordOrShield);
    EXPECT_TRUE(t.kind(k, "Obelisk").obelisk && t.kind(k, "Obelisk").obeliskUpdate);
    EXPECT_TRUE(t.kind(k, "Ghoul").creature);
    EXPECT_TRUE(t.kind(k, "Flag").flag);
    EXPECT_EQ(k.of(0), ItemKind{});
    EXPECT_EQ(k.of(10000).classMask, 7);
    // Team materials by the modifier's number.
    const qor::things::Modifier* blue = t.modifiers.find("MaterialTeamBlue");
    const qor::things::Modifier* orange = t.modifiers.find("MaterialTeamOrange");
    ASSERT_TRUE(blue && orange);
    EXPECT_EQ(k.teamColour[blue->id], 2);
    EXPECT_EQ(k.teamColour[orange->id], 9);
    EXPECT_EQ(k.teamColour[t.modifiers.find("Steel")->id], 0);

    // Without the modifier table: classes open, bows and staffs keep theirs.
    ItemKinds bare;
    makeItemKinds(bare, t.things, nullptr, nullptr);
    EXPECT_EQ(t.kind(bare, "LongBow").value, 40);
    EXPECT_EQ(t.kind(bare, "LongBow").classMask, 7);
    EXPECT_EQ(t.kind(bare, "Sword").value, 0);
    EXPECT_EQ(t.kind(bare, "Helm").value, 0);
    EXPECT_EQ(bare.manaDrainRange, 0);
}

TEST(ItemKinds, StaminaDirectionsAndStrikes) {
    struct Case {
        std::uint32_t bits;
        int cost;
    };
    for (Case c : {Case{0, 0}, Case{0x200, 70}, Case{0x4000, 100}, Case{0x2000, 100}, Case{0x800, 50}, Case{0x100, 45},
                   Case{0x1000, 75}, Case{0x8000, 45}, Case{0x400, 75}, Case{0x4, 10}})
        EXPECT_EQ(staminaCost(c.bits), c.cost) << c.bits;
    EXPECT_EQ(directionTo(0, 0, -1, 0), 128);
    EXPECT_EQ(directionTo(0, 0, 0, -1), -64);
    EXPECT_EQ(directionTo(0, 0, 0, 1), 64);
    EXPECT_EQ(directionTo(0, 0, 1, 0), 0);
    EXPECT_FALSE(isMeleeStrike(30));
    EXPECT_TRUE(isMeleeStrike(29));
    EXPECT_FALSE(isMeleeStrike(40));
    int strikes = 0;
    for (int a = 0; a < 256; ++a)
        strikes += isMeleeStrike(static_cast<std::uint8_t>(a));
    EXPECT_EQ(strikes, 11);
}

TEST(BrainSettings, RowsAndEasedCopy) {
    EXPECT_EQ(settingsForDifficulty(7), mediumSettings());
    EXPECT_EQ(settingsForDifficulty(0), easySettings());
    EXPECT_EQ(settingsForDifficulty(2), hardSettings());
    EXPECT_TRUE(easySettings().mayGoEasy);
    EXPECT_FALSE(mediumSettings().mayGoEasy || hardSettings().mayGoEasy);
    const BrainSettings hard = easedSettings(hardSettings());
    EXPECT_EQ(hard.reactionTicks, 16u);
    EXPECT_EQ(hard.aimSpread, 19.0f);
    EXPECT_EQ(hard.secondSpread, 4.0f);
    EXPECT_EQ(hard.abilityChance, 45);
    EXPECT_EQ(hard.dodgeChance, 45);
    EXPECT_EQ(hard.extraSwingDelay, 15u);
    EXPECT_EQ(hard.potionHealth, hardSettings().potionHealth);
    const BrainSettings easy = easedSettings(easySettings());
    EXPECT_EQ(easy.abilityChance, 10);
    EXPECT_EQ(easy.dodgeChance, 7);
}

TEST(Personas, TableNamesAndLookup) {
    EXPECT_EQ(personas.size(), 75u);
    for (int c = 0; c < 3; ++c) {
        int counts[3] = {};
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(personas[c * 25 + i].playerClass, c);
            ++counts[personas[c * 25 + i].difficulty];
        }
        EXPECT_EQ(counts[0], 5);
        EXPECT_EQ(counts[1], 10);
        EXPECT_EQ(counts[2], 10);
    }
    const auto named = [](std::string_view name) -> const Persona* {
        for (const Persona& p : personas)
            if (p.name == name)
                return &p;
        return nullptr;
    };
    const Persona* dodariz = named("Dodariz");
    ASSERT_NE(dodariz, nullptr);
    EXPECT_EQ(dodariz->playerClass, 1);
    EXPECT_EQ(dodariz->difficulty, 2);
    EXPECT_EQ(dodariz->casterStyle, 2);
    EXPECT_EQ(personaName(*dodariz), "[BOT] Dodariz*");
    EXPECT_EQ(personaName(*named("Perrin")), "[BOT] Perrin");

    EXPECT_EQ(difficultyName(7), "medium");
    EXPECT_EQ(difficultyName(0), "easy");
}

TEST(Personas, PicksAndNamesByDraw) {
    std::mt19937 random(42);
    std::set<std::string> used;
    std::set<int> difficulties;
    for (int i = 0; i < 25; ++i) {
        const Persona* p = pickPersona(0, 2, 0, used, random);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->playerClass, 0);
        difficulties.insert(p->difficulty);
        used.insert(personaName(*p));
    }
    EXPECT_EQ(difficulties.size(), 3u);
    EXPECT_EQ(pickPersona(0, 0, 2, used, random), nullptr);

    // The same seed picks the same faces.
    std::mt19937 a(7), b(7);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pickPersona(1, 0, 2, {}, a), pickPersona(1, 0, 2, {}, b));

    std::set<std::string> taken;
    for (std::string_view n : fallbackNames) {
        std::string upper = "[BOT] " + std::string(n);
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        taken.insert(upper);
    }
    EXPECT_EQ(botName(random, taken), "[BOT] Bot 1");
    taken.insert("[bot] bot 1");
    EXPECT_EQ(botName(random, taken), "[BOT] Bot 2");
    const std::string name = botName(random, {});
    EXPECT_EQ(name.rfind("[BOT] ", 0), 0u);
}

TEST(ChatLines, HistoryAndPlaceholder) {
    EXPECT_EQ(killLines.size(), 93u);
    EXPECT_EQ(deathLines.size(), 92u);
    EXPECT_EQ(waitingLines.size(), 61u);
    std::mt19937 random(3);
    LineHistory history;
    for (int i = 0; i < 200; ++i) {
        const std::string line = pickLine(0, history, "Ann", random);
        EXPECT_EQ(line.find("{name}"), std::string::npos);
        EXPECT_LE(history.size(), 20u);
    }
    // The last 20 lines are all different: no repeat within the history.
    std::set<std::string> distinct(history.begin(), history.end());
    EXPECT_EQ(distinct.size(), history.size());
    LineHistory waiting;
    const std::string w = pickLine(9, waiting, "Ann", random);
    EXPECT_NE(std::find(waitingLines.begin(), waitingLines.end(), w), waitingLines.end());
}

TEST(RandomDraw, IndexesAreUnbiasedAndReplay) {
    std::mt19937 a(11), b(11);
    std::array<int, 3> seen{};
    for (int i = 0; i < 3000; ++i) {
        const std::uint32_t x = drawIndex(a, 3);
        ASSERT_LT(x, 3u);
        ++seen[x];
        EXPECT_EQ(x, drawIndex(b, 3));
    }
    for (int n : seen)
        EXPECT_GT(n, 900);
    std::mt19937 c(1);
    for (int i = 0; i < 100; ++i) {
        const float u = drawUnit(c);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        const auto v = drawBetween(c, 5, 9);
        EXPECT_GE(v, 5);
        EXPECT_LE(v, 9);
    }
}

} // namespace
} // namespace qor::bot
