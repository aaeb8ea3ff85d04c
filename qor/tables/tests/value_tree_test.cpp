#include "qor/tables/value_tree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qor::ValueTree;

std::string errorOf(auto&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(ValueTree, PathsFollowTheFieldsFromTheRoot) {
    ValueTree inner = ValueTree::table();
    inner.set("depth", ValueTree(3));
    ValueTree deeper = ValueTree::table();
    deeper.set("x", ValueTree("y"));
    inner.set("more", std::move(deeper));

    ValueTree root = ValueTree::table();
    root.set("level", std::move(inner)); // the subtree is re-pathed as a whole

    EXPECT_EQ(root.path(), "");
    EXPECT_EQ(root.field("level").path(), "level");
    EXPECT_EQ(root.field("level").field("depth").path(), "level.depth");
    EXPECT_EQ(root.field("level").field("more").field("x").path(), "level.more.x");
    EXPECT_EQ(root.field("level").field("depth").asNumber(), 3.0);
}

TEST(ValueTree, FieldsAreInByteOrderAndReplaced) {
    ValueTree t = ValueTree::table();
    for (const char* key : {"b", "a", "B", "aa"})
        t.set(key, ValueTree(key));
    t.set("a", ValueTree(false));
    std::vector<std::string> keys;
    for (const auto& [key, value] : t.fields())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "aa", "b"}));
    EXPECT_EQ(t.field("a").kind(), ValueTree::Kind::Boolean);
    EXPECT_EQ(t.find("c"), nullptr);
    EXPECT_EQ(ValueTree("x").find("a"), nullptr);
}

TEST(ValueTree, WrongKindAndMissingFieldNameThePath) {
    ValueTree root = ValueTree::table();
    ValueTree& text = root.set("text", ValueTree::table());
    text.set("n", ValueTree(1.5));
    text.set("s", ValueTree("x"));
    text.set("b", ValueTree(true));
    text.set("nil", ValueTree());

    EXPECT_EQ(errorOf([&] { root.field("text").field("n").asString(); }), "text.n is a number, not a string");
    EXPECT_EQ(errorOf([&] { root.field("text").field("s").asBool(); }), "text.s is a string, not a boolean");
    EXPECT_EQ(errorOf([&] { root.field("text").field("b").asNumber(); }), "text.b is a boolean, not a number");
    EXPECT_EQ(errorOf([&] { root.field("text").field("nil").fields(); }), "text.nil is nil, not a table");
    EXPECT_EQ(errorOf([&] { root.field("text").field("s").field("x"); }), "text.s is a string, not a table");
    EXPECT_EQ(errorOf([&] { root.field("text").field("gone"); }), "text has no gone");
    EXPECT_EQ(errorOf([&] { root.field("gone"); }), " has no gone"); // the root's path is empty
    EXPECT_EQ(errorOf([&] { ValueTree(2).set("a", ValueTree()); }), " is a number, not a table");
}

} // namespace
