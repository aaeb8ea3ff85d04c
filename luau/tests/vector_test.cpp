// Luau's vector values on our layer: what a script sees of their type,
// equality, keys, arithmetic, text, library and buffer reads and writes.
#include "runtime_fixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace {

TEST(LuauVector, TypeTextAndComponents) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"return type(vector.create(1, 2, 3))", "vector"},
                      {"return typeof(vector.create(1, 2, 3))", "vector"},
                      {"return type(buffer.create(1))", "buffer"},
                      {"return type(newproxy())", "userdata"},
                      {"return type()", "error: t:1: missing argument #1"},
                      {"return typeof()", "error: t:1: missing argument #1"},
                      {"return typeof(nil)", "nil"},
                      {"return rawequal(1)", "error: t:1: missing argument #2"},
                      {"return tostring(rawequal({}, {}))", "false"},
                      {"return tostring(vector.create(1, 2.5, -3))", "1, 2.5, -3"},
                      // Components are float32, rounded when the vector is made.
                      {"return tostring(vector.create(0.1, 0, 0))", "0.10000000149011612, 0, 0"},
                      {"return tostring(vector.create(0.1, 0, 0).x == 0.1)", "false"},
                      {"return vector.create(1, 2).z", "0"},
                      {"return tostring(vector.create('1', '2', '4') == vector.create(1, 2, 4))", "true"},
                      {"return tostring(vector.create(1, 2, 3, 9) == vector.create(1, 2, 3))", "true"},
                      {"local v = vector.create(1, 2, 3) return v.x + v.Y * 10 + v['z'] * 100", "321"},
                      {"return vector.create(1, 2, 3).w", "error: t:1: attempt to index vector with 'w'"},
                      {"return vector.create(1, 2, 3)[1]", "error: t:1: attempt to index vector with number"},
                      {"local v = vector.create(1, 2, 3) v.x = 5", "error: t:1: attempt to index vector with 'x'"},
                      {"return getmetatable(vector.create(1, 2, 3))", "nil"},
                      {"return vector.create(1, 2, 3) .. ''", "error: t:1: attempt to concatenate vector with string"},
                      {"return #vector.create(1, 2, 3)", "error: t:1: attempt to get length of a vector value"},
                      {"return vector.create(1, 2, 3)()", "error: t:1: attempt to call a vector value"},
                      {"vector.zero = 1", "error: t:1: attempt to modify a readonly table"},
                  });
}

// Errors the VM raises itself name a boxed value by its type, as the
// language names a userdata by its metatable's __type; a proxy stays a
// userdata whatever a script writes into its metatable.
TEST(LuauVector, ErrorsNameBoxedValuesByTheirType) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt, {
                {"return math.floor(vector.create(1, 2, 3))",
                 "error: t:1: invalid argument #1 to 'floor' (number expected, got vector)"},
                {"return string.rep(buffer.create(1), 2)",
                 "error: t:1: invalid argument #1 to 'rep' (string expected, got buffer)"},
                {"return buffer.create(1) < 1", "error: t:1: attempt to compare buffer < number"},
                {"return buffer.create(1).x", "error: t:1: attempt to index buffer with 'x'"},
                {"return buffer.create(1) + 1", "error: t:1: attempt to perform arithmetic (add) on buffer and number"},
                {"return buffer.create(1)()", "error: t:1: attempt to call a buffer value"},
                {"local p = newproxy(true) getmetatable(p).__type = 'x' return p < 1",
                 "error: t:1: attempt to compare userdata < number"},
                {"return newproxy() .. 'a'", "error: t:1: attempt to concatenate userdata with string"},
            });
}

TEST(LuauVector, EqualityAndTableKeysByValue) {
    Runtime rt;
    rt.sandbox();
    expectAll(rt, {
                      {"return tostring(vector.create(1, 2, 3) == vector.create(1, 2, 3))", "true"},
                      {"return tostring(vector.create(1, 2, 3) ~= vector.create(1, 2, 4))", "true"},
                      {"return tostring(vector.create(0, 1, 2) == vector.create(-0, 1, 2))", "true"},
                      {"return tostring(rawequal(vector.create(0, 1, 2), vector.create(-0, 1, 2)))", "true"},
                      {"return tostring(vector.create(1, 0, 0) == 1)", "false"},
                      // A NaN component makes a vector unequal to every vector, itself too.
                      {"local v = vector.create(0/0, 0, 0) return tostring(v == v)", "false"},
                      {"local v = vector.create(0, 0/0, 0) return tostring(rawequal(v, v))", "false"},
                      {"local t = {} t[vector.create(1, 2, 3)] = 'a' return t[vector.create(1, 2, 3)]", "a"},
                      {"local t = {} t[vector.create(0, 0, 0)] = 'z' return t[vector.create(-0, 0, -0)]", "z"},
                      {"local t = {[vector.create(1, 2, 3)] = 1} return t[vector.create(1, 2, 4)]", "nil"},
                      // As a NaN number, a vector with a NaN component is no key.
                      {"local t = {} t[vector.create(1, 0/0, 3)] = 1", "error: t:1: table index contains NaN"},
                      {"local t = {} rawset(t, vector.create(0/0, 2, 3), 1)", "error: table index contains NaN"},
                      {"return tostring(pcall(function() return {[vector.create(1, 2, 0/0)] = 1} end))", "false"},
                      {"local t = {vector.create(0/0, 0, 0)} return #t", "1"},
                      {"local t = {} for i = 1, 2^14 do t[vector.create(0, 0, i)] = i end "
                       "return t[vector.create(0, -0, 12345)]",
                       "12345"},
                  });
}

// A vector kept as a key stays the one that a later vector.create of the
// same components finds, across collections; others are collected.
TEST(LuauVector, KeysSurviveCollections) {
    Runtime rt;
    rt.sandbox();
    EXPECT_EQ(rt.run("keep = {} keep[vector.create(7, 8, 9)] = 'kept' "
                     "for i = 1, 10000 do local _ = vector.create(i, i, i) end return 1"),
              "1");
    int before = lua_gc(rt.state(), LUA_GCCOUNT, 0);
    lua_gc(rt.state(), LUA_GCCOLLECT, 0);
    EXPECT_LT(lua_gc(rt.state(), LUA_GCCOUNT, 0), before);
    EXPECT_EQ(rt.run("return keep[vector.create(7, 8, 9)]"), "kept");
}

TEST(LuauVector, Arithmetic) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            {"return tostring(vector.create(1, 2, 4) + vector.create(8, 16, 24))", "9, 18, 28"},
            {"return tostring(vector.create(1, 2, 4) - vector.create(8, 16, 24))", "-7, -14, -20"},
            {"return tostring(vector.create(1, 2, 4) * vector.create(8, 16, 24))", "8, 32, 96"},
            {"return tostring(vector.create(1, 2, 4) * '8')", "8, 16, 32"},
            {"return tostring(-0.125 * vector.create(1, 2, 4))", "-0.125, -0.25, -0.5"},
            {"return tostring(8 / vector.create(8, 16, 24))", "1, 0.5, 0.3333333432674408"},
            {"return tostring(vector.create(1, 2, 4) / 8)", "0.125, 0.25, 0.5"},
            {"return tostring(vector.create(1, 3, 5) // 2)", "0, 1, 2"},
            {"return tostring(10 // vector.create(1, 2, 3))", "10, 5, 3"},
            {"return tostring(-vector.create(1, -2, 0))", "-1, 2, 0"},
            {"local v = vector.create(1, 1, 1) v += vector.one return tostring(v)", "2, 2, 2"},
            {"return vector.create(1, 2, 3) + 1",
             "error: t:1: attempt to perform arithmetic (add) on vector and number"},
            {"return 1 - vector.create(1, 2, 3)",
             "error: t:1: attempt to perform arithmetic (sub) on number and vector"},
            {"return vector.create(1, 2, 3) % vector.one", "error: t:1: attempt to perform arithmetic (mod) on vector"},
            {"return vector.create(1, 2, 3) * {}",
             "error: t:1: attempt to perform arithmetic (mul) on vector and table"},
            {"return vector.create(1, 2, 3) < vector.one", "error: t:1: attempt to compare vector < vector"},
            {"return vector.create(1, 2, 3) >= vector.one", "error: t:1: attempt to compare vector <= vector"},
        });
}

TEST(LuauVector, Library) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            {"return tostring(vector.zero) .. ' / ' .. tostring(vector.one)", "0, 0, 0 / 1, 1, 1"},
            {"return vector.dot(vector.create(1, 2, 4), vector.create(5, 6, 7))", "45"},
            {"return tostring(vector.cross(vector.create(0, 1, 0), vector.create(1, 0, 0)))", "0, 0, -1"},
            {"return vector.magnitude(vector.create(1, 2, 2))", "3"},
            {"return tostring(vector.normalize(vector.create(0.5, 0, 0)))", "1, 0, 0"},
            {"return tostring(vector.abs(-vector.create(1, -2, 3)))", "1, 2, 3"},
            {"return tostring(vector.floor(vector.create(-1.5, -2.4, 3)))", "-2, -3, 3"},
            {"return tostring(vector.ceil(vector.create(1.5, 2.4, -3)))", "2, 3, -3"},
            {"return tostring(vector.sign(vector.create(-10, 0, 0/0)))", "-1, 0, 0"},
            {"return math.floor(vector.angle(vector.create(1, 0, 0), vector.create(0, 1, 0)) * 1e6)", "1570796"},
            {"return tostring(vector.angle(vector.create(1, 0, 0), vector.create(0, 1, 0), vector.create(0, 0, -1)) < "
             "0)",
             "true"},
            {"return tostring(vector.clamp(vector.create(1, 1, 1), vector.create(0, 1, 2), vector.create(3, 3, 3)))",
             "1, 1, 2"},
            {"return tostring(vector.max(vector.create(-1, 2, 3), vector.create(3, 2, 1), vector.create(0, 5, 0)))",
             "3, 5, 3"},
            {"return tostring(vector.min(vector.create(-1, 2, 3), vector.create(3, 2, 1)))", "-1, 2, 1"},
            {"return tostring(vector.lerp(vector.create(10, 8, 3), vector.create(-3, 8, 3), 0.43) == "
             "vector.create(4.41, 8, 3))",
             "true"},
            {"return vector.dot(vector.one)", "error: t:1: missing argument #2 to 'dot' (vector expected)"},
            {"return vector.dot(vector.one, 2)",
             "error: t:1: invalid argument #2 to 'dot' (vector expected, got number)"},
            {"return vector.lerp(vector.zero, vector.one, vector.one)",
             "error: t:1: invalid argument #3 to 'lerp' (number expected, got vector)"},
            {"return vector.min()", "error: t:1: missing argument #1 to 'min' (vector expected)"},
            {"return vector.create('a', 1)",
             "error: t:1: invalid argument #1 to 'create' (number expected, got string)"},
            {"return vector.clamp(vector.zero, vector.one, vector.zero)",
             "error: t:1: invalid argument #3 to 'clamp' (max.x must be greater than or equal to min.x)"},
        });
}

TEST(LuauVector, BufferReadsAndWrites) {
    Runtime rt;
    rt.sandbox();
    expectAll(
        rt,
        {
            {"local b = buffer.create(16) buffer.writevectorf32x3(b, 4, vector.create(3, 4, 5)) "
             "return buffer.readf32(b, 4) + buffer.readf32(b, 8) * 10 + buffer.readf32(b, 12) * 100",
             "543"},
            {"local b = buffer.create(16) buffer.writevectorf32x2(b, 0, vector.create(1.5, -2.25, 99)) "
             "return tostring(buffer.readvectorf32x3(b, 0))",
             "1.5, -2.25, 0"},
            {"local b = buffer.create(8) buffer.writef32(b, 0, 7) buffer.writef32(b, 4, 8) "
             "return tostring(buffer.readvectorf32x2(b, 0) == vector.create(7, 8, 0))",
             "true"},
            {"return buffer.readvectorf32x3(buffer.create(16), 5)", "error: t:1: buffer access out of bounds"},
            {"buffer.writevectorf32x2(buffer.create(16), -1, vector.one)", "error: t:1: buffer access out of bounds"},
            {"buffer.writevectorf32x3(buffer.create(16), 0, 1)",
             "error: t:1: invalid argument #3 to 'writevectorf32x3' (vector expected, got number)"},
            // writestring's count: below zero is the argument's error, past the string the length's.
            {"buffer.writestring(buffer.create(8), 0, 'abcd', -5)",
             "error: t:1: invalid argument #4 to 'writestring' (count)"},
            {"buffer.writestring(buffer.create(8), 0, 'abcd', 5)", "error: t:1: string length overflow"},
            {"local b = buffer.create(8) buffer.writestring(b, 0, 'abcd', 2) return buffer.readstring(b, 0, 3)",
             "ab\0"},
        });
}

// The host's metatable for vectors answers the keys that are no component.
TEST(LuauVector, HostMetatable) {
    Runtime rt;
    lua_State* L = rt.state();
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "member");
    lua_setfield(L, -2, "Name");
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -1);
    lua_setglobal(L, "hostmeta");
    qor::luau::setVectorMetatable(L);
    rt.sandbox();
    expectAll(rt, {
                      {"return vector.one.Name", "member"},
                      {"return vector.one.X", "1"},
                      {"return vector.one.Other", "nil"},
                      {"return tostring(getmetatable(vector.one) == hostmeta)", "true"},
                  });
}

} // namespace
