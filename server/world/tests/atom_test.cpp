#include "server/world/handler_atom.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using qor::server::handlerAtom;

TEST(HandlerAtom, SeededIdsAndInterning) {
    const auto* door = handlerAtom("DoorCollide");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->id, 63);
    EXPECT_EQ(handlerAtom("DoorCollide"), door);
    EXPECT_EQ(handlerAtom("ModeCollide")->id, 134);
    EXPECT_EQ(handlerAtom("ArachnaphobiaUpdate")->id, 1);
    EXPECT_EQ(handlerAtom("SilverKey")->id, 133);
    const auto* lower = handlerAtom("doorcollide");
    EXPECT_NE(lower, door);
    EXPECT_EQ(lower->id, 0);
    EXPECT_EQ(handlerAtom(""), nullptr);
}

TEST(HandlerAtom, FlameMark) {
    EXPECT_EQ(handlerAtom("SmallFlameCleanse")->flameMark, 1);
    EXPECT_EQ(handlerAtom("FlameCleanse")->flameMark, 1);
    const auto* update = handlerAtom("FlameCleanseUpdate");
    EXPECT_EQ(update->id, 17);
    EXPECT_EQ(update->flameMark, 0);
}

TEST(HandlerAtom, AtomIsNullRules) {
    EXPECT_TRUE(qor::server::atomIs(nullptr, nullptr));
    EXPECT_TRUE(qor::server::atomIs(nullptr, ""));
    EXPECT_FALSE(qor::server::atomIs(nullptr, "Gold"));
    EXPECT_TRUE(qor::server::atomIs(handlerAtom("Gold"), "Gold"));
    EXPECT_FALSE(qor::server::atomIs(handlerAtom("Gold"), nullptr));
}

TEST(HandlerAtom, AtomIsComparesWholeNames) {
    const struct {
        const char* text;
        bool same;
    } cases[] = {{"Gold", true},    {"", false},     {"G", false},    {"Gol", false},
                 {"Golden", false}, {"gold", false}, {"Gild", false}, {"Bold", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qor::server::atomIs(handlerAtom("Gold"), c.text), c.same);
    }
}

TEST(HandlerAtom, ThreadsInterningOneNewNameGetOneAtom) {
    constexpr int threads = 8;
    std::vector<const qor::server::HandlerAtom*> got(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int n = 0; n < 200; ++n)
                got[static_cast<std::size_t>(t)] = handlerAtom("RaceName" + std::to_string(n));
        });
    for (auto& th : pool)
        th.join();
    for (int t = 1; t < threads; ++t)
        EXPECT_EQ(got[static_cast<std::size_t>(t)], got[0]);
    EXPECT_EQ(got[0], handlerAtom("RaceName199"));
}

} // namespace
