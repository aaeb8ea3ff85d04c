#include "qorsdl/src/app/app.h"

#include <gtest/gtest.h>

namespace qorsdl {
namespace {

TEST(CommandLine, Placeholder) {
    App app;
    const char* argv[] = {"qorcore", "--zoom", "nan"};
    parseCommandLine(app, 3, argv, {});
    EXPECT_EQ(app.zoom, 1.0f);
}

} // namespace
} // namespace qorsdl
