#include "luau/parser.h"

#include "luau/lexer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <vector>

namespace qor::luau {

namespace {

struct ParseFailure {
    SyntaxError error;
};

struct BinaryPriority {
    unsigned char left;
    unsigned char right;
};

// Indexed by BinaryOp.
constexpr BinaryPriority kBinaryPriority[] = {
    {6, 6}, {6, 6}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {10, 9}, {5, 4}, // + - * / // % ^ ..
    {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3},                  // ~= == < <= > >=
    {2, 2}, {1, 1},                                                  // and or
};
constexpr unsigned kUnaryPriority = 8;

std::optional<BinaryOp> binaryOp(Tok t) {
    switch (t) {
        case Tok::Plus:
            return BinaryOp::Add;
        case Tok::Minus:
            return BinaryOp::Sub;
        case Tok::Star:
            return BinaryOp::Mul;
        case Tok::Slash:
            return BinaryOp::Div;
        case Tok::FloorDiv:
            return BinaryOp::FloorDiv;
        case Tok::Percent:
            return BinaryOp::Mod;
        case Tok::Caret:
            return BinaryOp::Pow;
        case Tok::Dot2:
            return BinaryOp::Concat;
        case Tok::NotEqual:
            return BinaryOp::CompareNe;
        case Tok::Equal:
            return BinaryOp::CompareEq;
        case Tok::Less:
            return BinaryOp::CompareLt;
        case Tok::LessEqual:
            return BinaryOp::CompareLe;
        case Tok::Greater:
            return BinaryOp::CompareGt;
        case Tok::GreaterEqual:
            return BinaryOp::CompareGe;
        case Tok::And:
            return BinaryOp::And;
        case Tok::Or:
            return BinaryOp::Or;
        default:
            return std::nullopt;
    }
}

std::optional<BinaryOp> compoundOp(Tok t) {
    switch (t) {
        case Tok::AddAssign:
            return BinaryOp::Add;
        case Tok::SubAssign:
            return BinaryOp::Sub;
        case Tok::MulAssign:
            return BinaryOp::Mul;
        case Tok::DivAssign:
            return BinaryOp::Div;
        case Tok::FloorDivAssign:
            return BinaryOp::FloorDiv;
        case Tok::ModAssign:
            return BinaryOp::Mod;
        case Tok::PowAssign:
            return BinaryOp::Pow;
        case Tok::ConcatAssign:
            return BinaryOp::Concat;
        default:
            return std::nullopt;
    }
}

bool isLValue(const Expr* e) {
    return e->kind == ExprKind::Name || e->kind == ExprKind::Index || e->kind == ExprKind::IndexExpr;
}

enum class NumberParse { Ok, Malformed };

NumberParse parseInteger(double& result, const std::string& digits, int base) {
    if (digits.empty())
        return NumberParse::Malformed;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits.c_str(), &end, base);
    if (*end != 0 || digits[0] == '-' || digits[0] == '+' || digits[0] == ' ')
        return NumberParse::Malformed;
    // Values past 64 bits saturate, as the reference compiler does.
    result = static_cast<double>(value);
    return NumberParse::Ok;
}

NumberParse parseNumber(double& result, std::string_view text) {
    std::string data;
    data.reserve(text.size());
    for (char c : text)
        if (c != '_')
            data += c;
    if (data.size() > 2 && data[0] == '0' && (data[1] == 'b' || data[1] == 'B'))
        return parseInteger(result, data.substr(2), 2);
    if (data.size() > 2 && data[0] == '0' && (data[1] == 'x' || data[1] == 'X')) {
        std::string digits = data.substr(2);
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return NumberParse::Malformed;
        return parseInteger(result, digits, 16);
    }
    if (data.empty() || data == "0x" || data == "0X" || data == "0b" || data == "0B")
        return NumberParse::Malformed;
    const char* first = data.data();
    const char* last = first + data.size();
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ptr != last)
        return NumberParse::Malformed;
    if (ec == std::errc::result_out_of_range) {
        value = std::strtod(data.c_str(), nullptr);
    } else if (ec != std::errc()) {
        return NumberParse::Malformed;
    }
    result = value;
    return NumberParse::Ok;
}

class Parser {
public:
    Parser(std::string_view source, Arena& arena, const ParseLimits& limits)
        : lexer_(source, arena), arena_(arena), limits_(limits) {
        cur_ = lexer_.next();
    }

    StatBlock* parseChunk() {
        functions_.push_back({true, 0});
        StatBlock* block = parseBlock();
        if (cur_.type != Tok::Eof)
            expectFail(Tok::Eof, nullptr);
        return block;
    }

    std::size_t lines() const { return cur_.location.end.line; }
    std::size_t tokens() const { return lexer_.tokenCount(); }

private:
    struct FunctionState {
        bool vararg;
        std::size_t loopBase;
    };

    class Nesting {
    public:
        Nesting(Parser& p, const char* what) : p_(p) {
            if (++p_.depth_ > p_.limits_.maxNesting)
                p_.fail(p_.cur_.location, fmt::format("{} is too deeply nested", what));
        }
        ~Nesting() { --p_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& p_;
    };

    // ------------------------------------------------------------ tokens

    void advance() {
        prevEnd_ = cur_.location.end;
        if (hasAhead_) {
            cur_ = ahead_;
            hasAhead_ = false;
        } else {
            cur_ = lexer_.next();
        }
        if (lexer_.tokenCount() > limits_.maxTokens)
            fail(cur_.location, fmt::format("source has too many tokens (the limit is {})", limits_.maxTokens));
    }

    const Token& lookahead() {
        if (!hasAhead_) {
            ahead_ = lexer_.next();
            hasAhead_ = true;
        }
        return ahead_;
    }

    [[noreturn]] void fail(Location location, std::string message) {
        throw ParseFailure{{location, std::move(message)}};
    }

    [[noreturn]] void expectFail(Tok type, const char* context) {
        Token expected;
        expected.type = type;
        std::string what = type == Tok::Eof ? "<eof>" : describe(expected);
        if (context)
            fail(cur_.location, fmt::format("Expected {} when parsing {}, got {}", what, context, describe(cur_)));
        fail(cur_.location, fmt::format("Expected {}, got {}", what, describe(cur_)));
    }

    void expect(Tok type, const char* context) {
        if (cur_.type != type)
            expectFail(type, context);
        advance();
    }

    [[noreturn]] void expectMatchFail(Tok type, const Token& begin, const std::string& extra = {}) {
        Token expected;
        expected.type = type;
        Token opener;
        opener.type = begin.type;
        if (cur_.location.begin.line == begin.location.begin.line)
            fail(cur_.location, fmt::format("Expected {} (to close {} at column {}), got {}{}", describe(expected),
                                            describe(opener), begin.location.begin.column, describe(cur_), extra));
        fail(cur_.location, fmt::format("Expected {} (to close {} at line {}), got {}{}", describe(expected),
                                        describe(opener), begin.location.begin.line, describe(cur_), extra));
    }

    void expectMatch(Tok type, const Token& begin) {
        if (cur_.type != type)
            expectMatchFail(type, begin);
        advance();
    }

    void expectMatchEnd(Tok type, const Token& begin) {
        if (cur_.type != type) {
            if (suspect_.type != Tok::Eof && suspect_.location.begin.line > begin.location.begin.line) {
                Token opener;
                opener.type = suspect_.type;
                expectMatchFail(type, begin,
                                fmt::format("; did you forget to close {} at line {}?", describe(opener),
                                            suspect_.location.begin.line));
            }
            expectMatchFail(type, begin);
        }
        // An 'end' on another line and column than its opener hints at misleading
        // indentation: remember it to point at it if a later block is left open.
        if (cur_.location.begin.line != begin.location.begin.line &&
            cur_.location.begin.column != begin.location.begin.column &&
            suspect_.location.begin.line < begin.location.begin.line)
            suspect_ = begin;
        advance();
    }

    std::string_view parseName(const char* context) {
        if (cur_.type != Tok::Name) {
            if (context)
                fail(cur_.location,
                     fmt::format("Expected identifier when parsing {}, got {}", context, describe(cur_)));
            fail(cur_.location, fmt::format("Expected identifier, got {}", describe(cur_)));
        }
        std::string_view name = cur_.text;
        advance();
        return name;
    }

    static bool blockFollow(Tok t) {
        return t == Tok::Eof || t == Tok::Else || t == Tok::Elseif || t == Tok::End || t == Tok::Until;
    }

    template <class T>
    T* newExpr(Location location) {
        T* node = arena_.make<T>();
        node->kind = T::Kind;
        node->location = location;
        return node;
    }
    template <class T>
    T* newStat(Location location) {
        T* node = arena_.make<T>();
        node->kind = T::Kind;
        node->location = location;
        return node;
    }
    template <class T>
    T* newType(Location location) {
        T* node = arena_.make<T>();
        node->kind = T::Kind;
        node->location = location;
        return node;
    }

    Location from(Position begin) const { return {begin, prevEnd_}; }

    FunctionState& function() { return functions_.back(); }
    bool inLoop() const { return loops_.size() > functions_.back().loopBase; }

    // ------------------------------------------------------------ statements

    StatBlock* parseBlock() {
        Nesting nesting(*this, "block");
        Position begin = cur_.location.begin;
        std::vector<Stat*> body;
        while (!blockFollow(cur_.type)) {
            Stat* stat = parseStatement();
            if (cur_.type == Tok::Semicolon) {
                advance();
                stat->hasSemicolon = true;
            }
            body.push_back(stat);
            if (stat->kind == StatKind::Return || stat->kind == StatKind::Break || stat->kind == StatKind::Continue)
                break;
        }
        auto* block = newStat<StatBlock>({begin, prevEnd_});
        block->body = arena_.copy(body);
        return block;
    }

    Stat* parseStatement() {
        switch (cur_.type) {
            case Tok::If:
                return parseIf();
            case Tok::While:
                return parseWhile();
            case Tok::Do: {
                Token match = cur_;
                advance();
                StatBlock* body = parseBlock();
                expectMatchEnd(Tok::End, match);
                body->isDo = true;
                body->location = from(match.location.begin);
                return body;
            }
            case Tok::For:
                return parseFor();
            case Tok::Repeat:
                return parseRepeat();
            case Tok::Function:
                return parseFunctionStat(0);
            case Tok::Local:
                return parseLocal(0);
            case Tok::Return:
                return parseReturn();
            case Tok::Break: {
                Location location = cur_.location;
                if (!inLoop())
                    fail(location, "break statement must be inside a loop");
                advance();
                return newStat<StatBreak>(location);
            }
            case Tok::At:
                return parseAttributed();
            default:
                break;
        }

        Position begin = cur_.location.begin;
        Expr* expr = parsePrimaryExpr(true);
        if (expr->kind == ExprKind::Call) {
            auto* stat = newStat<StatExpr>(expr->location);
            stat->expr = expr;
            return stat;
        }
        if (cur_.type == Tok::Comma || cur_.type == Tok::Assign)
            return parseAssignment(expr);
        if (auto op = compoundOp(cur_.type)) {
            if (!isLValue(expr))
                fail(expr->location, "Assigned expression must be a variable or a field");
            advance();
            Expr* value = parseExpr();
            auto* stat = newStat<StatCompoundAssign>(from(begin));
            stat->op = *op;
            stat->target = expr;
            stat->value = value;
            return stat;
        }
        if (const auto* name = expr->as<ExprName>()) {
            if (name->name == "type")
                return parseTypeAlias(begin, false);
            if (name->name == "export" && cur_.type == Tok::Name && cur_.text == "type") {
                advance();
                return parseTypeAlias(begin, true);
            }
            if (name->name == "continue") {
                if (!inLoop())
                    fail(expr->location, "continue statement must be inside a loop");
                loops_.back() = true;
                return newStat<StatContinue>(expr->location);
            }
        }
        fail(expr->location, "Incomplete statement: expected assignment or a function call");
    }

    // elseif chains are read in a loop and nest in the tree afterwards, so
    // that a long chain needs no recursion.
    Stat* parseIf() {
        struct Branch {
            Position begin;
            Expr* condition;
            StatBlock* body;
            bool isElseIf;
        };
        std::vector<Branch> branches;
        Token matchThen;
        do {
            Branch branch{cur_.location.begin, nullptr, nullptr, cur_.type == Tok::Elseif};
            advance();
            branch.condition = parseExpr();
            matchThen = cur_;
            expect(Tok::Then, "if statement");
            branch.body = parseBlock();
            branches.push_back(branch);
        } while (cur_.type == Tok::Elseif);
        Token matchThenElse = matchThen;
        Stat* tail = nullptr;
        if (cur_.type == Tok::Else) {
            matchThenElse = cur_;
            advance();
            tail = parseBlock();
        }
        expectMatchEnd(Tok::End, matchThenElse);
        for (std::size_t i = branches.size(); i-- > 0;) {
            auto* stat = newStat<StatIf>(from(branches[i].begin));
            stat->condition = branches[i].condition;
            stat->thenBody = branches[i].body;
            stat->elseBody = tail;
            stat->isElseIf = branches[i].isElseIf;
            tail = stat;
        }
        return tail;
    }

    StatBlock* parseLoopBody(bool& hasContinue) {
        loops_.push_back(false);
        StatBlock* body = parseBlock();
        hasContinue = loops_.back();
        loops_.pop_back();
        return body;
    }

    Stat* parseWhile() {
        Position begin = cur_.location.begin;
        advance();
        Expr* condition = parseExpr();
        Token matchDo = cur_;
        expect(Tok::Do, "while loop");
        bool hasContinue = false;
        StatBlock* body = parseLoopBody(hasContinue);
        expectMatchEnd(Tok::End, matchDo);
        auto* stat = newStat<StatWhile>(from(begin));
        stat->condition = condition;
        stat->body = body;
        stat->hasContinue = hasContinue;
        return stat;
    }

    Stat* parseRepeat() {
        Token matchRepeat = cur_;
        advance();
        bool hasContinue = false;
        StatBlock* body = parseLoopBody(hasContinue);
        Position untilPosition = cur_.location.begin;
        expectMatchEnd(Tok::Until, matchRepeat);
        Expr* condition = parseExpr();
        auto* stat = newStat<StatRepeat>(from(matchRepeat.location.begin));
        stat->body = body;
        stat->condition = condition;
        stat->untilPosition = untilPosition;
        stat->hasContinue = hasContinue;
        return stat;
    }

    Local parseBinding() {
        Local local;
        local.location = cur_.location;
        local.name = parseName("variable name");
        if (cur_.type == Tok::Colon) {
            advance();
            local.annotation = parseType();
        }
        return local;
    }

    Stat* parseFor() {
        Position begin = cur_.location.begin;
        advance();
        Local var = parseBinding();
        if (cur_.type == Tok::Assign) {
            advance();
            Expr* start = parseExpr();
            expect(Tok::Comma, "index range");
            Expr* limit = parseExpr();
            Expr* step = nullptr;
            if (cur_.type == Tok::Comma) {
                advance();
                step = parseExpr();
            }
            Token matchDo = cur_;
            expect(Tok::Do, "for loop");
            bool hasContinue = false;
            StatBlock* body = parseLoopBody(hasContinue);
            expectMatchEnd(Tok::End, matchDo);
            auto* stat = newStat<StatFor>(from(begin));
            stat->var = var;
            stat->from = start;
            stat->to = limit;
            stat->step = step;
            stat->body = body;
            stat->hasContinue = hasContinue;
            return stat;
        }
        std::vector<Local> vars{var};
        while (cur_.type == Tok::Comma) {
            advance();
            vars.push_back(parseBinding());
        }
        expect(Tok::In, "for loop");
        std::vector<Expr*> values = parseExprList();
        Token matchDo = cur_;
        expect(Tok::Do, "for loop");
        bool hasContinue = false;
        StatBlock* body = parseLoopBody(hasContinue);
        expectMatchEnd(Tok::End, matchDo);
        auto* stat = newStat<StatForIn>(from(begin));
        stat->vars = arena_.copy(vars);
        stat->values = arena_.copy(values);
        stat->body = body;
        stat->hasContinue = hasContinue;
        return stat;
    }

    std::uint8_t parseAttributes() {
        std::uint8_t attributes = 0;
        while (cur_.type == Tok::At) {
            Location at = cur_.location;
            advance();
            std::string_view name = cur_.type == Tok::Name ? cur_.text : std::string_view{};
            if (name == "native")
                attributes |= static_cast<std::uint8_t>(Attribute::Native);
            else if (name == "checked")
                attributes |= static_cast<std::uint8_t>(Attribute::Checked);
            else if (name == "deprecated")
                attributes |= static_cast<std::uint8_t>(Attribute::Deprecated);
            else
                fail(at,
                     fmt::format("Invalid attribute '@{}'", cur_.type == Tok::Name ? cur_.text : spelling(cur_.type)));
            advance();
        }
        return attributes;
    }

    Stat* parseAttributed() {
        std::uint8_t attributes = parseAttributes();
        if (cur_.type == Tok::Function)
            return parseFunctionStat(attributes);
        if (cur_.type == Tok::Local && lookahead().type == Tok::Function)
            return parseLocal(attributes);
        fail(cur_.location, fmt::format("Expected 'function' or 'local function' after attribute, but got {} instead",
                                        describe(cur_)));
    }

    Stat* parseFunctionStat(std::uint8_t attributes) {
        Position begin = cur_.location.begin;
        Token matchFunction = cur_;
        advance();
        Location nameLocation = cur_.location;
        std::string_view debugName = parseName("function name");
        Expr* name = newExpr<ExprName>(nameLocation);
        static_cast<ExprName*>(name)->name = debugName;
        while (cur_.type == Tok::Dot) {
            advance();
            Location fieldLocation = cur_.location;
            debugName = parseName("field name");
            auto* index = newExpr<ExprIndex>({name->location.begin, fieldLocation.end});
            index->object = name;
            index->name = debugName;
            index->nameLocation = fieldLocation;
            name = index;
        }
        bool hasSelf = false;
        if (cur_.type == Tok::Colon) {
            advance();
            Location methodLocation = cur_.location;
            debugName = parseName("method name");
            auto* index = newExpr<ExprIndex>({name->location.begin, methodLocation.end});
            index->object = name;
            index->name = debugName;
            index->nameLocation = methodLocation;
            name = index;
            hasSelf = true;
        }
        ExprFunction* func = parseFunctionBody(hasSelf, matchFunction, debugName, attributes);
        auto* stat = newStat<StatFunction>(from(begin));
        stat->name = name;
        stat->func = func;
        return stat;
    }

    Stat* parseLocal(std::uint8_t attributes) {
        Position begin = cur_.location.begin;
        advance(); // local
        if (cur_.type == Tok::Function) {
            Token matchFunction = cur_;
            advance();
            Local name;
            name.location = cur_.location;
            name.name = parseName("variable name");
            ExprFunction* func = parseFunctionBody(false, matchFunction, name.name, attributes);
            auto* stat = newStat<StatLocalFunction>(from(begin));
            stat->name = name;
            stat->func = func;
            return stat;
        }
        std::vector<Local> vars{parseBinding()};
        while (cur_.type == Tok::Comma) {
            advance();
            vars.push_back(parseBinding());
        }
        std::vector<Expr*> values;
        if (cur_.type == Tok::Assign) {
            advance();
            values = parseExprList();
        }
        auto* stat = newStat<StatLocal>(from(begin));
        stat->vars = arena_.copy(vars);
        stat->values = arena_.copy(values);
        return stat;
    }

    Stat* parseReturn() {
        Position begin = cur_.location.begin;
        advance();
        std::vector<Expr*> values;
        if (!blockFollow(cur_.type) && cur_.type != Tok::Semicolon)
            values = parseExprList();
        auto* stat = newStat<StatReturn>(from(begin));
        stat->values = arena_.copy(values);
        return stat;
    }

    Stat* parseAssignment(Expr* first) {
        if (!isLValue(first))
            fail(first->location, "Assigned expression must be a variable or a field");
        std::vector<Expr*> targets{first};
        while (cur_.type == Tok::Comma) {
            advance();
            Expr* target = parsePrimaryExpr(false);
            if (!isLValue(target))
                fail(target->location, "Assigned expression must be a variable or a field");
            targets.push_back(target);
        }
        expect(Tok::Assign, "assignment");
        std::vector<Expr*> values = parseExprList();
        auto* stat = newStat<StatAssign>(from(first->location.begin));
        stat->targets = arena_.copy(targets);
        stat->values = arena_.copy(values);
        return stat;
    }

    Stat* parseTypeAlias(Position begin, bool exported) {
        if (cur_.type == Tok::Function) {
            Token matchFunction = cur_;
            advance();
            Location nameLocation = cur_.location;
            std::string_view name = parseName("type function name");
            ExprFunction* body = parseFunctionBody(false, matchFunction, name, 0);
            auto* stat = newStat<StatTypeFunction>(from(begin));
            stat->name = name;
            stat->nameLocation = nameLocation;
            stat->body = body;
            stat->exported = exported;
            return stat;
        }
        Location nameLocation = cur_.location;
        std::string_view name = parseName("type name");
        std::vector<GenericName> generics, genericPacks;
        if (cur_.type == Tok::Less)
            parseGenericTypeList(true, generics, genericPacks);
        expect(Tok::Assign, "type alias");
        Type* type = parseType();
        auto* stat = newStat<StatTypeAlias>(from(begin));
        stat->name = name;
        stat->nameLocation = nameLocation;
        stat->generics = arena_.copy(generics);
        stat->genericPacks = arena_.copy(genericPacks);
        stat->type = type;
        stat->exported = exported;
        return stat;
    }

    ExprFunction* parseFunctionBody(bool hasSelf, const Token& matchFunction, std::string_view debugName,
                                    std::uint8_t attributes) {
        Nesting nesting(*this, "function");
        auto* func = newExpr<ExprFunction>(matchFunction.location);
        func->attributes = attributes;
        func->debugName = debugName;
        if (cur_.type == Tok::Less) {
            std::vector<GenericName> generics, genericPacks;
            parseGenericTypeList(false, generics, genericPacks);
            func->generics = arena_.copy(generics);
            func->genericPacks = arena_.copy(genericPacks);
        }
        Token matchParen = cur_;
        expect(Tok::LeftParen, "function");
        if (hasSelf) {
            func->self = arena_.make<Local>();
            func->self->name = "self";
            func->self->location = matchParen.location;
        }
        std::vector<Local> params;
        if (cur_.type != Tok::RightParen) {
            while (true) {
                if (cur_.type == Tok::Dot3) {
                    func->vararg = true;
                    func->varargLocation = cur_.location;
                    advance();
                    if (cur_.type == Tok::Colon) {
                        advance();
                        func->varargAnnotation = parseVariadicArgumentPack();
                    }
                    break;
                }
                params.push_back(parseBinding());
                if (cur_.type != Tok::Comma)
                    break;
                advance();
            }
        }
        func->params = arena_.copy(params);
        expectMatch(Tok::RightParen, matchParen);
        if (cur_.type == Tok::Colon) {
            advance();
            func->hasReturnAnnotation = true;
            func->returnAnnotation = parseReturnType();
        }
        functions_.push_back({func->vararg, loops_.size()});
        func->body = parseBlock();
        functions_.pop_back();
        expectMatchEnd(Tok::End, matchFunction);
        func->location = from(matchFunction.location.begin);
        return func;
    }

    // ------------------------------------------------------------ expressions

    std::vector<Expr*> parseExprList() {
        std::vector<Expr*> list{parseExpr()};
        while (cur_.type == Tok::Comma) {
            advance();
            list.push_back(parseExpr());
        }
        return list;
    }

    Expr* parseExpr(unsigned limit = 0) {
        Nesting nesting(*this, "expression");
        Position begin = cur_.location.begin;
        Expr* expr;
        std::optional<UnaryOp> unary;
        if (cur_.type == Tok::Not)
            unary = UnaryOp::Not;
        else if (cur_.type == Tok::Minus)
            unary = UnaryOp::Minus;
        else if (cur_.type == Tok::Hash)
            unary = UnaryOp::Len;
        if (unary) {
            advance();
            Expr* operand = parseExpr(kUnaryPriority);
            auto* node = newExpr<ExprUnary>(from(begin));
            node->op = *unary;
            node->operand = operand;
            expr = node;
        } else {
            expr = parseAssertionExpr();
        }
        std::optional<BinaryOp> op = binaryOp(cur_.type);
        while (op && kBinaryPriority[static_cast<int>(*op)].left > limit) {
            Position opPosition = cur_.location.begin;
            advance();
            Expr* right = parseExpr(kBinaryPriority[static_cast<int>(*op)].right);
            auto* node = newExpr<ExprBinary>(from(begin));
            node->op = *op;
            node->left = expr;
            node->right = right;
            node->opPosition = opPosition;
            expr = node;
            op = binaryOp(cur_.type);
        }
        return expr;
    }

    Expr* parseAssertionExpr() {
        Position begin = cur_.location.begin;
        Expr* expr = parseSimpleExpr();
        if (cur_.type == Tok::DoubleColon) {
            advance();
            Type* annotation = parseType();
            auto* node = newExpr<ExprTypeAssertion>(from(begin));
            node->expr = expr;
            node->annotation = annotation;
            return node;
        }
        return expr;
    }

    Expr* parseString() {
        if (cur_.malformedEscape)
            fail(cur_.location, "String literal contains malformed escape sequence");
        auto* node = newExpr<ExprString>(cur_.location);
        node->value = cur_.text;
        node->isLong = cur_.type == Tok::LongString;
        advance();
        return node;
    }

    Expr* parseSimpleExpr() {
        Location location = cur_.location;
        switch (cur_.type) {
            case Tok::Nil:
                advance();
                return newExpr<ExprNil>(location);
            case Tok::True:
            case Tok::False: {
                auto* node = newExpr<ExprBoolean>(location);
                node->value = cur_.type == Tok::True;
                advance();
                return node;
            }
            case Tok::Number: {
                double value = 0;
                if (parseNumber(value, cur_.text) != NumberParse::Ok)
                    fail(location, "Malformed number");
                auto* node = newExpr<ExprNumber>(location);
                node->value = value;
                advance();
                return node;
            }
            case Tok::String:
            case Tok::LongString:
                return parseString();
            case Tok::InterpSimple:
            case Tok::InterpBegin:
                return parseInterpString();
            case Tok::BrokenString:
                fail(location, "Malformed string; did you forget to finish it?");
            case Tok::BrokenInterpDoubleBrace:
                fail(location, "Double braces are not permitted within interpolated strings; did you mean '\\{'?");
            case Tok::Dot3:
                if (!function().vararg)
                    fail(location, "Cannot use '...' outside of a vararg function");
                advance();
                return newExpr<ExprVarargs>(location);
            case Tok::LeftBrace:
                return parseTableConstructor();
            case Tok::Function: {
                Token matchFunction = cur_;
                advance();
                return parseFunctionBody(false, matchFunction, {}, 0);
            }
            case Tok::At: {
                std::uint8_t attributes = parseAttributes();
                if (cur_.type != Tok::Function)
                    fail(cur_.location,
                         fmt::format("Expected 'function' after attribute, but got {} instead", describe(cur_)));
                Token matchFunction = cur_;
                advance();
                return parseFunctionBody(false, matchFunction, {}, attributes);
            }
            case Tok::If:
                return parseIfElseExpr();
            default:
                return parsePrimaryExpr(false);
        }
    }

    Expr* parseIfElseExpr() {
        Nesting nesting(*this, "expression");
        struct Branch {
            Position begin;
            Expr* condition;
            Expr* value;
            bool isElseIf;
        };
        std::vector<Branch> branches;
        do {
            Branch branch{cur_.location.begin, nullptr, nullptr, cur_.type == Tok::Elseif};
            advance();
            branch.condition = parseExpr();
            expect(Tok::Then, "if then else expression");
            branch.value = parseExpr();
            branches.push_back(branch);
        } while (cur_.type == Tok::Elseif);
        expect(Tok::Else, "if then else expression");
        Expr* tail = parseExpr();
        for (std::size_t i = branches.size(); i-- > 0;) {
            auto* node = newExpr<ExprIfElse>(from(branches[i].begin));
            node->condition = branches[i].condition;
            node->trueExpr = branches[i].value;
            node->falseExpr = tail;
            node->isElseIf = branches[i].isElseIf;
            tail = node;
        }
        return tail;
    }

    Expr* parseInterpString() {
        Position begin = cur_.location.begin;
        std::vector<std::string_view> strings;
        std::vector<Expr*> expressions;
        while (true) {
            Token part = cur_;
            if (part.malformedEscape)
                fail(part.location, "Interpolated string literal contains malformed escape sequence");
            strings.push_back(part.text);
            advance();
            if (part.type == Tok::InterpEnd || part.type == Tok::InterpSimple)
                break;
            switch (cur_.type) {
                case Tok::InterpMid:
                case Tok::InterpEnd:
                    fail(part.location, "Malformed interpolated string, expected expression inside '{}'");
                case Tok::BrokenString:
                    fail(part.location, "Malformed interpolated string; did you forget to add a '`'?");
                default:
                    expressions.push_back(parseExpr());
            }
            switch (cur_.type) {
                case Tok::InterpMid:
                case Tok::InterpEnd:
                    break;
                case Tok::BrokenInterpDoubleBrace:
                    fail(part.location,
                         "Double braces are not permitted within interpolated strings; did you mean '\\{'?");
                case Tok::BrokenString:
                    fail(part.location, "Malformed interpolated string; did you forget to add a '}'?");
                default:
                    fail(part.location, fmt::format("Malformed interpolated string, got {}", describe(cur_)));
            }
        }
        auto* node = newExpr<ExprInterp>(from(begin));
        node->strings = arena_.copy(strings);
        node->expressions = arena_.copy(expressions);
        return node;
    }

    Expr* parseTableConstructor() {
        Nesting nesting(*this, "table");
        Token matchBrace = cur_;
        advance();
        std::vector<TableItem> items;
        while (cur_.type != Tok::RightBrace) {
            if (cur_.type == Tok::LeftBracket) {
                Token matchBracket = cur_;
                advance();
                Expr* key = parseExpr();
                expectMatch(Tok::RightBracket, matchBracket);
                expect(Tok::Assign, "table field");
                Expr* value = parseExpr();
                items.push_back({TableItemKind::General, key, value});
            } else if (cur_.type == Tok::Name && lookahead().type == Tok::Assign) {
                auto* key = newExpr<ExprString>(cur_.location);
                key->value = cur_.text;
                advance();
                advance(); // =
                Expr* value = parseExpr();
                items.push_back({TableItemKind::Record, key, value});
            } else {
                Expr* value = parseExpr();
                items.push_back({TableItemKind::List, nullptr, value});
            }
            if (cur_.type == Tok::Comma || cur_.type == Tok::Semicolon)
                advance();
            else if (cur_.type != Tok::RightBrace)
                break;
        }
        expectMatch(Tok::RightBrace, matchBrace);
        auto* node = newExpr<ExprTable>(from(matchBrace.location.begin));
        node->items = arena_.copy(items);
        return node;
    }

    [[noreturn]] void ambiguousCall() {
        fail(cur_.location,
             "Ambiguous syntax: this looks like an argument list for a function call, but could also be "
             "a start of new statement; use ';' to separate statements");
    }

    Expr* parsePrefixExpr() {
        if (cur_.type == Tok::LeftParen) {
            Token matchParen = cur_;
            advance();
            Expr* inner = parseExpr();
            if (cur_.type != Tok::RightParen)
                expectMatchFail(Tok::RightParen, matchParen,
                                cur_.type == Tok::Assign ? "; did you mean to use '{' when defining a table?" : "");
            advance();
            auto* node = newExpr<ExprGroup>(from(matchParen.location.begin));
            node->expr = inner;
            return node;
        }
        if (cur_.type == Tok::Name) {
            auto* node = newExpr<ExprName>(cur_.location);
            node->name = cur_.text;
            advance();
            return node;
        }
        fail(cur_.location, fmt::format("Expected identifier when parsing expression, got {}", describe(cur_)));
    }

    Expr* parsePrimaryExpr(bool asStatement) {
        (void)asStatement;
        Position begin = cur_.location.begin;
        Expr* expr = parsePrefixExpr();
        while (true) {
            switch (cur_.type) {
                case Tok::Dot: {
                    advance();
                    Location nameLocation = cur_.location;
                    std::string_view name = parseName(nullptr);
                    auto* node = newExpr<ExprIndex>(from(begin));
                    node->object = expr;
                    node->name = name;
                    node->nameLocation = nameLocation;
                    expr = node;
                    break;
                }
                case Tok::LeftBracket: {
                    Token matchBracket = cur_;
                    advance();
                    Expr* index = parseExpr();
                    expectMatch(Tok::RightBracket, matchBracket);
                    auto* node = newExpr<ExprIndexExpr>(from(begin));
                    node->object = expr;
                    node->index = index;
                    expr = node;
                    break;
                }
                case Tok::Colon: {
                    advance();
                    std::string_view method = parseName("method name");
                    expr = parseFunctionArgs(begin, expr, method);
                    break;
                }
                case Tok::LeftParen:
                    if (prevEnd_.line != cur_.location.begin.line)
                        ambiguousCall();
                    expr = parseFunctionArgs(begin, expr, {});
                    break;
                case Tok::LeftBrace:
                case Tok::String:
                case Tok::LongString:
                    expr = parseFunctionArgs(begin, expr, {});
                    break;
                default:
                    return expr;
            }
        }
    }

    Expr* parseFunctionArgs(Position begin, Expr* func, std::string_view method) {
        Nesting nesting(*this, "expression");
        auto* call = newExpr<ExprCall>({});
        call->func = func;
        call->method = method;
        call->argsBegin = cur_.location.begin;
        if (cur_.type == Tok::LeftParen) {
            if (prevEnd_.line != cur_.location.begin.line)
                ambiguousCall();
            Token matchParen = cur_;
            advance();
            std::vector<Expr*> args;
            if (cur_.type != Tok::RightParen)
                args = parseExprList();
            expectMatch(Tok::RightParen, matchParen);
            call->args = arena_.copy(args);
        } else if (cur_.type == Tok::LeftBrace) {
            Expr* table = parseTableConstructor();
            call->args = arena_.copy(std::vector<Expr*>{table});
        } else if (cur_.type == Tok::String || cur_.type == Tok::LongString) {
            Expr* string = parseString();
            call->args = arena_.copy(std::vector<Expr*>{string});
        } else {
            fail(cur_.location,
                 fmt::format("Expected '(', '{{' or <string> when parsing function call, got {}", describe(cur_)));
        }
        call->location = from(begin);
        return call;
    }

    // ------------------------------------------------------------ types

    Type* parseType() {
        Nesting nesting(*this, "type");
        Position begin = cur_.location.begin;
        Type* type = nullptr;
        if (cur_.type != Tok::Pipe && cur_.type != Tok::Ampersand)
            type = parseSimpleType(false).type;
        return parseTypeSuffix(type, begin);
    }

    Type* parseTypeSuffix(Type* type, Position begin) {
        std::vector<Type*> parts;
        if (type)
            parts.push_back(type);
        bool isUnion = false;
        bool isIntersection = false;
        while (true) {
            if (cur_.type == Tok::Pipe) {
                advance();
                parts.push_back(parseSimpleType(false).type);
                isUnion = true;
            } else if (cur_.type == Tok::Question) {
                if (parts.empty())
                    fail(cur_.location, fmt::format("Expected type, got {}", describe(cur_)));
                auto* optional = newType<TypeOptional>({parts.back()->location.begin, cur_.location.end});
                optional->type = parts.back();
                parts.back() = optional;
                advance();
                isUnion = true;
            } else if (cur_.type == Tok::Ampersand) {
                advance();
                parts.push_back(parseSimpleType(false).type);
                isIntersection = true;
            } else if (cur_.type == Tok::Dot3) {
                fail(cur_.location, "Unexpected '...' after type annotation");
            } else {
                break;
            }
            if (parts.size() > 1000)
                fail(parts.back()->location,
                     "Exceeded allowed type length; simplify your type annotation to make the code compile");
        }
        if (parts.size() == 1 && !(isUnion && isIntersection))
            return parts[0];
        if (isUnion && isIntersection)
            fail(from(begin), "Mixing union and intersection types is not allowed; consider wrapping in parentheses.");
        if (parts.empty())
            fail(cur_.location, fmt::format("Expected type, got {}", describe(cur_)));
        if (isUnion) {
            auto* node = newType<TypeUnion>(from(begin));
            node->types = arena_.copy(parts);
            return node;
        }
        auto* node = newType<TypeIntersection>(from(begin));
        node->types = arena_.copy(parts);
        return node;
    }

    bool atTypePack() {
        if (cur_.type == Tok::Dot3)
            return true;
        return cur_.type == Tok::Name && lookahead().type == Tok::Dot3;
    }

    TypePack* parseTypePack() {
        Position begin = cur_.location.begin;
        if (cur_.type == Tok::Dot3) {
            advance();
            Type* type = parseType();
            auto* pack = arena_.make<TypePack>();
            pack->kind = TypePackKind::Variadic;
            pack->variadic = type;
            pack->location = from(begin);
            return pack;
        }
        std::string_view name = cur_.text;
        advance();
        advance(); // ...
        auto* pack = arena_.make<TypePack>();
        pack->kind = TypePackKind::Generic;
        pack->genericName = name;
        pack->location = from(begin);
        return pack;
    }

    // After '...:' in a parameter list: T... or a type standing for ...T.
    TypePack* parseVariadicArgumentPack() {
        if (cur_.type == Tok::Name && lookahead().type == Tok::Dot3)
            return parseTypePack();
        Position begin = cur_.location.begin;
        Type* type = parseType();
        auto* pack = arena_.make<TypePack>();
        pack->kind = TypePackKind::Variadic;
        pack->variadic = type;
        pack->location = from(begin);
        return pack;
    }

    TypePack* explicitPack(Position begin, const TypeList& list) {
        auto* pack = arena_.make<TypePack>();
        pack->kind = TypePackKind::Explicit;
        pack->list = list;
        pack->location = from(begin);
        return pack;
    }

    // Types of a parenthesised list; returns the tail pack if the list ends with one.
    TypePack* parseTypeList(std::vector<Type*>& result, std::vector<ArgName>& names) {
        while (true) {
            if (atTypePack())
                return parseTypePack();
            if (cur_.type == Tok::Name && lookahead().type == Tok::Colon) {
                while (names.size() < result.size())
                    names.push_back({});
                names.push_back({cur_.text, cur_.location});
                advance();
                advance(); // :
            } else if (!names.empty()) {
                names.push_back({});
            }
            result.push_back(parseType());
            if (cur_.type != Tok::Comma)
                break;
            advance();
            if (cur_.type == Tok::RightParen)
                fail(cur_.location, "Expected type after ',' but got ')' instead");
        }
        return nullptr;
    }

    struct TypeOrPackResult {
        Type* type = nullptr;
        TypePack* pack = nullptr;
    };

    TypeOrPackResult parseSimpleType(bool allowPack) {
        Nesting nesting(*this, "type");
        Location location = cur_.location;
        switch (cur_.type) {
            case Tok::Nil: {
                advance();
                auto* node = newType<TypeReference>(location);
                node->name = "nil";
                return {node, nullptr};
            }
            case Tok::True:
            case Tok::False: {
                auto* node = newType<TypeBoolean>(location);
                node->value = cur_.type == Tok::True;
                advance();
                return {node, nullptr};
            }
            case Tok::String:
            case Tok::LongString: {
                if (cur_.malformedEscape)
                    fail(location, "String literal contains malformed escape sequence");
                auto* node = newType<TypeString>(location);
                node->value = cur_.text;
                advance();
                return {node, nullptr};
            }
            case Tok::InterpBegin:
            case Tok::InterpSimple:
                fail(location, "Interpolated string literals cannot be used as types");
            case Tok::BrokenString:
                fail(location, "Malformed string; did you forget to finish it?");
            case Tok::Name: {
                if (cur_.text == "typeof") {
                    advance();
                    Token matchParen = cur_;
                    expect(Tok::LeftParen, "typeof type");
                    Expr* expr = parseExpr();
                    expectMatch(Tok::RightParen, matchParen);
                    auto* node = newType<TypeTypeof>(from(location.begin));
                    node->expr = expr;
                    return {node, nullptr};
                }
                return {parseTypeReference(), nullptr};
            }
            case Tok::LeftBrace:
                return {parseTableType(), nullptr};
            case Tok::LeftParen:
            case Tok::Less:
                return parseFunctionType(allowPack);
            case Tok::Function:
                fail(location,
                     "Using 'function' as a type annotation is not supported, consider replacing with a "
                     "function type annotation e.g. '(...any) -> ...any'");
            default:
                fail(location, fmt::format("Expected type, got {}", describe(cur_)));
        }
    }

    Type* parseTypeReference() {
        Position begin = cur_.location.begin;
        std::string_view prefix;
        std::string_view name = cur_.text;
        advance();
        if (cur_.type == Tok::Dot) {
            advance();
            prefix = name;
            name = parseName("field name");
        }
        auto* node = newType<TypeReference>({});
        node->prefix = prefix;
        node->name = name;
        if (cur_.type == Tok::Less) {
            node->hasParameters = true;
            node->parameters = parseTypeParams();
        }
        node->location = from(begin);
        return node;
    }

    List<TypeOrPack> parseTypeParams() {
        Token matchLess = cur_;
        advance();
        std::vector<TypeOrPack> params;
        while (true) {
            if (atTypePack()) {
                params.push_back({nullptr, parseTypePack()});
            } else if (cur_.type == Tok::LeftParen) {
                Position begin = cur_.location.begin;
                TypeOrPackResult r = parseSimpleType(true);
                if (r.pack)
                    params.push_back({nullptr, r.pack});
                else
                    params.push_back({parseTypeSuffix(r.type, begin), nullptr});
            } else if (cur_.type == Tok::Greater && params.empty()) {
                break;
            } else {
                params.push_back({parseType(), nullptr});
            }
            if (cur_.type == Tok::Comma)
                advance();
            else
                break;
        }
        expectMatch(Tok::Greater, matchLess);
        return arena_.copy(params);
    }

    void parseGenericTypeList(bool withDefaults, std::vector<GenericName>& names, std::vector<GenericName>& packs) {
        Token matchLess = cur_;
        advance();
        bool seenPack = false;
        bool seenDefault = false;
        while (true) {
            Location nameLocation = cur_.location;
            std::string_view name = parseName(nullptr);
            if (cur_.type == Tok::Dot3 || seenPack) {
                seenPack = true;
                if (cur_.type != Tok::Dot3)
                    fail(cur_.location, "Generic types come before generic type packs");
                advance();
                GenericName generic{name, nameLocation};
                if (withDefaults && cur_.type == Tok::Assign) {
                    seenDefault = true;
                    advance();
                    if (atTypePack()) {
                        generic.defaultPack = parseTypePack();
                    } else {
                        TypeOrPackResult r = parseSimpleType(true);
                        if (r.type)
                            fail(r.type->location, "Expected type pack after '=', got type");
                        generic.defaultPack = r.pack;
                    }
                } else if (seenDefault) {
                    fail(cur_.location, "Expected default type pack after type pack name");
                }
                packs.push_back(generic);
            } else {
                GenericName generic{name, nameLocation};
                if (withDefaults && cur_.type == Tok::Assign) {
                    seenDefault = true;
                    advance();
                    generic.defaultType = parseType();
                } else if (seenDefault) {
                    fail(cur_.location, "Expected default type after type name");
                }
                names.push_back(generic);
            }
            if (cur_.type != Tok::Comma)
                break;
            advance();
            if (cur_.type == Tok::Greater)
                fail(cur_.location, "Expected type after ',' but got '>' instead");
        }
        expectMatch(Tok::Greater, matchLess);
    }

    TypeOrPackResult parseFunctionType(bool allowPack) {
        Position begin = cur_.location.begin;
        std::vector<GenericName> generics, genericPacks;
        if (cur_.type == Tok::Less)
            parseGenericTypeList(false, generics, genericPacks);
        Token matchParen = cur_;
        expect(Tok::LeftParen, "function parameters");
        std::vector<Type*> params;
        std::vector<ArgName> names;
        TypePack* tail = nullptr;
        if (cur_.type != Tok::RightParen)
            tail = parseTypeList(params, names);
        expectMatch(Tok::RightParen, matchParen);
        bool forceFunction = !names.empty() || !generics.empty() || !genericPacks.empty();
        bool returnIntroducer = cur_.type == Tok::Arrow || cur_.type == Tok::Colon;
        if (params.size() == 1 && !tail && !forceFunction && !returnIntroducer) {
            if (allowPack)
                return {nullptr, explicitPack(begin, {arena_.copy(params), nullptr})};
            auto* group = newType<TypeGroup>(from(begin));
            group->type = params[0];
            return {group, nullptr};
        }
        if (!forceFunction && !returnIntroducer && allowPack)
            return {nullptr, explicitPack(begin, {arena_.copy(params), tail})};
        return {parseFunctionTypeTail(begin, generics, genericPacks, {arena_.copy(params), tail}, names), nullptr};
    }

    Type* parseFunctionTypeTail(Position begin, const std::vector<GenericName>& generics,
                                const std::vector<GenericName>& genericPacks, TypeList args,
                                const std::vector<ArgName>& names) {
        Nesting nesting(*this, "type");
        if (cur_.type != Tok::Arrow && generics.empty() && genericPacks.empty() && args.types.empty() && !args.tail)
            fail(from(begin), "Expected '->' after '()' when parsing function type; did you mean 'nil'?");
        if (cur_.type == Tok::Colon)
            fail(cur_.location, "Return types in function type annotations are written after '->' instead of ':'");
        expect(Tok::Arrow, "function type");
        TypeList returns = parseReturnType();
        auto* node = newType<TypeFunction>(from(begin));
        node->generics = arena_.copy(generics);
        node->genericPacks = arena_.copy(genericPacks);
        node->args = args;
        node->argNames = arena_.copy(names);
        node->returns = returns;
        return node;
    }

    TypeList parseReturnType() {
        Nesting nesting(*this, "type");
        if (cur_.type != Tok::LeftParen) {
            if (atTypePack())
                return {{}, parseTypePack()};
            Type* type = parseType();
            return {arena_.copy(std::vector<Type*>{type}), nullptr};
        }
        Token matchParen = cur_;
        Position begin = cur_.location.begin;
        advance();
        Position innerBegin = cur_.location.begin;
        std::vector<Type*> result;
        std::vector<ArgName> names;
        TypePack* tail = nullptr;
        if (cur_.type != Tok::RightParen)
            tail = parseTypeList(result, names);
        expectMatch(Tok::RightParen, matchParen);
        if (cur_.type != Tok::Arrow && names.empty()) {
            if (result.size() == 1 && !tail) {
                // '(A)' may be followed by unions or intersections: fold over it.
                auto* group = newType<TypeGroup>(from(begin));
                group->type = result[0];
                (void)innerBegin;
                Type* type = parseTypeSuffix(group, begin);
                return {arena_.copy(std::vector<Type*>{type}), nullptr};
            }
            return {arena_.copy(result), tail};
        }
        Type* fn = parseFunctionTypeTail(begin, {}, {}, {arena_.copy(result), tail}, names);
        return {arena_.copy(std::vector<Type*>{fn}), nullptr};
    }

    Type* parseTableType() {
        Nesting nesting(*this, "type");
        Token matchBrace = cur_;
        advance();
        std::vector<TableProp> props;
        TableIndexer* indexer = nullptr;
        while (cur_.type != Tok::RightBrace) {
            PropAccess access = PropAccess::ReadWrite;
            if (cur_.type == Tok::Name && (cur_.text == "read" || cur_.text == "write")) {
                Tok next = lookahead().type;
                if (next == Tok::Name || next == Tok::LeftBracket) {
                    access = cur_.text == "read" ? PropAccess::Read : PropAccess::Write;
                    advance();
                }
            }
            if (cur_.type == Tok::LeftBracket &&
                (lookahead().type == Tok::String || lookahead().type == Tok::LongString)) {
                Token matchBracket = cur_;
                advance();
                if (cur_.malformedEscape)
                    fail(cur_.location, "String literal contains malformed escape sequence");
                TableProp prop{cur_.text, matchBracket.location, nullptr, access};
                advance();
                expectMatch(Tok::RightBracket, matchBracket);
                expect(Tok::Colon, "table field");
                prop.type = parseType();
                props.push_back(prop);
            } else if (cur_.type == Tok::LeftBracket) {
                Token matchBracket = cur_;
                advance();
                Type* key = parseType();
                expectMatch(Tok::RightBracket, matchBracket);
                expect(Tok::Colon, "table field");
                Type* value = parseType();
                if (indexer)
                    fail(from(matchBracket.location.begin), "Cannot have more than one table indexer");
                indexer = arena_.make<TableIndexer>();
                indexer->key = key;
                indexer->value = value;
                indexer->location = from(matchBracket.location.begin);
                indexer->access = access;
            } else if (props.empty() && !indexer && !(cur_.type == Tok::Name && lookahead().type == Tok::Colon)) {
                Type* value = parseType();
                auto* key = newType<TypeReference>(value->location);
                key->name = "number";
                indexer = arena_.make<TableIndexer>();
                indexer->key = key;
                indexer->value = value;
                indexer->location = value->location;
                break;
            } else {
                Location nameLocation = cur_.location;
                std::string_view name = parseName("table field");
                expect(Tok::Colon, "table field");
                Type* type = parseType();
                props.push_back({name, nameLocation, type, access});
            }
            if (cur_.type == Tok::Comma || cur_.type == Tok::Semicolon)
                advance();
            else if (cur_.type != Tok::RightBrace)
                break;
        }
        expectMatch(Tok::RightBrace, matchBrace);
        auto* node = newType<TypeTable>(from(matchBrace.location.begin));
        node->props = arena_.copy(props);
        node->indexer = indexer;
        return node;
    }

    Lexer lexer_;
    Arena& arena_;
    const ParseLimits& limits_;
    Token cur_;
    Token ahead_;
    bool hasAhead_ = false;
    Position prevEnd_;
    Token suspect_; // type Eof when none
    unsigned depth_ = 0;
    std::vector<FunctionState> functions_;
    std::vector<bool> loops_; // one per enclosing loop: whether it holds a 'continue'
};

} // namespace

ParseResult parse(std::string_view source, const ParseLimits& limits) {
    ParseResult result;
    if (source.size() > limits.maxSourceBytes) {
        result.error = SyntaxError{
            {}, fmt::format("source is too large ({} bytes; the limit is {})", source.size(), limits.maxSourceBytes)};
        return result;
    }
    Parser parser(source, result.arena, limits);
    try {
        result.root = parser.parseChunk();
    } catch (const ParseFailure& failure) {
        result.error = failure.error;
        result.root = nullptr;
    }
    result.lines = parser.lines();
    result.tokens = parser.tokens();
    return result;
}

} // namespace qor::luau
