// Locked doors and chests, and books, rewards and signs: keys used up,
// notices kept to the world's stamp, double doors, chests laying out their
// contents, class checks of rewards and signs that speak once in 90 frames.

#include "server/rules/seam_overrides.h"
#include "server/tests/world_fixture.h"

#include "server/items/books_signs.h"
#include "server/items/inventory.h"
#include "server/items/locks.h"
#include "server/world/summons.h"
#include "server/world/world.h"

#include "qor/audio/sound_names.h"
#include "qor/things/spells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qor::server::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace object_class;
using namespace object_flag;

const std::uint32_t kFireball = qor::things::spellId("SPELL_FIREBALL").value_or(0);
const std::uint32_t kLightning = qor::things::spellId("SPELL_LIGHTNING").value_or(0);
const std::uint32_t kBlink = qor::things::spellId("SPELL_BLINK").value_or(0);

qor::things::ThingDb lockThings() {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Hero", "PLAYER", {"HEALTH = 150", "CARRYCAPACITY = 10", "EXTENT = CIRCLE 10"});
    b.addTypeOfClass("SilverKey", "KEY", {"WEIGHT = 0"});
    b.addTypeOfClass("GoldKey", "KEY", {"WEIGHT = 0"});
    b.addTypeOfClass("Door", "DOOR", {"EXTENT = BOX 10 40"});
    b.addTypeOfClass("Gate", "DOOR", {"SUBCLASS = GATE", "EXTENT = BOX 10 40"});
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = CIRCLE 11"});
    b.addTypeOfClass("ChestSE", "OBSTACLE", {"SUBCLASS = CHEST_SE", "EXTENT = CIRCLE 11"});
    b.addTypeOfClass("Apple", "FOOD", {"WEIGHT = 1", "EXTENT = CIRCLE 5"});
    b.addTypeOfClass("Scroll", "READABLE", {"WEIGHT = 1"});
    b.addSpell(kFireball).flags = 0x2000000;  // wizards
    b.addSpell(kLightning).flags = 0x4000000; // conjurers
    b.addSpell(kBlink).flags = 0x1000000;     // both
    return b.parsed();
}

class RuleSeams : public SeamOverrides {
public:
    struct Grant {
        std::uint32_t player, spell;
        bool first;
        bool operator==(const Grant&) const = default;
    };
    std::vector<Grant> grants;
    std::vector<std::uint32_t> died, doorsMarked;
    std::function<bool(float, float)> clear;
    bool grantSpell(World&, ServerObject& player, std::uint32_t spell, std::uint32_t, bool first,
                    std::uint32_t) override {
        grants.push_back({player.id, spell, first});
        return true;
    }
    void objectDies(Fight&, ServerObject& object) override { died.push_back(object.id); }
    void questDoorUnlocked(World&, ServerObject& door) override { doorsMarked.push_back(door.id); }
    bool traceRay(World&, std::uint32_t, float, float, float x1, float y1) override { return !clear || clear(x1, y1); }
    bool canSee(World&, const ServerObject&, const ServerObject&) override { return true; }
};

class LockTest : public ::testing::Test {
protected:
    qor::things::ThingDb things = lockThings();
    RuleSeams seams;
    Simulation sim{things, testOptions(1, &seams)};
    std::minstd_rand rng{1};
    World& w() { return *sim.world; }
    Fight at(std::uint32_t frame) { return Fight{w(), rng, frame, &things, nullptr, nullptr}; }
    Items items() {
        Items i = Items::of(w());
        i.things = &things;
        return i;
    }
    ServerObject& make(std::string_view type, float x = 100, float y = 100) {
        ServerObject* o = w().createObject(things, type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return *o;
    }
    ServerObject& player(std::uint8_t cls = 0, float x = 100, float y = 100) {
        ServerObject& p = make("Hero", x, y);
        p.playerData.make().characterClass = cls;
        return p;
    }
    ServerObject& hold(ServerObject& unit, std::string_view type) {
        ServerObject& item = make(type);
        items().addToInventory(unit, item, false);
        return item;
    }
    ServerObject& door(std::uint8_t lock, std::string_view type = "Door") {
        ServerObject& d = make(type, 200, 200);
        d.doorLock = lock;
        return d;
    }
    std::vector<Bytes> sent(std::uint32_t target) const {
        std::vector<Bytes> out;
        for (const auto& m : sim.world->clientMessages)
            if (m.target == target)
                out.push_back(m.bytes);
        return out;
    }
    static Bytes inform(std::string_view key, std::uint8_t byte = 0) {
        Bytes b(key.size() + 4, 0);
        b[0] = 0xA9;
        b[1] = 0x0F;
        b[2] = byte;
        std::copy(key.begin(), key.end(), b.begin() + 3);
        return b;
    }
    static Bytes lockedNotice(std::string_view key, std::uint8_t lock) {
        Bytes b(52, 0);
        b[0] = 0xF0;
        b[1] = 0x21;
        std::copy(key.begin(), key.end(), b.begin() + 2);
        b[51] = lock;
        return b;
    }
    std::size_t heard(std::string_view name) const {
        const auto id = qor::audio::soundId(name);
        std::size_t n = 0;
        for (const auto& e : sim.world->soundEvents)
            n += id && e.sound == *id;
        return n;
    }
    bool has(const ServerObject& unit, const ServerObject& item) const {
        return std::find(unit.inventory.begin(), unit.inventory.end(), item.id) != unit.inventory.end();
    }
};

TEST_F(LockTest, GoldKeyOpensALockTwoDoorAndIsUsedUp) {
    ServerObject& p = player();
    ServerObject& key = hold(p, "GoldKey");
    ServerObject& d = door(2);
    Fight f = at(10);
    doorCollide(f, d, &p);
    EXPECT_EQ(d.doorLock, 0);
    EXPECT_FALSE(has(p, key));
    EXPECT_EQ(key.holderId, 0u);
    EXPECT_TRUE(key.destroyed());
    EXPECT_TRUE(key.deleted);
    EXPECT_EQ(sent(p.id).back(), dropReport(key.id, key.typeId));
    EXPECT_EQ(heard("Unlock"), 1u);
    EXPECT_TRUE(seams.doorsMarked.empty()) << "not a quest";

    // Open now: a second touch does nothing at all.
    const std::size_t messages = w().clientMessages.size(), sounds = w().soundEvents.size();
    doorCollide(f, d, &p);
    EXPECT_EQ(w().clientMessages.size(), messages);
    EXPECT_EQ(w().soundEvents.size(), sounds);
    // A door that is not shut, and a touch by a wall, do nothing either.
    ServerObject& swinging = door(2);
    swinging.doorCurrentSwing = 3;
    doorCollide(f, swinging, &p);
    doorCollide(f, d, nullptr);
    EXPECT_EQ(w().clientMessages.size(), messages);
}

// What a toucher without the right key is told, by lock and door kind.
TEST_F(LockTest, NoticesByLockTable) {
    struct Case {
        const char* what;
        std::uint8_t lock;
        const char* type;
        const char* key; // carried
        Bytes told;
        const char* sound;
    };
    const Case cases[] = {
        {"wrong key", 2, "Door", "SilverKey", lockedNotice("objcoll.c:DoorLockedKey", 2), "WoodenDoorLocked"},
        {"no key, gate", 1, "Gate", nullptr, lockedNotice("objcoll.c:GateLockedKey", 1), "GateLocked"},
        {"mechanism", 5, "Door", "GoldKey", inform("objcoll.c:DoorLockedMechanism"), "WoodenDoorLocked"},
        {"mechanism gate", 5, "Gate", nullptr, inform("objcoll.c:GateLockedMechanism"), "GateLocked"},
        {"no key fits", 9, "Door", "GoldKey", lockedNotice("objcoll.c:DoorLockedKey", 9), "WoodenDoorLocked"},
    };
    std::uint32_t frame = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame += 100;
        ServerObject& p = player();
        if (c.key)
            hold(p, c.key);
        ServerObject& d = door(c.lock, c.type);
        const std::size_t before = heard(c.sound);
        Fight f = at(frame);
        doorCollide(f, d, &p);
        EXPECT_EQ(d.doorLock, c.lock);
        ASSERT_FALSE(sent(p.id).empty());
        EXPECT_EQ(sent(p.id).back(), c.told);
        EXPECT_EQ(heard(c.sound), before + 1);
    }
}

// One notice in 45 frames for the whole world; a creature touching a door
// hears nothing told but still sets the stamp.
TEST_F(LockTest, NoticesShareTheWorldsStamp) {
    ServerObject& a = player();
    ServerObject& b = player();
    ServerObject& first = door(1);
    ServerObject& second = door(3);
    Fight f = at(1000);
    doorCollide(f, first, &a);
    Fight g = at(1045);
    doorCollide(g, second, &b);
    EXPECT_EQ(sent(a.id).size(), 1u);
    EXPECT_TRUE(sent(b.id).empty());
    Fight h = at(1046);
    doorCollide(h, second, &b);
    EXPECT_EQ(sent(b.id).size(), 1u);

    ServerObject& crate = make("Chest");
    Fight later = at(2000);
    doorCollide(later, first, &crate);
    EXPECT_EQ(w().lockNoticeFrame, 2000u);
    Fight soon = at(2010);
    doorCollide(soon, first, &a);
    EXPECT_EQ(sent(a.id).size(), 1u) << "held back by the creature's notice";
}

TEST_F(LockTest, DoorHeldForItsOwnerUntilItsActionFrame) {
    ServerObject& owner = player();
    hold(owner, "SilverKey");
    ServerObject& other = player();
    hold(other, "SilverKey");
    ServerObject& d = door(1);
    d.ownerId = owner.id;
    d.timer = 500;
    Fight early = at(100);
    doorCollide(early, d, &other);
    EXPECT_EQ(sent(other.id).back(), inform("objcoll.c:DoorLockedMagic"));
    Fight owned = at(200);
    doorCollide(owned, d, &owner);
    EXPECT_EQ(sent(owner.id).back(), lockedNotice("objcoll.c:DoorLockedKey", 1)) << "still the owner's: no key test";
    EXPECT_EQ(d.doorLock, 1);
    Fight due = at(500);
    doorCollide(due, d, &other);
    EXPECT_EQ(d.ownerId, 0u);
    EXPECT_EQ(d.doorLock, 0);
}

TEST_F(LockTest, QuestSharesASilverKeyBetweenPlayers) {
    w().flags = world_flag::Quest;
    w().sharedKeys = 1;
    ServerObject& a = player();
    ServerObject& b = player();
    ServerObject& key = hold(b, "SilverKey");
    ServerObject& d = door(1);
    Fight f = at(77);
    doorCollide(f, d, &a);
    EXPECT_EQ(d.doorLock, 0);
    EXPECT_FALSE(has(b, key));
    EXPECT_EQ(w().lastUnlockFrame, 77u);
    EXPECT_EQ(seams.doorsMarked, std::vector<std::uint32_t>{d.id});
    const auto toB = sent(b.id);
    EXPECT_NE(std::find(toB.begin(), toB.end(), inform("GeneralPrint:KeyShared1")), toB.end());
    // Without the switch, or for a gold lock, nobody shares.
    w().sharedKeys = 0;
    hold(b, "SilverKey");
    ServerObject& shut = door(1);
    doorCollide(f, shut, &a);
    EXPECT_EQ(shut.doorLock, 1);
}

TEST_F(LockTest, DoubleDoorUnlocksItsPartnerBySwing) {
    struct Case {
        std::uint8_t swing;
        int dx, dy; // where the partner stands, in wall cells
        bool partnerOpens;
    };
    const Case cases[] = {{0, -1, -1, true}, {8, 1, -1, true},  {16, 1, 1, true},
                          {24, -1, 1, true}, {4, 1, -1, false}, {8, -1, -1, false}};
    int column = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "swing " << int(c.swing) << " at " << c.dx << "," << c.dy);
        column += 8;
        const int row = 10;
        ServerObject& p = player();
        hold(p, "GoldKey");
        ServerObject& a = make("Door", 23.0f * column, 23.0f * row);
        ServerObject& b = make("Door", 23.0f * (column + c.dx), 23.0f * (row + c.dy));
        a.doorLock = b.doorLock = 2;
        a.doorSwing = a.doorCurrentSwing = c.swing;
        w().makeWallCell(column, row).first->doorId = a.id;
        w().makeWallCell(column + c.dx, row + c.dy).first->doorId = b.id;
        w().updateGrid();
        Fight f = at(10);
        doorCollide(f, a, &p);
        EXPECT_EQ(a.doorLock, 0);
        EXPECT_EQ(b.doorLock, c.partnerOpens ? 0 : 2);
    }
}

TEST_F(LockTest, ChestLaysItsItemsFromTheFarthestPoint) {
    ServerObject& p = player(0, 100, 140);
    ServerObject& chest = make("ChestSE", 100, 100);
    for (int i = 0; i < 4; ++i)
        hold(chest, "Apple");
    // In the chest's inventory order.
    std::vector<ServerObject*> apples;
    for (std::uint32_t id : chest.inventory)
        apples.push_back(w().objectById(id));
    Fight f = at(10);
    chestCollide(f, chest, &p);
    EXPECT_EQ(seams.died, std::vector<std::uint32_t>{chest.id});
    // The south-east points at 11 + 19 from the chest, and 30 to either side.
    const float r = 0.70710677f, reach = 30;
    const float x0 = 100 + reach * r, y0 = 100 + reach * r;
    struct P {
        float x, y;
    };
    const P p0{x0, y0}, p1{x0 - 30 * r, y0 + 30 * r}, p2{x0 + 30 * r, y0 - 30 * r};
    // Farthest from the player (100, 140) first: p2, p0, p1.
    const P order[] = {p2, p0, p1, p2};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(apples[i]->holderId, 0u);
        EXPECT_NEAR(apples[i]->x, order[i].x, 0.01);
        EXPECT_NEAR(apples[i]->y, order[i].y, 0.01);
        EXPECT_TRUE(apples[i]->hasFlag(NO_COLLIDE));
    }
    EXPECT_TRUE(chest.inventory.empty());
}

TEST_F(LockTest, ChestAgainstAWallDropsAtThePlayersFeet) {
    ServerObject& p = player(0, 60, 100);
    ServerObject& chest = make("Chest", 100, 100);
    ServerObject& apple = hold(chest, "Apple");
    // The points toward the player lie west of the chest; a wall blocks them.
    seams.clear = [](float x, float) { return x > 100; };
    Fight f = at(10);
    chestCollide(f, chest, &p);
    EXPECT_EQ(apple.x, 60);
    EXPECT_EQ(apple.y, 100);
    // Only players open chests, and not dead ones.
    ServerObject& other = make("Chest");
    ServerObject& inside = hold(other, "Apple");
    chestCollide(f, other, &chest);
    chestCollide(f, other, nullptr);
    other.flags |= DEAD;
    chestCollide(f, other, &p);
    EXPECT_EQ(inside.holderId, other.id);
}

TEST_F(LockTest, QuestChestFacingAWayNeedsASilverKey) {
    w().flags = world_flag::Quest;
    ServerObject& p = player();
    ServerObject& chest = make("ChestSE", 140, 100);
    ServerObject& apple = hold(chest, "Apple");
    Fight f = at(500);
    chestCollide(f, chest, &p);
    EXPECT_EQ(apple.holderId, chest.id);
    EXPECT_EQ(heard("QuestLockedChest"), 1u);
    EXPECT_EQ(sent(p.id).back(), inform("objcoll.c:ChestLockedSilver"));
    ServerObject& key = hold(p, "SilverKey");
    Fight g = at(501);
    chestCollide(g, chest, &p);
    EXPECT_TRUE(key.deleted);
    EXPECT_EQ(heard("Unlock"), 1u);
    EXPECT_EQ(apple.holderId, 0u);
}

TEST_F(LockTest, InformKeyLengthsAndConsumeWithoutAHolder) {
    ServerObject& p = player();
    for (std::size_t n : {0u, 1u, 48u, 49u}) {
        const std::size_t before = sent(p.id).size();
        informKey(w(), p, std::string(n, 'k'));
        EXPECT_EQ(sent(p.id).size(), before + (n >= 1 && n <= 48 ? 1 : 0)) << n;
    }
    ServerObject& loose = make("GoldKey");
    consumeItem(w(), loose);
    EXPECT_TRUE(loose.destroyed());
    EXPECT_TRUE(loose.deleted);
}

// Rewards: the class checks, the grant and the item used up or kept.
TEST_F(LockTest, SpellRewardClassTable) {
    struct Case {
        const char* what;
        std::uint8_t cls;
        std::uint8_t anyClass;
        std::uint32_t spell;
        bool granted;
    };
    const Case cases[] = {
        {"warrior", 0, 0, kBlink, false},
        {"wizard, wizard spell", 1, 0, kFireball, true},
        {"wizard, conjurer spell", 1, 0, kLightning, false},
        {"conjurer, conjurer spell", 2, 0, kLightning, true},
        {"wizard, both", 1, 0, kBlink, true},
        {"conjurer, both", 2, 0, kBlink, true},
        {"any class warrior", 0, 1, kLightning, true},
        {"no record", 1, 0, 99, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seams.grants.clear();
        ServerObject& p = player(c.cls);
        p.playerData->allClasses = c.anyClass;
        ServerObject& reward = hold(p, "Scroll");
        reward.useAtom = handlerAtom("SpellRewardUse");
        reward.rewardId = static_cast<std::uint8_t>(c.spell);
        const std::size_t refusals = heard("NoCanDo");
        EXPECT_TRUE(rewardUse(items(), p, reward));
        EXPECT_EQ(has(p, reward), !c.granted);
        EXPECT_EQ(reward.deleted != 0, c.granted);
        EXPECT_EQ(heard("NoCanDo"), refusals + (c.granted ? 0 : 1));
        if (c.granted) {
            EXPECT_EQ(seams.grants, (std::vector<RuleSeams::Grant>{{p.id, c.spell, false}}));
        } else {
            EXPECT_TRUE(seams.grants.empty());
            EXPECT_EQ(sent(p.id).back(), inform("use.c:SpellRewardClassFail"));
        }
    }
    // In a solo game a spell not yet known is a first award; arena rules
    // that keep the players' own levels grant nothing.
    w().flags = world_flag::Solo;
    seams.grants.clear();
    ServerObject& wizard = player(1);
    ServerObject& reward = hold(wizard, "Scroll");
    reward.useAtom = handlerAtom("SpellRewardUse");
    reward.rewardId = static_cast<std::uint8_t>(kFireball);
    rewardUse(items(), wizard, reward);
    EXPECT_EQ(seams.grants, (std::vector<RuleSeams::Grant>{{wizard.id, kFireball, true}}));
    w().flags = world_flag::Arena;
    w().ownLevelsInArena = true;
    ServerObject& second = hold(wizard, "Scroll");
    second.useAtom = handlerAtom("SpellRewardUse");
    second.rewardId = static_cast<std::uint8_t>(kFireball);
    rewardUse(items(), wizard, second);
    EXPECT_EQ(seams.grants.size(), 1u);
    EXPECT_TRUE(has(wizard, second));
}

TEST_F(LockTest, AbilityRewardAndFieldGuide) {
    ServerObject& wizard = player(1);
    ServerObject& book = hold(wizard, "Scroll");
    book.useAtom = handlerAtom("AbilityRewardUse");
    book.rewardId = 2;
    rewardUse(items(), wizard, book);
    EXPECT_TRUE(has(wizard, book));
    EXPECT_EQ(sent(wizard.id).back(), inform("pickup.c:ObjectEquipClassFail"));

    ServerObject& warrior = player(0);
    ServerObject& tome = hold(warrior, "Scroll");
    tome.useAtom = handlerAtom("AbilityRewardUse");
    tome.rewardId = 2;
    rewardUse(items(), warrior, tome);
    EXPECT_FALSE(has(warrior, tome));
    EXPECT_NE(warrior.playerData->spellLevels[2], 0);

    const std::string creature(*summonTypeName(3));
    ServerObject& conjurer = player(2);
    ServerObject& guide = hold(conjurer, "Scroll");
    guide.useAtom = handlerAtom("FieldGuideUse");
    guide.guideCreature = handlerAtom(creature);
    rewardUse(items(), conjurer, guide);
    EXPECT_FALSE(has(conjurer, guide));
    EXPECT_EQ(conjurer.playerData->guideEntries[3], 1);
    ServerObject& again = hold(conjurer, "Scroll");
    again.useAtom = handlerAtom("FieldGuideUse");
    again.guideCreature = handlerAtom(creature);
    rewardUse(items(), conjurer, again);
    EXPECT_TRUE(has(conjurer, again));
    EXPECT_EQ(sent(conjurer.id).back(), inform("objcoll.c:AlreadyHaveGuide"));

    // Using the item reaches the same rule.
    ServerObject& third = hold(conjurer, "Scroll");
    third.useAtom = handlerAtom("FieldGuideUse");
    third.guideCreature = handlerAtom(creature);
    items().use(conjurer, third);
    EXPECT_TRUE(has(conjurer, third));
    EXPECT_EQ(sent(conjurer.id).back(), inform("objcoll.c:AlreadyHaveGuide"));

    // Other handlers are not this rule's; a user that is no player is.
    ServerObject& apple = hold(conjurer, "Apple");
    EXPECT_FALSE(rewardUse(items(), conjurer, apple));
    ServerObject& chest = make("Chest");
    EXPECT_TRUE(rewardUse(items(), chest, again));
}

TEST_F(LockTest, SignTellsItsTextOnceIn90Frames) {
    ServerObject& p = player();
    ServerObject& sign = make("Scroll", 120, 100);
    sign.readableText = handlerAtom("Sign:Welcome");
    for (const auto& [frame, told] : std::vector<std::pair<std::uint32_t, bool>>{
             {100, true}, {150, false}, {190, false}, {191, true}, {281, false}, {282, true}}) {
        SCOPED_TRACE(frame);
        const std::size_t before = sent(p.id).size();
        readSign(w(), frame, p, sign);
        EXPECT_EQ(sent(p.id).size(), before + (told ? 1 : 0));
        if (told) {
            EXPECT_EQ(sent(p.id).back(), inform("Sign:Welcome", 1));
        }
    }
    // A quiet player is told nothing, yet the sign rests.
    ServerObject& quiet = player();
    quiet.playerData->quiet = 1;
    ServerObject& other = make("Scroll");
    other.readableText = handlerAtom("Sign:Other");
    readSign(w(), 1000, quiet, other);
    EXPECT_TRUE(sent(quiet.id).empty());
    EXPECT_EQ(other.reservedA, 1000u);
}

TEST_F(LockTest, WarpSignReportsTheStageRoundedUp) {
    ServerObject& p = player();
    ServerObject& sign = make("Scroll");
    sign.useAtom = handlerAtom("WarpReadUse");
    readSign(w(), 100, p, sign);
    EXPECT_EQ(sent(p.id).back(), inform("GeneralPrint:WarpClosed", 1));
    w().warpOpen = 1;
    std::uint32_t frame = 1000;
    for (const auto& [stage, shown] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 5}, {5, 5}, {7, 10}, {11, 15}, {16, 20}, {20, 20}, {23, 23}}) {
        SCOPED_TRACE(stage);
        frame += 100;
        w().questStage = stage;
        readSign(w(), frame, p, sign);
        EXPECT_EQ(sent(p.id).back(), (Bytes{0xA9, 21, static_cast<std::uint8_t>(shown), 0, 0, 0}));
    }
}

TEST_F(LockTest, SpellAwardByTouchAndBooksPickedUp) {
    ServerObject& p = player(1);
    ServerObject& award = make("Scroll");
    award.collideNumber1 = static_cast<std::int32_t>(kFireball);
    Fight f = at(10);
    awardSpellTouch(f, award, &p);
    awardSpellTouch(f, award, nullptr);
    EXPECT_EQ(seams.grants, (std::vector<RuleSeams::Grant>{{p.id, kFireball, false}}));

    // Away from solo and quest games a book is carried, with its sound.
    ServerObject& spellBook = make("Scroll");
    EXPECT_TRUE(bookPickup(items(), p, spellBook, false));
    EXPECT_TRUE(has(p, spellBook));
    EXPECT_EQ(heard("ScrollPickup"), 1u);
    ServerObject& abilityBook = make("Scroll");
    abilityBook.pickupAtom = handlerAtom("AbilityBookPickup");
    EXPECT_TRUE(bookPickup(items(), p, abilityBook, false));
    EXPECT_EQ(heard("BookPickup"), 1u);

    // The pickup rules hand a spell book's pickup handler to the same rule.
    ServerObject& byHandler = make("Scroll");
    byHandler.pickupAtom = handlerAtom("SpellBookPickup");
    EXPECT_TRUE(items().pickUpByHandler(p, byHandler, false));
    EXPECT_TRUE(has(p, byHandler));
    EXPECT_EQ(heard("ScrollPickup"), 2u);
}

} // namespace
} // namespace qor::server::test
