#include "qor/config/saved_logins.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

// Nothing offered for keeping is ever kept or handed back.
TEST(SavedLogins, OfferedLoginIsRefusedAndNeverListed) {
    EXPECT_FALSE(saveLogin("wizard", "secret"));
    EXPECT_TRUE(savedLogins().empty());
    EXPECT_TRUE(savedAccountNames().empty());
}

} // namespace
} // namespace qor
