#include "qor/strings/one_line.h"

#include <gtest/gtest.h>

namespace qor::strings {
namespace {

TEST(OneLine, ControlCharactersAreShownAndTheRestIsKept) {
    struct Row {
        std::string_view text;
        std::string_view shown;
    };
    const Row rows[] = {
        {"Admin", "Admin"},
        {"Admin\nforged line", "Admin\\nforged line"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {std::string_view("nul\0end", 7), "nul\\x00end"},
        {"esc\x1b[2J del\x7f", "esc\\x1B[2J del\\x7F"},
        {"next\xC2\x85line", "next\\u0085line"},
        {"sep\xE2\x80\xA8par\xE2\x80\xA9", "sep\\u2028par\\u2029"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x99\x82", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x99\x82"},
        {"back\\slash", "back\\slash"},
        {"cut\xC2", "cut\xC2"},
        {"cut\xE2\x80", "cut\xE2\x80"},
        {"", ""},
    };
    for (const Row& r : rows) {
        const std::string shown = oneLine(r.text);
        EXPECT_EQ(shown, r.shown);
        for (char c : shown)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << shown;
    }
}

} // namespace
} // namespace qor::strings
