#include "qor/core/ascii_case.h"

#include <gtest/gtest.h>

namespace {

// The content tool lists file and record names in this order: only 'A' to 'Z'
// fold, every other byte compares unsigned, so "_" (0x5F) sorts before
// every letter, capitals too, and a multi-byte character after them all.
TEST(AsciiCase, LessIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    for (const Case& c :
         {Case{"apple", "Banana", true}, Case{"Banana", "apple", false}, Case{"ABC", "abc", false},
          Case{"abc", "ABC", false}, Case{"ab", "abc", true}, Case{"abc", "ab", false}, Case{"_", "a", true},
          Case{"Z", "_", false}, Case{"a", "\xC3", true}, Case{"", "", false}, Case{"", "a", true}})
        EXPECT_EQ(qor::lessIgnoringCase(c.a, c.b), c.less) << c.a << " < " << c.b;
    static_assert(qor::lessIgnoringCase("Ab", "b"));
}

} // namespace
