// What the built-in modes' directors share: the carry rules over their
// containers of ids, the lobby's things found in a real world, and the
// built-in scripted mode made for a director.
#include "modes/common/builtin_script.h"
#include "modes/common/id_carry.h"
#include "modes/common/lobby_finder.h"
#include "modes/common/tests/watcher_fixture.h"

#include "modes/server/scripted_mode_impl.h"
#include "server/world/handler_atom.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qor::modes::test {
namespace {

using server::CarryRule;
using server::KeyCarry;
using server::detail::remapIds;

const KeyCarry kFiveToTwelve{{5, 12}};

TEST(CarryRules, SetsOfIds) {
    struct Row {
        const char* what;
        const KeyCarry* carry;
        CarryRule rule;
        std::set<std::uint32_t> out;
    };
    const Row rows[] = {
        {"remap", &kFiveToTwelve, CarryRule::Remap, {12}},
        {"dropping", &kFiveToTwelve, CarryRule::RemapDropping, {12}},
        {"marking", &kFiveToTwelve, CarryRule::RemapMarking, {12}},
        {"keep", &kFiveToTwelve, CarryRule::Keep, {5, 9}},
        {"keep, no carry", nullptr, CarryRule::Keep, {}},
        {"untouched, no carry", nullptr, CarryRule::Untouched, {5, 9}},
        {"untouched", &kFiveToTwelve, CarryRule::Untouched, {5, 9}},
        {"clear", &kFiveToTwelve, CarryRule::Clear, {}},
        {"remap, no carry", nullptr, CarryRule::Remap, {}},
        {"code 5 acts as keep", &kFiveToTwelve, static_cast<CarryRule>(5), {5, 9}},
        {"code 200 acts as keep", &kFiveToTwelve, static_cast<CarryRule>(200), {5, 9}},
        {"code 200 without a carry", nullptr, static_cast<CarryRule>(200), {}},
    };
    for (const Row& r : rows) {
        std::set<std::uint32_t> ids{5, 9};
        remapIds(r.carry, ids, r.rule);
        EXPECT_EQ(ids, r.out) << r.what;
    }
    const KeyCarry toZero{{5, 0}, {9, 3}};
    std::set<std::uint32_t> ids{5, 9};
    remapIds(&toZero, ids, CarryRule::Remap);
    EXPECT_EQ(ids, (std::set<std::uint32_t>{3})) << "a carry to 0 drops the id";
}

TEST(CarryRules, ListsOfPairs) {
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    const Pairs start{{5, 'a'}, {7, 'b'}, {0, 'c'}};
    struct Row {
        CarryRule rule;
        const KeyCarry* carry;
        Pairs out;
    };
    const Row rows[] = {
        {CarryRule::Remap, &kFiveToTwelve, {{12, 'a'}, {0, 'b'}, {0, 'c'}}},
        {CarryRule::RemapDropping, &kFiveToTwelve, {{12, 'a'}}},
        {CarryRule::RemapMarking, &kFiveToTwelve, {{12, 'a'}, {0xFFFFFFFF, 'b'}, {0, 'c'}}},
        {CarryRule::Keep, &kFiveToTwelve, start},
        {CarryRule::Keep, nullptr, {}},
        {CarryRule::Untouched, nullptr, start},
        {CarryRule::Clear, &kFiveToTwelve, {}},
    };
    for (const Row& r : rows) {
        Pairs pairs = start;
        remapIds(r.carry, pairs, r.rule);
        EXPECT_EQ(pairs, r.out) << static_cast<int>(r.rule);
    }
    const KeyCarry toZero{{5, 0}};
    Pairs marked{{5, 1}};
    remapIds(&toZero, marked, CarryRule::RemapMarking);
    EXPECT_EQ(marked, (Pairs{{0xFFFFFFFF, 1}})) << "carried as 0 is marked";
}

TEST(CarryRules, MapsKeyedById) {
    const KeyCarry bothToNine{{5, 9}, {6, 9}};
    std::map<std::uint32_t, std::string> byId{{5, "a"}, {6, "b"}};
    remapIds(&bothToNine, byId, CarryRule::Remap);
    EXPECT_EQ(byId, (std::map<std::uint32_t, std::string>{{9, "a"}})) << "the first in old-id order stays";

    std::map<std::uint32_t, int> counts{{5, 1}, {8, 2}};
    remapIds(&kFiveToTwelve, counts, CarryRule::RemapDropping);
    EXPECT_EQ(counts, (std::map<std::uint32_t, int>{{12, 1}}));
    counts = {{5, 1}};
    remapIds(&kFiveToTwelve, counts, CarryRule::Keep);
    EXPECT_EQ(counts, (std::map<std::uint32_t, int>{{5, 1}}));
    remapIds(nullptr, counts, CarryRule::Keep);
    EXPECT_TRUE(counts.empty());
}

TEST(CarryRules, SingleIdsAndPlainLists) {
    struct Row {
        CarryRule rule;
        const KeyCarry* carry;
        std::uint32_t in, out;
    };
    const Row rows[] = {
        {CarryRule::Remap, &kFiveToTwelve, 5, 12},
        {CarryRule::Remap, &kFiveToTwelve, 9, 0},
        {CarryRule::RemapMarking, &kFiveToTwelve, 9, 0xFFFFFFFF},
        {CarryRule::RemapMarking, &kFiveToTwelve, 0, 0},
        {CarryRule::Clear, &kFiveToTwelve, 5, 0},
        {CarryRule::Keep, &kFiveToTwelve, 9, 9},
        {CarryRule::Keep, nullptr, 9, 0},
        {CarryRule::Untouched, nullptr, 9, 9},
        {static_cast<CarryRule>(5), &kFiveToTwelve, 9, 9},
        {static_cast<CarryRule>(200), nullptr, 9, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(server::remapObjectId(r.carry, r.in, r.rule), r.out) << static_cast<int>(r.rule) << " " << r.in;

    std::vector<std::uint32_t> list{5, 9, 5};
    server::remapObjectIds(&kFiveToTwelve, list, CarryRule::RemapDropping);
    EXPECT_EQ(list, (std::vector<std::uint32_t>{12, 12}));
    list = {5, 9};
    server::remapObjectIds(&kFiveToTwelve, list, static_cast<CarryRule>(200));
    EXPECT_EQ(list, (std::vector<std::uint32_t>{5, 9}));
    server::remapObjectIds(nullptr, list, CarryRule::Untouched);
    EXPECT_EQ(list, (std::vector<std::uint32_t>{5, 9}));
    server::remapObjectIds(nullptr, list, CarryRule::Keep);
    EXPECT_TRUE(list.empty());
}

TEST_F(WatchersTest, WatchersFollowTheCarryEveryIdThrough) {
    const int g = w.addGroup({}, {}, -1);
    const std::int32_t zone = w.addZone(g, 5, 0, 0, 0, 0, 0, 10, rec.callback());
    const int l = w.addList(Watchers::Missing, rec.callback());
    w.addListItem(l, 5, nullptr, 0, 0);
    w.addListItem(l, 9, nullptr, 0, 0);
    server::detail::remapWatchers(&kFiveToTwelve, w);
    EXPECT_EQ(w.zoneById(zone)->objectId, 12u);
    ASSERT_EQ(w.lists[l].items.size(), 2u);
    EXPECT_EQ(w.lists[l].items[0].id, 12u);
    EXPECT_EQ(w.lists[l].items[1].id, 0u) << "an id the carry lacks names nothing now";
    w.lists[l].items[1].id = 12;
    server::detail::remapWatchers(nullptr, w);
    EXPECT_EQ(w.zoneById(zone)->objectId, 0u);
    EXPECT_EQ(w.lists[l].items[0].id, 0u);
    EXPECT_EQ(w.lists[l].items[1].id, 0u);
}

class LobbyFinderTest : public WatchersTest {
protected:
    qor::modes::LobbyThings names{{"Obelisk", "Spike"}, "TeleportPentagram", "Crate"};
    std::uint32_t make(const char* type, float x) {
        server::ServerObject* o = world().createObject(things, type, x, 300);
        EXPECT_NE(o, nullptr);
        return o ? o->id : 0;
    }
};

TEST_F(LobbyFinderTest, SignsWestToEastTheLastBoardAndNoPortal) {
    const std::uint32_t east = make("Obelisk", 500);
    const std::uint32_t west = make("Spike", 100);
    const std::uint32_t middle = make("Obelisk", 300);
    const std::uint32_t board1 = make("Crate", 200);
    const std::uint32_t board2 = make("Crate", 250);
    const std::uint32_t gone = make("Obelisk", 50);
    world().objectById(gone)->flags |= server::object_flag::DESTROYED;
    const std::uint32_t going = make("Spike", 600);
    world().objectById(going)->deleted = 1; // still there this frame
    const auto ids = server::detail::findLobbyThings(world(), server::detail::lobbyThingTypes(names));
    EXPECT_EQ(ids.signs, (std::vector<std::uint32_t>{west, middle, east, going}));
    EXPECT_EQ(ids.portal, 0u);
    EXPECT_GT(board2, board1);
    EXPECT_EQ(ids.board, board2);
}

TEST_F(LobbyFinderTest, ASignOfThePortalsTypeIsASign) {
    names.portal = "Spike";
    const std::uint32_t sign = make("Spike", 100);
    const std::uint32_t portal = make("TeleportPentagram", 200);
    auto ids = server::detail::findLobbyThings(world(), server::detail::lobbyThingTypes(names));
    EXPECT_EQ(ids.signs, (std::vector<std::uint32_t>{sign}));
    EXPECT_EQ(ids.portal, 0u);
    names.portal = "TeleportPentagram";
    ids = server::detail::findLobbyThings(world(), server::detail::lobbyThingTypes(names));
    EXPECT_EQ(ids.portal, portal);
}

qor::modes::script::LuauVm::Limits testLimits() {
    qor::modes::script::LuauVm::Limits limits = qor::modes::script::kModScriptLimits;
    limits.budgetMs = 5000;
    limits.hardBudgetMs = 0;
    return limits;
}

TEST(BuiltinScript, SourcesFallBackToTheBuiltInOnesAndTheOwnerIsThereFirst) {
    std::vector<std::string> asked;
    const auto find = [&asked](std::string_view path) -> std::optional<std::string> {
        asked.emplace_back(path);
        if (path == "server/main.luau")
            return std::string(R"(
local data = require("data")
local mode = {}
local seen = owner.probe()
function mode.answer() return typeof(data) .. " " .. seen end
return mode
)");
        return std::nullopt;
    };
    bool setUpRan = false;
    auto mode = server::detail::makeBuiltinScript(
        "tide", "Zavede Zire", nullptr, testLimits(),
        [&setUpRan](qor::modes::script::ScriptedMode& m) {
            setUpRan = true;
            m.addOwnerFunction("probe", [](lua_State* L) {
                lua_pushstring(L, "owner");
                return 1;
            });
        },
        find);
    ASSERT_TRUE(setUpRan);
    EXPECT_FALSE(mode->impl().installEngineHooks);
    EXPECT_EQ(asked, (std::vector<std::string>{"server/main.luau", "server/data.luau"}));
    std::string answer;
    EXPECT_TRUE(mode->callNamed("answer", 1, {}, [&answer](lua_State* L) { answer = lua_tostring(L, -1); }));
    EXPECT_EQ(answer, "table owner") << "server/data.luau came from the built-in sources";
}

TEST(BuiltinScript, ALoadFailurePassesOut) {
    const auto find = [](std::string_view path) -> std::optional<std::string> {
        if (path == "server/main.luau")
            return std::string("error('no good')");
        return std::nullopt;
    };
    EXPECT_THROW(server::detail::makeBuiltinScript("tide", "Zavede Zire", nullptr, testLimits(), {}, find),
                 std::runtime_error);
}

} // namespace
} // namespace qor::modes::test
