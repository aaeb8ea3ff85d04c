// Hostile source: deep nesting, long chains and huge inputs end in a clear
// error (or compile), never in a stack overflow.
#include "luau/compile.h"
#include "luau/parser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeat(const std::string& piece, int count) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

std::string errorOf(const std::string& source, const qor::luau::CompileOptions& options = {}) {
    auto result = qor::luau::compile(source, options);
    return result.ok() ? "(compiled)" : result.errorText("chunk");
}

TEST(LuauLimits, DeepNestingIsAnErrorNotACrash) {
    const int deep = 100000;
    struct Case {
        std::string source;
        const char* expected;
    } cases[] = {
        {"x = " + repeat("(", deep) + "1" + repeat(")", deep), "chunk:1: expression is too deeply nested"},
        {"x = " + repeat("{", deep) + repeat("}", deep), "chunk:1: table is too deeply nested"},
        {repeat("do ", deep) + repeat("end ", deep), "chunk:1: block is too deeply nested"},
        {"x = " + repeat("- ", deep) + "1", "chunk:1: expression is too deeply nested"},
        {"x = " + repeat("not ", deep) + "1", "chunk:1: expression is too deeply nested"},
        {"x = 1" + repeat(" .. 1", deep), "chunk:1: expression is too deeply nested"},
        {"x = 2" + repeat(" ^ 2", deep), "chunk:1: expression is too deeply nested"},
        {"x = " + repeat("function() return ", deep), "chunk:1: block is too deeply nested"},
        {"x = " + repeat("if a then b else ", deep) + "c", "chunk:1: expression is too deeply nested"},
        {"type T = " + repeat("{", deep), "chunk:1: type is too deeply nested"},
        {"type T = " + repeat("(", deep), "chunk:1: type is too deeply nested"},
        {"type T = " + repeat("() -> ", deep) + "()", "chunk:1: type is too deeply nested"},
        {"x = f" + repeat("(f", deep), "chunk:1: expression is too deeply nested"},
        {"x = `" + repeat("{`", deep), "chunk:1: expression is too deeply nested"},
        {repeat("if a then ", deep), "chunk:1: expression is too deeply nested"},
        {"x = 1" + repeat(" // 1", deep), "chunk:1: expression is too deeply nested"},
    };
    for (const auto& c : cases) {
        // Expressions, blocks and types share one bound: the message names the
        // construct that crossed it.
        std::string error = errorOf(c.source);
        EXPECT_EQ(error.rfind("chunk:1: ", 0), 0u) << error;
        EXPECT_NE(error.find("is too deeply nested"), std::string::npos) << c.source.substr(0, 40) << ": " << error;
        EXPECT_EQ(error, c.expected) << c.source.substr(0, 40);
    }
}

TEST(LuauLimits, LongFlatChainsCompile) {
    const int length = 100000;
    EXPECT_EQ(errorOf("x = 1" + repeat(" + 1", length)), "(compiled)");
    EXPECT_EQ(errorOf("x = a" + repeat(".b", length)), "(compiled)");
    EXPECT_EQ(errorOf("x = a" + repeat(":b()", length)), "(compiled)");
    EXPECT_EQ(errorOf("x = {" + repeat("1, ", length) + "}"), "(compiled)");
    EXPECT_EQ(errorOf("if a then" + repeat(" elseif b then", length) + " end"), "(compiled)");
    EXPECT_EQ(errorOf("x = if a then 1" + repeat(" elseif b then nil", length) + " else 2"), "(compiled)");
    EXPECT_EQ(errorOf(repeat("x = 1\n", length)), "(compiled)");
}

TEST(LuauLimits, NestingBoundIsASetting) {
    qor::luau::CompileOptions options;
    options.limits.maxNesting = 10;
    EXPECT_EQ(errorOf("x = " + repeat("(", 5) + "1" + repeat(")", 5), options), "(compiled)");
    EXPECT_EQ(errorOf("x = " + repeat("(", 20) + "1" + repeat(")", 20), options),
              "chunk:1: expression is too deeply nested");
}

TEST(LuauLimits, SourceSizeAndTokenCountAreBounded) {
    qor::luau::CompileOptions options;
    options.limits.maxSourceBytes = 100;
    EXPECT_EQ(errorOf(std::string(101, ' '), options), "chunk:1: source is too large (101 bytes; the limit is 100)");
    EXPECT_EQ(errorOf(std::string(100, ' '), options), "(compiled)");

    options = {};
    options.limits.maxTokens = 50;
    EXPECT_EQ(errorOf(repeat("x = 1\n", 20), options), "chunk:17: source has too many tokens (the limit is 50)");
    EXPECT_EQ(errorOf(repeat("x = 1\n", 10), options), "(compiled)");
}

TEST(LuauLimits, FrontEndStopsAtItsMemoryAndTime) {
    // 100,000 statements: the tree outgrows a 1 MiB cap while parsing; a cap
    // the tree fits but the written chunk does not stops the lowering.
    const std::string source = repeat("x = {1, 2, 3}\n", 100000);
    qor::luau::CompileOptions options;
    options.limits.maxMemoryBytes = 1u << 20;
    std::string error = errorOf(source, options);
    EXPECT_NE(error.find("not enough memory to compile"), std::string::npos) << error;
    auto parsed = qor::luau::parse(source);
    ASSERT_FALSE(parsed.error);
    options.limits.maxMemoryBytes = parsed.arena.reserved() + (1u << 16);
    error = errorOf(source, options);
    EXPECT_NE(error.find("not enough memory to compile"), std::string::npos) << error;
    options.limits.maxMemoryBytes = 128u << 20;
    EXPECT_EQ(errorOf(source, options), "(compiled)");

    // The time check is asked while parsing and while lowering.
    struct Calls {
        int asked = 0;
        int expireAt = 0;
    };
    auto expired = [](void* context) {
        auto* calls = static_cast<Calls*>(context);
        return ++calls->asked >= calls->expireAt;
    };
    for (int expireAt : {1, 40, 1000000}) {
        Calls calls{0, expireAt};
        options = {};
        options.limits.expired = expired;
        options.limits.expiredContext = &calls;
        error = errorOf(source, options);
        if (expireAt == 1000000) {
            EXPECT_EQ(error, "(compiled)");
            EXPECT_GT(calls.asked, 100000 / static_cast<int>(qor::luau::kFrontEndCheckInterval));
        } else {
            EXPECT_NE(error.find("compiling took too long"), std::string::npos) << expireAt << ": " << error;
        }
    }
}

TEST(LuauLimits, LexerStopsAtTheEndOfTheBuffer) {
    // Each source is a prefix of a longer buffer whose tail would change the
    // result if the lexer read past the end.
    const std::string buffer = "x = \"abc\" .. [[long]] --[[ c ]] .. 0x1F";
    for (std::size_t n = 0; n <= buffer.size(); ++n) {
        std::string_view prefix(buffer.data(), n);
        auto parsed = qor::luau::parse(prefix);
        if (!parsed.error) {
            EXPECT_NE(parsed.root, nullptr);
        }
    }
    auto cut = qor::luau::parse(std::string_view(buffer.data(), 8)); // x = "abc
    ASSERT_TRUE(cut.error);
    EXPECT_EQ(cut.error->message, "Malformed string; did you forget to finish it?");
}

} // namespace
