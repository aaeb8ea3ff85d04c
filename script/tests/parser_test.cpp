#include "script/parser.h"
#include "script/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::script {
namespace {

// Expressions as nested lists: names and literals bare, a[i] as ([] a i),
// calls as (call f args...), parenthesised nodes marked with p.
std::string show(const Expr& e) {
    std::string s;
    switch (e.kind) {
        case ExprKind::IntLiteral:
            s = std::to_string(e.intValue);
            break;
        case ExprKind::FloatLiteral:
            s = std::to_string(e.floatValue);
            break;
        case ExprKind::StringLiteral:
            s = "\"" + e.text + "\"";
            break;
        case ExprKind::Name:
            s = e.text;
            break;
        case ExprKind::ObjectVar:
            s = "object." + e.text;
            break;
        case ExprKind::Index:
            s = "([] " + show(*e.children[0]) + " " + show(*e.children[1]) + ")";
            break;
        case ExprKind::Call:
            s = std::string("(call") + (e.calleeIsString ? "$ " : " ") + e.text;
            for (const auto& c : e.children)
                s += " " + show(*c);
            s += ")";
            break;
        default:
            s = "(" + e.text;
            for (const auto& c : e.children)
                s += " " + show(*c);
            s += ")";
    }
    return e.parenthesized ? "p" + s : s;
}

struct Parsed {
    std::vector<Token> tokens;
    std::vector<Problem> problems;
    std::vector<Decl> decls;
};

Parsed parse(std::string_view text) {
    Parsed p;
    std::vector<CompileFlag> flags;
    p.tokens = Lexer(text, p.problems).tokenize(flags);
    Parser parser(p.tokens, p.problems);
    while (parser.peek().kind != TokenKind::End) {
        std::size_t start = parser.index();
        parser.parseTopLevel(p.decls);
        if (parser.index() == start)
            parser.next();
    }
    return p;
}

// The body of "void f() { <body> }".
Parsed parseBody(std::string_view body) {
    return parse("void f() {" + std::string(body) + "}");
}

std::string firstError(const Parsed& p) {
    return p.problems.empty() ? "" : p.problems.front().message;
}

TEST(ParserTest, ExpressionsNestByPrecedenceAndAssociativity) {
    struct Case {
        std::string_view source;
        std::string tree;
    } cases[] = {
        {"a = b = 3;", "(= a (= b 3))"},
        {"a - b - c;", "(- (- a b) c)"},
        {"a + b * c << 1 < d == e & f ^ g | h && i || j;",
         "(|| (&& (| (^ (& (== (< (<< (+ a (* b c)) 1) d) e) f) g) h) i) j)"},
        {"-a * b;", "(* (- a) b)"},
        {"-a[1];", "(- ([] a 1))"},
        {"x = (y = 2) + 1;", "(= x (+ p(= y 2) 1))"},
        {"\"Foo\"(1, 2);", "(call$ Foo 1 2)"},
        {"object.health = 5;", "(= object.health 5)"},
        {"f(g(1), a[2]);", "(call f (call g 1) ([] a 2))"},
        {"a += b |= 1;", "(+= a (|= b 1))"},
    };
    for (const Case& c : cases) {
        Parsed p = parseBody(c.source);
        ASSERT_TRUE(p.problems.empty()) << c.source << ": " << firstError(p);
        ASSERT_EQ(p.decls.size(), 1u);
        const Stmt& body = *p.decls[0].body;
        ASSERT_EQ(body.items.size(), 1u) << c.source;
        ASSERT_EQ(body.items[0]->kind, StmtKind::ExprStmt);
        EXPECT_EQ(show(*body.items[0]->expr), c.tree) << c.source;
    }
}

TEST(ParserTest, SyntaxErrorsHaveTheirTextsAndPositions) {
    struct Case {
        std::string_view source;
        std::string message;
        SourcePos pos;
    } cases[] = {
        {"void f() { if (x = 1) y; }", "expected ')' but found '='", {1, 18}},
        {"void f() { f(a = 1); }", "expected ',' but found '='", {1, 16}},
        {"void f() { int object.h; }", "object variables are declared at the top level, outside functions", {1, 16}},
        {"int a[1];", "an array's length must be more than 1", {1, 6}},
        {"int a[n];", "an array's length must be a number", {1, 7}},
        {"void f(void x) { }", "expected a parameter's type but found 'void'", {1, 8}},
        {"int f(int a[2]) { }", "a parameter can't be an array", {1, 12}},
        {"void f() { for (int i = 0; i < 3; i = i + 1) ; }",
         "no declarations in a for's first part (declare the variable before the loop)",
         {1, 17}},
        {"void f() { else x = 1; }", "'else' without an 'if'", {1, 12}},
        {"void f() { do x; }", "do ... while isn't part of the language (use while)", {1, 12}},
        {"void f() { x = 1;", "expected '}' but found the end of the file", {1, 18}},
        {"void f() { switch (x) y; }", "a switch needs a { block }", {1, 23}},
        {"x;", "expected a declaration (a type: int, float, string, object or void) but found 'x'", {1, 1}},
        {"void x;", "a variable can't be void", {1, 6}},
        {"void f() { void x; }", "a variable can't be void", {1, 12}},
        {"int object.f() { }", "a function can't be named object.f", {1, 12}},
        {"int object.a = 1;", "an object variable can't have an initialiser: every object's start at 0", {1, 12}},
        {"int a[2] = 1;", "an array can't have an initialiser", {1, 5}},
        {"void f() { int a[2] = 1; }", "an array can't have an initialiser", {1, 16}},
        {"void f() x", "expected '{' or ';' after the function's parameters but found 'x'", {1, 10}},
        {"void f() { x = ; }", "expected an expression but found ';'", {1, 16}},
        {"int while;", "expected a name but found 'while'", {1, 5}},
        {"void f() { x = \"s\" + 2.5e; }", "bad suffix on the number 2.5", {1, 22}},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.source);
        ASSERT_FALSE(p.problems.empty()) << c.source;
        EXPECT_EQ(p.problems[0].message, c.message) << c.source;
        EXPECT_EQ(p.problems[0].pos, c.pos) << c.source;
    }
}

TEST(ParserTest, OneUnexpectedCharacterGivesOneError) {
    Parsed p = parseBody("x = 1 @ 2;");
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_EQ(p.problems[0].message, "unexpected character '@'");
}

TEST(ParserTest, DeclarationsProduceTheirNodes) {
    Parsed top =
        parse("int a, b = 2, c[4]; int object.x, y; void \"My func\"(int p, object q) { } void g(void); void h();");
    ASSERT_TRUE(top.problems.empty()) << firstError(top);
    ASSERT_EQ(top.decls.size(), 8u);
    EXPECT_EQ(top.decls[1].name, "b");
    EXPECT_EQ(show(*top.decls[1].init), "2");
    EXPECT_EQ(top.decls[2].arrayLength, 4u);
    EXPECT_TRUE(top.decls[3].objectVar);
    EXPECT_FALSE(top.decls[4].objectVar); // the mark holds for one name
    EXPECT_EQ(top.decls[5].kind, DeclKind::Function);
    EXPECT_TRUE(top.decls[5].nameIsString);
    EXPECT_EQ(top.decls[5].name, "My func");
    ASSERT_EQ(top.decls[5].params.size(), 2u);
    EXPECT_EQ(top.decls[5].params[1].type, 4);
    EXPECT_EQ(top.decls[6].kind, DeclKind::Prototype);
    EXPECT_TRUE(top.decls[6].params.empty());
    EXPECT_EQ(top.decls[7].kind, DeclKind::Prototype);

    Parsed local = parseBody("int a, b = 2, c[4]; int d; loop: goto loop; default: for (;;) x = 1;");
    ASSERT_TRUE(local.problems.empty()) << firstError(local);
    const auto& items = local.decls[0].body->items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0]->kind, StmtKind::Block);
    EXPECT_EQ(items[0]->text, "decls");
    EXPECT_EQ(items[0]->items.size(), 3u);
    EXPECT_EQ(items[1]->kind, StmtKind::VarDecl);
    EXPECT_EQ(items[2]->kind, StmtKind::Label);
    EXPECT_EQ(items[3]->kind, StmtKind::Goto);
    EXPECT_EQ(items[4]->kind, StmtKind::Default);
    EXPECT_EQ(items[5]->kind, StmtKind::For);
    EXPECT_FALSE(items[5]->s1);
    EXPECT_FALSE(items[5]->expr);
    EXPECT_FALSE(items[5]->s2);
}

TEST(ParserTest, ArrayLengthsReadAsUnsigned) {
    Parsed p = parse("int a[0x10]; int b[4294967295];");
    ASSERT_TRUE(p.problems.empty());
    EXPECT_EQ(p.decls[0].arrayLength, 16u);
    EXPECT_EQ(p.decls[1].arrayLength, 4294967295u);
}

TEST(ParserTest, DeepNestingIsAnErrorNotACrash) {
    struct Case {
        std::string open, inner, close;
    } cases[] = {
        {"(", "x", ")"}, {"-", "x", ""}, {"{", "", "}"}, {"if (x) ", "y;", ""}, {"f(", "x", ")"}, {"a[", "x", "]"},
    };
    for (const Case& c : cases) {
        for (int depth : {200, 100000}) {
            std::string body = "x = 1; ";
            std::string expr;
            for (int i = 0; i < depth; ++i)
                expr += c.open;
            expr += c.inner;
            for (int i = 0; i < depth; ++i)
                expr += c.close;
            bool statement = c.open == "{" || c.open.starts_with("if");
            Parsed p = parseBody(statement ? expr : "y = " + expr + ";");
            bool tooDeep = false;
            for (const Problem& pr : p.problems)
                tooDeep |= pr.message == "this nests too deeply (more than 256 levels)";
            EXPECT_EQ(tooDeep, depth > 256) << c.open << " " << depth;
            if (depth <= 256) {
                EXPECT_TRUE(p.problems.empty()) << c.open << ": " << firstError(p);
            }
        }
    }
    // Long chains of operators and assignments nest their operands too.
    std::string sum = "y = 1";
    std::string chain = "a";
    for (int i = 0; i < 100000; ++i) {
        sum += " + 1";
        chain += " = a";
    }
    EXPECT_EQ(firstError(parseBody(sum + ";")), "this nests too deeply (more than 256 levels)");
    // Chains inside the left operand of chains: each is short, the tree is not.
    std::string nested = "a";
    for (int level = 0; level < 200; ++level)
        nested = "(" + nested + " + a + a + a + a + a + a + a + a + a)";
    EXPECT_EQ(firstError(parseBody("y = " + nested + ";")), "this nests too deeply (more than 256 levels)");
    EXPECT_EQ(firstError(parseBody(chain + ";")), "this nests too deeply (more than 256 levels)");
}

TEST(ParserTest, DescribeToken) {
    Token t;
    EXPECT_EQ(describeToken(t), "the end of the file");
    t.kind = TokenKind::String;
    t.text = "secret";
    EXPECT_EQ(describeToken(t), "a string");
    t.kind = TokenKind::Float;
    t.text = "1.5";
    EXPECT_EQ(describeToken(t), "the number 1.5");
    t.kind = TokenKind::Punct;
    t.text = "{";
    EXPECT_EQ(describeToken(t), "'{'");
}

} // namespace
} // namespace qor::script
