// Expressions: operators by priority, literals, tables, calls and indexing.
#include "luau/parser_internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace qor::luau::detail {

namespace {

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

} // namespace

std::vector<Expr*> Parser::parseExprList() {
    std::vector<Expr*> list{parseExpr()};
    while (cur_.type == Tok::Comma) {
        advance();
        list.push_back(parseExpr());
    }
    return list;
}

Expr* Parser::parseExpr(unsigned limit) {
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

Expr* Parser::parseAssertionExpr() {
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

Expr* Parser::parseString() {
    if (cur_.malformedEscape)
        fail(cur_.location, "String literal contains malformed escape sequence");
    auto* node = newExpr<ExprString>(cur_.location);
    node->value = cur_.text;
    node->isLong = cur_.type == Tok::LongString;
    advance();
    return node;
}

Expr* Parser::parseSimpleExpr() {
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
            if (parseNumber(value, cur_.text) != NumberParse::Ok) {
                // 5i: an integer literal, which needs an integer type that numbers here do not have.
                std::string_view text = cur_.text;
                if (text.size() > 1 && text.back() == 'i' &&
                    parseNumber(value, text.substr(0, text.size() - 1)) == NumberParse::Ok)
                    fail(location, "integers are not supported");
                fail(location, "Malformed number");
            }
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

Expr* Parser::parseIfElseExpr() {
    Nesting nesting(*this, "expression");
    struct Branch {
        Position begin;
        Expr* condition;
        Expr* value;
        bool isElseIf;
        std::vector<Local> binding;
        bool bindingIsConst = false;
    };
    std::vector<Branch> branches;
    do {
        Branch branch{cur_.location.begin, nullptr, nullptr, cur_.type == Tok::Elseif, {}, false};
        advance();
        parseConditionBinding(branch.binding, branch.bindingIsConst, "if binding");
        branch.condition = parseExpr();
        expect(Tok::Then, "if then else expression");
        {
            ScopeMark mark(*this);
            for (const Local& var : branch.binding)
                declare(var.name, branch.bindingIsConst);
            branch.value = parseExpr();
        }
        branches.push_back(std::move(branch));
    } while (cur_.type == Tok::Elseif);
    expect(Tok::Else, "if then else expression");
    Expr* tail = parseExpr();
    for (std::size_t i = branches.size(); i-- > 0;) {
        auto* node = newExpr<ExprIfElse>(from(branches[i].begin));
        node->condition = branches[i].condition;
        node->trueExpr = branches[i].value;
        node->falseExpr = tail;
        node->isElseIf = branches[i].isElseIf;
        node->binding = arena_.copy(branches[i].binding);
        node->bindingIsConst = branches[i].bindingIsConst;
        tail = node;
    }
    return tail;
}

Expr* Parser::parseInterpString() {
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
                fail(part.location, "Double braces are not permitted within interpolated strings; did you mean '\\{'?");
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

Expr* Parser::parseTableConstructor() {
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
            // A function written as a field's value is known by the field's name.
            if (value->kind == ExprKind::Function) {
                auto* func = static_cast<ExprFunction*>(value);
                if (func->debugName.empty())
                    func->debugName = key->value;
            }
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

void Parser::ambiguousCall() {
    fail(cur_.location,
         "Ambiguous syntax: this looks like an argument list for a function call, but could also be "
         "a start of new statement; use ';' to separate statements");
}

Expr* Parser::parsePrefixExpr() {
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

Expr* Parser::parsePrimaryExpr(bool asStatement) {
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
                if (atTypeInstantiation())
                    skipTypeInstantiation();
                expr = parseFunctionArgs(begin, expr, method);
                break;
            }
            case Tok::Less:
                if (!atTypeInstantiation())
                    return expr;
                skipTypeInstantiation();
                break;
            case Tok::LeftParen:
                if (prevEnd_.line != cur_.location.begin.line)
                    ambiguousCall();
                expr = parseFunctionArgs(begin, expr, {});
                break;
            case Tok::LeftBrace:
            case Tok::String:
            case Tok::LongString:
            case Tok::InterpSimple:
            case Tok::InterpBegin:
                expr = parseFunctionArgs(begin, expr, {});
                break;
            default:
                return expr;
        }
    }
}

Expr* Parser::parseFunctionArgs(Position begin, Expr* func, std::string_view method) {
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
    } else if (cur_.type == Tok::InterpSimple || cur_.type == Tok::InterpBegin) {
        interpCallArgs(call);
    } else {
        fail(cur_.location,
             fmt::format("Expected '(', '{{' or <string> when parsing function call, got {}", describe(cur_)));
    }
    call->location = from(begin);
    return call;
}

std::string_view Parser::sourceText(const Location& location) const {
    // Lines and columns count from 1; the end is the byte after the last.
    auto offset = [this](const Position& p) {
        std::size_t at = 0;
        for (std::uint32_t line = 1; line < p.line && at < source_.size(); ++line) {
            std::size_t next = source_.find('\n', at);
            at = next == std::string_view::npos ? source_.size() : next + 1;
        }
        return std::min(source_.size(), at + p.column - 1);
    };
    std::size_t from = offset(location.begin);
    std::size_t to = offset(location.end);
    return from < to ? source_.substr(from, to - from) : std::string_view{};
}

void Parser::interpCallArgs(ExprCall* call) {
    const auto* interp = parseInterpString()->as<ExprInterp>();
    std::string text;
    for (std::size_t i = 0; i < interp->strings.size; ++i) {
        for (char c : interp->strings[i]) {
            text += c;
            if (c == '{' || c == '}')
                text += c;
        }
        if (i < interp->expressions.size) {
            text += '{';
            text += sourceText(interp->expressions[i]->location);
            text += '}';
        }
    }
    auto* templ = newExpr<ExprString>(interp->location);
    templ->value = arena_.copyString(text);
    templ->isLong = false;
    std::vector<Expr*> args{templ};
    if (interp->expressions.size > 0) {
        std::vector<TableItem> items;
        for (Expr* e : interp->expressions)
            items.push_back({TableItemKind::List, nullptr, e});
        auto* values = newExpr<ExprTable>(interp->location);
        values->items = arena_.copy(items);
        args.push_back(values);
    }
    call->args = arena_.copy(args);
}

bool Parser::atTypeInstantiation() {
    return cur_.type == Tok::Less && lookahead().type == Tok::Less;
}

void Parser::skipTypeInstantiation() {
    Token open = cur_;
    advance();
    parseTypeParams();
    expectMatch(Tok::Greater, open);
}

} // namespace qor::luau::detail
