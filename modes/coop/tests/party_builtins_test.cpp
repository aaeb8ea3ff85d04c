// The builtins the party takes over, run by a real map script on a real
// game host.

#include "modes/coop/tests/coop_director_test_access.h"
#include "modes/coop/tests/coop_fixture.h"

#include "qor/script/builtin_table.h"
#include "script/compile.h"
#include "server/script/world_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace qor::coop::test {
namespace {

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

TEST_F(CoopTest, MoveObjectOnTheHostBringsTheLivingParty) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& a = join(u"Ann", 1);
    TestClient& dead = join(u"Dead", 1);
    arrive(a);
    arrive(dead);
    coopTurns(2);
    qor::server::World& w = host->world();
    const float x = unitOf(h)->x + 200, y = unitOf(h)->y + 100;
    unitOf(dead)->flags |= qor::server::object_flag::DEAD;
    const float deadX = unitOf(dead)->x;
    Script s = compileScript(
        w, "void Go()\n{\n    MoveObject(GetHost(), " + std::to_string(x) + ", " + std::to_string(y) + ");\n}\n");
    ASSERT_TRUE(s.host);
    ASSERT_TRUE(s.host->vm.callByName("Go", 0, 0));
    EXPECT_NEAR(unitOf(h)->x, x, 1.0f);
    EXPECT_NEAR(unitOf(h)->y, y, 1.0f);
    EXPECT_LE(std::hypot(unitOf(a)->x - x, unitOf(a)->y - y), 51.0f);
    EXPECT_FLOAT_EQ(unitOf(dead)->x, deadX);
    EXPECT_TRUE(logged("the party moved with the host"));
    EXPECT_EQ(s.host->vm.sp, 0u);
}

TEST_F(CoopTest, AHostAloneTakesNoBuiltinOver) {
    startCoop();
    TestClient& h = joinHost(1);
    coopTurns(1);
    qor::server::World& w = host->world();
    const float x = unitOf(h)->x + 60;
    Script s = compileScript(w, "void Go()\n{\n    MoveObject(GetHost(), " + std::to_string(x) + ", " +
                                    std::to_string(unitOf(h)->y) + ");\n}\n");
    ASSERT_TRUE(s.host && s.host->vm.callByName("Go", 0, 0));
    EXPECT_NEAR(unitOf(h)->x, x, 1.0f);
    EXPECT_FALSE(logged("the party moved with the host"));
}

TEST_F(CoopTest, ATakeoverLettingTheStockBuiltinRunLeavesTheStackAsItWas) {
    startCoop();
    joinHost(1);
    TestClient& a = join(u"Ann", 1);
    arrive(a);
    coopTurns(1);
    Script s = compileScript(host->world(), "void Go()\n{\n}\n");
    ASSERT_TRUE(s.host);
    qor::script::Vm& vm = s.host->vm;
    const std::uint32_t move = *qor::script::builtinIndex("MoveObject");
    qor::server::ScriptVmState state{vm, *s.host};
    // Short stacks, and an object that is not the host: the stock call gets
    // the stack exactly as the script left it.
    for (const std::vector<std::int32_t>& stack :
         {std::vector<std::int32_t>{}, {7}, {-2, 5}, {-1, 1, 2}, {123456, 1, 2}}) {
        vm.sp = 0;
        for (std::int32_t v : stack)
            vm.push(v);
        EXPECT_FALSE(director->builtin(*s.world, move, &state).has_value());
        ASSERT_EQ(vm.sp, stack.size());
        for (std::size_t i = 0; i < stack.size(); ++i)
            EXPECT_EQ(vm.stack[i], stack[i]);
    }
    EXPECT_FALSE(logged("the party moved with the host"));
}

TEST_F(CoopTest, StartupScreenShowsThePartyThePreviousChapterIndex) {
    startCoop();
    joinHost(1);
    TestClient& coop = joinCoop(u"Guest", 1);
    arrive(coop);
    coopTurns(1);
    Script s = compileScript(host->world(), "void Go()\n{\n    StartupScreen(2);\n}\n");
    ASSERT_TRUE(s.host && s.host->vm.callByName("Go", 0, 0));
    EXPECT_EQ(s.host->vm.sp, 0u);
    EXPECT_TRUE(logged("chapter 1 screen for the party (waiting for 1)"));
    coopTurns(2);
    const auto ends = coopOf(coop, kChapterEnd);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(decodeChapterEnd(payloadOf(decodeHeader(ends[0]))).value.chapter, 1);
}

TEST_F(CoopTest, FrozenAndJournalEntryOnTheHostActForTheParty) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& a = join(u"Ann", 1);
    TestClient& dead = join(u"Dead", 1);
    arrive(a);
    arrive(dead);
    coopTurns(2);
    namespace flag = qor::server::object_flag;
    unitOf(dead)->flags |= flag::DEAD;
    Script s = compileScript(host->world(),
                             "void Hold()\n{\n    Frozen(GetHost(), true);\n}\n"
                             "void Free()\n{\n    Frozen(GetHost(), false);\n}\n"
                             "void Note()\n{\n    JournalEntry(GetHost(), \"Quest1\", 1);\n}\n");
    ASSERT_TRUE(s.host && s.host->vm.callByName("Hold", 0, 0));
    EXPECT_TRUE(unitOf(h)->flags & flag::NO_UPDATE);
    EXPECT_TRUE(unitOf(a)->flags & flag::NO_UPDATE);
    EXPECT_FALSE(unitOf(dead)->flags & flag::NO_UPDATE);
    unitOf(dead)->flags |= flag::NO_UPDATE;
    ASSERT_TRUE(s.host->vm.callByName("Free", 0, 0));
    for (TestClient* c : {&h, &a, &dead})
        EXPECT_FALSE(unitOf(*c)->flags & flag::NO_UPDATE);
    ASSERT_TRUE(s.host->vm.callByName("Note", 0, 0));
    EXPECT_EQ(s.host->vm.sp, 0u);
    for (TestClient* c : {&h, &a, &dead}) {
        const auto& journal = unitOf(*c)->playerData->journal;
        ASSERT_EQ(journal.size(), 1u);
        EXPECT_EQ(journal[0].name, "Quest1");
    }
}

TEST_F(CoopTest, IsCallerTellsTheGuestWhoSetItOffOnce) {
    startCoop();
    joinHost(1);
    TestClient& a = joinCoop(u"Ann", 1);
    arrive(a);
    coopTurns(2);
    Script s = compileScript(host->world(), "int seen;\nvoid Go()\n{\n    seen = IsCaller(GetHost());\n}\n");
    ASSERT_TRUE(s.host);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s.host->vm.callByName("Go", unitOf(a)->id, 77));
        EXPECT_EQ(s.host->vm.globals().back(), 0);
        EXPECT_EQ(s.host->vm.sp, 0u);
    }
    coopTurns(2);
    const auto notices = noticesOf(a);
    EXPECT_EQ(std::count(notices.begin(), notices.end(), "2:Only the host can set this off."), 1);
}

// The fifteen takeovers with random stacks on a two-member party: -1, -2,
// the host's handle, a guest's, missing arguments and junk. Nothing may
// crash, and the stack ends as the builtin's own effect leaves it: the
// arguments it had taken, its value pushed.
TEST_F(CoopTest, TheTakeoversSurviveRandomStacks) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& a = join(u"Ann", 1);
    arrive(a);
    coopTurns(2);
    Script s = compileScript(host->world(), "void Go()\n{\n}\n");
    ASSERT_TRUE(s.host);
    qor::script::Vm& vm = s.host->vm;
    qor::server::ScriptVmState state{vm, *s.host};
    const std::int32_t handles[] = {-1,
                                    -2,
                                    static_cast<std::int32_t>(unitOf(h)->scriptId),
                                    static_cast<std::int32_t>(unitOf(a)->scriptId),
                                    0,
                                    7,
                                    123456,
                                    -5};
    std::minstd_rand rng(3);
    for (int run = 0; run < 3000; ++run) {
        const std::int32_t id =
            qor::coop::CoopDirectorTestAccess::builtinIds(*director)[static_cast<std::size_t>(run) % 15];
        if (id < 0)
            continue;
        const auto number = static_cast<std::uint32_t>(id);
        const qor::script::StackEffect effect = qor::script::builtinStackEffect(number);
        vm.sp = 0;
        const std::size_t depth = rng() % (effect.arguments + 2);
        for (std::size_t i = 0; i < depth; ++i)
            vm.push(i == 0 || rng() % 2 ? handles[rng() % std::size(handles)] : static_cast<std::int32_t>(rng() % 50));
        vm.caller = rng() % 2 ? unitOf(a)->id : 0;
        vm.trigger = rng() % 2 ? unitOf(h)->id : 0;
        const std::uint64_t before = vm.sp;
        const std::optional<std::int32_t> taken = director->builtin(*s.world, number, &state);
        if (taken) {
            const std::uint64_t used = std::min<std::uint64_t>(before, effect.arguments);
            EXPECT_EQ(vm.sp, before - used + effect.results) << qor::script::builtinAt(number).name;
        } else {
            EXPECT_EQ(vm.sp, before) << qor::script::builtinAt(number).name;
        }
        coopTurns(run % 100 == 0 ? 1 : 0);
    }
}

} // namespace
} // namespace qor::coop::test
