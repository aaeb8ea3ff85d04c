#include "luau/lowering.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace qor::luau {

namespace {

struct LoweringFailure {
    SyntaxError error;
};

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Luau names that the target language reserves.
bool isTargetReserved(std::string_view name) {
    return name == "goto";
}

std::string_view binarySpelling(BinaryOp op) {
    switch (op) {
        case BinaryOp::Add:
            return "+";
        case BinaryOp::Sub:
            return "-";
        case BinaryOp::Mul:
            return "*";
        case BinaryOp::Div:
            return "/";
        case BinaryOp::FloorDiv:
            return "//";
        case BinaryOp::Mod:
            return "%";
        case BinaryOp::Pow:
            return "^";
        case BinaryOp::Concat:
            return "..";
        case BinaryOp::CompareNe:
            return "~=";
        case BinaryOp::CompareEq:
            return "==";
        case BinaryOp::CompareLt:
            return "<";
        case BinaryOp::CompareLe:
            return "<=";
        case BinaryOp::CompareGt:
            return ">";
        case BinaryOp::CompareGe:
            return ">=";
        case BinaryOp::And:
            return "and";
        case BinaryOp::Or:
            return "or";
    }
    return "?";
}

// An expression whose value is never false or nil.
bool isTruthy(const Expr* e) {
    switch (e->kind) {
        case ExprKind::Number:
        case ExprKind::String:
        case ExprKind::Table:
        case ExprKind::Function:
        case ExprKind::Interp:
            return true;
        case ExprKind::Boolean:
            return e->as<ExprBoolean>()->value;
        case ExprKind::Group:
            return isTruthy(e->as<ExprGroup>()->expr);
        default:
            return false;
    }
}

bool isMultiValue(const Expr* e) {
    return e->kind == ExprKind::Call || e->kind == ExprKind::Varargs;
}

// Whether evaluating the expression can run code that reassigns variables.
bool isPure(const Expr* e, int budget = 16) {
    if (budget <= 0)
        return false;
    switch (e->kind) {
        case ExprKind::Nil:
        case ExprKind::Boolean:
        case ExprKind::Number:
        case ExprKind::String:
        case ExprKind::Varargs:
        case ExprKind::Name:
            return true;
        case ExprKind::Group:
            return isPure(e->as<ExprGroup>()->expr, budget - 1);
        case ExprKind::TypeAssertion:
            return isPure(e->as<ExprTypeAssertion>()->expr, budget - 1);
        case ExprKind::Unary:
            return isPure(e->as<ExprUnary>()->operand, budget - 1);
        case ExprKind::Binary: {
            const auto* b = e->as<ExprBinary>();
            return isPure(b->left, budget - 1) && isPure(b->right, budget - 1);
        }
        case ExprKind::Index:
            return isPure(e->as<ExprIndex>()->object, budget - 1);
        case ExprKind::IndexExpr: {
            const auto* i = e->as<ExprIndexExpr>();
            return isPure(i->object, budget - 1) && isPure(i->index, budget - 1);
        }
        default:
            return false;
    }
}

bool isNonZeroNumber(const Expr* e) {
    if (const auto* u = e->as<ExprUnary>(); u && u->op == UnaryOp::Minus)
        e = u->operand;
    const auto* n = e->as<ExprNumber>();
    return n && n->value != 0;
}

bool isConstantKey(const Expr* e) {
    return e->kind == ExprKind::String || e->kind == ExprKind::Number || e->kind == ExprKind::Boolean;
}

class Lowerer {
public:
    explicit Lowerer(unsigned maxNesting) : maxDepth_(maxNesting * 4 + 16) { out_.reserve(1 << 16); }
    Lowerer(const ParseLimits& limits, std::size_t heldBytes) : Lowerer(limits.maxNesting) {
        limits_ = limits;
        heldBytes_ = heldBytes;
    }

    std::string run(const StatBlock& root) {
        block(root);
        std::string header;
        auto use = [&](bool used, const char* name) {
            if (!used)
                return;
            header += fmt::format("local {0}={0};", name);
        };
        use(usesIter_, kIterHelper);
        use(usesFloorDiv_, kFloorDivHelper);
        use(usesToString_, kToStringHelper);
        use(usesMethod_, kMethodHelper);
        use(usesKeep_, kKeepHelper);
        use(usesForStep_, kForStepHelper);
        header += functionNames();
        if (header.empty())
            return std::move(out_);
        header += out_;
        return header;
    }

private:
    // Named functions by the line they start on, handed to the names helper
    // on the chunk's first line; a line where two named functions start
    // gives neither a name. A chunk without named functions hands over an
    // empty table, so that it drops the names of an earlier chunk loaded
    // under the same name.
    std::string functionNames() {
        if (names_.empty())
            return fmt::format("{}({{}});", kNamesHelper);
        std::stable_sort(names_.begin(), names_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string call = fmt::format("{}({{", kNamesHelper);
        for (std::size_t i = 0; i < names_.size(); ++i) {
            std::uint32_t line = names_[i].first;
            bool shared =
                (i > 0 && names_[i - 1].first == line) || (i + 1 < names_.size() && names_[i + 1].first == line);
            if (i > 0 && names_[i - 1].first == line)
                continue;
            if (shared)
                call += fmt::format("[{}]=false,", line);
            else
                call += fmt::format("[{}]=\"{}\",", line, names_[i].second);
        }
        call += "});";
        return call;
    }

    std::vector<std::pair<std::uint32_t, std::string_view>> names_;

    class Depth {
    public:
        Depth(Lowerer& l, Location location) : l_(l) {
            if (++l_.depth_ > l_.maxDepth_)
                throw LoweringFailure{{location, "expression is too deeply nested"}};
        }
        ~Depth() { --l_.depth_; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;

    private:
        Lowerer& l_;
    };

    // ------------------------------------------------------------ output

    void at(std::uint32_t line) {
        while (line_ < line) {
            out_ += '\n';
            ++line_;
        }
    }

    void tok(std::string_view text) {
        if (!out_.empty() && !text.empty()) {
            char prev = out_.back();
            char next = text.front();
            if ((isWordChar(prev) && isWordChar(next)) || (prev == '-' && next == '-') ||
                (prev == '[' && next == '[') || (prev == '[' && next == '='))
                out_ += ' ';
        }
        out_ += text;
    }

    void name(std::string_view n) {
        if (isTargetReserved(n)) {
            tok("__luau_");
            out_ += n;
        } else {
            tok(n);
        }
    }

    void number(double value) {
        char buffer[64];
        if (std::isinf(value)) {
            tok("1e999");
        } else if (value == std::floor(value) && std::fabs(value) < 1e15) {
            auto* end = fmt::format_to(buffer, "{}", static_cast<long long>(value));
            tok(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        } else {
            auto* end = fmt::format_to(buffer, "{}", value);
            tok(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        }
    }

    void string(std::string_view value) {
        tok("\"");
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto c = static_cast<unsigned char>(value[i]);
            switch (c) {
                case '"':
                    out_ += "\\\"";
                    break;
                case '\\':
                    out_ += "\\\\";
                    break;
                case '\n':
                    out_ += "\\n";
                    break;
                case '\r':
                    out_ += "\\r";
                    break;
                case '\t':
                    out_ += "\\t";
                    break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        char buffer[8];
                        auto* end = fmt::format_to(buffer, "\\{:03d}", static_cast<int>(c));
                        out_.append(buffer, static_cast<std::size_t>(end - buffer));
                    } else {
                        out_ += static_cast<char>(c);
                    }
            }
        }
        out_ += '"';
    }

    // ------------------------------------------------------------ statements

    void block(const StatBlock& b) {
        for (const Stat* s : b.body)
            stat(*s);
    }

    // A block whose end gets a label: 'break' and 'return' must be last in a
    // block, so one that ends the block is wrapped in do ... end.
    void blockBeforeLabel(const List<Stat*>& body, std::size_t first = 0) {
        for (std::size_t i = first; i < body.size; ++i) {
            const Stat* s = body[i];
            bool last = i + 1 == body.size;
            if (last && (s->kind == StatKind::Return || s->kind == StatKind::Break)) {
                at(s->location.begin.line);
                tok("do");
                stat(*s);
                tok("end");
            } else {
                stat(*s);
            }
        }
    }

    void semicolon() { out_ += ';'; }

    // The chunk written so far and the syntax tree count together.
    void checkLimits(Location location) {
        if (limits_.maxMemoryBytes > 0 && heldBytes_ + out_.capacity() > limits_.maxMemoryBytes)
            throw LoweringFailure{{location, "not enough memory to compile"}};
        if (limits_.expired && limits_.expired(limits_.expiredContext))
            throw LoweringFailure{{location, "compiling took too long"}};
    }
    ParseLimits limits_;
    std::size_t heldBytes_ = 0;
    std::size_t statements_ = 0;

    void stat(const Stat& s) {
        if (++statements_ % kFrontEndCheckInterval == 0)
            checkLimits(s.location);
        Depth depth(*this, s.location);
        at(s.location.begin.line);
        switch (s.kind) {
            case StatKind::Block:
                tok("do");
                block(*s.as<StatBlock>());
                at(s.location.end.line);
                tok("end");
                break;
            case StatKind::If:
                ifStat(*s.as<StatIf>());
                break;
            case StatKind::While: {
                const auto& w = *s.as<StatWhile>();
                if (w.binding.size > 0) {
                    // A new local on each pass, given the value first: a false
                    // or nil value ends the loop, and continue gives it anew.
                    tok("while true do local");
                    name(w.binding[0].name);
                    tok("=");
                    expr(w.condition);
                    tok("if not");
                    name(w.binding[0].name);
                    tok("then break end");
                } else {
                    tok("while");
                    expr(w.condition);
                    tok("do");
                }
                loopBody(*w.body, w.hasContinue, s.location.end.line);
                tok("end");
                break;
            }
            case StatKind::Repeat:
                repeatStat(*s.as<StatRepeat>());
                break;
            case StatKind::Break:
                tok("break");
                break;
            case StatKind::Continue:
                tok(fmt::format("goto __luau_continue{}", loops_.back()));
                semicolon();
                break;
            case StatKind::Return: {
                const auto& r = *s.as<StatReturn>();
                tok("return");
                // A call in return position keeps its caller's frame (tracebacks
                // and getfenv see the caller, and endless recursion overflows the
                // stack): the target language would make it a tail call, so its
                // results pass through a helper instead.
                if (r.values.size == 1 && r.values[0]->kind == ExprKind::Call) {
                    usesKeep_ = true;
                    tok(kKeepHelper);
                    out_ += '(';
                    expr(r.values[0]);
                    out_ += ')';
                } else {
                    exprList(r.values);
                }
                semicolon();
                break;
            }
            case StatKind::Expr:
                expr(s.as<StatExpr>()->expr);
                semicolon();
                break;
            case StatKind::Local: {
                const auto& l = *s.as<StatLocal>();
                tok("local");
                for (std::size_t i = 0; i < l.vars.size; ++i) {
                    if (i)
                        out_ += ',';
                    name(l.vars[i].name);
                }
                if (!l.values.empty()) {
                    out_ += '=';
                    exprList(l.values);
                }
                semicolon();
                break;
            }
            case StatKind::For: {
                const auto& f = *s.as<StatFor>();
                tok("for");
                name(f.var.name);
                out_ += '=';
                expr(f.from);
                out_ += ',';
                expr(f.to);
                if (f.step) {
                    out_ += ',';
                    // A step of 0 counts down, so the loop runs while the limit is
                    // not above the counter; a literal step other than 0 needs no check.
                    if (isNonZeroNumber(f.step)) {
                        expr(f.step);
                    } else {
                        usesForStep_ = true;
                        tok(kForStepHelper);
                        out_ += '(';
                        expr(f.step);
                        out_ += ')';
                    }
                }
                tok("do");
                loopBody(*f.body, f.hasContinue, s.location.end.line);
                tok("end");
                break;
            }
            case StatKind::ForIn: {
                const auto& f = *s.as<StatForIn>();
                tok("for");
                for (std::size_t i = 0; i < f.vars.size; ++i) {
                    if (i)
                        out_ += ',';
                    name(f.vars[i].name);
                }
                tok("in");
                // Tables (and values with __iter) iterate without pairs(); the helper
                // passes an ordinary iterator triple through unchanged.
                usesIter_ = true;
                tok(kIterHelper);
                out_ += '(';
                exprList(f.values);
                out_ += ')';
                tok("do");
                loopBody(*f.body, f.hasContinue, s.location.end.line);
                tok("end");
                break;
            }
            case StatKind::Assign: {
                const auto& a = *s.as<StatAssign>();
                exprList(a.targets);
                out_ += '=';
                exprList(a.values);
                semicolon();
                break;
            }
            case StatKind::CompoundAssign:
                compoundAssign(*s.as<StatCompoundAssign>());
                break;
            case StatKind::Function:
                functionStat(*s.as<StatFunction>());
                break;
            case StatKind::LocalFunction: {
                const auto& f = *s.as<StatLocalFunction>();
                tok("local function");
                name(f.name.name);
                functionBody(*f.func);
                break;
            }
            case StatKind::TypeAlias:
            case StatKind::TypeFunction:
                break; // types exist only for the checker
        }
    }

    // Branches of one if-chain that LuaJIT is given at once. Its parser links
    // every branch's exit jump through all the earlier ones (quadratic) and
    // a chain's jumps must fit one function's jump range, so longer chains
    // run as a sequence of short ones: each group that matches nothing sets
    // a flag that lets the next group try.
    static constexpr std::size_t kBranchesPerGroup = 64;

    static std::size_t chainLength(const StatIf& s) {
        std::size_t n = 1;
        for (const Stat* rest = s.elseBody; rest && rest->as<StatIf>(); rest = rest->as<StatIf>()->elseBody)
            ++n;
        return n;
    }

    static bool chainBinds(const StatIf& s) {
        for (const StatIf* i = &s; i; i = i->elseBody ? i->elseBody->as<StatIf>() : nullptr)
            if (i->binding.size > 0)
                return true;
        return false;
    }

    // An if whose branches may bind their condition: a branch that binds
    // keeps the value in a hidden local and gives the name to its block only,
    // and the branches after it nest in its else.
    void boundIfStat(const StatIf& s) {
        bool binds = s.binding.size > 0;
        if (binds) {
            std::string value = fmt::format("__luau_bind{}", ++labels_);
            tok("do local");
            tok(value);
            tok("=");
            expr(s.condition);
            tok("if");
            tok(value);
            tok("then local");
            name(s.binding[0].name);
            tok("=");
            tok(value);
        } else {
            tok("if");
            expr(s.condition);
            tok("then");
        }
        block(*s.thenBody);
        if (const auto* elseIf = s.elseBody ? s.elseBody->as<StatIf>() : nullptr) {
            at(elseIf->location.begin.line);
            tok("else");
            boundIfStat(*elseIf);
        } else if (const auto* elseBlock = s.elseBody ? s.elseBody->as<StatBlock>() : nullptr) {
            at(elseBlock->location.begin.line);
            tok("else");
            block(*elseBlock);
        }
        at(s.location.end.line);
        tok(binds ? "end end" : "end");
    }

    void ifStat(const StatIf& s) {
        if (chainBinds(s)) {
            boundIfStat(s);
            return;
        }
        bool grouped = chainLength(s) > kBranchesPerGroup;
        if (grouped)
            tok("do local __luau_else");
        tok("if");
        expr(s.condition);
        tok("then");
        block(*s.thenBody);
        const Stat* rest = s.elseBody;
        std::size_t branches = 1;
        std::size_t group = 0;
        while (rest) {
            if (const auto* elseIf = rest->as<StatIf>()) {
                at(elseIf->location.begin.line);
                if (grouped && branches % kBranchesPerGroup == 0) {
                    tok(group == 0 ? "else __luau_else=true end" : "else __luau_else=true end end");
                    tok("if __luau_else then __luau_else=nil if");
                    ++group;
                } else {
                    tok("elseif");
                }
                expr(elseIf->condition);
                tok("then");
                block(*elseIf->thenBody);
                rest = elseIf->elseBody;
                ++branches;
            } else {
                const auto* elseBlock = rest->as<StatBlock>();
                at(elseBlock->location.begin.line);
                tok("else");
                block(*elseBlock);
                rest = nullptr;
            }
        }
        at(s.location.end.line);
        tok("end");
        if (group > 0)
            tok("end");
        if (grouped)
            tok("end");
    }

    void loopBody(const StatBlock& body, bool hasContinue, std::uint32_t endLine) {
        if (!hasContinue) {
            loops_.push_back(0);
            block(body);
            loops_.pop_back();
            at(endLine);
            return;
        }
        unsigned label = ++labels_;
        loops_.push_back(label);
        blockBeforeLabel(body.body);
        loops_.pop_back();
        at(endLine);
        tok(fmt::format("::__luau_continue{}::", label));
    }

    static bool containsContinue(const Stat* s) {
        switch (s->kind) {
            case StatKind::Continue:
                return true;
            case StatKind::Block:
                for (const Stat* inner : s->as<StatBlock>()->body)
                    if (containsContinue(inner))
                        return true;
                return false;
            case StatKind::If: {
                // An elseif chain is walked, not recursed into (it may be long).
                for (const auto* i = s->as<StatIf>(); i;) {
                    if (containsContinue(i->thenBody))
                        return true;
                    if (!i->elseBody)
                        return false;
                    const auto* next = i->elseBody->as<StatIf>();
                    if (!next)
                        return containsContinue(i->elseBody);
                    i = next;
                }
                return false;
            }
            default:
                return false; // loops and functions own their 'continue'
        }
    }

    static const Stat* firstContinue(const Stat* s) {
        switch (s->kind) {
            case StatKind::Continue:
                return s;
            case StatKind::Block:
                for (const Stat* inner : s->as<StatBlock>()->body)
                    if (const Stat* c = firstContinue(inner))
                        return c;
                return nullptr;
            case StatKind::If: {
                for (const auto* i = s->as<StatIf>(); i;) {
                    if (const Stat* c = firstContinue(i->thenBody))
                        return c;
                    if (!i->elseBody)
                        return nullptr;
                    const auto* next = i->elseBody->as<StatIf>();
                    if (!next)
                        return firstContinue(i->elseBody);
                    i = next;
                }
                return nullptr;
            }
            default:
                return nullptr;
        }
    }

    // Finds a use of one of `names` in an expression (function bodies included).
    static const ExprName* findName(const Expr* e, const std::vector<std::string_view>& names, int depth = 0);

    void repeatStat(const StatRepeat& r) {
        tok("repeat");
        const auto& body = r.body->body;
        if (!r.hasContinue) {
            loops_.push_back(0);
            block(*r.body);
            loops_.pop_back();
        } else {
            // Statements from the first one holding a 'continue' go into an inner
            // block that ends with the label; the ones before stay visible to 'until'.
            std::size_t split = 0;
            while (split < body.size && !containsContinue(body[split]))
                ++split;
            std::vector<std::string_view> jumpedOver;
            for (std::size_t i = split; i < body.size; ++i) {
                if (const auto* l = body[i]->as<StatLocal>())
                    for (const Local& v : l->vars)
                        jumpedOver.push_back(v.name);
                if (const auto* f = body[i]->as<StatLocalFunction>())
                    jumpedOver.push_back(f->name.name);
            }
            if (!jumpedOver.empty()) {
                if (const ExprName* use = findName(r.condition, jumpedOver)) {
                    const Stat* jump = split < body.size ? firstContinue(body[split]) : nullptr;
                    throw LoweringFailure{
                        {use->location,
                         fmt::format("Local {} used in the repeat..until condition is undefined because continue "
                                     "statement on line {} jumps over it",
                                     use->name, jump ? jump->location.begin.line : r.location.begin.line)}};
                }
            }
            unsigned label = ++labels_;
            loops_.push_back(label);
            for (std::size_t i = 0; i < split; ++i)
                stat(*body[i]);
            if (split < body.size)
                at(body[split]->location.begin.line);
            tok("do");
            blockBeforeLabel(body, split);
            loops_.pop_back();
            at(r.untilPosition.line);
            tok(fmt::format("::__luau_continue{}::", label));
            tok("end");
        }
        at(r.untilPosition.line);
        tok("until");
        expr(r.condition);
        semicolon();
    }

    void compoundAssign(const StatCompoundAssign& c) {
        bool pureValue = isPure(c.value);
        auto emitOp = [&](auto&& emitTarget) {
            if (c.op == BinaryOp::FloorDiv) {
                usesFloorDiv_ = true;
                tok(kFloorDivHelper);
                out_ += '(';
                emitTarget();
                out_ += ",(";
                expr(c.value);
                out_ += "))";
            } else {
                emitTarget();
                tok(binarySpelling(c.op));
                out_ += '(';
                expr(c.value);
                out_ += ')';
            }
        };
        if (c.target->kind == ExprKind::Name) {
            expr(c.target);
            out_ += '=';
            emitOp([&] { expr(c.target); });
            semicolon();
            return;
        }
        // Evaluate the object and the key once, before the value, as Luau does.
        if (const auto* index = c.target->as<ExprIndex>()) {
            if (index->object->kind == ExprKind::Name && pureValue) {
                expr(c.target);
                out_ += '=';
                emitOp([&] { expr(c.target); });
                semicolon();
                return;
            }
            tok("do local __luau_t=");
            expr(index->object);
            semicolon();
            auto target = [&] {
                tok("__luau_t");
                indexName(index->name);
            };
            target();
            out_ += '=';
            emitOp(target);
            tok("end");
            return;
        }
        const auto* index = c.target->as<ExprIndexExpr>();
        if (index->object->kind == ExprKind::Name && isConstantKey(index->index) && pureValue) {
            expr(c.target);
            out_ += '=';
            emitOp([&] { expr(c.target); });
            semicolon();
            return;
        }
        tok("do local __luau_t,__luau_k=");
        expr(index->object);
        out_ += ',';
        expr(index->index);
        semicolon();
        auto target = [&] { tok("__luau_t[__luau_k]"); };
        target();
        out_ += '=';
        emitOp(target);
        tok("end");
    }

    void functionStat(const StatFunction& f) {
        // 'function a.b.goto()' has no Lua spelling: assign a function instead.
        bool reserved = false;
        for (const Expr* e = f.name; e;) {
            if (const auto* index = e->as<ExprIndex>()) {
                reserved = reserved || isTargetReserved(index->name);
                e = index->object;
            } else {
                break;
            }
        }
        if (!reserved) {
            tok("function");
            functionName(f.name, f.func->self != nullptr);
            functionBody(*f.func);
            return;
        }
        expr(f.name);
        out_ += '=';
        tok("function");
        needsExplicitSelf_ = true;
        functionBody(*f.func);
        semicolon();
    }

    void functionName(const Expr* e, bool method) {
        if (const auto* n = e->as<ExprName>()) {
            name(n->name);
            return;
        }
        const auto* index = e->as<ExprIndex>();
        functionName(index->object, false);
        out_ += method ? ':' : '.';
        out_ += index->name;
    }

    void functionBody(const ExprFunction& f) {
        if (!f.debugName.empty())
            names_.emplace_back(f.location.begin.line, f.debugName);
        out_ += '(';
        bool first = true;
        // The assigned form of a method (see functionStat) names self itself.
        bool explicitSelf = needsExplicitSelf_;
        needsExplicitSelf_ = false;
        if (f.self && explicitSelf) {
            out_ += "self";
            first = false;
        }
        for (const Local& p : f.params) {
            if (!first)
                out_ += ',';
            first = false;
            name(p.name);
        }
        if (f.vararg) {
            if (!first)
                out_ += ',';
            out_ += "...";
        }
        out_ += ')';
        std::vector<unsigned> outer;
        outer.swap(loops_);
        block(*f.body);
        loops_.swap(outer);
        at(f.location.end.line);
        tok("end");
    }

    // ------------------------------------------------------------ expressions

    void exprList(const List<Expr*>& list) {
        for (std::size_t i = 0; i < list.size; ++i) {
            if (i)
                out_ += ',';
            expr(list[i]);
        }
    }

    void indexName(std::string_view n) {
        if (isTargetReserved(n)) {
            out_ += '[';
            string(n);
            out_ += ']';
        } else {
            out_ += '.';
            out_ += n;
        }
    }

    void expr(const Expr* e) {
        Depth depth(*this, e->location);
        at(e->location.begin.line);
        switch (e->kind) {
            case ExprKind::Nil:
                tok("nil");
                break;
            case ExprKind::Boolean:
                tok(e->as<ExprBoolean>()->value ? "true" : "false");
                break;
            case ExprKind::Number:
                number(e->as<ExprNumber>()->value);
                break;
            case ExprKind::String:
                string(e->as<ExprString>()->value);
                break;
            case ExprKind::Varargs:
                tok("...");
                break;
            case ExprKind::Name:
                name(e->as<ExprName>()->name);
                break;
            case ExprKind::Index:
            case ExprKind::IndexExpr:
            case ExprKind::Call:
                suffixChain(e);
                break;
            case ExprKind::Function:
                tok("function");
                functionBody(*e->as<ExprFunction>());
                break;
            case ExprKind::Table:
                table(*e->as<ExprTable>());
                break;
            case ExprKind::Unary: {
                const auto* u = e->as<ExprUnary>();
                tok(u->op == UnaryOp::Not ? "not" : u->op == UnaryOp::Minus ? "-" : "#");
                expr(u->operand);
                break;
            }
            case ExprKind::Binary:
                binaryChain(e->as<ExprBinary>());
                break;
            case ExprKind::Group:
                tok("(");
                expr(e->as<ExprGroup>()->expr);
                out_ += ')';
                break;
            case ExprKind::IfElse:
                ifElse(e->as<ExprIfElse>());
                break;
            case ExprKind::Interp:
                interp(*e->as<ExprInterp>());
                break;
            case ExprKind::TypeAssertion: {
                const Expr* inner = e->as<ExprTypeAssertion>()->expr;
                // A cast keeps one value of a call or '...'.
                if (isMultiValue(inner)) {
                    tok("(");
                    expr(inner);
                    out_ += ')';
                } else {
                    expr(inner);
                }
                break;
            }
        }
    }

    void table(const ExprTable& t) {
        tok("{");
        for (std::size_t i = 0; i < t.items.size; ++i) {
            if (i)
                out_ += ',';
            const TableItem& item = t.items[i];
            switch (item.kind) {
                case TableItemKind::List:
                    expr(item.value);
                    break;
                case TableItemKind::Record: {
                    const auto* key = item.key->as<ExprString>();
                    at(key->location.begin.line);
                    if (isTargetReserved(key->value)) {
                        tok("[");
                        string(key->value);
                        out_ += ']';
                    } else {
                        tok(key->value);
                    }
                    out_ += '=';
                    expr(item.value);
                    break;
                }
                case TableItemKind::General:
                    tok("[");
                    expr(item.key);
                    out_ += "]=";
                    expr(item.value);
                    break;
            }
        }
        out_ += '}';
    }

    // Index and call chains (a.b[c]:d(e)(f)...) are written without recursion
    // along the chain, so that long chains cannot exhaust the stack.
    void suffixChain(const Expr* e) {
        std::size_t base = chain_.size();
        const Expr* root = e;
        unsigned reservedMethods = 0;
        while (true) {
            if (const auto* i = root->as<ExprIndex>()) {
                chain_.push_back(root);
                root = i->object;
            } else if (const auto* x = root->as<ExprIndexExpr>()) {
                chain_.push_back(root);
                root = x->object;
            } else if (const auto* c = root->as<ExprCall>()) {
                chain_.push_back(root);
                if (isTargetReserved(c->method))
                    ++reservedMethods;
                root = c->func;
            } else {
                break;
            }
        }
        if (reservedMethods)
            usesMethod_ = true;
        for (unsigned i = 0; i < reservedMethods; ++i) {
            tok(kMethodHelper);
            out_ += '(';
        }
        expr(root);
        for (std::size_t i = chain_.size(); i-- > base;) {
            const Expr* link = chain_[i];
            if (const auto* index = link->as<ExprIndex>()) {
                indexName(index->name);
            } else if (const auto* x = link->as<ExprIndexExpr>()) {
                out_ += '[';
                expr(x->index);
                out_ += ']';
            } else {
                const auto* call = link->as<ExprCall>();
                if (isTargetReserved(call->method)) {
                    out_ += ',';
                    string(call->method);
                    for (const Expr* arg : call->args) {
                        out_ += ',';
                        expr(arg);
                    }
                    out_ += ')';
                    continue;
                }
                if (!call->method.empty()) {
                    out_ += ':';
                    out_ += call->method;
                }
                out_ += '(';
                exprList(call->args);
                out_ += ')';
            }
        }
        chain_.resize(base);
    }

    void binaryChain(const ExprBinary* b) {
        if (b->op == BinaryOp::FloorDiv) {
            usesFloorDiv_ = true;
            tok(kFloorDivHelper);
            out_ += '(';
            expr(b->left);
            out_ += ',';
            expr(b->right);
            out_ += ')';
            return;
        }
        std::size_t base = chain_.size();
        const Expr* left = b;
        while (const auto* inner = left->as<ExprBinary>()) {
            if (inner->op == BinaryOp::FloorDiv)
                break;
            chain_.push_back(left);
            left = inner->left;
        }
        expr(left);
        for (std::size_t i = chain_.size(); i-- > base;) {
            const auto* link = chain_[i]->as<ExprBinary>();
            at(link->opPosition.line);
            tok(binarySpelling(link->op));
            expr(link->right);
        }
        chain_.resize(base);
    }

    static bool chainBinds(const ExprIfElse* e) {
        for (; e; e = e->falseExpr->as<ExprIfElse>())
            if (e->binding.size > 0)
                return true;
        return false;
    }

    // An if-expression whose branches may bind their condition: a binding
    // branch runs as a function of the value, which names it only for its
    // own result; the branches after it are that function's other result.
    void boundIfElse(const ExprIfElse* e) {
        auto rest = [&] {
            if (const auto* next = e->falseExpr->as<ExprIfElse>()) {
                at(next->location.begin.line);
                boundIfElse(next);
            } else {
                expr(e->falseExpr);
            }
        };
        if (e->binding.size == 0) {
            tok("(");
            expr(e->condition);
            tok("and {");
            expr(e->trueExpr);
            tok("} or {");
            rest();
            out_ += "})[1]";
            return;
        }
        std::string value = fmt::format("__luau_bind{}", ++labels_);
        tok("(function(");
        tok(value);
        tok(") if");
        tok(value);
        tok("then local");
        name(e->binding[0].name);
        tok("=");
        tok(value);
        tok("return (");
        expr(e->trueExpr);
        tok(") end return (");
        rest();
        tok(") end)(");
        expr(e->condition);
        out_ += ')';
    }

    void ifElse(const ExprIfElse* e) {
        if (chainBinds(e)) {
            boundIfElse(e);
            return;
        }
        // Branches whose value is never false or nil fit 'c and a or b'; others
        // box the value in a table so that a false or nil result survives.
        bool allTruthy = true;
        for (const ExprIfElse* i = e; i;) {
            if (!isTruthy(i->trueExpr))
                allTruthy = false;
            i = i->falseExpr->as<ExprIfElse>();
        }
        tok("(");
        const ExprIfElse* i = e;
        while (true) {
            expr(i->condition);
            tok("and");
            if (allTruthy) {
                expr(i->trueExpr);
            } else {
                tok("{");
                expr(i->trueExpr);
                out_ += '}';
            }
            tok("or");
            const auto* next = i->falseExpr->as<ExprIfElse>();
            if (!next)
                break;
            at(next->location.begin.line);
            i = next;
        }
        if (allTruthy) {
            expr(i->falseExpr);
            out_ += ')';
        } else {
            tok("{");
            expr(i->falseExpr);
            out_ += "})[1]";
        }
    }

    void interp(const ExprInterp& s) {
        tok("(");
        bool first = true;
        for (std::size_t i = 0; i < s.strings.size; ++i) {
            if (!s.strings[i].empty() || s.expressions.empty()) {
                if (!first)
                    out_ += "..";
                string(s.strings[i]);
                first = false;
            }
            if (i < s.expressions.size) {
                if (!first)
                    out_ += "..";
                usesToString_ = true;
                tok(kToStringHelper);
                out_ += '(';
                expr(s.expressions[i]);
                out_ += ')';
                first = false;
            }
        }
        out_ += ')';
    }

    std::string out_;
    std::uint32_t line_ = 1;
    unsigned depth_ = 0;
    unsigned maxDepth_;
    unsigned labels_ = 0;
    std::vector<unsigned> loops_; // label of each enclosing loop (0: no continue)
    std::vector<const Expr*> chain_;
    bool needsExplicitSelf_ = false;
    bool usesIter_ = false;
    bool usesFloorDiv_ = false;
    bool usesToString_ = false;
    bool usesMethod_ = false;
    bool usesKeep_ = false;
    bool usesForStep_ = false;
};

const ExprName* Lowerer::findName(const Expr* e, const std::vector<std::string_view>& names, int depth) {
    if (!e || depth > 256)
        return nullptr;
    auto find = [&](const Expr* inner) { return findName(inner, names, depth + 1); };
    switch (e->kind) {
        case ExprKind::Name: {
            const auto* n = e->as<ExprName>();
            for (std::string_view name : names)
                if (n->name == name)
                    return n;
            return nullptr;
        }
        case ExprKind::Index:
            return find(e->as<ExprIndex>()->object);
        case ExprKind::IndexExpr: {
            const auto* x = e->as<ExprIndexExpr>();
            if (const auto* n = find(x->object))
                return n;
            return find(x->index);
        }
        case ExprKind::Call: {
            const auto* c = e->as<ExprCall>();
            if (const auto* n = find(c->func))
                return n;
            for (const Expr* arg : c->args)
                if (const auto* n = find(arg))
                    return n;
            return nullptr;
        }
        case ExprKind::Table:
            for (const TableItem& item : e->as<ExprTable>()->items) {
                if (item.kind == TableItemKind::General)
                    if (const auto* n = find(item.key))
                        return n;
                if (const auto* n = find(item.value))
                    return n;
            }
            return nullptr;
        case ExprKind::Unary:
            return find(e->as<ExprUnary>()->operand);
        case ExprKind::Binary: {
            const auto* b = e->as<ExprBinary>();
            if (const auto* n = find(b->left))
                return n;
            return find(b->right);
        }
        case ExprKind::Group:
            return find(e->as<ExprGroup>()->expr);
        case ExprKind::TypeAssertion:
            return find(e->as<ExprTypeAssertion>()->expr);
        case ExprKind::IfElse: {
            const auto* i = e->as<ExprIfElse>();
            if (const auto* n = find(i->condition))
                return n;
            if (const auto* n = find(i->trueExpr))
                return n;
            return find(i->falseExpr);
        }
        case ExprKind::Interp:
            for (const Expr* inner : e->as<ExprInterp>()->expressions)
                if (const auto* n = find(inner))
                    return n;
            return nullptr;
        default:
            return nullptr;
    }
}

} // namespace

LoweringResult lower(const StatBlock& root, unsigned maxNesting) {
    ParseLimits limits;
    limits.maxNesting = maxNesting;
    return lower(root, limits, 0);
}

LoweringResult lower(const StatBlock& root, const ParseLimits& limits, std::size_t heldBytes) {
    LoweringResult result;
    Lowerer lowerer(limits, heldBytes);
    try {
        result.source = lowerer.run(root);
    } catch (const LoweringFailure& failure) {
        result.error = failure.error;
    }
    return result;
}

} // namespace qor::luau
