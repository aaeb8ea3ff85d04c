// Statements and blocks: control flow, locals, functions, assignments, type aliases.
#include "luau/parser_internal.h"

namespace qor::luau::detail {

namespace {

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

} // namespace

StatBlock* Parser::parseBlock() {
    Nesting nesting(*this, "block");
    ScopeMark scope(*this);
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

Stat* Parser::parseStatement() {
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

    if (cur_.type == Tok::Name && cur_.text == "const") {
        Tok next = lookahead().type;
        if (next == Tok::Name || next == Tok::Function)
            return parseLocal(0, true);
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
        checkAssignable(expr);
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
Stat* Parser::parseIf() {
    struct Branch {
        Position begin;
        Expr* condition;
        StatBlock* body;
        bool isElseIf;
        std::vector<Local> binding;
        bool bindingIsConst = false;
    };
    std::vector<Branch> branches;
    Token matchThen;
    do {
        Branch branch{cur_.location.begin, nullptr, nullptr, cur_.type == Tok::Elseif, {}, false};
        advance();
        parseConditionBinding(branch.binding, branch.bindingIsConst, "if binding");
        branch.condition = parseExpr();
        matchThen = cur_;
        expect(Tok::Then, "if statement");
        {
            ScopeMark mark(*this);
            for (const Local& var : branch.binding)
                declare(var.name, branch.bindingIsConst);
            branch.body = parseBlock();
        }
        branches.push_back(std::move(branch));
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
        stat->binding = arena_.copy(branches[i].binding);
        stat->bindingIsConst = branches[i].bindingIsConst;
        tail = stat;
    }
    return tail;
}

StatBlock* Parser::parseLoopBody(bool& hasContinue) {
    loops_.push_back(false);
    StatBlock* body = parseBlock();
    hasContinue = loops_.back();
    loops_.pop_back();
    return body;
}

bool Parser::parseConditionBinding(std::vector<Local>& binding, bool& isConst, const char* context) {
    if (cur_.type != Tok::Local && !(cur_.type == Tok::Name && cur_.text == "const" && lookahead().type == Tok::Name))
        return false;
    isConst = cur_.type != Tok::Local;
    advance();
    binding.push_back(parseBinding());
    expect(Tok::Assign, context);
    return true;
}

Stat* Parser::parseWhile() {
    Position begin = cur_.location.begin;
    advance();
    // 'while local x = e' and 'while const x = e' bind the value; 'const' is a
    // name otherwise ('while const > 0').
    std::vector<Local> binding;
    bool bindingIsConst = false;
    parseConditionBinding(binding, bindingIsConst, "while binding");
    Expr* condition = parseExpr();
    Token matchDo = cur_;
    expect(Tok::Do, "while loop");
    bool hasContinue = false;
    StatBlock* body = nullptr;
    {
        ScopeMark mark(*this);
        for (const Local& var : binding)
            declare(var.name, bindingIsConst);
        body = parseLoopBody(hasContinue);
    }
    expectMatchEnd(Tok::End, matchDo);
    auto* stat = newStat<StatWhile>(from(begin));
    stat->condition = condition;
    stat->body = body;
    stat->hasContinue = hasContinue;
    stat->binding = arena_.copy(binding);
    stat->bindingIsConst = bindingIsConst;
    return stat;
}

Stat* Parser::parseRepeat() {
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

Local Parser::parseBinding() {
    Local local;
    local.location = cur_.location;
    local.name = parseName("variable name");
    if (cur_.type == Tok::Colon) {
        advance();
        local.annotation = parseType();
    }
    return local;
}

Stat* Parser::parseFor() {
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
        ScopeMark scope(*this);
        declare(var.name);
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
    ScopeMark scope(*this);
    for (const Local& v : vars)
        declare(v.name);
    StatBlock* body = parseLoopBody(hasContinue);
    expectMatchEnd(Tok::End, matchDo);
    auto* stat = newStat<StatForIn>(from(begin));
    stat->vars = arena_.copy(vars);
    stat->values = arena_.copy(values);
    stat->body = body;
    stat->hasContinue = hasContinue;
    return stat;
}

std::uint8_t Parser::parseAttributes() {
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
            fail(at, fmt::format("Invalid attribute '@{}'", cur_.type == Tok::Name ? cur_.text : spelling(cur_.type)));
        advance();
    }
    return attributes;
}

Stat* Parser::parseAttributed() {
    std::uint8_t attributes = parseAttributes();
    if (cur_.type == Tok::Function)
        return parseFunctionStat(attributes);
    if (cur_.type == Tok::Local && lookahead().type == Tok::Function)
        return parseLocal(attributes);
    fail(cur_.location,
         fmt::format("Expected 'function' or 'local function' after attribute, but got {} instead", describe(cur_)));
}

Stat* Parser::parseFunctionStat(std::uint8_t attributes) {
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

Stat* Parser::parseLocal(std::uint8_t attributes, bool isConst) {
    Position begin = cur_.location.begin;
    advance(); // local or const
    if (cur_.type == Tok::Function) {
        Token matchFunction = cur_;
        advance();
        Local name;
        name.location = cur_.location;
        name.name = parseName("variable name");
        declare(name.name, isConst); // the body may call itself
        ExprFunction* func = parseFunctionBody(false, matchFunction, name.name, attributes);
        auto* stat = newStat<StatLocalFunction>(from(begin));
        stat->name = name;
        stat->func = func;
        stat->isConst = isConst;
        return stat;
    }
    std::vector<Local> vars{parseBinding()};
    while (cur_.type == Tok::Comma) {
        advance();
        vars.push_back(parseBinding());
    }
    std::vector<Expr*> values;
    if (isConst && cur_.type != Tok::Assign)
        expectFail(Tok::Assign, "const declaration");
    if (cur_.type == Tok::Assign) {
        advance();
        values = parseExprList();
    }
    // The new names take effect after the values: `local x = x` reads the outer x.
    for (const Local& var : vars)
        declare(var.name, isConst);
    auto* stat = newStat<StatLocal>(from(begin));
    stat->vars = arena_.copy(vars);
    stat->values = arena_.copy(values);
    stat->isConst = isConst;
    return stat;
}

Stat* Parser::parseReturn() {
    Position begin = cur_.location.begin;
    advance();
    std::vector<Expr*> values;
    if (!blockFollow(cur_.type) && cur_.type != Tok::Semicolon)
        values = parseExprList();
    auto* stat = newStat<StatReturn>(from(begin));
    stat->values = arena_.copy(values);
    return stat;
}

void Parser::checkAssignable(const Expr* target) {
    const auto* name = target->as<ExprName>();
    if (!name)
        return;
    for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
        if (it->name == name->name) {
            if (it->isConst)
                fail(target->location, fmt::format("Variable '{}' is constant and may not be reassigned", name->name));
            return;
        }
    }
}

Stat* Parser::parseAssignment(Expr* first) {
    if (!isLValue(first))
        fail(first->location, "Assigned expression must be a variable or a field");
    checkAssignable(first);
    std::vector<Expr*> targets{first};
    while (cur_.type == Tok::Comma) {
        advance();
        Expr* target = parsePrimaryExpr(false);
        if (!isLValue(target))
            fail(target->location, "Assigned expression must be a variable or a field");
        checkAssignable(target);
        targets.push_back(target);
    }
    expect(Tok::Assign, "assignment");
    std::vector<Expr*> values = parseExprList();
    auto* stat = newStat<StatAssign>(from(first->location.begin));
    stat->targets = arena_.copy(targets);
    stat->values = arena_.copy(values);
    return stat;
}

Stat* Parser::parseTypeAlias(Position begin, bool exported) {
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

ExprFunction* Parser::parseFunctionBody(bool hasSelf, const Token& matchFunction, std::string_view debugName,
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
    ScopeMark scope(*this);
    if (func->self)
        declare(func->self->name);
    for (const Local& param : params)
        declare(param.name);
    func->body = parseBlock();
    functions_.pop_back();
    expectMatchEnd(Tok::End, matchFunction);
    func->location = from(matchFunction.location.begin);
    return func;
}

} // namespace qor::luau::detail
