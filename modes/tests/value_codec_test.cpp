// The script value codec: the byte format, its caps and its failures.
#include "modes/script/value_codec.h"

#include "modes/script/luau_vm.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using qor::modes::script::decodeValue;
using qor::modes::script::encodeValue;
using qor::modes::script::LuauVm;
using qor::modes::script::messageValueLimits;
using qor::modes::script::storedValueLimits;
using qor::modes::script::ValueLimits;
using Bytes = std::vector<std::uint8_t>;

class ValueCodec : public ::testing::Test {
protected:
    ValueCodec() : vm_(limits()) {}
    static LuauVm::Limits limits() {
        LuauVm::Limits l;
        l.memoryBytes = 64u << 20;
        l.maxChecks = std::numeric_limits<std::uint64_t>::max();
        l.budgetMs = 10000;
        return l;
    }
    lua_State* L() { return vm_.thread(); }

    // Runs source (one result) and leaves its value on the stack.
    void push(const std::string& source) {
        std::string error;
        ASSERT_TRUE(vm_.load("test", source, 1, error)) << error;
    }
    // Encodes the value source gives; the stack is checked to be as it was.
    bool encode(const std::string& source, Bytes& out, std::string& error,
                const ValueLimits& limits = messageValueLimits) {
        push(source);
        const int top = lua_gettop(L());
        const bool ok = encodeValue(L(), -1, out, error, limits);
        EXPECT_EQ(lua_gettop(L()), top);
        lua_pop(L(), 1);
        return ok;
    }
    // Decodes bytes and runs check(value) in the VM; "" when it doesn't decode.
    std::string roundTrip(const Bytes& bytes, const std::string& check,
                          const ValueLimits& limits = messageValueLimits) {
        const int top = lua_gettop(L());
        if (!decodeValue(L(), bytes.data(), bytes.size(), limits)) {
            EXPECT_EQ(lua_gettop(L()), top);
            return "";
        }
        EXPECT_EQ(lua_gettop(L()), top + 1);
        push("return function(v) " + check + " end");
        lua_insert(L(), -2);
        std::string error;
        if (!vm_.call(1, 1, error))
            return "error: " + error;
        std::string text = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?";
        lua_pop(L(), 1);
        return text;
    }

    LuauVm vm_;
};

TEST_F(ValueCodec, TheDocumentedExampleAndEveryTag) {
    Bytes out;
    std::string error;
    ASSERT_TRUE(encode("return {a = 1}", out, error)) << error;
    EXPECT_EQ(out, (Bytes{0x05, 0x01, 0x00, 0x04, 0x01, 0x00, 0x61, 0x03, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(roundTrip(out, "return tostring(v.a)"), "1");

    out.clear();
    ASSERT_TRUE(encode("return {}", out, error));
    EXPECT_EQ(out, (Bytes{5, 0, 0}));
    EXPECT_EQ(roundTrip(out, "return tostring(next(v) == nil)"), "true");

    for (const auto& [source, bytes] : std::vector<std::pair<std::string, Bytes>>{
             {"return nil", {0}}, {"return false", {1}}, {"return true", {2}}, {"return 'hi'", {4, 2, 0, 'h', 'i'}}}) {
        out.clear();
        ASSERT_TRUE(encode(source, out, error)) << source;
        EXPECT_EQ(out, bytes) << source;
    }
    out.clear();
    ASSERT_TRUE(encode("return {x = {1, 2, {y = 'z'}}, [3] = false}", out, error));
    EXPECT_EQ(roundTrip(out, "return v.x[1] .. v.x[2] .. v.x[3].y .. tostring(v[3])"), "12zfalse");
}

TEST_F(ValueCodec, SpecialNumbersComeBackBitForBit) {
    for (double value : {-0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(), 5e-324}) {
        lua_pushnumber(L(), value);
        // The VM keeps one NaN of its own: that is the value sent.
        value = lua_tonumber(L(), -1);
        Bytes out;
        std::string error;
        ASSERT_TRUE(encodeValue(L(), -1, out, error, messageValueLimits));
        lua_pop(L(), 1);
        ASSERT_TRUE(decodeValue(L(), out.data(), out.size(), messageValueLimits));
        const double back = lua_tonumber(L(), -1);
        lua_pop(L(), 1);
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, &value, 8);
        std::memcpy(&b, &back, 8);
        EXPECT_EQ(a, b) << value;
    }
}

TEST_F(ValueCodec, TheCapsOfTheMessageSet) {
    Bytes out;
    std::string error;
    // 3 bytes of string header: a 897-byte text is 900 bytes in all.
    EXPECT_TRUE(encode("return string.rep('x', 897)", out, error)) << error;
    EXPECT_EQ(out.size(), 900u);
    out.clear();
    EXPECT_FALSE(encode("return string.rep('x', 898)", out, error));
    EXPECT_EQ(error, "the value is over 900 bytes");
    EXPECT_TRUE(out.empty());

    const std::string wide = "local t = {} for i = 1, N do t[i] = true end return t";
    auto table = [&](int n) { return std::string(wide).replace(wide.find('N'), 1, std::to_string(n)); };
    const ValueLimits roomy{8, 1024, 1u << 20};
    out.clear();
    EXPECT_TRUE(encode(table(1024), out, error, roomy)) << error;
    EXPECT_EQ(roundTrip(out, "return tostring(#v)", roomy), "1024");
    out.clear();
    EXPECT_FALSE(encode(table(1025), out, error, roomy));
    EXPECT_EQ(error, "a table of over 1024 entries");

    out.clear();
    EXPECT_FALSE(encode("local t = {} t.self = t return t", out, error));
    EXPECT_EQ(error, "tables nested over 8 deep (or a cycle)");
    EXPECT_TRUE(out.empty());

    out.clear();
    EXPECT_TRUE(encode("return string.rep('x', 65535)", out, error, storedValueLimits));
    out.clear();
    EXPECT_FALSE(encode("return string.rep('x', 65536)", out, error, storedValueLimits));
    EXPECT_EQ(error, "a string over 64 KB");

    // A stored value of 256 KiB passes; one byte more does not.
    const std::string big = "local t = {} for i = 1, 4 do t[i] = string.rep('x', 65520) end return t";
    out.clear();
    EXPECT_TRUE(encode(big, out, error, storedValueLimits)) << error;
    EXPECT_EQ(out.size(), 3u + 4 * (9 + 3 + 65520));
    out.clear();
    EXPECT_FALSE(
        encode("local t = {} for i = 1, 4 do t[i] = string.rep('x', 65535) end t[5] = string.rep('x', "
               "400) return t",
               out, error, storedValueLimits));
    EXPECT_EQ(error, "the value is over 262144 bytes");
}

TEST_F(ValueCodec, WhatCantBeSentLeavesTheBufferAsItWas) {
    Bytes out{9, 9};
    std::string error;
    EXPECT_FALSE(encode("return {a = {b = {print}}}", out, error));
    EXPECT_EQ(error, "a function can't be sent");
    EXPECT_EQ(out, (Bytes{9, 9}));
    EXPECT_FALSE(encode("return {[true] = 1}", out, error));
    EXPECT_EQ(error, "a table key that isn't a string or a number");
    EXPECT_FALSE(encode("return coroutine.create(function() end)", out, error));
    EXPECT_EQ(error, "a thread can't be sent");
    EXPECT_FALSE(encode("return buffer.create(4)", out, error));
    EXPECT_EQ(error, "a buffer can't be sent");
    EXPECT_EQ(out, (Bytes{9, 9}));
}

TEST_F(ValueCodec, AFrozenTableEncodesAsWhatItHolds) {
    Bytes out;
    std::string error;
    ASSERT_TRUE(encode("return table.freeze({a = 1})", out, error)) << error;
    EXPECT_EQ(out.size(), 16u);
    out.clear();
    ASSERT_TRUE(encode("return table.freeze({table.freeze({'x'}), 2})", out, error)) << error;
    EXPECT_EQ(roundTrip(out, "return v[1][1] .. tostring(v[2])"), "x2");
}

TEST_F(ValueCodec, BadBytesDecodeToNothing) {
    const ValueLimits limits = messageValueLimits;
    const Bytes nan = {5, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 2};
    for (const Bytes& bad : std::vector<Bytes>{
             {},                      // nothing
             {6},                     // an unknown tag
             {0, 0},                  // a byte left over
             {3, 0, 0, 0},            // a number cut short
             {4, 5, 0, 'a'},          // a string cut short
             {5, 1, 0, 2, 2},         // a boolean key
             {5, 1, 0, 5, 0, 0, 2},   // a table key
             nan,                     // a NaN key
             {5, 1, 0, 4, 1, 0, 'a'}, // a key without its value
             {5, 0x01, 0x04, 0},      // 1025 entries
         }) {
        const int top = lua_gettop(L());
        EXPECT_FALSE(decodeValue(L(), bad.data(), bad.size(), limits)) << ::testing::PrintToString(bad);
        EXPECT_EQ(lua_gettop(L()), top);
    }
    // Depth: a table at depth 7 decodes under the message set, at depth 8 not.
    auto nested = [](int tables) {
        Bytes bytes;
        for (int i = 0; i < tables - 1; ++i)
            bytes.insert(bytes.end(), {5, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
        bytes.insert(bytes.end(), {5, 0, 0});
        return bytes;
    };
    const Bytes eight = nested(8), nine = nested(9);
    EXPECT_TRUE(decodeValue(L(), eight.data(), eight.size(), limits));
    lua_pop(L(), 1);
    EXPECT_FALSE(decodeValue(L(), nine.data(), nine.size(), limits));
    // A later entry with the same key replaces the earlier one; a nil value leaves none.
    const Bytes twice = {5, 3, 0, 4, 1, 0, 'k', 2, 4, 1, 0, 'k', 1, 4, 1, 0, 'n', 0};
    EXPECT_EQ(roundTrip(twice, "return tostring(v.k) .. tostring(v.n)"), "falsenil");
}

} // namespace
