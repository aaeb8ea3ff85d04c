// The shared lookups' answers and texts.
#include "modes/script_data/script_data.h"

#include "qor/things/spells.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qor::server {
namespace {

using qor::modes::LuauData;

LuauData dataOf(const char* source) {
    return qor::modes::readLuauData("test", source);
}

template <typename F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(ScriptData, NamesCheckedAgainstTheirTables) {
    const LuauData d = dataOf(R"(return { set = "crypt", bad = "woods", spell = "SPELL_FIREBALL", nospell = "FIREBALL",
                           ench = "ENCHANT_SNEAK", first = "ENCHANT_INVISIBLE", lower = "enchant_sneak" })");
    const SetNames sets{"crypt", "caves"};
    EXPECT_EQ(errorOf([&] { checkCreatureSet(sets, d.field("set")); }), "");
    EXPECT_EQ(errorOf([&] { checkCreatureSet(sets, d.field("bad")); }), "bad: no creature set woods");
    EXPECT_EQ(spellIdOf(d.field("spell")), *qor::things::spellId("SPELL_FIREBALL"));
    EXPECT_EQ(errorOf([&] { spellIdOf(d.field("nospell")); }), "nospell: no spell FIREBALL");
    EXPECT_EQ(checkEnchantment(d.field("ench")), 31u);
    EXPECT_EQ(checkEnchantment(d.field("first")), 0u);
    EXPECT_EQ(errorOf([&] { checkEnchantment(d.field("lower")); }), "lower: no enchantment enchant_sneak");
}

TEST(ScriptData, StringListsAndTextTables) {
    const LuauData d = dataOf(R"(return { names = { "a", "b" }, mixed = { "a", 5 }, none = {},
                                        text = { hello = "Hi {name}", count = 3 } })");
    EXPECT_EQ(stringList(d.field("names")), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(stringList(d.field("none")).empty());
    EXPECT_EQ(errorOf([&] { stringList(d.field("mixed")); }), "mixed[2] is a number, not a string");
    const qor::ValueTree root = textTable(d.field("text"));
    EXPECT_EQ(root.field("text").field("hello").asString(), "Hi {name}");
    EXPECT_EQ(root.field("text").field("hello").path(), "text.hello");
    EXPECT_EQ(root.field("text").field("count").asNumber(), 3);
    EXPECT_EQ(errorOf([&] { textTable(d.field("names")); }), "names holds a list, not only named lines");
}

} // namespace
} // namespace qor::server
