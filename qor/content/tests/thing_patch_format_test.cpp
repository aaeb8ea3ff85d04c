#include "qor/content/thing_patch_format.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::content {
namespace {

using Lines = std::vector<std::string>;

struct Parsed {
    std::vector<ThingPatchBlock> blocks;
    ProblemList problems;
};

Parsed parse(std::string_view text) {
    Parsed p;
    p.blocks = parseThingPatch(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &p.problems);
    return p;
}

TEST(ThingPatchFormat, BlocksLinesAndComments) {
    const std::string text =
        "# a pack\n"
        "Apple\n"
        "  SPEED = 3 # faster\n"
        "  DESCRIPTION = red#2\n"
        "  # SPEED = 3\n"
        "//x\n"
        "  -SPEED  \n"
        "  -MASS = 3\n"
        "  PRETTYNAME = a = b\n"
        "end\n"
        "new Foo like Bar\r\n"
        "END\n";
    const Parsed p = parse(text);
    EXPECT_TRUE(p.problems.empty());
    const std::vector<ThingPatchBlock> expected = {
        {"Apple",
         {{"SPEED", "3", true, false},
          {"DESCRIPTION", "red#2", true, false},
          {"SPEED", "", false, true},
          {"MASS", "3", true, true},
          {"PRETTYNAME", "a = b", true, false}},
         ""},
        {"Foo", {}, "Bar"},
    };
    EXPECT_EQ(p.blocks, expected);
    // A byte order mark changes nothing, line numbers included.
    const Parsed marked = parse("\xEF\xBB\xBF" + text);
    EXPECT_EQ(marked.blocks, expected);
    EXPECT_TRUE(parse("\n  \n# only\n// comments\n").blocks.empty());
}

TEST(ThingPatchFormat, ProblemsNameTheirLines) {
    const Parsed p = parse(
        "NEW Foo\n"      // 1: two words
        "  SPEED = 1\n"  // 2: belongs to the refused header's block
        "END\n"          // 3
        "\n"             // 4
        "Apple\n"        // 5
        "  SPEED\n"      // 6: no '='
        "  - \n"         // 7: no key
        "  = 5\n"        // 8: no key
        "NEW A LIKE B\n" // 9: a header inside a block without END
        "  / \n"         // 10: not a comment: no '='
        "Pear\n");       // 11
    EXPECT_EQ(p.problems, (Lines{
                              "thing.patch line 1: \"NEW Foo\" is neither a type's name nor NEW <name> LIKE <type>",
                              "thing.patch line 6: \"SPEED\" in Apple has no '=' (END missing?)",
                              "thing.patch line 7: no key",
                              "thing.patch line 8: no key",
                              "thing.patch line 9: \"NEW A LIKE B\" in Apple has no '=' (END missing?)",
                              "thing.patch line 10: \"/\" in Apple has no '=' (END missing?)",
                              "thing.patch line 11: \"Pear\" in Apple has no '=' (END missing?)",
                              "thing.patch: Apple has no END",
                          }));
    ASSERT_EQ(p.blocks.size(), 2u);
    EXPECT_EQ(p.blocks[0].name, "NEW Foo");
    EXPECT_EQ(p.blocks[0].lines.size(), 1u);
    EXPECT_EQ(p.blocks[1].name, "Apple");
    // Without a problem list the same blocks come back.
    const std::string again = "NEW Foo\n  SPEED = 1\nEND\nApple\n";
    EXPECT_EQ(parseThingPatch(reinterpret_cast<const std::uint8_t*>(again.data()), again.size(), nullptr).size(), 2u);
}

TEST(ThingPatchFormat, WrittenPatchReadsBack) {
    EXPECT_EQ(writeThingPatch({}, "# header\n"), "");
    const std::vector<ThingPatchBlock> blocks = {
        {"Apple", {{"KEY", "value", true, false}, {"OLD", "ignored", true, true}}, ""},
        {"Cherry", {}, "Apple"},
    };
    const std::string text = writeThingPatch(blocks, "# made by hand\n# twice\n");
    EXPECT_EQ(text, "# made by hand\n# twice\nApple\n    KEY = value\n    -OLD\nEND\nNEW Cherry LIKE Apple\nEND\n");
    std::vector<ThingPatchBlock> expected = blocks;
    expected[0].lines[1] = {"OLD", "", false, true};
    EXPECT_EQ(parse(text).blocks, expected);
}

TEST(ThingPatchFormat, NewTypeNames) {
    const struct {
        std::string name;
        std::string reason;
    } cases[] = {
        {std::string(63, 'a'), ""},
        {"Apple_2", ""},
        {std::string(64, 'a'), "a new type's name is 1 to 63 characters"},
        {"", "a new type's name is 1 to 63 characters"},
        {"_Apple", "a new type's name is letters, digits and '_', starting with a letter"},
        {"9Lives", "a new type's name is letters, digits and '_', starting with a letter"},
        {"Red Apple", "a new type's name is letters, digits and '_', starting with a letter"},
        {"end", "NEW, LIKE and END are the patch's own words"},
        {"Like", "NEW, LIKE and END are the patch's own words"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkNewTypeName(c.name), c.reason) << c.name;
}

} // namespace
} // namespace qor::content
