#include "qor/json/json_writer.h"
#include "qor/json/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::json {
namespace {

// An array of n one-digit numbers: its compact form is 3n bytes long.
Value digits(int n) {
    return Value(std::vector<Value>(n, Value(7)));
}

TEST(EditorJsonWrite, ObjectsStandOneMemberALine) {
    Value v = Value::object();
    v.set("id", "x");
    v.set("players", std::vector<Value>{1, 4});
    EXPECT_EQ(write(v), "{\n  \"id\": \"x\",\n  \"players\": [1, 4]\n}\n");

    Value nested = Value::object();
    nested.set("a", Value::object());
    nested.set("b", Value(std::vector<Value>{}));
    nested.find("a")->set("c", Value());
    nested.find("a")->set("d", Value::object());
    EXPECT_EQ(write(nested), "{\n  \"a\": {\n    \"c\": null,\n    \"d\": {}\n  },\n  \"b\": []\n}\n");
    EXPECT_EQ(write(Value::object()), "{}\n");
    EXPECT_EQ(write(Value(std::vector<Value>{Value(std::vector<Value>{}), Value::object()})), "[\n  [],\n  {}\n]\n");
    EXPECT_EQ(write(Value(2.5)), "2.5\n");
}

TEST(EditorJsonWrite, ArraysOfScalarsBreakPast110Columns) {
    struct Case {
        int count;
        std::size_t indent;
        bool oneLine;
    };
    // Compact lengths: 36 -> 108, 37 -> 111; a member's value has an indent of 2.
    const Case cases[] = {{36, 0, true}, {37, 0, false}, {36, 2, true}, {37, 2, false}};
    for (const auto& c : cases) {
        Value v = digits(c.count);
        if (c.indent == 2) {
            Value holder = Value::object();
            holder.set("k", std::move(v));
            v = std::move(holder);
        }
        const std::string text = write(v);
        const bool oneLine = text.find("[7") != std::string::npos;
        EXPECT_EQ(oneLine, c.oneLine) << c.count << " at " << c.indent;
    }

    // Exactly 110 and 111 with the indent: a string pads the length.
    const auto withPadding = [](std::size_t compactLength) {
        Value v = Value(std::vector<Value>{Value(std::string(compactLength - 4, 'x'))});
        return write(v);
    };
    EXPECT_EQ(withPadding(110), "[\"" + std::string(106, 'x') + "\"]\n");
    EXPECT_EQ(withPadding(111), "[\n  \"" + std::string(107, 'x') + "\"\n]\n");
}

TEST(EditorJsonWrite, ElementsOfLongArraysStayCompactWhenFlat) {
    Value toggle = Value::object();
    toggle.set("key", "label");
    toggle.set("kind", "toggle");
    Value withList = Value::object();
    withList.set("ids", std::vector<Value>{1, 2});
    Value withObject = Value::object();
    withObject.set("o", Value::object());
    Value withNestedList = Value::object();
    withNestedList.set("l", std::vector<Value>{std::vector<Value>{}});
    Value arrays(std::vector<Value>{std::vector<Value>{1, 2}, std::vector<Value>{Value::object()}});

    const Value v(std::vector<Value>{toggle, withList, withObject, withNestedList, arrays});
    EXPECT_EQ(write(v),
              "[\n"
              "  { \"key\": \"label\", \"kind\": \"toggle\" },\n"
              "  { \"ids\": [1, 2] },\n"
              "  {\n"
              "    \"o\": {}\n"
              "  },\n"
              "  {\n"
              "    \"l\": [\n"
              "      []\n"
              "    ]\n"
              "  },\n"
              "  [\n"
              "    [1, 2],\n"
              "    [\n"
              "      {}\n"
              "    ]\n"
              "  ]\n"
              "]\n");
}

TEST(EditorJsonWrite, EscapesControlBytesOnly) {
    const std::string bytes("\x08\x0c\t\n\r\"\\/\x01\x1f\x7f\xc3\xa9", 13);
    EXPECT_EQ(write(Value(std::string_view(bytes))), "\"\\b\\f\\t\\n\\r\\\"\\\\/\\u0001\\u001f\x7f\xc3\xa9\"\n");
    Value key = Value::object();
    key.set("a\x08", true);
    EXPECT_EQ(write(key), "{\n  \"a\\b\": true\n}\n");
}

TEST(EditorJsonWrite, ReadAndWrittenDocumentsAreStable) {
    const std::string text =
        "{\n"
        "  \"id\": \"tide\",\n"
        "  \"name\": \"Tide \xc3\x89\",\n"
        "  \"version\": 1.50,\n"
        "  \"players\": [1, 8],\n"
        "  \"options\": [\n"
        "    { \"key\": \"fog\", \"kind\": \"toggle\", \"default\": false },\n"
        "    { \"key\": \"waves\", \"kind\": \"number\", \"range\": [1, 99] }\n"
        "  ],\n"
        "  \"empty\": {},\n"
        "  \"zero\": \"\\u0000\"\n"
        "}\n";
    EXPECT_EQ(write(parse(text)), text);

    Value made = Value::object();
    made.set("n", Value(0.1));
    made.set("s", "line\nbreak");
    const std::string once = write(made);
    EXPECT_EQ(write(parse(once)), once);
}

} // namespace
} // namespace qor::json
