#include "luau/compile.h"
#include <gtest/gtest.h>
TEST(LuauSmoke, Compiles) {
    auto r = qor::luau::compile("local x: number = 1\nprint(x)\n");
    ASSERT_TRUE(r.ok()) << r.errorText("t");
    EXPECT_EQ(r.chunk, "local x=1;\nprint(x);");
}
