#include "script/game_builtins.h"
#include "qor/script/builtin_table.h"
#include "script/builtin_messages.h"
#include "script/script_host.h"
#include "script/tests/fake_world.h"
#include "script/tests/script_fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace qor::script {
namespace {

using namespace object_bits;
using test::FakeObject;
using test::FakeWorld;
using test::makeFunction;
using test::makeProgram;

std::int32_t f32(float f) {
    return std::bit_cast<std::int32_t>(f);
}

class Builtins : public ::testing::Test {
protected:
    FakeWorld w;
    ScriptHost* h = nullptr;

    void SetUp() override {
        std::vector<ScriptFunction> rest;
        rest.push_back(makeFunction("OnTimer", {}, {72}));
        rest.push_back(makeFunction("Talk", {}, {72}));
        h = &w.load(makeProgram({}, 0, 4, std::move(rest)));
        w.name = "M";
    }

    int wallState(std::int32_t c, std::int32_t r) { return w.walls[std::make_pair(c, r)].state; }
    std::int32_t str(std::string text) { return static_cast<std::int32_t>(h->vm.addString(std::move(text))); }

    // Pushes the arguments, runs the builtin, returns what it left above them.
    std::vector<std::int32_t> call(unsigned id, std::initializer_list<std::int32_t> args, int* status = nullptr) {
        h->vm.sp = 0;
        for (std::int32_t a : args)
            h->vm.push(a);
        int r = h->callBuiltin(id, h->vm);
        if (status != nullptr)
            *status = r;
        return std::vector<std::int32_t>(h->vm.stack.begin(),
                                         h->vm.stack.begin() + static_cast<std::ptrdiff_t>(h->vm.sp));
    }
    std::int32_t result(unsigned id, std::initializer_list<std::int32_t> args) {
        std::vector<std::int32_t> out = call(id, args);
        EXPECT_EQ(out.size(), 1u) << "builtin " << id;
        return out.empty() ? INT_MIN : out.back();
    }
};

TEST_F(Builtins, EveryBuiltinMovesTheStackAsItsTableSaysWhateverItIsGiven) {
    // Junk of every kind, with no caller or trigger: handles 0, -1, -2, NaN
    // and huge floats, bad string indices, the extreme integers.
    const std::int32_t junk[] = {0, -1, -2, f32(NAN), f32(3.0e38f), f32(-1.0e30f), 999999, INT_MIN, INT_MAX, 5};
    std::set<unsigned> quirks = {50, 205, 206}; // push nothing for a missing waypoint or object
    for (unsigned id = 0; id < kBuiltinCount; ++id) {
        StackEffect effect = builtinStackEffect(id);
        for (std::int32_t j : junk) {
            h->vm.sp = 0;
            h->vm.push(12345); // a word below the arguments stays
            for (unsigned a = 0; a < effect.arguments; ++a)
                h->vm.push(j);
            int status = h->callBuiltin(id, h->vm);
            EXPECT_EQ(status, id == 38 ? 1 : 0) << id;
            std::uint64_t expected = 1 + effect.results;
            if (quirks.count(id) != 0)
                EXPECT_TRUE(h->vm.sp == 1 || h->vm.sp == expected) << id;
            else
                EXPECT_EQ(h->vm.sp, expected) << "builtin " << builtinAt(id).name << " given " << j;
            EXPECT_EQ(h->vm.stack[0], 12345) << id;
        }
    }
    EXPECT_TRUE(h->unknownBuiltins.empty());
}

TEST_F(Builtins, NinetyBuiltinsAreRoutedAndAnIdAbove210OnlyCounts) {
    unsigned world = 0, client = 0;
    for (unsigned id = 0; id < kBuiltinCount; ++id) {
        world += isWorldBuiltin(id) ? 1 : 0;
        client += isClientBuiltin(id) ? 1 : 0;
        EXPECT_FALSE(isWorldBuiltin(id) && isClientBuiltin(id));
    }
    EXPECT_EQ(world, 77u);
    EXPECT_EQ(client, 13u);
    call(51, {1, 2});
    call(204, {3});
    EXPECT_EQ(w.routedWorld, std::vector<unsigned>{51});
    EXPECT_EQ(w.routedClient, std::vector<unsigned>{204});

    EXPECT_TRUE(call(300, {7, 8}).size() == 2);
    EXPECT_EQ(h->unknownBuiltins[300], 1);
}

TEST_F(Builtins, ObjectValuesResolveThroughCallerTriggerAndHandles) {
    w.addObject(5, 50, 0, kEnabled);
    // -1 with no caller names nothing; -2 in a handler call names the trigger.
    EXPECT_EQ(result(41, {-1}), 0);
    h->vm.trigger = 5;
    EXPECT_EQ(result(41, {-2}), 1);
    EXPECT_EQ(result(41, {50}), 1);
    EXPECT_EQ(result(124, {-2}), 1); // IsTrigger(-2) whenever there is a trigger
    EXPECT_EQ(result(178, {}), 50);  // GetTrigger gives the handle, not the id
    w.objects[5].deleted = true;
    EXPECT_EQ(result(41, {50}), 0);
    EXPECT_EQ(result(178, {}), 0);
}

TEST_F(Builtins, WallLookupPacksColumnAndRowAndAddsThePrefabOffset) {
    w.walls[{3, 4}] = {};
    w.walls[{-2, 7}] = {};
    EXPECT_EQ(result(0, {3, 4}), 3 * 65536 + 4);
    EXPECT_EQ(result(0, {-2, 7}), static_cast<std::int32_t>(0xFFFE0007u));
    EXPECT_EQ(result(0, {9, 9}), 0);
    h->vm.inPrefab = true;
    h->vm.prefabOffsetX = 23;
    h->vm.prefabOffsetY = 46;
    EXPECT_EQ(result(0, {2, 2}), 3 * 65536 + 4);
    // A column that overflows times 23 wraps instead of being undefined.
    EXPECT_EQ(result(0, {INT_MAX, 0}), 0);
}

TEST_F(Builtins, SecretWallsFollowTheirStates) {
    struct Case {
        unsigned builtin;
        std::uint8_t before, after;
        const char* word; // journalled, or null
    };
    const Case cases[] = {
        {1, 4, 4, nullptr}, {1, 3, 3, nullptr}, {1, 1, 4, "open"},  {1, 2, 4, "open"},
        {3, 0, 2, "close"}, {3, 1, 1, nullptr}, {3, 2, 2, nullptr}, {3, 4, 2, "close"},
        {5, 2, 4, "open"},  {5, 1, 4, "open"},  {5, 3, 2, "close"}, {5, 0, 2, "close"},
    };
    for (const Case& c : cases) {
        w.walls[{1, 2}] = {true, c.before, 0};
        h->events.clear();
        call(c.builtin, {65536 + 2});
        EXPECT_EQ(wallState(1, 2), c.after) << c.builtin << " from " << int(c.before);
        if (c.word == nullptr) {
            EXPECT_TRUE(h->events.empty());
        } else {
            ASSERT_EQ(h->events.size(), 1u);
            EXPECT_EQ(h->events[0].kind, ScriptEventKind::secretWall);
            EXPECT_EQ(h->events[0].text, c.word);
            EXPECT_EQ(h->events[0].x, 1 * 23 + 11.5f);
            EXPECT_EQ(h->events[0].y, 2 * 23 + 11.5f);
        }
    }
    // A wall that is not secret does not open; any wall breaks.
    w.walls[{1, 2}] = {false, 1, 0};
    call(1, {65536 + 2});
    EXPECT_EQ(wallState(1, 2), 1);
    call(7, {65536 + 2});
    EXPECT_TRUE(w.called("break 1 2"));
    // No wall record: nothing, not even a break.
    w.calls.clear();
    call(7, {5 * 65536 + 5});
    EXPECT_TRUE(w.calls.empty());
}

TEST_F(Builtins, SecretWallSoundsComeFromTheWallTypeOrTheDefaultAndNoWallSoundSilencesThem) {
    w.walls[{1, 1}] = {true, 1, 3};
    w.wallOpenSounds[3] = "IronGateOpen";
    call(1, {65536 + 1});
    EXPECT_TRUE(w.called("soundAt IronGateOpen 34.5 34.5"));
    call(3, {65536 + 1});
    EXPECT_TRUE(w.called("soundAt SecretWallClose 34.5 34.5"));

    call(189, {1});
    w.calls.clear();
    h->events.clear();
    call(1, {65536 + 1});
    EXPECT_EQ(wallState(1, 1), 4);
    EXPECT_TRUE(h->events.empty());
    EXPECT_FALSE(w.called("soundAt SecretWallOpen 34.5 34.5"));
}

TEST_F(Builtins, WallGroupWalksReachGroupsNamedByColumnsAndEndAtCycles) {
    for (int c : {5, 6, 7, 8})
        w.walls[{c, 1}] = {true, 1, 0};
    // Group 1's walls stand in columns 5 and 6: the wall groups 5 and 6 are walked too.
    w.groups[1] = ScriptGroup{2, {}, {{5, 1}, {6, 1}}};
    w.groups[5] = ScriptGroup{2, {}, {{7, 1}}};
    w.groups[6] = ScriptGroup{2, {}, {{8, 1}, {6, 1}}}; // names itself: the chain ends it
    call(2, {1});
    for (int c : {5, 6, 7, 8})
        EXPECT_EQ(wallState(c, 1), 4) << c;

    // A group of groups that holds itself is walked once.
    w.addObject(20, 21, 0, 0);
    w.groups[9] = ScriptGroup{3, {9, 10}, {}};
    w.groups[10] = ScriptGroup{0, {20}, {}};
    call(16, {9});
    EXPECT_EQ(std::count(w.calls.begin(), w.calls.end(), "setOn 20 1"), 1);
}

TEST_F(Builtins, GroupWalksAreBoundedOnCraftedNesting) {
    // Each level names the next twice: 2^40 paths without the bound.
    for (std::uint32_t g = 100; g < 140; ++g)
        w.groups[g] = ScriptGroup{3, {g + 1, g + 1}, {}};
    w.groups[140] = ScriptGroup{0, {20}, {}};
    w.addObject(20, 21, 0, kEnabled);
    call(20, {100});
    EXPECT_LE(static_cast<std::size_t>(std::count(w.calls.begin(), w.calls.end(), "setOn 20 0")), kMaxGroupVisits);
    // Deeper than the depth bound: nothing is reached.
    w.calls.clear();
    for (std::uint32_t g = 200; g < 300; ++g)
        w.groups[g] = ScriptGroup{3, {g + 1}, {}};
    w.groups[300] = ScriptGroup{0, {20}, {}};
    call(16, {200});
    EXPECT_TRUE(w.calls.empty());
}

TEST_F(Builtins, SwitchingObjectsSoundsElevatorsAndActivatesWhatIsNotAMissile) {
    w.addObject(1, 11, kElevator, kEnabled);
    call(19, {11});
    ASSERT_EQ(h->events.size(), 1u);
    EXPECT_EQ(h->events[0].kind, ScriptEventKind::sound);
    EXPECT_EQ(h->events[0].value, 236);
    EXPECT_TRUE(w.called("sound 1 236"));
    call(19, {11}); // already off: nothing journalled
    EXPECT_EQ(h->events.size(), 1u);
    call(23, {11}); // toggle turns it back on
    EXPECT_EQ(h->events.back().value, 235);
    EXPECT_TRUE(w.called("activate 1"));

    w.addObject(2, 12, kFire, kEnabled);
    w.calls.clear();
    call(19, {12});
    EXPECT_EQ(w.calls, (std::vector<std::string>{"setOn 2 0", "setNoCollide 2 1"}));
    w.addObject(3, 13, kMissile, 0);
    w.calls.clear();
    call(15, {13});
    EXPECT_EQ(w.calls, (std::vector<std::string>{"setOn 3 1"}));
}

TEST_F(Builtins, WaypointSwitchesAndDoors) {
    w.waypoints[4] = {{1.0f, 2.0f, 0}, "Gate"};
    call(17, {4});
    EXPECT_EQ(result(42, {4}), 1);
    call(25, {4});
    EXPECT_EQ(result(42, {4}), 0);
    EXPECT_EQ(result(42, {99}), 0);

    w.addObject(6, 60, kDoor, 0).facts.x = 3.0f;
    call(40, {60});
    EXPECT_EQ(result(43, {60}), 1);
    EXPECT_EQ(h->events.back().value, 233);
    call(39, {60});
    EXPECT_EQ(result(43, {60}), 0);
    EXPECT_TRUE(w.called("sound 6 234"));
    w.addObject(7, 70, 0, 0);
    h->events.clear();
    call(40, {70}); // not a door
    EXPECT_TRUE(h->events.empty());
}

TEST_F(Builtins, CreationMovementAndOwners) {
    w.waypoints[4] = {{10.0f, 20.0f, 1}, "W"};
    EXPECT_EQ(result(50, {str("Barrel"), 4}), 1001);
    EXPECT_EQ(result(50, {str("NoSuchThing"), 4}), 0);
    EXPECT_TRUE(call(50, {str("Barrel"), 0}).empty()); // no waypoint: nothing pushed

    w.addObject(1, 11, kMonster, 0);
    w.addObject(2, 12, 0, 0);
    call(11, {11, 4});
    call(11, {12, 4});
    EXPECT_TRUE(w.called("orderMoveTo 1 4"));
    EXPECT_TRUE(w.called("sendMover 2 4"));
    // GroupMove takes a group of groups' member ids as object ids.
    w.groups[3] = ScriptGroup{3, {2}, {}};
    w.calls.clear();
    call(12, {3, 4});
    EXPECT_EQ(w.calls, std::vector<std::string>{"sendMover 2 4"});

    // CreateMover's speed goes through the x86 conversion: NaN is INT_MIN.
    w.calls.clear();
    EXPECT_NE(result(53, {11, 4, f32(NAN)}), 0);
    EXPECT_EQ(w.calls.back(), "mover 1 4 -2147483648");

    // SetOwners leaves the object owned by the group's last member.
    w.addObject(3, 13, 0, 0);
    w.groups[8] = ScriptGroup{0, {1, 2, 3}, {}};
    w.calls.clear();
    call(103, {8, 11});
    EXPECT_EQ(w.calls.back(), "setOwner 3 1");
    w.calls.clear();
    call(101, {0, 12}); // a missing owner clears
    call(101, {12, 0}); // a missing object: nothing
    EXPECT_EQ(w.calls, std::vector<std::string>{"setOwner 0 2"});
}

TEST_F(Builtins, FriendAndPetMarksKeepThePrefabQuirk) {
    w.addObject(1, 11, kMonster, 0);
    w.hostPlayerId = 9;
    call(180, {11});
    EXPECT_EQ(result(184, {11}), 1);
    EXPECT_TRUE(w.called("setOwner 9 1"));
    call(181, {11});
    EXPECT_EQ(result(184, {11}), 0);
    EXPECT_EQ(result(185, {0}), 0);
    h->vm.inPrefab = true;
    EXPECT_EQ(result(184, {0}), 6042632);
    EXPECT_EQ(result(185, {0}), 6042632);
}

TEST_F(Builtins, QueriesOfPositionsHolderTypeAndHost) {
    FakeObject& o = w.addObject(1, 11, 0, 0);
    o.facts.x = 1.5f;
    o.facts.z = -2.0f;
    o.facts.facing = -3;
    o.facts.holder = 2;
    o.typeName = "Crown";
    w.addObject(2, 12, 0, 0);
    EXPECT_EQ(result(61, {11}), f32(1.5f));
    EXPECT_EQ(result(65, {11}), f32(-2.0f));
    EXPECT_EQ(result(66, {11}), -3);
    EXPECT_EQ(result(76, {11}), 12);
    EXPECT_EQ(result(206, {11}), 1);
    EXPECT_EQ(result(205, {11}), 0);
    EXPECT_TRUE(call(205, {0}).empty());
    EXPECT_EQ(result(59, {}), 0);
    w.hostPlayerId = 2;
    w.character = CharacterValues{7, 8, 9, 10, 2, -1};
    EXPECT_EQ(result(59, {}), 12);
    EXPECT_EQ(result(95, {3}), 10);
    EXPECT_EQ(result(95, {5}), -1);
    EXPECT_EQ(result(95, {6}), 0);
}

TEST_F(Builtins, NameLookupsAppendThePrefabSuffix) {
    w.addObject(1, 11, 0, 0).name = "Lever%2";
    w.waypoints[4] = {{}, "Exit%2"};
    w.groupNames[{"Doors%2", 2}] = 30;
    EXPECT_EQ(result(60, {str("Lever")}), 0);
    h->vm.prefabSuffix = "%2";
    EXPECT_EQ(result(60, {str("Lever")}), 11);
    EXPECT_EQ(result(110, {str("Exit")}), 4);
    EXPECT_EQ(result(113, {str("Doors")}), 30);
    EXPECT_EQ(result(112, {str("Doors")}), 0);
}

TEST_F(Builtins, TimersCancelOnceAndStopScriptReturnsOne) {
    h->now = 100;
    std::int32_t id = result(9, {2, 2});
    ASSERT_EQ(h->timers.size(), 1u);
    EXPECT_EQ(h->timers.front().due, 160u);
    EXPECT_EQ(h->timers.front().id, static_cast<std::uint32_t>(id));
    result(46, {1, 7, 2});
    EXPECT_EQ(h->timers.back().argument, 7);
    EXPECT_EQ(h->timers.back().due, 130u);
    EXPECT_EQ(result(99, {id}), 1);
    EXPECT_EQ(result(99, {id}), 0);
    int status = 0;
    call(38, {}, &status);
    EXPECT_EQ(status, 1);
}

TEST_F(Builtins, TextOnScreenIsJournalledOnlyWhenShown) {
    call(35, {str("Key:A")}); // no caller: nothing
    EXPECT_TRUE(h->events.empty());
    w.addObject(3, 33, kPlayer, 0);
    h->vm.caller = 3;
    call(35, {str("Key:A")});
    ASSERT_EQ(h->events.size(), 1u);
    EXPECT_EQ(h->events[0].kind, ScriptEventKind::print);
    EXPECT_EQ(h->events[0].object, 3u);
    EXPECT_TRUE(w.called("inform 3 Key:A"));
    call(36, {str("Key:B")});
    EXPECT_EQ(h->events.back().kind, ScriptEventKind::printToAll);
    call(118, {});
    EXPECT_TRUE(w.called("killChat 0"));
    call(194, {33}); // a player without a player record: nothing
    EXPECT_TRUE(w.messages.empty());
    w.objects[3].facts.hasPlayerRecord = true;
    call(194, {33});
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0], (std::pair<std::vector<std::uint8_t>, std::uint32_t>{{0xCB}, 3}));
}

TEST_F(Builtins, MusicGoesToTheClientsOrTheLocalFrontEnd) {
    call(175, {5, 100});
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].first, (std::vector<std::uint8_t>{0xE5, 0x05, 0x64}));
    EXPECT_EQ(w.messages[0].second, 0u);
    EXPECT_EQ(h->events.back().kind, ScriptEventKind::music);
    w.worldFlags = BuiltinWorld::kSoloFlag;
    call(175, {5, 100});
    EXPECT_EQ(w.messages.size(), 1u);
    EXPECT_TRUE(w.called("hostMusic 5 100"));
}

TEST_F(Builtins, EffectsSendTheirKindsBytesAndUnknownOnesOnlyJournal) {
    call(100, {str("LIGHTNING"), f32(10.9f), f32(-1.5f), f32(65536.0f), f32(3.0f)});
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(w.messages[0].first, (std::vector<std::uint8_t>{0x8C, 10, 0, 0xFF, 0xFF, 0, 0, 3, 0}));
    call(100, {str("smoke_blast"), f32(1.0f), f32(2.0f), 0, 0});
    EXPECT_EQ(w.messages.back().first, (std::vector<std::uint8_t>{0x8A, 1, 0, 2, 0}));
    call(100, {str("SPARK_EXPLOSION"), f32(1.0f), f32(2.0f), f32(300.7f), 0});
    EXPECT_EQ(w.messages.back().first, (std::vector<std::uint8_t>{0x93, 1, 0, 2, 0, 44}));
    std::size_t sent = w.messages.size();
    for (const char* name : {"GREEN_BOLT", "SUMMON", "NoSuchEffect"})
        call(100, {str(name), f32(NAN), f32(1e30f), 0, 0});
    EXPECT_EQ(w.messages.size(), sent);
    EXPECT_EQ(h->events.size(), 6u);
    EXPECT_EQ(h->events.back().kind, ScriptEventKind::effect);
    call(100, {str("JIGGLE"), f32(1.0f), f32(2.0f), f32(30.0f), 0});
    EXPECT_TRUE(w.called("jiggle 1 2 30"));
}

TEST_F(Builtins, AudioEventNeedsItsWaypoint) {
    call(34, {str("Gong"), 4});
    EXPECT_TRUE(h->events.empty());
    w.waypoints[4] = {{5.0f, 6.0f, 1}, ""};
    call(34, {str("Gong"), 4});
    EXPECT_TRUE(w.called("soundAt Gong 5 6"));
    EXPECT_EQ(h->events.size(), 1u);
}

TEST_F(Builtins, TheJournalKeepsItsNewestHalfWhenFull) {
    for (int i = 0; i < 4097; ++i) {
        ScriptEvent e;
        e.value = i;
        h->logEvent(e);
    }
    ASSERT_EQ(h->events.size(), 2049u);
    EXPECT_EQ(h->events.front().value, 2048);
    EXPECT_EQ(h->events.back().value, 4096);
}

TEST_F(Builtins, RandomKeepsItsReachAndItsQuirks) {
    EXPECT_EQ(result(45, {3, 3}), 3);
    EXPECT_EQ(result(45, {INT_MIN, INT_MAX}), INT_MAX); // the full range gives high
    std::set<std::int32_t> seen;
    for (int i = 0; i < 300; ++i) {
        std::int32_t r = result(45, {5, 1});
        EXPECT_GE(r, 5);
        EXPECT_LE(r, 7);
        seen.insert(r);
        EXPECT_LE(result(45, {1, 100000}), 32768);
        std::int32_t b = result(45, {0, 1});
        EXPECT_TRUE(b == 0 || b == 1);
    }
    EXPECT_EQ(seen.size(), 3u);
    // Sums near the ends wrap without undefined behaviour.
    result(45, {INT_MAX - 2, INT_MAX});
    result(45, {INT_MAX, INT_MIN + 5});

    EXPECT_EQ(result(44, {f32(2.0f), f32(2.0f)}), f32(2.0f));
    bool low = false, high = false;
    for (int i = 0; i < 200000 && !(low && high); ++i) {
        float r = std::bit_cast<float>(result(44, {f32(0.0f), f32(1.0f)}));
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
        low |= r == 0.0f;
        high |= r == 1.0f;
    }
    EXPECT_TRUE(low && high);
}

TEST_F(Builtins, NumbersBecomeText) {
    EXPECT_EQ(h->vm.string(static_cast<std::uint32_t>(result(48, {-7}))), "-7");
    EXPECT_EQ(h->vm.string(static_cast<std::uint32_t>(result(49, {f32(2.5f)}))), "2.500000");
    EXPECT_EQ(h->vm.string(static_cast<std::uint32_t>(result(49, {f32(-FLT_MAX)}))),
              "-340282346638528859811704183484516925440.000000");
    EXPECT_EQ(h->vm.string(static_cast<std::uint32_t>(result(49, {f32(NAN)}))), "nan");
    EXPECT_EQ(result(86, {f32(0), f32(0), f32(3), f32(4)}), f32(5.0f));
    for (std::uint32_t i = 0; i < 1023; ++i)
        EXPECT_EQ(result(94, {0}), static_cast<std::int32_t>(i));
    EXPECT_EQ(result(94, {0}), 1023);
    EXPECT_EQ(result(94, {0}), 1023);
}

TEST_F(Builtins, QuestVariablesAreScopedCaselessAndBounded) {
    call(119, {5, str("Door")});
    EXPECT_EQ(w.quests.records.at(0).key, "M:Door");
    EXPECT_EQ(result(121, {str("m:DOOR")}), 5);
    call(120, {f32(2.5f), str("F")});
    call(119, {3, str("F")});
    EXPECT_EQ(w.quests.records.at(1).isFloat, 1);
    EXPECT_EQ(result(122, {str("F")}), 3);
    EXPECT_EQ(result(121, {str("Nothing")}), 0);

    struct Case {
        const char* pattern;
        std::vector<std::string> left;
    };
    const std::vector<std::string> keys = {"M:P1", "m:p2", "N:P1", "M:Q", "N:Q", "M:xQ", "M:Qx"};
    const Case cases[] = {
        {"*:*", {}},
        {"P*", {"N:P1", "M:Q", "N:Q", "M:xQ", "M:Qx"}},
        {"*", {"N:P1", "N:Q"}},
        {"*:Q", {"M:P1", "m:p2", "N:P1", "M:xQ", "M:Qx"}},
        {"*q", {"M:P1", "m:p2", "N:P1", "M:Q", "N:Q", "M:xQ", "M:Qx"}}, // case counts
        {"M:*Q", {"M:P1", "m:p2", "N:P1", "M:Q", "N:Q", "M:Qx"}},
        {"M:x*Q", keys},
        {"m:q", {"M:P1", "m:p2", "N:P1", "N:Q", "M:xQ", "M:Qx"}},
    };
    for (const Case& c : cases) {
        w.quests.records.clear();
        for (const std::string& k : keys)
            w.quests.records.push_back({k, 0, 1});
        call(123, {str(c.pattern)});
        std::vector<std::string> left;
        for (const QuestVariable& r : w.quests.records)
            left.push_back(r.key);
        EXPECT_EQ(left, c.left) << c.pattern;
    }

    w.quests.records.assign(QuestVariables::kMaxRecords, QuestVariable{"X:x", 0, 0});
    call(119, {1, str("New1")});
    call(119, {1, str("New2")});
    EXPECT_EQ(w.quests.records.size(), QuestVariables::kMaxRecords);
    EXPECT_EQ(std::count_if(h->reports.begin(), h->reports.end(),
                            [](const std::string& r) { return r.find("quest variables") != std::string::npos; }),
              1);
}

TEST_F(Builtins, GameStateBuiltins) {
    w.addObject(3, 33, kPlayer, 0);
    call(174, {});
    EXPECT_FALSE(w.called("autoSave"));
    w.worldFlags = BuiltinWorld::kSoloFlag;
    call(174, {});
    EXPECT_TRUE(w.called("autoSave"));
    call(195, {33, str(std::string(32, 'k'))});
    EXPECT_FALSE(w.called(fmt::format("greeting 3 {}", std::string(32, 'k'))));
    call(195, {33, str(std::string(31, 'k'))});
    EXPECT_TRUE(w.called(fmt::format("greeting 3 {}", std::string(31, 'k'))));
    call(209, {33, -5});
    EXPECT_TRUE(w.called("score 3 -5"));
    EXPECT_EQ(result(210, {0}), 0);
    EXPECT_EQ(result(193, {}), 0);
}

TEST_F(Builtins, DialogsAndJournals) {
    w.addObject(3, 33, kPlayer, 0).facts.hasPlayerRecord = true;
    w.addObject(4, 44, kPlayer, 0).facts.hasPlayerRecord = true;
    w.addObject(8, 88, kMonster, 0);
    w.slotOrder = {4, 3};

    call(126, {88, str("yesno"), 2, 3});
    call(126, {88, str("YESNO"), 2, 3});
    EXPECT_TRUE(w.called("setDialog 8 0 2 3"));
    EXPECT_TRUE(w.called("setDialog 8 1 2 3"));
    call(130, {88, 33});
    EXPECT_TRUE(w.called("talk 3 8"));
    w.talkStart = 3; // "Talk"
    call(130, {88, 33});

    call(157, {0, str("Quest"), 2}); // every player, no sound
    EXPECT_TRUE(w.called("journalAdd 4 Quest 2"));
    EXPECT_TRUE(w.called("journalAdd 3 Quest 2"));
    EXPECT_FALSE(w.called("sound 3 903"));
    call(157, {33, str("Quest"), 4}); // completed: no sound
    EXPECT_FALSE(w.called("sound 3 903"));
    call(157, {88, str("Note"), 1}); // not a player: the sound all the same
    EXPECT_TRUE(w.called("sound 8 903"));

    call(158, {33, str("Quest")});
    call(158, {33, str("Quest")});
    call(158, {33, str("Quest")}); // only two were there
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages[0].first, journalMessage(2, "Quest", 0));
    EXPECT_EQ(w.messages[0].second, 3u);

    const std::string longName(70, 'n');
    w.journals[4].emplace_back(longName, 1);
    call(159, {44, str(longName), 8});
    ASSERT_EQ(w.messages.size(), 3u);
    const std::vector<std::uint8_t>& m = w.messages.back().first;
    ASSERT_EQ(m.size(), 68u);
    EXPECT_EQ(m[0], 0xD5);
    EXPECT_EQ(m[1], 3);
    EXPECT_EQ(std::string(m.begin() + 2, m.begin() + 66), std::string(64, 'n'));
    EXPECT_EQ(m[66], 8);
    EXPECT_EQ(m[67], 0);
}

} // namespace
} // namespace qor::script
