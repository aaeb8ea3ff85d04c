// The line tokenizers of both languages and the Luau block facts.
#include "mapedit/code_text/code_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qor::mapedit {
namespace {

using enum TokenClass;
constexpr CodeLanguage M = CodeLanguage::MapScript;
constexpr CodeLanguage L = CodeLanguage::Luau;

// A token as its text and class, for readable tables.
using Seen = std::pair<std::string, TokenClass>;

std::vector<Seen> seen(std::string_view line, const std::vector<Token>& tokens) {
    std::vector<Seen> out;
    for (const Token& t : tokens)
        out.emplace_back(
            std::string(line.substr(static_cast<std::size_t>(t.begin), static_cast<std::size_t>(t.end - t.begin))),
            static_cast<TokenClass>(t.cls));
    return out;
}

struct Case {
    const char* what;
    CodeLanguage language;
    std::string line;
    std::uint8_t stateIn;
    std::vector<Seen> tokens;
    std::uint8_t stateOut;
};

TEST(TokenizeLine, EdgeCasesOfBothLanguages) {
    const std::string level63 = "[" + std::string(63, '=') + "[";
    const std::vector<Seen> level63Tokens(65, Seen{"=", Punctuation});
    const std::vector<Case> cases = {
        {"an assignment with a comment",
         M,
         "x = 1; // set",
         0,
         {{"x", Plain}, {"=", Punctuation}, {"1", Number}, {";", Punctuation}, {"// set", Comment}},
         0},
        {"a directive", M, "//@raw_object_vars", 0, {{"//@raw_object_vars", Directive}}, 0},
        {"a block comment opened",
         M,
         "int a; /* note",
         0,
         {{"int", TypeName}, {"a", Plain}, {";", Punctuation}, {"/* note", Comment}},
         1},
        {"the block comment closed halfway",
         M,
         "still */ if (x)",
         1,
         {{"still */", Comment}, {"if", Keyword}, {"(", Punctuation}, {"x", Plain}, {")", Punctuation}},
         0},
        {"an empty line inside a block comment", M, "", 1, {}, 1},
        {"/*/ does not close", M, "/*/ x", 0, {{"/*/ x", Comment}}, 1},
        {"single quotes are punctuation", M, "'a'", 0, {{"'", Punctuation}, {"a", Plain}, {"'", Punctuation}}, 0},
        {"an escaped quote stays in the string",
         M,
         R"(s = "a\"b" ;)",
         0,
         {{"s", Plain}, {"=", Punctuation}, {R"("a\"b")", String}, {";", Punctuation}},
         0},
        {"an unterminated string ends with the line", M, "\"abc", 0, {{"\"abc", String}}, 0},
        {"1e-5 in the map script", M, "1e-5", 0, {{"1e", Number}, {"-", Punctuation}, {"5", Number}}, 0},
        {"keywords, __goto_ifnot and a slash at the end",
         M,
         "__goto_ifnot Wait self /",
         0,
         {{"__goto_ifnot", Keyword}, {"Wait", Keyword}, {"self", Keyword}, {"/", Punctuation}},
         0},
        {"a tab inside a string and between tokens", M, "a\t\"b\tc\"", 0, {{"a", Plain}, {"\"b\tc\"", String}}, 0},
        {"a multi-byte character", M, "x\xC3\xA9y", 0, {{"x", Plain}, {"\xC3\xA9", Punctuation}, {"y", Plain}}, 0},
        {"an out-of-range map-script state counts as 0", M, "a", 7, {{"a", Plain}}, 0},

        {"a level-2 long comment opened", L, "--[==[ a b", 0, {{"--[==[ a b", Comment}}, 3},
        {"a level-1 closer does not end it, the level-2 one does",
         L,
         "x ]=] y ]==] z w",
         3,
         {{"x ]=] y ]==]", Comment}, {"z", Plain}, {"w", Plain}},
         0},
        {"a level-0 long string opened",
         L,
         "s = [[ text",
         0,
         {{"s", Plain}, {"=", Punctuation}, {"[[ text", String}},
         64},
        {"the long string closed at the first ]]",
         L,
         "more]] .. x]]",
         64,
         {{"more]]", String},
          {".", Punctuation},
          {".", Punctuation},
          {"x", Plain},
          {"]", Punctuation},
          {"]", Punctuation}},
         0},
        {"63 = is no long bracket", L, level63, 0, level63Tokens, 0},
        {"an unterminated string does not carry on",
         L,
         "print(\"abc",
         0,
         {{"print", Plain}, {"(", Punctuation}, {"\"abc", String}},
         0},
        {"single and back quotes are strings", L, "'a' `b`", 0, {{"'a'", String}, {"`b`", String}}, 0},
        {"1e-5 is one number", L, "1e-5", 0, {{"1e-5", Number}}, 0},
        {"0x1F is one number", L, "0x1F", 0, {{"0x1F", Number}}, 0},
        {"1-5 is three tokens", L, "1-5", 0, {{"1", Number}, {"-", Punctuation}, {"5", Number}}, 0},
        {"no sign inside a hexadecimal number",
         L,
         "0x1e-5",
         0,
         {{"0x1e", Number}, {"-", Punctuation}, {"5", Number}},
         0},
        {"a full stop before a digit starts a number, else is its own token",
         L,
         "a.b .5",
         0,
         {{"a", Plain}, {".", Punctuation}, {"b", Plain}, {".5", Number}},
         0},
        {"a dash comment", L, "x -- y", 0, {{"x", Plain}, {"-- y", Comment}}, 0},
        {"a closed long comment in a line", L, "--[[c]] end", 0, {{"--[[c]]", Comment}, {"end", Keyword}}, 0},
        {"a multi-byte character", L, "\xE2\x82\xAC", 0, {{"\xE2\x82\xAC", Punctuation}}, 0},
        {"an out-of-range Luau state counts as 0", L, "x", 200, {{"x", Plain}}, 0},
        {"a long comment of level 62",
         L,
         "--[" + std::string(62, '=') + "[",
         0,
         {{"--[" + std::string(62, '=') + "[", Comment}},
         63},
        {"a long string of level 62",
         L,
         "[" + std::string(62, '=') + "[",
         0,
         {{"[" + std::string(62, '=') + "[", String}},
         126},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        if (c.line == level63)
            c.tokens.front().first = c.tokens.back().first = "[";
        std::uint8_t state = c.stateIn;
        const std::vector<Token> tokens = tokenizeLine(c.language, c.line, state);
        EXPECT_EQ(seen(c.line, tokens), c.tokens);
        EXPECT_EQ(state, c.stateOut);
    }
}

TEST(TokenizeLine, TheHookClassifiesOnlyWhatTheTablesLeave) {
    std::vector<std::string> asked;
    const ClassifyHook hook = [&](std::string_view word) {
        asked.emplace_back(word);
        return word == "Print" ? static_cast<std::uint8_t>(Builtin) : std::uint8_t{12};
    };
    std::uint8_t state = 0;
    const std::string line = "int Print(foo) if";
    const auto tokens = tokenizeLine(M, line, state, hook);
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[1].cls, static_cast<std::uint8_t>(Builtin));
    EXPECT_EQ(tokens[3].cls, 12) << "the hook's class unchanged";
    EXPECT_EQ(asked, (std::vector<std::string>{"Print", "foo"})) << "never about a type name or keyword";
}

TEST(LuauBlocks, OpensBlockAndCloserLines) {
    struct Open {
        const char* head;
        std::uint8_t state;
        bool opens;
    };
    for (const Open& c : std::vector<Open>{
             {"if x then", 0, true},
             {"foo(", 0, true},
             {"foo(a)", 0, false},
             {"if x then -- note", 0, true},
             {"x = 1 -- do", 0, false},
             {"local function f(a, b)", 0, true},
             {"repeat", 0, true},
             {"else", 0, true},
             {"elseif y then", 0, true},
             {"end", 0, false},
             {"if a then b() end", 0, false},
             {"s = [[ do", 0, false},
             {"still inside do", 64, false},
             {"done ]] t = {", 64, true},
             {"x = \"(\"", 0, false},
         }) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(luauOpensBlock(c.head, c.state), c.opens);
    }
    for (const auto& [line, closer] : std::vector<std::pair<std::string, bool>>{{"    end", true},
                                                                                {"\telseif", true},
                                                                                {"until", true},
                                                                                {"else", true},
                                                                                {"end ", false},
                                                                                {"ending", false},
                                                                                {"", false},
                                                                                {"x end", false}}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(isBlockCloserLine(line), closer);
    }
    EXPECT_EQ(lineCommentPrefix(L), "--");
    EXPECT_EQ(lineCommentPrefix(M), "//");
}

} // namespace
} // namespace qor::mapedit
