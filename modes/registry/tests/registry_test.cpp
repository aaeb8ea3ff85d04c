#include "modes/registry/registry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qor::modes {
namespace {

ModeEntry entry(std::string id, std::int32_t order, std::vector<std::uint8_t> codes = {}) {
    ModeEntry e;
    e.id = std::move(id);
    e.order = order;
    e.opcodes = std::move(codes);
    return e;
}

std::vector<std::string> ids(const Registry& r) {
    std::vector<std::string> out;
    for (const ModeEntry* e : r.list())
        out.push_back(e->id);
    return out;
}

TEST(ModeRegistry, ListsByOrderThenIdWhateverTheAddingOrder) {
    Registry r;
    r.add(entry("coop", 30, {0xF7}));
    r.add(entry("zeta", 1000));
    r.add(entry("delve", 10, {0xF4}));
    r.add(entry("alpha", 1000));
    r.add(entry("tide", 20, {0xF5}));
    r.add(entry("Alpha2", 1000)); // upper case sorts before lower case
    r.add(entry("alph", 1000));   // a shorter id first on a common start
    EXPECT_EQ(ids(r), (std::vector<std::string>{"delve", "tide", "coop", "Alpha2", "alph", "alpha", "zeta"}));
}

TEST(ModeRegistry, RefusesWithItsMessagesAndChangesNothing) {
    struct Case {
        ModeEntry entry;
        const char* message;
    };
    Registry r;
    r.add(entry("delve", 10, {0xF4}));
    std::vector<Case> cases;
    cases.push_back({entry("", 1), "a mode needs an id"});
    cases.push_back(
        {entry("x", 1, {0xF6}), "mode \"x\": opcode 246 isn't one a mode's messages can use (0xF4, 0xF5, 0xF7)"});
    cases.push_back(
        {entry("x", 1, {0x00}), "mode \"x\": opcode 0 isn't one a mode's messages can use (0xF4, 0xF5, 0xF7)"});
    cases.push_back({entry("DELVE", 1), "mode \"DELVE\" is registered already"});
    cases.push_back({entry("other", 1, {0xF5, 0xF4}), "mode \"other\": opcode 244 is mode \"delve\"'s"});
    for (Case& c : cases) {
        const std::string id = c.entry.id;
        try {
            r.add(std::move(c.entry));
            ADD_FAILURE() << "accepted " << id;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(c.entry.id, id) << "a refused entry stays untouched";
    }
    EXPECT_EQ(ids(r), std::vector<std::string>{"delve"});
    // One allowed code twice in one entry is no clash.
    EXPECT_NO_THROW(r.add(entry("twice", 5, {0xF5, 0xF5})));
}

TEST(ModeRegistry, FindIgnoresLetterCaseAndRetiredPointersStayValid) {
    Registry r;
    ModeEntry d = entry("delve", 10, {0xF4});
    d.name = "Delving";
    r.add(std::move(d));
    r.add(entry("tide", 20));
    r.add(entry("coop", 30));
    const ModeEntry* old = r.find("DELVE");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->name, "Delving");
    EXPECT_FALSE(r.remove("nosuch"));
    EXPECT_TRUE(r.remove("Delve"));
    EXPECT_EQ(old->name, "Delving");
    EXPECT_EQ(r.find("delve"), nullptr);
    EXPECT_EQ(ids(r), (std::vector<std::string>{"tide", "coop"}));
    EXPECT_NO_THROW(r.add(entry("delve", 10, {0xF4})));
    EXPECT_NE(r.find("delve"), old);
}

TEST(ModeRegistry, IsModeMapAsksInOrderAndTheFirstClaimDecides) {
    Registry r;
    EXPECT_FALSE(r.isModeMap("DEL_1"));
    std::vector<std::string> asked;
    ModeEntry a = entry("a", 1);
    a.ownsMapName = [&](std::string_view n) {
        asked.push_back("a");
        return n == "X";
    };
    ModeEntry b = entry("b", 2);
    b.ownsMapName = [&](std::string_view) {
        asked.push_back("b");
        return true;
    };
    r.add(std::move(b));
    r.add(std::move(a));
    EXPECT_TRUE(r.isModeMap("X"));
    EXPECT_EQ(asked, std::vector<std::string>{"a"});
    EXPECT_TRUE(r.isModeMap("Y"));
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "a", "b"}));
}

TEST(ModeEntry, AMoveLeavesTheSourceEmpty) {
    ModeEntry e = entry("mod", 3, {0xF4});
    e.name = "Mod";
    e.options.push_back(ModeOption{});
    e.mapPrefix = "MD";
    e.ownsMapName = [](std::string_view) { return true; };
    e.atQuit = [] {};
    e.removeGeneratedMaps = [](const std::filesystem::path&) { return 0u; };
    ModeEntry moved(std::move(e));
    EXPECT_EQ(moved.id, "mod");
    EXPECT_TRUE(moved.ownsMapName);
    EXPECT_TRUE(e.id.empty() && e.name.empty() && e.options.empty() && e.opcodes.empty() && e.mapPrefix.empty());
    EXPECT_FALSE(e.ownsMapName || e.atQuit || e.removeGeneratedMaps);
    ModeEntry fresh;
    EXPECT_EQ(fresh.minPlayers, 1);
    EXPECT_EQ(fresh.maxPlayers, 16);
    EXPECT_TRUE(fresh.clientAtStart);
    ModeOption text;
    text.kind = ModeOption::Text;
    EXPECT_TRUE(text.inHostMenu);
    EXPECT_FALSE(text.shownInHostMenu());
}

TEST(ModeRegistry, AddsFromManyThreadsAtOnce) {
    Registry r;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&r, t] {
            for (int i = 0; i < 50; ++i)
                r.add(entry("m" + std::to_string(t) + "_" + std::to_string(i), i));
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(r.list().size(), 400u);
}

} // namespace
} // namespace qor::modes
