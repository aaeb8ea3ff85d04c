#include "mapedit/mod_model/mod_id.h"

#include <gtest/gtest.h>

namespace {

TEST(ModIdFromName, KeepsLettersAndDigitsAndJoinsTheRestWithOneUnderscore) {
    struct Case {
        const char* name;
        const char* id;
    };
    for (const Case& k : {
             Case{"My Mode", "my_mode"}, Case{"Castle Siege 2", "castle_siege_2"},
             Case{"  Dark -- Tide!  ", "dark_tide"}, Case{"snake_case", "snake_case"},
             Case{"Caf\xC3\xA9 Wars", "caf_wars"}, // a letter outside a-z is a gap
             Case{"", ""}, Case{"!!!", ""}, Case{"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwx"},
             Case{"abcdefghijklmnopqrstuvw yz", "abcdefghijklmnopqrstuvw"}, // no '_' left at the cut
         }) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(qor::mapedit::modIdFromName(k.name, 24), k.id);
    }
}

} // namespace
