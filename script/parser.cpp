#include "script/parser.h"

#include <algorithm>
#include <utility>

namespace qor::script {

namespace {

constexpr const char* kTooDeep = "this nests too deeply (more than 256 levels)";

std::unique_ptr<Expr> placeholder(SourcePos pos) {
    auto e = std::make_unique<Expr>();
    e->kind = ExprKind::IntLiteral;
    e->pos = pos;
    return e;
}

// The type code of a type word, or -1.
int typeWord(const Token& t, bool allowVoid) {
    if (t.kind != TokenKind::Name)
        return -1;
    if (t.text == "int")
        return 1;
    if (t.text == "float")
        return 2;
    if (t.text == "string")
        return 3;
    if (t.text == "object")
        return 4;
    if (allowVoid && t.text == "void")
        return 0;
    return -1;
}

} // namespace

// Leaves one level of nesting when it goes out of scope.
struct NestingLevel {
    Parser& parser;
    bool entered;
    explicit NestingLevel(Parser& p) : parser(p), entered(p.enter()) {}
    ~NestingLevel() {
        if (entered)
            --parser.depth_;
    }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

std::string describeToken(const Token& token) {
    switch (token.kind) {
        case TokenKind::End:
            return "the end of the file";
        case TokenKind::Name:
        case TokenKind::Punct:
            return "'" + token.text + "'";
        case TokenKind::Int:
        case TokenKind::Float:
            return "the number " + token.text;
        case TokenKind::String:
            return "a string";
    }
    return "?";
}

std::size_t Parser::errorCount() const {
    // The lexer and the parser add only errors, so the count of problems grows
    // exactly when an error is added.
    return problems_.size();
}

bool Parser::enter() {
    if (depth_ >= kMaxNesting) {
        error(kTooDeep);
        return false;
    }
    ++depth_;
    return true;
}

bool Parser::tooTall(Expr& node) {
    std::uint32_t below = 0;
    for (const auto& child : node.children)
        below = std::max(below, child->height);
    node.height = below + 1;
    if (node.height <= static_cast<std::uint32_t>(kMaxNesting))
        return false;
    addParseError(problems_, node.pos, kTooDeep);
    return true;
}

bool Parser::acceptPunct(std::string_view p) {
    if (!isPunct(p))
        return false;
    next();
    return true;
}

bool Parser::expectPunct(std::string_view p) {
    if (acceptPunct(p))
        return true;
    error("expected '" + std::string(p) + "' but found " + describeToken(peek()));
    return false;
}

void Parser::skipStatement() {
    for (;;) {
        const Token& t = peek();
        if (t.kind == TokenKind::End)
            return;
        if (t.kind == TokenKind::Punct && (t.text == ";" || t.text == "{" || t.text == "}")) {
            if (t.text == ";")
                next();
            return;
        }
        next();
    }
}

bool Parser::parseName(SourcePos& pos, std::string& name) {
    const Token& t = peek();
    if (t.kind == TokenKind::Name && !isKeyword(t.text)) {
        pos = t.pos;
        name = t.text;
        next();
        return true;
    }
    error("expected a name but found " + describeToken(t));
    return false;
}

void Parser::parseArrayLength(std::uint32_t& length) {
    if (!isPunct("["))
        return;
    SourcePos bracket = peek().pos;
    next();
    if (peek().kind == TokenKind::Int) {
        auto value = static_cast<std::uint32_t>(peek().intValue);
        next();
        if (value <= 1) {
            addParseError(problems_, bracket, "an array's length must be more than 1");
            value = 2;
        }
        length = value;
        expectPunct("]");
    } else {
        error("an array's length must be a number");
        skipStatement();
    }
}

std::unique_ptr<Expr> Parser::parseAssignment() {
    std::unique_ptr<Expr> first = parseBinary(0);
    if (peek().kind != TokenKind::Punct || !findAssignOperator(peek().text))
        return first;
    // Right-associative, built without recursion: a = b = c is a = (b = c).
    std::vector<std::unique_ptr<Expr>> targets;
    std::vector<std::unique_ptr<Expr>> ops;
    targets.push_back(std::move(first));
    while (peek().kind == TokenKind::Punct && findAssignOperator(peek().text)) {
        if (depth_ + static_cast<int>(ops.size()) >= kMaxNesting) {
            error(kTooDeep);
            break;
        }
        auto node = std::make_unique<Expr>();
        node->kind = ExprKind::Assign;
        node->pos = peek().pos;
        node->text = peek().text;
        next();
        ops.push_back(std::move(node));
        targets.push_back(parseBinary(0));
    }
    std::unique_ptr<Expr> value = std::move(targets.back());
    for (std::size_t i = ops.size(); i-- > 0;) {
        ops[i]->children.push_back(std::move(targets[i]));
        ops[i]->children.push_back(std::move(value));
        value = std::move(ops[i]);
        if (tooTall(*value))
            return placeholder(value->pos);
    }
    return value;
}

std::unique_ptr<Expr> Parser::parseBinary(int minPrecedence) {
    std::unique_ptr<Expr> left = parseUnary();
    int links = 0;
    for (;;) {
        const Token& t = peek();
        if (t.kind != TokenKind::Punct)
            break;
        const BinaryOperator* op = findBinaryOperator(t.text);
        if (!op || op->precedence < minPrecedence)
            break;
        // A chain of operators nests its left operands one level each.
        if (depth_ + links >= kMaxNesting) {
            error(kTooDeep);
            break;
        }
        ++links;
        auto node = std::make_unique<Expr>();
        node->kind = ExprKind::Binary;
        node->pos = t.pos;
        node->text = t.text;
        next();
        std::unique_ptr<Expr> right = parseBinary(op->precedence + 1);
        node->children.push_back(std::move(left));
        node->children.push_back(std::move(right));
        if (tooTall(*node))
            return placeholder(node->pos);
        left = std::move(node);
    }
    return left;
}

std::unique_ptr<Expr> Parser::parseUnary() {
    NestingLevel level(*this);
    if (!level.entered)
        return placeholder(peek().pos);
    const Token& t = peek();
    if (t.kind == TokenKind::Punct && (t.text == "-" || t.text == "!" || t.text == "~" || t.text == "+")) {
        auto node = std::make_unique<Expr>();
        node->kind = ExprKind::Unary;
        node->pos = t.pos;
        node->text = t.text;
        next();
        node->children.push_back(parseUnary());
        if (tooTall(*node))
            return placeholder(node->pos);
        return node;
    }
    std::unique_ptr<Expr> e = parsePrimary();
    int links = 0;
    while (isPunct("[")) {
        if (depth_ + links >= kMaxNesting) {
            error(kTooDeep);
            break;
        }
        ++links;
        auto node = std::make_unique<Expr>();
        node->kind = ExprKind::Index;
        node->pos = peek().pos;
        next();
        node->children.push_back(std::move(e));
        node->children.push_back(parseBinary(0));
        expectPunct("]");
        if (tooTall(*node))
            return placeholder(node->pos);
        e = std::move(node);
    }
    return e;
}

void Parser::parseCallArguments(Expr& call) {
    if (!acceptPunct("("))
        return;
    call.kind = ExprKind::Call;
    if (acceptPunct(")"))
        return;
    for (;;) {
        call.children.push_back(parseBinary(0));
        if (acceptPunct(")"))
            return;
        if (!expectPunct(","))
            return;
    }
}

std::unique_ptr<Expr> Parser::parsePrimary() {
    const Token& t = peek();
    auto e = std::make_unique<Expr>();
    e->pos = t.pos;
    switch (t.kind) {
        case TokenKind::Name:
            if (t.text == "object" && isPunct(".", 1)) {
                next();
                next();
                e->kind = ExprKind::ObjectVar;
                SourcePos ignored;
                parseName(ignored, e->text);
                return e;
            }
            if (isKeyword(t.text))
                break;
            e->kind = ExprKind::Name;
            e->text = t.text;
            next();
            parseCallArguments(*e);
            if (tooTall(*e))
                return placeholder(e->pos);
            return e;
        case TokenKind::Int:
            e->kind = ExprKind::IntLiteral;
            e->intValue = t.intValue;
            next();
            return e;
        case TokenKind::Float:
            e->kind = ExprKind::FloatLiteral;
            e->floatValue = t.floatValue;
            next();
            return e;
        case TokenKind::String:
            e->kind = ExprKind::StringLiteral;
            e->text = t.text;
            next();
            if (isPunct("(")) {
                e->calleeIsString = true;
                parseCallArguments(*e);
                if (tooTall(*e))
                    return placeholder(e->pos);
            }
            return e;
        case TokenKind::Punct:
            if (t.text == "(") {
                next();
                std::unique_ptr<Expr> inner = parseAssignment();
                expectPunct(")");
                inner->parenthesized = true;
                return inner;
            }
            break;
        case TokenKind::End:
            break;
    }
    error("expected an expression but found " + describeToken(t));
    return placeholder(t.pos);
}

std::unique_ptr<Stmt> Parser::parseExpressionStatement() {
    auto s = newStmt();
    s->kind = StmtKind::ExprStmt;
    s->pos = peek().pos;
    s->expr = parseAssignment();
    return s;
}

std::unique_ptr<Stmt> Parser::parseLocalDeclaration(std::uint8_t type, SourcePos typePos) {
    std::vector<std::unique_ptr<Stmt>> decls;
    for (;;) {
        auto d = newStmt();
        d->kind = StmtKind::VarDecl;
        d->pos = peek().pos;
        d->varType = type;
        if (isWord("object") && isPunct(".", 1)) {
            error("object variables are declared at the top level, outside functions");
            return nullptr;
        }
        if (!parseName(d->pos, d->text))
            return nullptr;
        parseArrayLength(d->arrayLength);
        if (acceptPunct("=")) {
            if (d->arrayLength != 0)
                addParseError(problems_, d->pos, "an array can't have an initialiser");
            d->expr = parseBinary(0);
        }
        decls.push_back(std::move(d));
        if (!acceptPunct(","))
            break;
    }
    expectPunct(";");
    if (decls.size() == 1)
        return std::move(decls.front());
    auto block = newStmt();
    block->kind = StmtKind::Block;
    block->text = "decls";
    block->pos = typePos;
    block->items = std::move(decls);
    return block;
}

std::unique_ptr<Stmt> Parser::parseStatement() {
    if (isPunct("{"))
        return parseBlock();
    NestingLevel level(*this);
    if (!level.entered)
        return nullptr;
    const Token& t = peek();
    SourcePos pos = t.pos;
    auto make = [&](StmtKind kind) {
        auto s = newStmt();
        s->kind = kind;
        s->pos = pos;
        return s;
    };
    if (isPunct(";")) {
        next();
        return make(StmtKind::Empty);
    }
    bool objectExpression = t.kind == TokenKind::Name && t.text == "object" && isPunct(".", 1);
    if (!objectExpression) {
        int type = typeWord(t, true);
        if (type > 0) {
            next();
            return parseLocalDeclaration(static_cast<std::uint8_t>(type), pos);
        }
        if (type == 0) {
            addParseError(problems_, pos, "a variable can't be void");
            next();
            return parseLocalDeclaration(0, pos);
        }
    }
    if (t.kind == TokenKind::Name) {
        const std::string_view word = t.text;
        if (word == "if") {
            next();
            auto s = make(StmtKind::If);
            expectPunct("(");
            s->expr = parseBinary(0);
            expectPunct(")");
            s->s1 = parseStatement();
            if (isWord("else")) {
                next();
                s->s2 = parseStatement();
            }
            return s;
        }
        if (word == "while") {
            next();
            auto s = make(StmtKind::While);
            expectPunct("(");
            s->expr = parseBinary(0);
            expectPunct(")");
            s->s1 = parseStatement();
            return s;
        }
        if (word == "for") {
            next();
            auto s = make(StmtKind::For);
            expectPunct("(");
            if (!isPunct(";")) {
                bool objectExpr = isWord("object") && isPunct(".", 1);
                if (!objectExpr && typeWord(peek(), true) >= 0)
                    error("no declarations in a for's first part (declare the variable before the loop)");
                s->s1 = parseExpressionStatement();
            }
            expectPunct(";");
            if (!isPunct(";"))
                s->expr = parseBinary(0);
            expectPunct(";");
            if (!isPunct(")"))
                s->s2 = parseExpressionStatement();
            expectPunct(")");
            s->s3 = parseStatement();
            return s;
        }
        if (word == "switch") {
            next();
            auto s = make(StmtKind::Switch);
            expectPunct("(");
            s->expr = parseAssignment();
            expectPunct(")");
            if (!isPunct("{")) {
                error("a switch needs a { block }");
                return nullptr;
            }
            s->s1 = parseBlock();
            return s;
        }
        if (word == "case") {
            next();
            auto s = make(StmtKind::Case);
            s->expr = parseBinary(0);
            expectPunct(":");
            return s;
        }
        if (word == "default") {
            next();
            auto s = make(StmtKind::Default);
            expectPunct(":");
            return s;
        }
        if (word == "break" || word == "continue") {
            next();
            auto s = make(word == "break" ? StmtKind::Break : StmtKind::Continue);
            expectPunct(";");
            return s;
        }
        if (word == "return") {
            next();
            auto s = make(StmtKind::Return);
            if (!isPunct(";"))
                s->expr = parseBinary(0);
            expectPunct(";");
            return s;
        }
        if (word == "goto") {
            next();
            auto s = make(StmtKind::Goto);
            SourcePos ignored;
            parseName(ignored, s->text);
            expectPunct(";");
            return s;
        }
        if (word == "__goto_if" || word == "__goto_ifnot") {
            next();
            auto s = make(word == "__goto_if" ? StmtKind::GotoIf : StmtKind::GotoIfNot);
            expectPunct("(");
            s->expr = parseBinary(0);
            expectPunct(",");
            SourcePos ignored;
            parseName(ignored, s->text);
            expectPunct(")");
            expectPunct(";");
            return s;
        }
        if (word == "else") {
            addParseError(problems_, pos, "'else' without an 'if'");
            next();
            return nullptr;
        }
        if (word == "do") {
            addParseError(problems_, pos, "do ... while isn't part of the language (use while)");
            next();
            return nullptr;
        }
        if (!isKeyword(word) && isPunct(":", 1)) {
            auto s = make(StmtKind::Label);
            s->text = word;
            next();
            next();
            return s;
        }
    }
    auto s = parseExpressionStatement();
    expectPunct(";");
    return s;
}

std::unique_ptr<Stmt> Parser::parseBlock() {
    auto block = newStmt();
    block->kind = StmtKind::Block;
    block->pos = peek().pos;
    NestingLevel level(*this);
    if (!level.entered)
        return block;
    expectPunct("{");
    while (!isPunct("}") && peek().kind != TokenKind::End) {
        std::size_t errors = errorCount();
        std::size_t start = index_;
        std::unique_ptr<Stmt> s = parseStatement();
        if (errorCount() > errors)
            skipStatement();
        if (s)
            block->items.push_back(std::move(s));
        if (index_ == start)
            next();
    }
    expectPunct("}");
    return block;
}

void Parser::parseTopLevel(std::vector<Decl>& decls) {
    const Token& t = peek();
    int type = typeWord(t, true);
    if (type < 0) {
        error("expected a declaration (a type: int, float, string, object or void) but found " + describeToken(t));
        return;
    }
    next();
    Decl d;
    d.type = static_cast<std::uint8_t>(type);
    bool objectMark = false;
    if (peek().kind == TokenKind::String && isPunct("(", 1)) {
        d.name = peek().text;
        d.pos = peek().pos;
        d.nameIsString = true;
        next();
    } else {
        if (isWord("object") && isPunct(".", 1)) {
            next();
            next();
            objectMark = true;
        }
        if (!parseName(d.pos, d.name))
            return;
    }
    if (isPunct("(")) {
        if (objectMark) {
            addParseError(problems_, d.pos, "a function can't be named object." + d.name);
            return;
        }
        next();
        if (acceptPunct(")")) {
        } else if (isWord("void") && isPunct(")", 1)) {
            next();
            next();
        } else {
            for (;;) {
                int ptype = typeWord(peek(), false);
                if (ptype < 0) {
                    error("expected a parameter's type but found " + describeToken(peek()));
                    skipStatement();
                    break;
                }
                next();
                Param p;
                p.type = static_cast<std::uint8_t>(ptype);
                if (!parseName(p.pos, p.name))
                    break;
                if (isPunct("[")) {
                    error("a parameter can't be an array");
                    std::uint32_t discarded = 0;
                    parseArrayLength(discarded);
                }
                d.params.push_back(std::move(p));
                if (acceptPunct(")"))
                    break;
                if (!expectPunct(","))
                    break;
            }
        }
        if (acceptPunct(";")) {
            d.kind = DeclKind::Prototype;
        } else if (isPunct("{")) {
            d.kind = DeclKind::Function;
            d.body = parseBlock();
        } else {
            error("expected '{' or ';' after the function's parameters but found " + describeToken(peek()));
            return;
        }
        decls.push_back(std::move(d));
        return;
    }
    if (type == 0)
        addParseError(problems_, d.pos, "a variable can't be void");
    SourcePos pos = d.pos;
    std::string name = std::move(d.name);
    for (;;) {
        Decl v;
        v.kind = DeclKind::Variable;
        v.type = static_cast<std::uint8_t>(type);
        v.pos = pos;
        v.name = std::move(name);
        v.objectVar = objectMark;
        parseArrayLength(v.arrayLength);
        if (acceptPunct("=")) {
            if (objectMark)
                addParseError(problems_, v.pos,
                              "an object variable can't have an initialiser: every object's start at 0");
            else if (v.arrayLength != 0)
                addParseError(problems_, v.pos, "an array can't have an initialiser");
            v.init = parseBinary(0);
        }
        decls.push_back(std::move(v));
        if (!acceptPunct(",")) {
            expectPunct(";");
            return;
        }
        objectMark = false;
        if (isWord("object") && isPunct(".", 1)) {
            next();
            next();
            objectMark = true;
        }
        name.clear();
        if (!parseName(pos, name))
            return;
    }
}

} // namespace qor::script
