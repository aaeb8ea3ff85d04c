#include "server/tests/world_fixture.h"

#include "server/world/directions.h"
#include "server/world/mode_hooks.h"
#include "server/world/summons.h"
#include "server/world/text_messages.h"

#include "qor/strings/string_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string_view>

namespace qor::server {
namespace {

using test::makeThings;
using test::testOptions;
using namespace object_class;

class RulesTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = makeThings();
    Simulation sim{things, testOptions()};
    World& w() { return *sim.world; }
    ServerObject& make(std::string_view type) { return *w().createObject(things, type, 100, 100); }
    ServerObject& player(std::uint8_t slot) {
        ServerObject& p = make("Hero");
        p.playerData.make().slot = slot;
        ++w().playerListRevision;
        return p;
    }
};

TEST_F(RulesTest, TeamsOwnersAndMonsters) {
    ServerObject& a = player(0);
    ServerObject& b = player(1);
    a.team = b.team = 3;
    EXPECT_FALSE(w().isEnemy(a, b));
    ServerObject& petA = make("Ghoul");
    ServerObject& petB = make("Ghoul");
    petA.ownerId = a.id;
    petB.ownerId = b.id;
    EXPECT_FALSE(w().isEnemy(petA, petB));
    b.team = 0;
    a.team = 2;
    EXPECT_TRUE(w().isEnemy(petA, b));
    ServerObject& m1 = make("Ghoul");
    ServerObject& m2 = make("Ghoul");
    EXPECT_FALSE(w().isEnemy(m1, m2));
    EXPECT_TRUE(w().isEnemy(m1, b));
    EXPECT_FALSE(w().isEnemy(m1, m1));
}

TEST_F(RulesTest, RatsAndFish) {
    ServerObject& rat = make("Rat");
    ServerObject& other = make("Rat");
    ServerObject& hero = player(0);
    rat.ownerId = hero.id;
    EXPECT_TRUE(w().isEnemy(rat, hero));
    EXPECT_FALSE(w().isEnemy(rat, other));
    ServerObject fish;
    fish.typeAtom = handlerAtom("FishBig");
    EXPECT_TRUE(w().isEnemy(fish, hero));
    EXPECT_FALSE(w().isEnemy(hero, fish));
}

TEST_F(RulesTest, CharmedCreaturesHaveNoEnemies) {
    ServerObject& m = make("Ghoul");
    ServerObject& hero = player(0);
    m.enchantments |= 1u << enchant::CHARMING;
    EXPECT_FALSE(w().isEnemy(m, hero));
    EXPECT_FALSE(w().isEnemy(hero, m));
}

TEST_F(RulesTest, OwnerChainsStopAfterSixteen) {
    std::vector<ServerObject*> chain;
    for (int i = 0; i < 20; ++i)
        chain.push_back(&make("Barrel"));
    for (int i = 0; i + 1 < 20; ++i)
        chain[static_cast<std::size_t>(i)]->ownerId = chain[static_cast<std::size_t>(i) + 1]->id;
    ServerObject* reached = w().owningPlayer(chain[0]);
    EXPECT_EQ(reached, chain[16]);
    EXPECT_EQ(w().owningPlayer(nullptr), nullptr);
}

TEST(SideOfFacing, Cases) {
    EXPECT_EQ(sideOfFacing(0, 0, 0, 10, 0), 1);
    EXPECT_EQ(sideOfFacing(0, 0, 0, 10, 10), 9);
    EXPECT_EQ(sideOfFacing(0, 0, 0, -10, 0), 2);
    EXPECT_EQ(sideOfFacing(0, 0, 0, 0, 10), 8);
    EXPECT_EQ(sideOfFacing(0, 0, 0, 0, -10), 4);
    EXPECT_EQ(sideOfFacing(64, 0, 0, 0, 10), 1);
}

TEST_F(RulesTest, CursorPicksTheFrontmostCircle) {
    ServerObject& hero = player(0);
    hero.x = hero.y = 500;
    ServerObject& back = make("Ghoul");
    ServerObject& front = make("Ghoul");
    back.x = back.frameStartX = 300;
    back.y = back.frameStartY = 300;
    front.x = front.frameStartX = 305;
    front.y = front.frameStartY = 305;
    w().updateGrid();
    hero.playerData->cursorX = 303;
    hero.playerData->cursorY = 303;
    EXPECT_EQ(w().objectUnderCursor(hero), &front);
    hero.playerData->cursorX = 900;
    EXPECT_EQ(w().objectUnderCursor(hero), nullptr);
}

TEST(Summons, TableAndIndexes) {
    EXPECT_EQ(summonIndexOf("Bat"), 1);
    EXPECT_EQ(summonIndexOf("bat"), 0);
    EXPECT_EQ(summonIndexOf("Bomber"), 0);
    EXPECT_EQ(summonIndexOf("UrchinShaman"), 40);
    EXPECT_EQ(summonTypeName(2), std::optional<std::string_view>("BlackBear"));
    EXPECT_FALSE(summonTypeName(41).has_value());
}

TEST_F(RulesTest, ControlLimitIsASumBelowFive) {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Bat", "MONSTER", {"SUBCLASS = SMALL_MONSTER"});
    b.addTypeOfClass("BlackBear", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER"});
    b.addTypeOfClass("Bear", "MONSTER", {"SUBCLASS = LARGE_MONSTER"});
    b.addTypeOfClass("Zombie", "MONSTER", {"SUBCLASS = MEDIUM_MONSTER"});
    b.addTypeOfClass("Hero", "PLAYER");
    const auto db = b.parsed();
    ServerObject& owner = *w().createObject(db, "Hero", 0, 0);
    auto summon = [&](std::string_view type) -> ServerObject& {
        ServerObject& c = *w().createObject(db, type, 0, 0);
        c.monsterData.make().status = monster_status::SUMMONED;
        c.ownerId = owner.id;
        return c;
    };
    EXPECT_TRUE(w().mayControlMore(db, owner, 3)); // a large one alone
    summon("BlackBear");
    summon("Bat");
    EXPECT_TRUE(w().mayControlMore(db, owner, 1));
    EXPECT_FALSE(w().mayControlMore(db, owner, 2));
    ServerObject& zombie = summon("Zombie");
    zombie.flags |= object_flag::DEAD;
    EXPECT_FALSE(w().mayControlMore(db, owner, 1)); // a dead zombie still counts
    EXPECT_EQ(w().summonedCreaturesOf(owner).size(), 3u);
}

TEST_F(RulesTest, QuestMimicWithoutOwnerIsNoFriend) {
    ServerObject& hero = player(3);
    ServerObject mimic;
    mimic.classes = MONSTER;
    mimic.typeAtom = handlerAtom("Mimic");
    w().flags = world_flag::Quest;
    EXPECT_FALSE(w().isFriendOf(hero, mimic));
    mimic.ownerId = hero.id;
    EXPECT_TRUE(w().isFriendOf(hero, mimic)); // owned: the ordinary rule
    ServerObject& pet = make("Ghoul");
    pet.ownerId = hero.id;
    w().noteWatchers(pet);
    EXPECT_EQ(pet.friendlyTo, 1u << 3);
}

TEST_F(RulesTest, CreatureReports) {
    ServerObject& hero = player(0);
    ServerObject& c = make("Ghoul");
    w().acquireCreature(hero, c);
    ASSERT_EQ(w().clientMessages.size(), 2u);
    EXPECT_EQ(w().clientMessages[0].bytes[0], 0x6C);
    EXPECT_EQ(w().clientMessages[1].bytes.size(), 7u);
    EXPECT_EQ(w().clientMessages[1].target, hero.id);
    EXPECT_EQ(w().creatureReports, 1u);
}

TEST(TextMessages, PackingRules) {
    const auto narrow = packText16(u"Hi", 0x10);
    EXPECT_EQ(narrow, (std::vector<std::uint8_t>{0xA8, 0, 0, 0x12, 0, 0, 0, 0, 3, 0, 0, 'H', 'i', 0}));
    const auto wide = packText16(u"A\u0416", 0);
    EXPECT_EQ(wide[3], 0x04);
    EXPECT_EQ(wide.size(), 11u + 6u);
    const auto longText = packText16(std::u16string(300, u'x'), 0);
    EXPECT_EQ(longText[8], 255);
    EXPECT_EQ(longText.size(), 11u + 255u);
}

std::u16string replaceFirstPlaceholder(std::u16string_view text, std::u16string_view argument) {
    std::u16string out;
    replaceFirstPlaceholderInto(text, argument, out);
    return out;
}

TEST(TextMessages, Placeholders) {
    EXPECT_EQ(replaceFirstPlaceholder(u"You have %d gold", u"25"), u"You have 25 gold");
    EXPECT_EQ(replaceFirstPlaceholder(u"100% %s", u"x"), u"100% x");
    EXPECT_EQ(replaceFirstPlaceholder(u"%ld and %d", u"7"), u"7 and %d");
    EXPECT_EQ(replaceFirstPlaceholder(u"plain", u"7"), u"plain");
}

TEST_F(RulesTest, InformAndSpeech) {
    ServerObject& hero = player(0);
    ServerObject& barrel = make("Barrel");
    w().informText(barrel, "any:Key"); // not a player: nothing
    EXPECT_TRUE(w().clientMessages.empty());
    w().informText(hero, "any:Key");
    ASSERT_EQ(w().clientMessages.size(), 1u);
    EXPECT_EQ(w().clientMessages[0].target, hero.id);
    qor::strings::StringTable table;
    w().strings = &table;
    EXPECT_EQ(lookupText(w(), "gone:Key").text, u"MISSING:'gone:Key'");
    barrel.x = 1000.9f;
    barrel.y = 70000;
    w().say(barrel, u"Boo", 30);
    const auto& said = w().clientMessages.back().bytes;
    EXPECT_EQ(said[4] | (said[5] << 8), 1000);
    EXPECT_EQ(said[6] | (said[7] << 8), 70000 & 0xFFFF);
    EXPECT_EQ(said[9], 30);
    w().endSpeech(nullptr);
    EXPECT_EQ(w().clientMessages.back().bytes, (std::vector<std::uint8_t>{0xCA, 0xAD, 0xDE}));
}

// A text told to a player is its key's line, its first placeholder filled,
// packed as any text. The cases run one after another on one world, so a
// longer line told before a shorter one must leave nothing behind in it.
TEST_F(RulesTest, InformedTextsAreTheirLinesPacked) {
    ServerObject& hero = player(0);
    qor::strings::StringTable table;
    table.labels.push_back({"a:Long", {{u"A rather long line of text with %S in it", {}}}});
    table.labels.push_back({"a:Short", {{u"Hi", {}}}});
    table.labels.push_back({"a:Wide", {{u"\u0416 %d \u0416", {}}}});
    table.labels.push_back({"a:One", {{u"%", {}}}});
    table.labels.push_back({"a:Many", {{u"first %d", {}}, {u"second %d", {}}, {u"third", {}}}});
    struct Case {
        bool withTable;
        std::string_view key;
        std::optional<std::u16string_view> argument;
    };
    const Case cases[] = {
        {false, "plain:AKeyLongerThanALine", std::nullopt},
        {false, "x", std::nullopt},
        {false, "cl\xC3\xA9:\xC3\x9Cn", std::nullopt},
        {false, "k:%d", u"7"},
        {true, "a:Long", u"a sword"},
        {true, "a:Short", std::nullopt},
        {true, "a:Long", std::nullopt},
        {true, "a:Wide", u"12"},
        {true, "a:One", u"x"},
        {true, "gone:Key", u"x"},
        {true, "a:Many", u"3"},
        {true, "a:Many", u"4"},
        {true, "a:Many", u"5"},
        {true, "a:Short", u"4"},
    };
    std::minstd_rand rng(5);
    w().rng = &rng;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        w().strings = c.withTable ? &table : nullptr;
        const std::minstd_rand before = rng;
        std::u16string line = lookupText(w(), c.key).text;
        if (c.argument && line.size() > 1)
            line = replaceFirstPlaceholder(line, *c.argument);
        rng = before; // the same variant picked again
        w().informText(hero, c.key, c.argument);
        ASSERT_FALSE(w().clientMessages.empty());
        EXPECT_EQ(w().clientMessages.back().bytes, packText16(line, 0));
        EXPECT_EQ(w().clientMessages.back().target, hero.id);
    }
    w().strings = nullptr;
    EXPECT_EQ(lookupText(w(), "k:Key").text, u"k:Key");
    EXPECT_EQ(lookupText(w(), "cl\xC3\xA9:\xC3\x9Cn").text, u"cl\u00E9:\u00DCn");
}

// A rebuild refills the list in its own storage once no caller holds it,
// and never touches a list a caller still holds.
TEST_F(RulesTest, PlayerListIsRefilledInPlaceOnlyWhenNoOneHoldsIt) {
    ServerObject& a = player(0);
    const std::vector<ServerObject*>* storage = w().playerObjects().get();
    make("Barrel"); // the object count changes: the next call rebuilds
    auto refilled = w().playerObjects();
    EXPECT_EQ(refilled.get(), storage);
    EXPECT_EQ(*refilled, (std::vector<ServerObject*>{&a}));
    ServerObject& b = player(1);
    auto fresh = w().playerObjects();
    EXPECT_NE(fresh.get(), storage);
    EXPECT_EQ(*refilled, (std::vector<ServerObject*>{&a})); // held: as it was
    EXPECT_EQ(fresh->size(), 2u);
    EXPECT_NE(std::find(fresh->begin(), fresh->end(), &b), fresh->end());
}

TEST_F(RulesTest, PlayerListCacheAndContactLog) {
    ServerObject& a = player(2);
    auto first = w().playerObjects();
    EXPECT_EQ(first->size(), 1u);
    ServerObject& b = player(1);
    auto second = w().playerObjects();
    EXPECT_EQ(first->size(), 1u); // the old list stays as it was
    EXPECT_EQ(second->size(), 2u);
    std::vector<ServerObject*> out;
    const auto& bySlot = w().playersBySlot(out);
    EXPECT_EQ(bySlot, (std::vector<ServerObject*>{&b, &a}));
    w().contactLog.keeping = true;
    w().contactLog.log(5, 9, 1, 2);
    w().contactLog.log(9, 5, 3, 4);
    ASSERT_EQ(w().contactLog.contacts.size(), 1u);
    EXPECT_EQ(w().contactLog.contacts[0].x, 1.0f);
    EXPECT_FALSE(w().addContactPair(9, 5));
}

TEST_F(RulesTest, ALoopOverThePlayersKeepsItsListWhenTheBodyMakesANewOne) {
    ServerObject& a = player(2);
    ServerObject& b = player(3);
    std::vector<ServerObject*> seen;
    for (ServerObject* p : w().playersHeld()) {
        seen.push_back(p);
        if (seen.size() == 1) {
            player(1); // a new player: the next look-up builds a new list
            EXPECT_EQ(w().playerObjects()->size(), 3u);
        }
    }
    EXPECT_EQ(seen, (std::vector<ServerObject*>{&a, &b}));
}

TEST(ModeHooks, DefaultsAndCostClamp) {
    const CastCost c = clampCastCost({70000, -5});
    EXPECT_EQ(c.mana, 65535);
    EXPECT_EQ(c.health, 0);
}

} // namespace
} // namespace qor::server
