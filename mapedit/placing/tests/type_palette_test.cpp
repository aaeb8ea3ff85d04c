#include "mapedit/placing/type_palette.h"

#include "testdata/draw_record_builder.h"
#include "testdata/string_table_writer.h"
#include "testdata/thing_db_builder.h"

#include "qor/strings/string_table.h"
#include "qor/tables/modifier_db.h"
#include "qor/things/thing_type.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qor::mapedit {
namespace {

things::ThingType typeOf(std::string name, std::vector<std::string> lines, bool icon = true) {
    things::ThingType t;
    t.name = std::move(name);
    t.lines = std::move(lines);
    if (icon)
        t.menuIcon = testdata::imageNumber(5);
    return t;
}

TEST(DefaultFolder, FilesEachTypeByTheFirstRowThatApplies) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        bool icon;
        const char* folder;
    } cases[] = {
        {"PlayerStart", {}, false, "Hidden/Effects"},
        {"PlayerStart", {}, true, "Markers/Starts"},
        {"Arrow", {"CLASS = MISSILE + WEAPON"}, false, "Hidden/Missiles"},
        {"Spawner", {"CLASS = MONSTERGENERATOR + MONSTER"}, false, "Hidden/Generators"},
        {"Ghost", {"CLASS = MONSTER"}, false, "Hidden/Monsters"},
        {"Wand", {"CLASS = WAND"}, false, "Hidden/Items"},
        {"ExtentMarker", {}, true, "Markers/Blockers"},
        {"Marker", {}, true, "Markers/Other"},
        {"TeamBase", {}, true, "Markers/Other"},
        {"AmbFire", {"AUDIOLOOP = FireLoop"}, true, "Ambient Sounds"},
        {"AmbFire", {}, true, "Lights & Fire" /* prefixed below */},
        {"Nest", {"CLASS = MONSTERGENERATOR"}, true, "Generators"},
        {"Keeper", {"CLASS = MONSTER", "SUBCLASS = SHOPKEEPER + UNDEAD"}, true, "NPCs/Shopkeepers"},
        {"Maid", {"CLASS = MONSTER", "SUBCLASS = female_npc"}, true, "NPCs/Maidens"},
        {"Villager", {"XFER = NPCXfer"}, true, "NPCs/NPCs"},
        {"Zombie", {"CLASS = MONSTER", "SUBCLASS = MEDIUM_MONSTER + UNDEAD"}, true, "Monsters/Undead"},
        {"Blob", {"CLASS = MONSTER"}, true, "Monsters/Other"},
        {"Ogre",
         {"CLASS = MONSTER + COMPLEX", "SUBCLASS = MEDIUM_MONSTER", "XFER = MonsterXfer"},
         true,
         "Monsters/Medium"},
        {"Banner", {"CLASS = FLAG + WEAPON"}, true, "Keys, Treasure & Flags/Flags & Balls"},
        {"StaffLong", {"CLASS = WEAPON", "SUBCLASS = STAFF_LONG", "XFER = WeaponXfer"}, true, "Weapons/Staves & Wands"},
        {"OddWand", {"CLASS = WAND", "SUBCLASS = SWORD"}, true, "Weapons/Swords"},
        {"Quiver", {"XFER = AmmoXfer", "SUBCLASS = QUIVER"}, true, "Weapons/Bows & Arrows"},
        {"Club", {"CLASS = WEAPON"}, true, "Weapons/Other"},
        {"Helm", {"CLASS = ARMOR", "SUBCLASS = HELMET"}, true, "Armour/Helmets"},
        {"Cloak", {"XFER = ArmorXfer", "SUBCLASS = BACK"}, true, "Armour/Back"},
        {"Ring", {"CLASS = ARMOR"}, true, "Armour/Other"},
        {"RedPotion", {"CLASS = FOOD", "SUBCLASS = RED_POTION"}, true, "Potions & Food/Potions"},
        {"Apple", {"CLASS = FOOD"}, true, "Potions & Food/Food"},
        {"Tome", {"XFER = FieldGuideXfer"}, true, "Books"},
        {"SilverKey", {"CLASS = KEY"}, true, "Keys, Treasure & Flags/Keys"},
        {"Coins", {"XFER = GoldXfer"}, true, "Keys, Treasure & Flags/Treasure & Gold"},
        {"Crown", {}, true, "Keys, Treasure & Flags/Flags & Balls"},
        {"WoodenDoor", {"CLASS = DOOR + IMMOBILE", "XFER = DoorXfer"}, true, "Doors"},
        {"Gate", {"CLASS = EXIT"}, true, "Exits & Travel/Exits"},
        {"Lift", {"CLASS = ELEVATOR_SHAFT"}, true, "Exits & Travel/Elevators"},
        {"PressurePlate", {"CLASS = TRIGGER", "XFER = TriggerXfer"}, true, "Triggers & Plates"},
        {"Sign1", {"CLASS = READABLE"}, true, "Readables & Signs"},
        {"Stone", {"XFER = ObeliskXfer"}, true, "Obelisks"},
        {"InvisibleLight", {"XFER = InvisibleLightXfer"}, true, "Lights"},
        {"Spikes", {"CLASS = DANGEROUS"}, true, "Traps & Hazards"},
        {"Pedestal", {"XFER = SpellPagePedestalXfer"}, true, "Quest Rewards"},
        {"Platform", {"XFER = MoverXfer"}, true, "Movers"},
        {"Trinket", {"PICKUP = Take"}, true, "Items"},
        {"HeavyTrinket", {"CLASS = IMMOBILE", "PICKUP = Take"}, true, "Decorations/Other"},
        {"Thing", {}, true, "Decorations/Other"},
        {"BarrelOfWebs", {"CLASS = IMMOBILE"}, true, "Decorations/Containers"},
        {"TreeAspen", {"CLASS = IMMOBILE"}, true, "Decorations/Trees & Plants"},
        {"OgreHut", {}, true, "Decorations/Ogres & Urchins"},
        {"LOTDPillar", {}, true, "Decorations/Columns & Statues"},
    };
    for (const auto& c : cases) {
        std::string want = c.folder;
        if (want == "Lights & Fire")
            want = "Decorations/Lights & Fire";
        EXPECT_EQ(defaultFolder(typeOf(c.name, c.lines, c.icon)), want) << c.name;
    }
}

TEST(SubclassWords, SplitsUpperCasesAndDropsNull) {
    EXPECT_EQ(subclassWords(typeOf("A", {"SUBCLASS = null | sword+Axe\tsword "})),
              (std::vector<std::string>{"SWORD", "AXE", "SWORD"}));
    EXPECT_TRUE(subclassWords(typeOf("A", {"CLASS = WEAPON"})).empty());
}

TEST(FolderLess, OrdersEveryDefaultFolderAsTheBrowserShowsThem) {
    const std::vector<std::string> order = {"Monsters",
                                            "Monsters/Bombers",
                                            "Monsters/Large",
                                            "Monsters/Medium",
                                            "Monsters/Small",
                                            "Monsters/Undead",
                                            "Monsters/Other",
                                            "NPCs",
                                            "NPCs/Maidens",
                                            "NPCs/NPCs",
                                            "NPCs/Shopkeepers",
                                            "NPCs/Wounded",
                                            "Generators",
                                            "Weapons",
                                            "Weapons/Axes",
                                            "Weapons/Bows & Arrows",
                                            "Weapons/Crossbows",
                                            "Weapons/Maces & Hammers",
                                            "Weapons/Staves & Wands",
                                            "Weapons/Swords",
                                            "Weapons/Throwing",
                                            "Weapons/Other",
                                            "Armour",
                                            "Armour/Arms",
                                            "Armour/Other",
                                            "Potions & Food",
                                            "Potions & Food/Food",
                                            "Potions & Food/Potions",
                                            "Books",
                                            "Keys, Treasure & Flags",
                                            "Keys, Treasure & Flags/Flags & Balls",
                                            "Items",
                                            "Doors",
                                            "Exits & Travel",
                                            "Exits & Travel/Elevators",
                                            "Triggers & Plates",
                                            "Traps & Hazards",
                                            "Lights",
                                            "Readables & Signs",
                                            "Obelisks",
                                            "Quest Rewards",
                                            "Movers",
                                            "Decorations",
                                            "Decorations/Bodies & Bones",
                                            "Decorations/Webs & Debris",
                                            "Decorations/Other",
                                            "Ambient Sounds",
                                            "Markers",
                                            "Markers/Blockers",
                                            "Markers/Starts",
                                            "Markers/Other",
                                            "Hidden",
                                            "Hidden/Effects",
                                            "Hidden/Monsters",
                                            "Mine", // an unknown top folder comes last
                                            "Mine/Other"};
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = 0; j < order.size(); ++j)
            EXPECT_EQ(folderLess(order[i], order[j]), i < j) << order[i] << " / " << order[j];
    std::vector<std::string> shuffled(order.rbegin(), order.rend());
    std::sort(shuffled.begin(), shuffled.end(), [](const auto& a, const auto& b) { return folderLess(a, b); });
    EXPECT_EQ(shuffled, order);
}

class PaletteTest : public ::testing::Test {
protected:
    things::ThingDb db = [] {
        testdata::ThingDbBuilder b;
        auto icon = [&](std::string name, std::vector<std::string> lines) {
            b.addType(std::move(name), std::move(lines)).menuIcon = testdata::imageNumber(3);
        };
        icon("Barrel", {"CLASS = IMMOBILE"});
        icon("GoblinSword", {"CLASS = WEAPON", "SUBCLASS = SWORD", "XFER = WeaponXfer", "PRETTYNAME = Blade"});
        icon("Goblin", {"CLASS = MONSTER", "SUBCLASS = SMALL_MONSTER", "XFER = MonsterXfer"});
        icon("Axe", {"CLASS = WEAPON", "SUBCLASS = AXE", "PICKUP = Take"});
        b.addType("Spark");
        icon("Potion", {"CLASS = FOOD", "PRETTYNAME =", "WEIGHT = 3"});
        icon("Gem", {"WEIGHT = 0"});
        icon("Weighted", {"WEIGHT = 2", "PICKUP = Take"});
        icon("Hero", {"CLASS = PLAYER", "PICKUP = Take"});
        b.addType("Unseen", {"PICKUP = Take"});
        b.db.buildIndex();
        return b.db;
    }();
};

TEST_F(PaletteTest, BuildsOneEntryPerTypeAndTheUsedFolders) {
    const TypePalette p(db);
    ASSERT_EQ(p.entries.size(), db.types.size());
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        EXPECT_EQ(p.entries[i].typeIndex, i);
        EXPECT_EQ(p.entries[i].name, db.types[i].name);
        EXPECT_TRUE(p.entries[i].prettyName.empty());
    }
    const TypePalette::Entry* sword = p.find("GoblinSword");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->xfer, "WeaponXfer");
    EXPECT_EQ(sword->subclasses, std::vector<std::string>{"SWORD"});
    EXPECT_EQ(sword->classBits, 1u << 24);
    EXPECT_EQ(p.find("Barrel")->xfer, "DefaultXfer");
    EXPECT_FALSE(p.find("Spark")->hasImage);
    EXPECT_EQ(p.find("barrel"), nullptr);
    EXPECT_EQ(p.folders,
              (std::vector<std::string>{"Monsters", "Monsters/Small", "Weapons", "Weapons/Axes", "Weapons/Swords",
                                        "Potions & Food", "Potions & Food/Food", "Items", "Decorations",
                                        "Decorations/Containers", "Decorations/Other", "Hidden", "Hidden/Effects"}));
}

TEST_F(PaletteTest, ListsAFolderWithOrWithoutItsSubfolders) {
    const TypePalette p(db);
    auto names = [](const std::vector<const TypePalette::Entry*>& list) {
        std::vector<std::string> out;
        for (const auto* e : list)
            out.push_back(e->name);
        return out;
    };
    EXPECT_EQ(names(p.inFolder("Weapons", true)), (std::vector<std::string>{"GoblinSword", "Axe"}));
    EXPECT_TRUE(p.inFolder("Weapons", false).empty());
    EXPECT_TRUE(p.inFolder("Weapon", true).empty());
    EXPECT_EQ(names(p.inFolder("Weapons/Axes", false)), std::vector<std::string>{"Axe"});
    EXPECT_EQ(p.inFolder("", true).size(), db.types.size());
}

TEST_F(PaletteTest, SearchNeedsEveryWordSomewhereInTheEntry) {
    TypePalette p(db);
    const TypePalette::Entry& sword = *p.find("GoblinSword");
    const struct {
        const char* query;
        bool match;
    } cases[] = {
        {"", true},           {"  \t ", true},       {"  GOBLIN  sword", true}, {"weapon swords", true},
        {"weaponxfer", true}, {"goblin axe", false}, {"monster", false},        {"blade", false},
        {"\tgob", true},      {"gob\tlin", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sword.matches(c.query), c.match) << '"' << c.query << '"';
    EXPECT_TRUE(sword.matches("blade", "Blade"));
    p.entries[1].prettyName = "Fine Blade";
    EXPECT_TRUE(p.entries[1].matches("fine blade"));
    EXPECT_FALSE(p.entries[1].matches("fine blade", "Other"));
}

TEST_F(PaletteTest, DisplayNamesComeFromTheStringTable) {
    testdata::CsfWriter csf(3, 4, 4);
    for (const auto& [key, text] :
         std::vector<std::pair<std::string, std::u16string>>{{"Blade", u"Goblin Blade"},
                                                             {"thing.db:WeightedPrettyName", u"Heavy"},
                                                             {"creature:Goblin", u"Goblin"},
                                                             {"SWORD_DESC", u"A sword"}})
        csf.label(key, 1).text(text);
    const strings::StringTable table(csf.out.b.data(), csf.out.b.size());
    things::ModifierDb modifiers(
        "WEAPON_DEFINITIONS\nGoblinSword\nDESC = SWORD_DESC;\nEND\nEND\n"
        "ARMOR_DEFINITIONS\nEND\nEFFECTIVENESS\nEND\nMATERIAL\nEND\nENCHANTMENT\nEND\n");
    TypePalette p(db);
    p.describe(db, &table, nullptr);
    EXPECT_EQ(p.find("GoblinSword")->prettyName, "Goblin Blade");
    EXPECT_EQ(p.find("Goblin")->prettyName, "Goblin");
    EXPECT_EQ(p.find("Weighted")->prettyName, "Heavy");
    EXPECT_EQ(p.find("Potion")->prettyName, ""); // an empty PRETTYNAME, whatever its weight
    EXPECT_EQ(p.find("Gem")->prettyName, "");
    p.describe(db, &table, &modifiers);
    EXPECT_EQ(p.find("GoblinSword")->prettyName, "A sword");
    p.describe(db, nullptr, &modifiers);
    EXPECT_EQ(p.find("GoblinSword")->prettyName, "");
    p.entries[0].typeIndex = 999;
    p.describe(db, &table, nullptr);
    EXPECT_EQ(p.entries[0].prettyName, "");
}

TEST_F(PaletteTest, PickupTypesHaveAPictureAndAreNoCreatures) {
    EXPECT_EQ(pickupTypeNames(db), (std::vector<std::string>{"Axe", "Weighted"}));
}

} // namespace
} // namespace qor::mapedit
