#include "script/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::script {
namespace {

struct Lexed {
    std::vector<Token> tokens;
    std::vector<Problem> problems;
    std::vector<CompileFlag> flags;
};

Lexed lex(std::string_view text) {
    Lexed out;
    out.tokens = Lexer(text, out.problems).tokenize(out.flags);
    return out;
}

// The tokens' texts, End left out.
std::vector<std::string> texts(const Lexed& l) {
    std::vector<std::string> out;
    for (const Token& t : l.tokens)
        if (t.kind != TokenKind::End)
            out.push_back(t.text);
    return out;
}

std::vector<std::string> messages(const Lexed& l) {
    std::vector<std::string> out;
    for (const Problem& p : l.problems)
        out.push_back(p.message);
    return out;
}

TEST(LexerTest, EmptyAndCommentOnlyTextsGiveOneEndAfterTheLastByte) {
    for (std::string_view text : {"", "  \n\t", "// c\n/* x\n */  "}) {
        Lexed l = lex(text);
        ASSERT_EQ(l.tokens.size(), 1u) << text;
        EXPECT_EQ(l.tokens[0].kind, TokenKind::End);
        EXPECT_TRUE(l.problems.empty());
    }
    Lexed l = lex("// c\n/* x\n */  ");
    EXPECT_EQ(l.tokens[0].pos, (SourcePos{3, 6}));
}

TEST(LexerTest, OperatorsTakeTheLongestEntry) {
    struct Case {
        std::string_view text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a/b", {"a", "/", "b"}},
        {"a//b", {"a"}},
        {"a/", {"a", "/"}},
        {"x<<=1", {"x", "<<=", "1"}},
        {"a<-b", {"a", "<", "-", "b"}},
        {"a&&&b", {"a", "&&", "&", "b"}},
        {"obj.x", {"obj", ".", "x"}},
    };
    for (const Case& c : cases) {
        Lexed l = lex(c.text);
        EXPECT_EQ(texts(l), c.tokens) << c.text;
        EXPECT_TRUE(l.problems.empty()) << c.text;
    }
}

TEST(LexerTest, NumbersReadAsWrittenWithTheirErrors) {
    struct Case {
        std::string_view text;
        TokenKind kind;
        std::int32_t intValue;
        float floatValue;
        std::vector<std::string> errors;
    } cases[] = {
        {".5", TokenKind::Float, 0, 0.5f, {}},
        {"5.", TokenKind::Float, 0, 5.0f, {}},
        {"1.e3", TokenKind::Float, 0, 1000.0f, {}},
        {"1e3", TokenKind::Float, 0, 1000.0f, {}},
        {"1e-50", TokenKind::Float, 0, 0.0f, {}},
        {"1e39", TokenKind::Float, 0, 0.0f, {"the float 1e39 is out of range"}},
        {"1e", TokenKind::Int, 1, 0, {"bad suffix on the number 1"}},
        {"0x ", TokenKind::Int, 0, 0, {"a hex number needs digits after 0x"}},
        {"0xg", TokenKind::Int, 0, 0, {"a hex number needs digits after 0x", "bad suffix on the number 0x"}},
        {"0XfF", TokenKind::Int, 255, 0, {}},
        {"0x100000000", TokenKind::Int, 0, 0, {"the number is too big for 32 bits"}},
        {"017", TokenKind::Int, 15, 0, {}},
        {"08", TokenKind::Int, 0, 0, {"bad digit in the octal number 08"}},
        {"0", TokenKind::Int, 0, 0, {}},
        {"4294967295", TokenKind::Int, -1, 0, {}},
        {"4294967296", TokenKind::Int, 0, 0, {"the number 4294967296 is too big for 32 bits"}},
        {"12abc", TokenKind::Int, 12, 0, {"bad suffix on the number 12"}},
    };
    for (const Case& c : cases) {
        Lexed l = lex(c.text);
        ASSERT_EQ(l.tokens.size(), 2u) << c.text;
        EXPECT_EQ(l.tokens[0].kind, c.kind) << c.text;
        EXPECT_EQ(l.tokens[0].intValue, c.intValue) << c.text;
        EXPECT_EQ(l.tokens[0].floatValue, c.floatValue) << c.text;
        EXPECT_EQ(messages(l), c.errors) << c.text;
        for (const Problem& p : l.problems)
            EXPECT_EQ(p.pos, (SourcePos{1, 1})) << c.text;
    }
    EXPECT_EQ(lex(".5").tokens[0].text, ".5");
}

TEST(LexerTest, UnderflowingFloatsReadAsTheNearestFloat) {
    Lexed l = lex("1e-45 1.4e-45 1.17549435e-38");
    ASSERT_EQ(l.tokens.size(), 4u);
    EXPECT_TRUE(l.problems.empty());
    EXPECT_EQ(l.tokens[0].floatValue, 1.40129846e-45f); // the smallest denormal
    EXPECT_EQ(l.tokens[1].floatValue, 1.40129846e-45f);
    EXPECT_EQ(l.tokens[2].floatValue, 1.17549435e-38f);
}

TEST(LexerTest, StringEscapes) {
    struct Case {
        std::string_view text;
        std::string value;
        std::vector<std::string> errors;
    } cases[] = {
        {R"("a\x41g")", "aAg", {}},
        {R"("\x414")", "A4", {}},
        {R"("\101")", "A", {}},
        {R"("\"\'\?\\")", "\"'?\\", {}},
        {R"("\a\b\f\n\r\t\v")", "\a\b\f\n\r\t\v", {}},
        {R"("a\qb")", "ab", {"unknown escape \\q"}},
        {R"("\400")",
         std::string(1, '\0'),
         {"octal escape out of range", "a string can't hold a zero byte (the compiled script cuts it there)"}},
        {R"("a\0")", std::string("a\0", 2), {"a string can't hold a zero byte (the compiled script cuts it there)"}},
        {R"("\xg")",
         std::string("\0g", 2),
         {"\\x needs hex digits", "a string can't hold a zero byte (the compiled script cuts it there)"}},
        {"\"ab", "ab", {"unterminated string"}},
        {"\"ab\\", "ab", {"unterminated string"}},
    };
    for (const Case& c : cases) {
        Lexed l = lex(c.text);
        ASSERT_EQ(l.tokens.size(), 2u) << c.text;
        EXPECT_EQ(l.tokens[0].kind, TokenKind::String) << c.text;
        EXPECT_EQ(l.tokens[0].text, c.value) << c.text;
        EXPECT_EQ(messages(l), c.errors) << c.text;
    }
}

TEST(LexerTest, StringBrokenByANewlineEndsThereAndTheNextLineIsCode) {
    Lexed l = lex("x \"ab\ny");
    EXPECT_EQ(texts(l), (std::vector<std::string>{"x", "ab", "y"}));
    ASSERT_EQ(l.problems.size(), 1u);
    EXPECT_EQ(l.problems[0].message, "unterminated string");
    EXPECT_EQ(l.problems[0].pos, (SourcePos{1, 3}));
    EXPECT_EQ(l.tokens[2].pos, (SourcePos{2, 1}));
}

TEST(LexerTest, CompileFlagsAreCollectedTrimmed) {
    Lexed l = lex("//@raw_object_vars\n//@ \tignore_object_type  \n//@\n// @x\n/* //@no */ x; //@a b\n");
    ASSERT_EQ(l.flags.size(), 3u);
    EXPECT_EQ(l.flags[0].text, "raw_object_vars");
    EXPECT_EQ(l.flags[0].pos, (SourcePos{1, 1}));
    EXPECT_EQ(l.flags[1].text, "ignore_object_type");
    EXPECT_EQ(l.flags[2].text, "a b");
    EXPECT_EQ(l.flags[2].pos, (SourcePos{5, 16}));
}

TEST(LexerTest, UnexpectedBytesAreShownAndBecomeQuestionMarks) {
    Lexed l = lex(std::string("\x01 \xC3 ' ", 6) + std::string(1, '\0'));
    EXPECT_EQ(messages(l), (std::vector<std::string>{"unexpected character '\\x1'", "unexpected character '\\xc3'",
                                                     "unexpected character '''", "unexpected character '\\x0'"}));
    EXPECT_EQ(texts(l), (std::vector<std::string>{"?", "?", "?", "?"}));
}

TEST(LexerTest, UnterminatedBlockCommentIsReportedAtItsStart) {
    Lexed l = lex("a /* b");
    EXPECT_EQ(messages(l), std::vector<std::string>{"unterminated /* comment"});
    EXPECT_EQ(l.problems[0].pos, (SourcePos{1, 3}));
}

TEST(LexerTest, LinesAndColumns) {
    Lexed l = lex("ab\n  c\td");
    ASSERT_EQ(l.tokens.size(), 4u);
    EXPECT_EQ(l.tokens[1].pos, (SourcePos{2, 3}));
    EXPECT_EQ(l.tokens[2].pos, (SourcePos{2, 5}));
}

TEST(LexerTest, KeywordsAreNamesToTheLexer) {
    EXPECT_TRUE(isKeyword("__goto_ifnot"));
    EXPECT_TRUE(isKeyword("do"));
    EXPECT_FALSE(isKeyword("true"));
    EXPECT_FALSE(isKeyword("self"));
    EXPECT_EQ(lex("while").tokens[0].kind, TokenKind::Name);
}

} // namespace
} // namespace qor::script
