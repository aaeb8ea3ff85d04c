#include "mapedit/placing/object_categories.h"

#include "testdata/draw_record_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/core/format_error.h"

#include <gtest/gtest.h>

namespace qor::mapedit {
namespace {

const char* const treesFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<ThemeCategories>\n"
    "  <Category Name=\"Trees\">\n"
    "    <Include Rule=\"NAME_BEGIN\">Tree</Include>\n"
    "  </Category>\n"
    "</ThemeCategories>\n";

TEST(CategoriesFile, WritesTheTreesFileLineByLine) {
    const std::vector<Category> trees = {{"Trees", {{true, "NAME_BEGIN", "Tree"}}}};
    EXPECT_EQ(writeCategories(trees), treesFile);
    EXPECT_EQ(readCategories(treesFile), trees);
    EXPECT_EQ(writeCategories({}),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ThemeCategories>\n"
              "</ThemeCategories>\n");
    EXPECT_EQ(writeCategories({{"Empty", {}}, {"E", {{false, "ANYTHING", ""}}}}),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ThemeCategories>\n"
              "  <Category Name=\"Empty\">\n  </Category>\n"
              "  <Category Name=\"E\">\n    <Exclude Rule=\"ANYTHING\"></Exclude>\n  </Category>\n"
              "</ThemeCategories>\n");
}

TEST(CategoriesFile, ReadsTolerantly) {
    const struct {
        const char* text;
        std::vector<Category> want;
    } cases[] = {
        // Lower-case names, a single-quoted kind.
        {"<themecategories><category name=\"Trees\"><include rule='name_begin'>Tree</include></category>",
         {{"Trees", {{true, "NAME_BEGIN", "Tree"}}}}},
        // A body spread over lines keeps its white space.
        {"<ThemeCategories><Category Name=\"T\"><Include Rule=\"NAME_BEGIN\">\n   Tree</Include>",
         {{"T", {{true, "NAME_BEGIN", "\n   Tree"}}}}},
        // A self-closing rule has no value; rules before any category are dropped.
        {"<ThemeCategories><Exclude Rule=\"ANYTHING\">x</Exclude><Category Name=\"All\"/>"
         "<Include Rule=\"ANYTHING\"/></ThemeCategories>",
         {{"All", {{true, "ANYTHING", ""}}}}},
        // Entities: named ones decode, numeric ones and a lone & stay.
        {"<ThemeCategories><Category Name=\"A&amp;B &#38; C & D\"><Include Rule=\"NAME_EQUAL\">&lt;x&gt;&apos;"
         "&quot;</Include></Category>",
         {{"A&B &#38; C & D", {{true, "NAME_EQUAL", "<x>'\""}}}}},
        // No Name, no Rule, a name attribute not preceded by white space.
        {"<ThemeCategories><Category xName=\"no\"><Include>v</Include>", {{"", {{true, "", "v"}}}}},
        // A text that ends inside a tag ends the scan.
        {"<ThemeCategories><Category Name=\"A\"><Include Rule=\"ANYTHING\"", {{"A", {}}}},
        // Tags before the root are read like the others; comments are skipped.
        {"<Category Name=\"Early\"><!-- note --><ThemeCategories>", {{"Early", {}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readCategories(c.text), c.want) << c.text;
}

TEST(CategoriesFile, RefusesATextWithoutItsRoot) {
    try {
        readCategories("<?xml version=\"1.0\"?>\n<Category Name=\"Trees\"></Category>\n");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "categories.xml: no ThemeCategories element");
    }
}

TEST(CategoriesFile, RewritesAnyLayoutInItsOwn) {
    const std::string messy =
        "<THEMECATEGORIES>\n\t<CATEGORY NAME=\"Say \"hi\"\"><INCLUDE RULE=\"name_contain\">"
        "a&amp;b</INCLUDE></CATEGORY></THEMECATEGORIES>";
    const std::vector<Category> read = readCategories(messy);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Say ");
    const std::string written = writeCategories(read);
    EXPECT_EQ(written,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ThemeCategories>\n"
              "  <Category Name=\"Say \">\n    <Include Rule=\"NAME_CONTAIN\">a&amp;b</Include>\n"
              "  </Category>\n</ThemeCategories>\n");
    // Names with quotes, brackets and apostrophes come back as they were.
    const std::vector<Category> odd = {{"a\"b<c>'d&e", {{false, "X\"Y>", "<&>"}}}};
    const std::string text = writeCategories(odd);
    EXPECT_NE(text.find("Name=\"a&quot;b&lt;c&gt;'d&amp;e\""), std::string::npos);
    EXPECT_EQ(readCategories(text), odd);
}

TEST(XmlText, EscapesAndUnescapes) {
    EXPECT_EQ(xmlEscape("\"&<>'"), "&quot;&amp;&lt;&gt;'");
    EXPECT_EQ(xmlUnescape("&amp;&lt;&gt;&quot;&apos;&#38;&x;&"), "&<>\"'&#38;&x;&");
    EXPECT_EQ(xmlUnescape("a&b&amp;"), "a&b&amp;"); // from the first & to the next ;, unknown
    EXPECT_EQ(xmlAttribute("Category Name='x' name=\"y\"", "NAME"), "x");
    EXPECT_EQ(xmlAttribute("Category Name = \"x\"", "Name"), "");
    EXPECT_EQ(xmlAttribute("Category Name=\"open", "Name"), "");
    EXPECT_EQ(xmlAttribute("Name=\"first\"", "Name"), "first");
}

class MembersTest : public ::testing::Test {
protected:
    things::ThingDb db = [] {
        testdata::ThingDbBuilder b;
        b.addType("TreeAspen", {"CLASS = IMMOBILE"}).menuIcon = testdata::imageNumber(1);
        b.addType("TreeConifer", {"CLASS = IMMOBILE"}).menuIcon = testdata::imageNumber(1);
        b.addType("Ogre", {"CLASS = MONSTER"}).menuIcon = testdata::imageNumber(1);
        b.addType("Helm", {"CLASS = ARMOR"}).menuIcon = testdata::imageNumber(1);
        b.addType("Stump"); // no picture: rules still see it
        b.db.buildIndex();
        return b.db;
    }();
    TypePalette palette{db};

    std::vector<std::string> members(std::vector<CategoryRule> rules) {
        return categoryMembers({"C", std::move(rules)}, palette);
    }
};

TEST_F(MembersTest, RulesActInOrder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(members({{true, "ANYTHING", ""}, {false, "OBJECT_CLASS", "MONSTER"}}),
              (V{"Helm", "Stump", "TreeAspen", "TreeConifer"}));
    EXPECT_EQ(members({{false, "OBJECT_CLASS", "MONSTER"}, {true, "ANYTHING", ""}}),
              (V{"Helm", "Ogre", "Stump", "TreeAspen", "TreeConifer"}));
    EXPECT_EQ(members({{true, "object_class", "monster + ARMOR"}}), (V{"Helm", "Ogre"}));
    EXPECT_EQ(members({{true, "OBJECT_CLASS", "NOCLASS"}}), V{});
    EXPECT_EQ(members({{true, "OBJECT_CLASS", ""}}), V{});
    EXPECT_EQ(members({{true, "NAME_BEGIN", "Tree"}, {false, "NAME_EQUAL", "TreeAspen"}}), V{"TreeConifer"});
    EXPECT_EQ(members({{true, "NAME_ENDING", "er"}}), V{"TreeConifer"});
    EXPECT_EQ(members({{true, "NAME_CONTAIN", "e"}}), (V{"Helm", "Ogre", "TreeAspen", "TreeConifer"}));
    EXPECT_EQ(members({{true, "NAME_CONTAIN", ""}}).size(), 5u);
    EXPECT_EQ(members({{true, "NAME_EQUAL", ""}}), V{});
    EXPECT_EQ(members({{true, "NAME_BEGIN", "tree"}}), V{});
    EXPECT_EQ(members({{true, "NAME_BEGIN", "\n   Tree"}}), V{});
    EXPECT_EQ(members({{true, "SOMETHING", ""}}), V{});
    EXPECT_EQ(members({}), V{});
}

} // namespace
} // namespace qor::mapedit
