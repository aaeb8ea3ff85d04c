#include "qor/json/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qor::json {
namespace {

std::string keys(const Value& v) {
    std::string out;
    for (const Member& m : v.members)
        out += m.key + "=" + m.value.text + " ";
    return out;
}

TEST(EditorJsonValue, MadeValuesHaveTheirKindAndText) {
    EXPECT_EQ(Value().kind, Kind::Null);
    EXPECT_EQ(Value(true).kind, Kind::Bool);
    EXPECT_EQ(Value("text").kind, Kind::String);
    EXPECT_EQ(Value(std::vector<Value>{1, 2}).items.size(), 2u);
    EXPECT_EQ(Value::object().kind, Kind::Object);

    struct Case {
        Value value;
        std::string text;
    };
    const Case numbers[] = {
        {Value(0), "0"},
        {Value(-42), "-42"},
        {Value(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
        {Value(2.5), "2.5"},
        {Value(0.1), "0.1"},
        {Value(100.0), "100"},
        {Value(1e20), "1e+20"},
        {Value(123456789012.0), "123456789012"},
        {Value(1e-7), "1e-07"},
        {Value(-0.0), "-0"},
        {Value(std::numeric_limits<double>::infinity()), "0"},
        {Value(std::nan("")), "0"},
    };
    for (const auto& c : numbers) {
        EXPECT_EQ(c.value.kind, Kind::Number) << c.text;
        EXPECT_EQ(c.value.text, c.text);
    }
}

TEST(EditorJsonValue, NumberReadsOnlyNumbers) {
    Value n;
    n.kind = Kind::Number;
    for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{
             {"2.5", 2.5}, {"-1E3", -1000}, {"007", 7}, {"", 0}, {"abc", 0}, {"1e999", 0}, {"2x", 0}}) {
        n.text = text;
        EXPECT_EQ(n.number(), value) << text;
    }
    EXPECT_EQ(Value("2.5").number(), 0);
    EXPECT_EQ(Value(true).number(), 0);
    EXPECT_EQ(Value(0.1).number(), 0.1);
}

TEST(EditorJsonValue, FindSetAndRemoveKeepMemberOrder) {
    Value v;
    v.set("a", 1);
    EXPECT_EQ(v.kind, Kind::Object);
    v.set("b", 2);
    v.set("c", 3);
    v.set("a", 9);
    EXPECT_EQ(keys(v), "a=9 b=2 c=3 ");

    v.setAfter("d", 4, "a");
    v.setAfter("e", 5, "missing");
    v.setAfter("b", 8, "e");
    EXPECT_EQ(keys(v), "a=9 d=4 b=8 c=3 e=5 ");

    ASSERT_NE(v.find("c"), nullptr);
    v.find("c")->text = "33";
    const Value& constant = v;
    EXPECT_EQ(constant.find("c")->text, "33");
    EXPECT_EQ(constant.find("z"), nullptr);

    EXPECT_FALSE(v.remove("z"));
    EXPECT_EQ(keys(v), "a=9 d=4 b=8 c=33 e=5 ");
    v.members.push_back(Member{"d", Value(6)}); // hand-made duplicate
    EXPECT_TRUE(v.remove("d"));
    EXPECT_EQ(keys(v), "a=9 b=8 c=33 e=5 ");
}

TEST(EditorJsonValue, OtherKindsHaveNoMembers) {
    Value array(std::vector<Value>{1});
    EXPECT_EQ(array.find("a"), nullptr);
    EXPECT_FALSE(array.remove("a"));
    EXPECT_EQ(array.kind, Kind::Array);

    array.set("k", "v");
    EXPECT_EQ(array.kind, Kind::Object);
    EXPECT_EQ(keys(array), "k=v ");

    Value text("s");
    text.setAfter("k", true, "nothing");
    EXPECT_EQ(text.kind, Kind::Object);
    ASSERT_EQ(text.members.size(), 1u);
    EXPECT_TRUE(text.find("k")->flag);
}

} // namespace
} // namespace qor::json
