// Shared rewards and pickups: a reward read off the ground comes back for
// the members still lacking it, and what a script hands "the host" every
// member gets.

#include "modes/coop/tests/coop_fixture.h"

#include "qor/script/builtin_table.h"
#include "script/compile.h"
#include "server/script/world_script.h"
#include "server/world/handler_atom.h"
#include "server/world/summons.h"

#include <gtest/gtest.h>

namespace qor::coop::test {
namespace {

using qor::server::ServerObject;

constexpr std::uint8_t kFireball = 27;

struct Script {
    std::unique_ptr<qor::server::WorldScript> world;
    qor::script::ScriptHost* host = nullptr;
};

Script compileScript(qor::server::World& w, const std::string& source) {
    qor::script::CompileResult compiled = qor::script::compile(source, {});
    for (const auto& p : compiled.problems)
        ADD_FAILURE() << p.pos.line << ": " << p.message;
    Script s;
    if (!compiled.program)
        return s;
    s.world = std::make_unique<qor::server::WorldScript>(w, std::move(*compiled.program), 1);
    s.host = &s.world->host();
    s.host->start();
    return s;
}

class RewardsTest : public CoopTest {
protected:
    TestClient* hostClient = nullptr;
    std::vector<TestClient*> guests;

    void party(std::size_t guestCount) {
        startCoop();
        hostClient = &joinHost(1);
        for (std::size_t i = 0; i < guestCount; ++i) {
            TestClient& g = join(i == 0 ? u"Ann" : u"Bea", 1);
            arrive(g);
            guests.push_back(&g);
        }
        coopTurns(2);
    }
    ServerObject& hostUnit() { return *unitOf(*hostClient); }
    ServerObject& guest(std::size_t i) { return *unitOf(*guests[i]); }
    ServerObject* spawn(std::string_view type, float x = 300, float y = 300) {
        qor::server::World& w = host->world();
        return w.spawnObject(*w.thingDb, type, w.frame, x, y);
    }
    std::vector<ServerObject*> lying(std::string_view type) {
        std::vector<ServerObject*> out;
        for (auto& [id, o] : host->world().objects)
            if (o.typeAtom && o.typeAtom->name == type && !o.deleted && o.holderId == 0)
                out.push_back(&o);
        return out;
    }
    std::size_t carried(ServerObject& unit, std::string_view type) {
        std::size_t n = 0;
        for (std::uint32_t id : unit.inventory)
            if (const ServerObject* o = host->world().objectById(id); o && o->typeAtom && o->typeAtom->name == type)
                ++n;
        return n;
    }
};

TEST_F(RewardsTest, ASpellBookReadOffTheGroundComesBackWhileSomeoneIsWeaker) {
    party(2);
    qor::server::World& w = host->world();
    hostUnit().playerData->spellLevels[kFireball] = 3; // just read to level 3
    guest(0).playerData->spellLevels[kFireball] = 1;
    guest(1).playerData->spellLevels[kFireball] = 3;
    ServerObject* book = spawn("SpellBook");
    ASSERT_TRUE(book);
    book->rewardId = kFireball;
    w.deleteObject(*book); // used up by its reader
    director->pickedUp(w, hostUnit(), *book, 310, 320);
    std::vector<ServerObject*> copies = lying("SpellBook");
    ASSERT_EQ(copies.size(), 1u);
    ServerObject& copy = *copies[0];
    EXPECT_FLOAT_EQ(copy.x, 310);
    EXPECT_FLOAT_EQ(copy.y, 320);
    EXPECT_EQ(copy.rewardId, kFireball);
    EXPECT_EQ(director->copies().at(copy.id), 3);
    // Only a member it still teaches may take the copy.
    EXPECT_TRUE(director->mayPickUp(w, guest(0), copy));
    EXPECT_FALSE(director->mayPickUp(w, guest(1), copy));
    EXPECT_FALSE(director->mayPickUp(w, hostUnit(), copy));
    // Read by the last who lacked it: no copy comes back, and its entry goes.
    guest(0).playerData->spellLevels[kFireball] = 3;
    w.deleteObject(copy);
    director->pickedUp(w, guest(0), copy, 310, 320);
    EXPECT_TRUE(lying("SpellBook").empty());
    EXPECT_EQ(director->copies().count(copy.id), 0u);
}

TEST_F(RewardsTest, RewardsNobodyLacksMakeNoCopy) {
    party(1);
    qor::server::World& w = host->world();
    struct Case {
        const char* what;
        const char* type;
        std::function<void(ServerObject&)> prepare;
        bool used;
        bool copied;
    };
    const int guideEntry = 3;
    const std::string creature(*qor::server::summonTypeName(guideEntry));
    const Case cases[] = {
        {"an ability book the guest knows", "AbilityBook",
         [&](ServerObject& b) {
             b.rewardId = 2;
             guest(0).playerData->spellLevels[2] = 1;
         },
         true, false},
        {"an ability book the guest lacks", "AbilityBook",
         [&](ServerObject& b) {
             b.rewardId = 4;
             guest(0).playerData->spellLevels[4] = 0;
         },
         true, true},
        {"a field guide of no guide creature", "FieldGuide",
         [&](ServerObject& b) { b.guideCreature = qor::server::handlerAtom("NotACreature"); }, true, false},
        {"a field guide the guest lacks", "FieldGuide",
         [&](ServerObject& b) { b.guideCreature = qor::server::handlerAtom(creature); }, true, true},
        {"a reward still lying in the world", "FieldGuide",
         [&](ServerObject& b) { b.guideCreature = qor::server::handlerAtom(creature); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (ServerObject* o : lying(c.type))
            w.deleteObject(*o);
        ServerObject* book = spawn(c.type);
        ASSERT_TRUE(book);
        c.prepare(*book);
        if (c.used)
            w.deleteObject(*book);
        director->pickedUp(w, hostUnit(), *book, 100, 100);
        EXPECT_EQ(lying(c.type).size() - (c.used ? 0 : 1), c.copied ? 1u : 0u);
    }
}

TEST_F(RewardsTest, WithOneMemberNothingIsCopied) {
    party(0);
    qor::server::World& w = host->world();
    ServerObject* book = spawn("SpellBook");
    book->rewardId = kFireball;
    w.deleteObject(*book);
    director->pickedUp(w, hostUnit(), *book, 100, 100);
    EXPECT_TRUE(lying("SpellBook").empty());
}

// The Pickup builtin aimed at the host's player, called as a script calls it.
std::int32_t scriptPickup(CoopDirector& director, Script& s, ServerObject& taker, ServerObject& item) {
    qor::script::Vm& vm = s.host->vm;
    qor::server::ScriptVmState state{vm, *s.host};
    vm.sp = 0;
    vm.caller = vm.trigger = 0;
    vm.push(static_cast<std::int32_t>(taker.scriptId));
    vm.push(static_cast<std::int32_t>(item.scriptId));
    const std::uint32_t number = *qor::script::builtinIndex("Pickup");
    const std::optional<std::int32_t> status = director.builtin(*s.world, number, &state);
    if (!status)
        s.host->gameBuiltin(number, vm);
    EXPECT_EQ(vm.sp, 1u);
    return vm.sp == 1 ? vm.pop() : -1;
}

TEST_F(RewardsTest, AScriptPickupIsGivenToEveryMemberWithItsCharges) {
    party(2);
    Script s = compileScript(host->world(), "void Go()\n{\n}\n");
    ASSERT_TRUE(s.host);
    ServerObject* quiver = spawn("Quiver");
    ASSERT_TRUE(quiver);
    quiver->scriptId = 9001;
    quiver->charges = 7;
    quiver->maxCharges = 20;
    EXPECT_EQ(scriptPickup(*director, s, hostUnit(), *quiver), 1);
    EXPECT_EQ(carried(hostUnit(), "Quiver"), 1u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(carried(guest(i), "Quiver"), 1u);
        for (std::uint32_t id : guest(i).inventory)
            if (const ServerObject* o = host->world().objectById(id); o && o->typeAtom->name == "Quiver") {
                EXPECT_EQ(o->charges, 7);
                EXPECT_EQ(o->maxCharges, 20);
            }
    }
    // Keys and the one-of-a-kind letters stay the taker's own.
    for (const char* type : {"SilverKey", "SponsorshipLetter"}) {
        SCOPED_TRACE(type);
        ServerObject* item = spawn(type);
        ASSERT_TRUE(item);
        item->scriptId = 9002;
        scriptPickup(*director, s, hostUnit(), *item);
        EXPECT_EQ(carried(guest(0), type), 0u);
        EXPECT_EQ(carried(guest(1), type), 0u);
        host->world().objectById(item->id)->scriptId = 0;
    }
}

TEST_F(RewardsTest, ScriptRewardsTeachOnlyWhatThePickerLearned) {
    party(1);
    Script s = compileScript(host->world(), "void Go()\n{\n}\n");
    ASSERT_TRUE(s.host);
    // A script hands the host an ability book: the guest is taught too.
    hostUnit().playerData->characterClass = 0;
    guest(0).playerData->characterClass = 0;
    hostUnit().playerData->spellLevels[3] = 0;
    guest(0).playerData->spellLevels[3] = 0;
    ServerObject* book = spawn("AbilityBook");
    ASSERT_TRUE(book);
    book->scriptId = 9003;
    book->rewardId = 3;
    scriptPickup(*director, s, hostUnit(), *book);
    EXPECT_NE(hostUnit().playerData->spellLevels[3], 0);
    EXPECT_NE(guest(0).playerData->spellLevels[3], 0);
    // A book the picker cannot learn shares nothing.
    hostUnit().playerData->characterClass = 1;
    hostUnit().playerData->spellLevels[5] = 0;
    guest(0).playerData->spellLevels[5] = 0;
    ServerObject* other = spawn("AbilityBook");
    other->scriptId = 9004;
    other->rewardId = 5;
    scriptPickup(*director, s, hostUnit(), *other);
    EXPECT_EQ(hostUnit().playerData->spellLevels[5], 0);
    EXPECT_EQ(guest(0).playerData->spellLevels[5], 0);
    // The copies the guest read leave the world.
    EXPECT_TRUE(lying("AbilityBook").empty());
}

TEST_F(RewardsTest, TheGuestInATalkPaysAndEveryoneIsPaid) {
    party(1);
    qor::server::World& w = host->world();
    ServerObject* shopkeeper = spawn("Ghoul", 200, 200);
    ASSERT_TRUE(shopkeeper && shopkeeper->monsterData);
    shopkeeper->monsterData->dialogStart = 0;
    shopkeeper->monsterData->dialogEnd = 0;
    hostUnit().playerData->gold = 100;
    guest(0).playerData->gold = 100;
    Script s = compileScript(w,
                             "int purse;\n"
                             "void Pay()\n{\n    ChangeGold(GetHost(), -50);\n}\n"
                             "void Give()\n{\n    ChangeGold(GetHost(), 50);\n}\n"
                             "void Ask()\n{\n    purse = GetGold(GetHost());\n}\n");
    ASSERT_TRUE(s.host);
    ASSERT_TRUE(s.host->vm.callByName("Pay", guest(0).id, shopkeeper->id));
    EXPECT_EQ(hostUnit().playerData->gold, 100u);
    EXPECT_EQ(guest(0).playerData->gold, 50u);
    guest(0).playerData->gold = 70;
    ASSERT_TRUE(s.host->vm.callByName("Ask", guest(0).id, shopkeeper->id));
    EXPECT_EQ(s.host->vm.globals().back(), 70);
    ASSERT_TRUE(s.host->vm.callByName("Ask", 0, 0));
    EXPECT_EQ(s.host->vm.globals().back(), 100);
    // Without a talk the host pays; a gift reaches every member.
    ASSERT_TRUE(s.host->vm.callByName("Pay", 0, 0));
    EXPECT_EQ(hostUnit().playerData->gold, 50u);
    ASSERT_TRUE(s.host->vm.callByName("Give", 0, 0));
    EXPECT_EQ(hostUnit().playerData->gold, 100u);
    EXPECT_EQ(guest(0).playerData->gold, 120u);
    EXPECT_EQ(s.host->vm.sp, 0u);
}

TEST_F(RewardsTest, StartupScreenClearsTheGuestsQuestEntries) {
    party(1);
    qor::server::World& w = host->world();
    for (ServerObject* unit : {&hostUnit(), &guest(0)}) {
        w.journalAdd(*unit, "Quest", 2);
        w.journalAdd(*unit, "Lore", 1);
        w.journalAdd(*unit, "Hint", 8);
    }
    Script s = compileScript(w, "void Go()\n{\n    StartupScreen(3);\n}\n");
    ASSERT_TRUE(s.host && s.host->vm.callByName("Go", 0, 0));
    const auto& journal = guest(0).playerData->journal;
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].name, "Lore");
    EXPECT_TRUE(logged("chapter 2 screen for the party (waiting for 0)"));
    coopTurns(2);
    // The guest's own client is told of each removal.
    std::size_t removals = 0;
    for (const Bytes& m : guests[0]->messagesWithCode(0xD5))
        removals += m.size() > 1 && m[1] == 0x02;
    EXPECT_EQ(removals, 2u);
}

} // namespace
} // namespace qor::coop::test
