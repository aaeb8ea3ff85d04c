#include "qor/script/builtin_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qor::script;

// Runs before main in another translation unit than the table.
struct EarlyLookup {
    std::optional<unsigned> getScore = builtinIndex("GetScore");
    std::string_view first = builtinAt(0).name;
    StackEffect damage = builtinStackEffect(51);
};
const EarlyLookup early;

TEST(BuiltinTable, UsableFromStaticInitialiser) {
    EXPECT_EQ(early.getScore, 210u);
    EXPECT_EQ(early.first, "Wall");
    EXPECT_EQ(early.damage, (StackEffect{4, 0}));
}

TEST(BuiltinTable, RowsKeepTheirNumbersAndSignatures) {
    const struct {
        unsigned n;
        std::string_view name;
        Type result;
        std::vector<Type> arguments;
    } cases[] = {
        {0, "Wall", Type::Object, {Type::Int, Type::Int}},
        {9, "SecondTimer", Type::Int, {Type::Int, Type::Function}},
        {38, "StopScript", Type::Void, {}},
        {45, "Random", Type::Int, {Type::Int, Type::Int}},
        {51, "Damage", Type::Void, {Type::Int, Type::Int, Type::Int, Type::Int}},
        {80, "Unused50", Type::Void, {}},
        {139,
         "CreatureGuard",
         Type::Void,
         {Type::Int, Type::Float, Type::Float, Type::Float, Type::Float, Type::Float}},
        {140,
         "CreatureGroupGuard",
         Type::Void,
         {Type::Object, Type::Float, Type::Float, Type::Float, Type::Float, Type::Float}},
        {184, "IsFriendly", Type::Int, {Type::Int}},
        {192, "TrapSpells", Type::Void, {Type::Int, Type::String, Type::String, Type::String}},
        {196, "ImmediateUnBlind", Type::Void, {}},
        {210, "GetScore", Type::Int, {Type::Int}},
    };
    for (const auto& c : cases) {
        const Builtin& b = builtinAt(c.n);
        EXPECT_EQ(b.name, c.name) << c.n;
        EXPECT_EQ(b.result, c.result) << c.n;
        EXPECT_EQ(std::vector<Type>(b.arguments.begin(), b.arguments.end()), c.arguments) << c.n;
    }
    EXPECT_THROW(builtinAt(211), std::out_of_range);
    EXPECT_THROW(builtinAt(~0u), std::out_of_range);
}

// Whole-table properties that a misplaced or mistyped row would break.
TEST(BuiltinTable, TableShape) {
    std::map<Type, int> results;
    int withoutArguments = 0;
    for (unsigned n = 0; n < kBuiltinCount; ++n) {
        const Builtin& b = builtinTable[n];
        ++results[b.result];
        if (b.arguments.empty())
            ++withoutArguments;
        for (Type t : b.arguments) {
            EXPECT_NE(t, Type::Void) << b.name;
            EXPECT_LE(static_cast<int>(t), 5) << b.name;
        }
        EXPECT_NE(b.result, Type::Function) << b.name;
        // Vacant rows carry their own number in lower-case hex.
        if (b.name.substr(0, 6) == "Unused") {
            char expected[16];
            std::snprintf(expected, sizeof expected, "Unused%02x", n);
            EXPECT_EQ(b.name, expected);
        }
    }
    EXPECT_EQ(results[Type::Void], 146);
    EXPECT_EQ(results[Type::Int], 50);
    EXPECT_EQ(results[Type::Float], 8);
    EXPECT_EQ(results[Type::Object], 5);
    EXPECT_EQ(results[Type::String], 2);
    EXPECT_EQ(withoutArguments, 16);
}

TEST(BuiltinTable, IndexByName) {
    const struct {
        std::string_view name;
        std::optional<unsigned> number;
    } cases[] = {
        {"Wall", 0u},
        {"wall", std::nullopt},
        {"WALL", std::nullopt},
        {"GetScore", 210u},
        {"Unknownb8", 184u},
        {"Unknownb9", 185u},
        {"Unknownc4", 196u},
        {"ImmediateUnBlind", 196u},
        {"IsPet", 185u},
        {"Unused5e", 94u},
        {"", std::nullopt},
        {"Wal", std::nullopt},
        {"WallX", std::nullopt},
        {"Unknownc5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(builtinIndex(c.name), c.number) << c.name;
    // Every row is found under its own name.
    for (unsigned n = 0; n < kBuiltinCount; ++n)
        EXPECT_EQ(builtinIndex(builtinTable[n].name), n);
}

TEST(BuiltinTable, PlaceholderNames) {
    EXPECT_EQ(placeholderBuiltinName(184), "Unknownb8");
    EXPECT_EQ(placeholderBuiltinName(185), "Unknownb9");
    EXPECT_EQ(placeholderBuiltinName(196), "Unknownc4");
    EXPECT_EQ(placeholderBuiltinName(0), std::nullopt);
    EXPECT_EQ(placeholderBuiltinName(186), std::nullopt);

    std::set<std::string_view> named;
    for (const Builtin& b : builtinTable)
        if (isPlaceholderNamed(b.name))
            named.insert(b.name);
    EXPECT_EQ(named, (std::set<std::string_view>{"IsFriendly", "IsPet", "ImmediateUnBlind"}));
    EXPECT_FALSE(isPlaceholderNamed("Unknownb9"));
    EXPECT_FALSE(isPlaceholderNamed("ispet"));
}

TEST(BuiltinTable, StackEffects) {
    EXPECT_EQ(builtinStackEffect(0), (StackEffect{2, 1}));
    EXPECT_EQ(builtinStackEffect(51), (StackEffect{4, 0}));
    EXPECT_EQ(builtinStackEffect(211), (StackEffect{0, 0}));
    for (unsigned n = 0; n < kBuiltinCount; ++n) {
        const Builtin& b = builtinTable[n];
        EXPECT_EQ(builtinStackEffect(n), (StackEffect{static_cast<std::uint8_t>(b.arguments.size()),
                                                      static_cast<std::uint8_t>(b.result == Type::Void ? 0 : 1)}))
            << b.name;
    }
}

TEST(BuiltinTable, TypeNames) {
    const std::pair<int, std::string_view> cases[] = {
        {0, "void"}, {1, "int"}, {2, "float"}, {3, "string"}, {4, "object"}, {5, "function"}, {6, "?"}, {255, "?"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(typeName(static_cast<Type>(code)), name) << code;
}

TEST(BuiltinTable, Declarations) {
    const std::string text = builtinDeclarations();
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), kBuiltinCount);
    ASSERT_EQ(text.back(), '\n');
    EXPECT_EQ(lines[0], "object Wall(int, int);");
    EXPECT_EQ(lines[38], "void StopScript();");
    EXPECT_EQ(lines[45], "int Random(int, int);");
    EXPECT_EQ(lines[139], "void CreatureGuard(int, float, float, float, float, float);");
    EXPECT_EQ(lines[210], "int GetScore(int);");
}

} // namespace
