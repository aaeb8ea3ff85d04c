// The marker windows' check-box lists: built once, and the game types' gap.
#include "mapedit/commands/marker_options.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace qor::mapedit;

TEST(MarkerOptions, BuiltOnceAcrossThreads) {
    const std::vector<NamedValue>* seen[2] = {};
    std::thread a([&] { seen[0] = &routeClassOptions(); });
    std::thread b([&] { seen[1] = &routeClassOptions(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &routeClassOptions());
    EXPECT_EQ(&gameTypeOptions(), &gameTypeOptions());

    const auto& routes = routeClassOptions();
    ASSERT_EQ(routes.size(), 8u);
    EXPECT_EQ(routes[2].value, 0x04);
    EXPECT_EQ(routes[2].name, "Route class 3");
    EXPECT_EQ(routes[2].help, "A creature whose roam flags include class 3 may walk this link.");
    EXPECT_EQ(routes[7].value, 0x80);
    EXPECT_EQ(routes[7].name, "Default (roaming, Blink)");
    ASSERT_EQ(waypointFlagOptions().size(), 2u);
    EXPECT_EQ(waypointFlagOptions()[1].name, "Registered (run time only)");
    ASSERT_EQ(polygonFlagOptions().size(), 1u);
    EXPECT_EQ(polygonFlagOptions()[0].name, "Secret area");
}

TEST(MarkerOptions, GameTypesJumpToChat) {
    const auto& types = gameTypeOptions();
    ASSERT_EQ(types.size(), 8u);
    std::int64_t bits = 0;
    for (const NamedValue& v : types)
        bits |= v.value;
    EXPECT_EQ(bits, 0x8000007F);
    EXPECT_EQ(bits & 0x7FFFFF80, 0);
    EXPECT_EQ(types.back().name, "Chat");
    EXPECT_EQ(types.back().value, 0x80000000LL);
}

} // namespace
