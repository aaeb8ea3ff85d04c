// The checker walks our syntax tree twice: first to learn which globals the
// module assigns, then to report. Scopes are a stack of locals; types come
// only from the declarations, looked through aliases and groups.
#include "luau/check/checker.h"

#include <cctype>
#include <deque>

namespace qor::luau::check {

namespace {

constexpr std::string_view kGlobalPrefix = "__qorglobal_";

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// "declare function f(a: T): R" -> "type __qorglobal_f = (a: T) -> R".
std::string functionAlias(std::string_view rest) {
    const std::size_t open = rest.find('(');
    if (open == std::string_view::npos)
        return {};
    int depth = 0;
    std::size_t close = std::string_view::npos;
    for (std::size_t i = open; i < rest.size(); ++i) {
        if (rest[i] == '(')
            ++depth;
        else if (rest[i] == ')' && --depth == 0) {
            close = i;
            break;
        }
    }
    if (close == std::string_view::npos)
        return {};
    std::string_view after = trimmed(rest.substr(close + 1));
    std::string result = "type " + std::string(kGlobalPrefix) + std::string(trimmed(rest.substr(0, open))) + " = " +
                         std::string(rest.substr(open, close - open + 1)) + " -> ";
    if (startsWith(after, ":"))
        result += std::string(trimmed(after.substr(1)));
    else
        result += "()";
    return result;
}

const Type* resolve(const Definitions* defs, const Type* type) {
    for (int hops = 0; type && hops < 32; ++hops) {
        if (const auto* group = type->as<TypeGroup>()) {
            type = group->type;
        } else if (const auto* ref = type->as<TypeReference>(); ref && ref->prefix.empty() && defs) {
            const auto found = defs->aliases.find(ref->name);
            if (found == defs->aliases.end())
                return type;
            type = found->second;
        } else {
            return type;
        }
    }
    return type;
}

bool optionalParameter(const Type* type) {
    if (!type)
        return true;
    if (type->as<TypeOptional>())
        return true;
    if (const auto* ref = type->as<TypeReference>())
        return ref->prefix.empty() && (ref->name == "any" || ref->name == "nil" || ref->name == "unknown");
    if (const auto* u = type->as<TypeUnion>())
        for (const Type* t : u->types)
            if (optionalParameter(t))
                return true;
    return false;
}

// The primitive a literal is, or empty when the expression is none.
std::string_view literalType(const Expr* e) {
    switch (e->kind) {
        case ExprKind::Number:
            return "number";
        case ExprKind::String:
            return "string";
        case ExprKind::Boolean:
            return "boolean";
        case ExprKind::Nil:
            return "nil";
        default:
            return {};
    }
}

struct Clock {
    std::chrono::steady_clock::time_point deadline;
    const std::function<bool()>* stop = nullptr;
    bool expired = false;
    bool poll() {
        if (!expired && ((stop && *stop && (*stop)()) || std::chrono::steady_clock::now() >= deadline))
            expired = true;
        return expired;
    }
};

bool parseExpired(void* context) {
    return static_cast<Clock*>(context)->poll();
}

using Members = std::set<std::string, std::less<>>;

// What all the walkers of one check share: the require chain and its cache.
struct Shared {
    const Checker* checker;
    const Resolver* resolver;
    const CheckOptions* options;
    Clock clock;
    std::vector<std::string> chain;
    std::map<std::string, std::shared_ptr<const Members>, std::less<>> modules;
    std::size_t loaded = 0;
    std::string cycle; // the first cycle found
};

struct LocalInfo {
    std::string_view name;
    Location location;
    bool used = false;
    bool reportUnused = false;
    std::shared_ptr<const Members> moduleMembers; // a local holding a resolved module's table
};

class Walker {
public:
    Walker(Shared& shared, std::string_view module, bool strict, CheckResult* out)
        : shared_(shared), module_(module), strict_(strict), out_(out) {}

    void run(const StatBlock* root) {
        reporting_ = false;
        walkBlock(root);
        scopes_.clear();
        if (!out_ || shared_.clock.expired)
            return;
        reporting_ = true;
        walkBlock(root);
    }
    std::shared_ptr<const Members> returned;

private:
    Shared& shared_;
    std::string_view module_;
    bool strict_;
    CheckResult* out_;
    bool reporting_ = false;
    std::set<std::string, std::less<>> assigned_;
    std::vector<std::deque<LocalInfo>> scopes_;
    unsigned depth_ = 0;
    std::size_t nodes_ = 0;
    bool tooDeep_ = false;
    bool cycleReported_ = false;

    const Definitions* defs() const { return shared_.checker->globals().definitions.get(); }

    bool enter(const Location& at) {
        if (shared_.clock.expired)
            return false;
        if ((++nodes_ & 1023) == 0 && shared_.clock.poll())
            return false;
        if (depth_ >= shared_.options->maxNesting) {
            if (!tooDeep_ && reporting_) {
                error(at, "TooComplex", "the script is nested too deeply to check");
                tooDeep_ = true;
            }
            return false;
        }
        ++depth_;
        return true;
    }
    void leave() { --depth_; }

    void error(const Location& at, const char* kind, std::string text) {
        if (out_ && reporting_)
            out_->errors.push_back({at, kind, std::move(text)});
    }
    void lint(const Location& at, const char* code, std::string text) {
        if (out_ && reporting_)
            out_->lints.push_back({at, code, std::move(text), false});
    }

    LocalInfo* find(std::string_view name) {
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope)
            for (auto local = scope->rbegin(); local != scope->rend(); ++local)
                if (local->name == name)
                    return &*local;
        return nullptr;
    }

    LocalInfo& declare(const Local& local, bool reportUnused, bool checkShadow = true) {
        if (checkShadow && local.name != "_" && find(local.name))
            lint(local.location, "LocalShadow",
                 "Variable '" + std::string(local.name) + "' shadows a local variable declared before it");
        scopes_.back().push_back({local.name, local.location, false, reportUnused, nullptr});
        return scopes_.back().back();
    }

    // Reports names given twice in one list; true for the entries that repeat.
    std::vector<bool> duplicates(const List<Local>& locals, const char* what) {
        std::vector<bool> repeated(locals.size, false);
        for (std::size_t i = 0; i < locals.size; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (locals[i].name == locals[j].name && locals[i].name != "_") {
                    lint(locals[i].location, "DuplicateLocal",
                         std::string(what) + " '" + std::string(locals[i].name) + "' already defined");
                    repeated[i] = true;
                    break;
                }
        return repeated;
    }
    void declareAll(const List<Local>& locals, bool reportUnused, const char* what) {
        const std::vector<bool> repeated = duplicates(locals, what);
        for (std::size_t i = 0; i < locals.size; ++i)
            declare(locals[i], reportUnused, !repeated[i]);
    }

    void pushScope() { scopes_.emplace_back(); }
    void popScope() {
        for (const LocalInfo& local : scopes_.back())
            if (local.reportUnused && !local.used && !local.name.empty() && local.name[0] != '_')
                lint(local.location, "LocalUnused", "Variable '" + std::string(local.name) + "' is never used");
        scopes_.pop_back();
    }

    // Statements of a block in its own scope; true when it always leaves.
    bool walkBlock(const StatBlock* block, const List<Local>* binding = nullptr, const Expr* after = nullptr) {
        pushScope();
        if (binding)
            for (const Local& local : *binding)
                declare(local, false);
        bool exits = false, reported = false;
        for (const Stat* stat : block->body) {
            if (exits && !reported) {
                lint(stat->location, "UnreachableCode", "Unreachable code (previous statement always leaves)");
                reported = true;
            }
            if (walkStat(stat))
                exits = true;
        }
        if (after)
            walkExpr(after);
        popScope();
        return exits;
    }

    bool walkStat(const Stat* stat) {
        if (!enter(stat->location))
            return false;
        const bool exits = statement(stat);
        leave();
        return exits;
    }

    bool statement(const Stat* stat) {
        switch (stat->kind) {
            case StatKind::Block:
                return walkBlock(static_cast<const StatBlock*>(stat));
            case StatKind::If: {
                const auto* s = static_cast<const StatIf*>(stat);
                walkExpr(s->condition);
                const bool thenExits = walkBlock(s->thenBody, &s->binding);
                const bool elseExits = s->elseBody && walkStat(s->elseBody);
                return thenExits && elseExits;
            }
            case StatKind::While: {
                const auto* s = static_cast<const StatWhile*>(stat);
                walkExpr(s->condition);
                walkBlock(s->body, &s->binding);
                return false;
            }
            case StatKind::Repeat: {
                const auto* s = static_cast<const StatRepeat*>(stat);
                walkBlock(s->body, nullptr, s->condition);
                return false;
            }
            case StatKind::Break:
            case StatKind::Continue:
                return true;
            case StatKind::Return:
                for (const Expr* e : static_cast<const StatReturn*>(stat)->values)
                    walkExpr(e);
                return true;
            case StatKind::Expr: {
                const Expr* e = static_cast<const StatExpr*>(stat)->expr;
                walkExpr(e);
                if (const auto* call = e->as<ExprCall>(); call && call->method.empty())
                    if (const auto* name = call->func->as<ExprName>(); name && name->name == "error" && !find("error"))
                        return true;
                return false;
            }
            case StatKind::Local: {
                const auto* s = static_cast<const StatLocal*>(stat);
                std::vector<std::shared_ptr<const Members>> modules;
                for (const Expr* e : s->values)
                    modules.push_back(walkExpr(e));
                const std::vector<bool> repeated = duplicates(s->vars, "Variable");
                for (std::size_t i = 0; i < s->vars.size; ++i) {
                    LocalInfo& local = declare(s->vars[i], true, !repeated[i]);
                    if (i < modules.size())
                        local.moduleMembers = modules[i];
                }
                return false;
            }
            case StatKind::For: {
                const auto* s = static_cast<const StatFor*>(stat);
                walkExpr(s->from);
                walkExpr(s->to);
                if (s->step)
                    walkExpr(s->step);
                pushScope();
                declare(s->var, false);
                walkBlock(s->body);
                popScope();
                return false;
            }
            case StatKind::ForIn: {
                const auto* s = static_cast<const StatForIn*>(stat);
                for (const Expr* e : s->values)
                    walkExpr(e);
                duplicates(s->vars, "Variable");
                walkBlock(s->body, &s->vars);
                return false;
            }
            case StatKind::Assign: {
                const auto* s = static_cast<const StatAssign*>(stat);
                for (const Expr* e : s->values)
                    walkExpr(e);
                for (const Expr* target : s->targets)
                    assignTo(target);
                return false;
            }
            case StatKind::CompoundAssign: {
                const auto* s = static_cast<const StatCompoundAssign*>(stat);
                walkExpr(s->value);
                walkExpr(s->target);
                return false;
            }
            case StatKind::Function: {
                const auto* s = static_cast<const StatFunction*>(stat);
                assignTo(s->name);
                walkFunction(s->func);
                return false;
            }
            case StatKind::LocalFunction: {
                const auto* s = static_cast<const StatLocalFunction*>(stat);
                declare(s->name, false);
                walkFunction(s->func);
                return false;
            }
            case StatKind::TypeAlias:
            case StatKind::TypeFunction:
                return false;
        }
        return false;
    }

    void assignTo(const Expr* target) {
        if (const auto* name = target->as<ExprName>()) {
            if (!find(name->name))
                assigned_.insert(std::string(name->name));
            return;
        }
        walkExpr(target);
    }

    void walkFunction(const ExprFunction* f) {
        pushScope();
        if (f->self)
            declare(*f->self, false);
        declareAll(f->params, false, "Function parameter");
        walkBlock(f->body);
        popScope();
    }

    // Walks an expression; gives the members of a resolved module's table
    // when the expression is a `require` of one.
    std::shared_ptr<const Members> walkExpr(const Expr* e) {
        if (!enter(e->location))
            return nullptr;
        auto result = expression(e);
        leave();
        return result;
    }

    std::shared_ptr<const Members> expression(const Expr* e) {
        switch (e->kind) {
            case ExprKind::Name: {
                const auto* n = static_cast<const ExprName*>(e);
                if (LocalInfo* local = find(n->name)) {
                    local->used = true;
                    return local->moduleMembers;
                }
                if (reporting_ && !shared_.checker->globals().has(n->name) && !assigned_.contains(n->name))
                    lint(e->location, "UnknownGlobal", "Unknown global '" + std::string(n->name) + "'");
                return nullptr;
            }
            case ExprKind::Index: {
                const auto* x = static_cast<const ExprIndex*>(e);
                const auto members = walkExpr(x->object);
                if (strict_ && reporting_)
                    checkMember(x, members);
                return nullptr;
            }
            case ExprKind::IndexExpr: {
                const auto* x = static_cast<const ExprIndexExpr*>(e);
                walkExpr(x->object);
                walkExpr(x->index);
                return nullptr;
            }
            case ExprKind::Call:
                return call(static_cast<const ExprCall*>(e));
            case ExprKind::Function:
                walkFunction(static_cast<const ExprFunction*>(e));
                return nullptr;
            case ExprKind::Table:
                for (const TableItem& item : static_cast<const ExprTable*>(e)->items) {
                    if (item.kind == TableItemKind::General)
                        walkExpr(item.key);
                    walkExpr(item.value);
                }
                return nullptr;
            case ExprKind::Unary:
                walkExpr(static_cast<const ExprUnary*>(e)->operand);
                return nullptr;
            case ExprKind::Binary:
                walkExpr(static_cast<const ExprBinary*>(e)->left);
                walkExpr(static_cast<const ExprBinary*>(e)->right);
                return nullptr;
            case ExprKind::Group:
                return walkExpr(static_cast<const ExprGroup*>(e)->expr);
            case ExprKind::IfElse: {
                const auto* x = static_cast<const ExprIfElse*>(e);
                walkExpr(x->condition);
                pushScope();
                for (const Local& local : x->binding)
                    declare(local, false);
                walkExpr(x->trueExpr);
                popScope();
                walkExpr(x->falseExpr);
                return nullptr;
            }
            case ExprKind::Interp:
                for (const Expr* part : static_cast<const ExprInterp*>(e)->expressions)
                    walkExpr(part);
                return nullptr;
            case ExprKind::TypeAssertion:
                walkExpr(static_cast<const ExprTypeAssertion*>(e)->expr);
                return nullptr;
            default:
                return nullptr;
        }
    }

    // The declared type of a global or a member chain of one; null otherwise.
    const Type* declaredType(const Expr* e) {
        if (const auto* g = e->as<ExprGroup>())
            return declaredType(g->expr);
        if (const auto* n = e->as<ExprName>()) {
            if (find(n->name) || assigned_.contains(n->name) || !defs())
                return nullptr;
            const auto found = defs()->globals.find(n->name);
            return found == defs()->globals.end() ? nullptr : found->second;
        }
        if (const auto* x = e->as<ExprIndex>()) {
            const auto* table = resolve(defs(), declaredType(x->object));
            const auto* t = table ? table->as<TypeTable>() : nullptr;
            if (!t)
                return nullptr;
            for (const TableProp& prop : t->props)
                if (prop.name == x->name)
                    return prop.type;
        }
        return nullptr;
    }

    static std::string path(const Expr* e) {
        if (const auto* n = e->as<ExprName>())
            return std::string(n->name);
        if (const auto* x = e->as<ExprIndex>())
            return path(x->object) + "." + std::string(x->name);
        return "?";
    }

    void checkMember(const ExprIndex* x, const std::shared_ptr<const Members>& module) {
        if (module) {
            if (!module->contains(x->name))
                error(x->nameLocation, "UnknownProperty",
                      "Key '" + std::string(x->name) + "' not found in the module " + path(x->object) + " returns");
            return;
        }
        const auto* table = resolve(defs(), declaredType(x->object));
        const auto* t = table ? table->as<TypeTable>() : nullptr;
        if (!t || t->indexer)
            return;
        for (const TableProp& prop : t->props)
            if (prop.name == x->name)
                return;
        error(x->nameLocation, "UnknownProperty",
              "Key '" + std::string(x->name) + "' not found in table '" + path(x->object) + "'");
    }

    std::shared_ptr<const Members> call(const ExprCall* c) {
        walkExpr(c->func);
        for (const Expr* a : c->args)
            walkExpr(a);
        if (!c->method.empty())
            return nullptr;
        if (const auto* n = c->func->as<ExprName>(); n && n->name == "require" && !find("require") && c->args.size == 1)
            if (const auto* s = c->args[0]->as<ExprString>())
                return require(c, s->value);
        if (strict_ && reporting_)
            checkCall(c);
        return nullptr;
    }

    void checkCall(const ExprCall* c) {
        const auto* resolved = resolve(defs(), declaredType(c->func));
        const auto* f = resolved ? resolved->as<TypeFunction>() : nullptr;
        if (!f)
            return;
        const std::size_t params = f->args.types.size;
        std::size_t required = 0;
        for (std::size_t i = 0; i < params; ++i)
            if (!optionalParameter(resolve(defs(), f->args.types[i])))
                required = i + 1;
        const std::size_t argc = c->args.size;
        const bool multi =
            argc > 0 && (c->args[argc - 1]->kind == ExprKind::Call || c->args[argc - 1]->kind == ExprKind::Varargs);
        if ((argc > params && !f->args.tail) || (argc < required && !multi)) {
            error(c->location, "CountMismatch",
                  path(c->func) + " takes " +
                      (required == params ? std::to_string(params)
                                          : std::to_string(required) + " to " + std::to_string(params)) +
                      " arguments, but " + std::to_string(argc) + " are given");
            return;
        }
        for (std::size_t i = 0; i < argc && i < params; ++i) {
            const auto* ref = resolve(defs(), f->args.types[i]);
            if (const auto* optional = ref ? ref->as<TypeOptional>() : nullptr) {
                if (c->args[i]->kind == ExprKind::Nil)
                    continue;
                ref = resolve(defs(), optional->type);
            }
            const auto* primitive = ref ? ref->as<TypeReference>() : nullptr;
            if (!primitive || !primitive->prefix.empty() ||
                (primitive->name != "number" && primitive->name != "string" && primitive->name != "boolean"))
                continue;
            const std::string_view given = literalType(c->args[i]);
            if (!given.empty() && given != primitive->name)
                error(c->args[i]->location, "TypeMismatch",
                      "Type '" + std::string(given) + "' could not be converted into '" + std::string(primitive->name) +
                          "'");
        }
    }

    std::shared_ptr<const Members> require(const ExprCall* c, std::string_view argument) {
        if (!shared_.resolver || !*shared_.resolver)
            return nullptr;
        std::optional<ResolvedModule> found = (*shared_.resolver)(module_, argument);
        if (!found)
            return nullptr;
        for (std::size_t i = 0; i < shared_.chain.size(); ++i)
            if (shared_.chain[i] == found->name) {
                if (shared_.cycle.empty()) {
                    std::string text = "a require cycle: ";
                    for (std::size_t j = i; j < shared_.chain.size(); ++j)
                        text += shared_.chain[j] + " \xE2\x86\x92 ";
                    shared_.cycle = text + found->name;
                }
                reportCycle(c);
                return nullptr;
            }
        if (const auto cached = shared_.modules.find(found->name); cached != shared_.modules.end()) {
            reportCycle(c);
            return cached->second;
        }
        if (shared_.loaded >= shared_.options->maxRequireModules ||
            found->source.size() > shared_.options->maxSourceBytes)
            return nullptr;
        ++shared_.loaded;
        ParseLimits limits;
        limits.maxSourceBytes = shared_.options->maxSourceBytes;
        limits.maxNesting = shared_.options->maxNesting;
        limits.expired = parseExpired;
        limits.expiredContext = &shared_.clock;
        const ParseResult parsed = parse(found->source, limits);
        std::shared_ptr<const Members> members;
        if (parsed.root) {
            shared_.chain.push_back(found->name);
            Walker inner(shared_, found->name, false, nullptr);
            inner.run(parsed.root);
            members = returnedMembers(parsed.root);
            shared_.chain.pop_back();
        }
        shared_.modules[found->name] = members;
        reportCycle(c);
        return members;
    }

    void reportCycle(const ExprCall* c) {
        if (!shared_.cycle.empty() && !cycleReported_ && reporting_ && shared_.chain.size() == 1) {
            error(c->location, "RequireCycle", shared_.cycle);
            cycleReported_ = true;
        }
    }

    // The fields of the table a module's last top-level return gives: a
    // table constructor, or a local table with fields set at the top level.
    static std::shared_ptr<const Members> returnedMembers(const StatBlock* root) {
        if (root->body.size == 0)
            return nullptr;
        const auto* ret = root->body[root->body.size - 1]->as<StatReturn>();
        if (!ret || ret->values.size != 1)
            return nullptr;
        auto members = std::make_shared<Members>();
        const auto record = [&](const ExprTable* t) {
            for (const TableItem& item : t->items) {
                if (item.kind == TableItemKind::General)
                    return false; // computed keys: anything may be there
                if (item.kind == TableItemKind::Record)
                    if (const auto* key = item.key->as<ExprString>())
                        members->insert(std::string(key->value));
            }
            return true;
        };
        if (const auto* t = ret->values[0]->as<ExprTable>())
            return record(t) ? members : nullptr;
        const auto* name = ret->values[0]->as<ExprName>();
        if (!name)
            return nullptr;
        bool found = false;
        for (const Stat* stat : root->body) {
            if (const auto* local = stat->as<StatLocal>()) {
                for (std::size_t i = 0; i < local->vars.size && i < local->values.size; ++i)
                    if (local->vars[i].name == name->name) {
                        const auto* t = local->values[i]->as<ExprTable>();
                        if (!t || !record(t))
                            return nullptr;
                        found = true;
                    }
            }
            const Expr* target = nullptr;
            if (const auto* f = stat->as<StatFunction>())
                target = f->name;
            if (const auto* a = stat->as<StatAssign>())
                for (const Expr* t : a->targets)
                    if (const auto* x = t->as<ExprIndex>(); x && x->object->as<ExprName>())
                        if (x->object->as<ExprName>()->name == name->name)
                            members->insert(std::string(x->name));
            if (const auto* x = target ? target->as<ExprIndex>() : nullptr)
                if (const auto* owner = x->object->as<ExprName>(); owner && owner->name == name->name)
                    members->insert(std::string(x->name));
            if (const auto* ix = stat->as<StatAssign>())
                for (const Expr* t : ix->targets)
                    if (const auto* x = t->as<ExprIndexExpr>();
                        x && x->object->as<ExprName>() && x->object->as<ExprName>()->name == name->name)
                        return nullptr;
        }
        return found ? members : nullptr;
    }
};

} // namespace

std::shared_ptr<const Definitions> parseDefinitions(std::string_view text) {
    auto defs = std::make_shared<Definitions>();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::string_view t = trimmed(line);
        if (startsWith(t, "declare function ")) {
            defs->text += functionAlias(t.substr(17));
        } else if (startsWith(t, "declare ")) {
            const std::string_view rest = t.substr(8);
            const std::size_t colon = rest.find(':');
            if (colon != std::string_view::npos)
                defs->text += "type " + std::string(kGlobalPrefix) + std::string(trimmed(rest.substr(0, colon))) +
                              " = " + std::string(rest.substr(colon + 1));
        } else {
            defs->text += line;
        }
        defs->text += '\n'; // one line for one, so positions stay the text's
    }
    defs->parsed = std::make_unique<ParseResult>(parse(defs->text));
    if (!defs->parsed->root) {
        const SyntaxError& e = *defs->parsed->error;
        defs->error = "line " + std::to_string(e.location.begin.line) + ": " + e.message;
        return defs;
    }
    for (const Stat* stat : defs->parsed->root->body)
        if (const auto* alias = stat->as<StatTypeAlias>()) {
            if (startsWith(alias->name, kGlobalPrefix))
                defs->globals[std::string(alias->name.substr(kGlobalPrefix.size()))] = alias->type;
            else
                defs->aliases[std::string(alias->name)] = alias->type;
        }
    return defs;
}

bool Globals::has(std::string_view name) const {
    return builtins.contains(name) || (definitions && definitions->globals.contains(name));
}

Globals makeGlobals(std::shared_ptr<const Definitions> definitions) {
    Globals g;
    for (const char* name :
         {"math",     "string",  "table",   "bit32",        "buffer",      "utf8",     "coroutine", "os",
          "debug",    "vector",  "print",   "typeof",       "type",        "require",  "assert",    "error",
          "pairs",    "ipairs",  "next",    "select",       "tostring",    "tonumber", "pcall",     "xpcall",
          "unpack",   "rawget",  "rawset",  "rawequal",     "rawlen",      "_G",       "_VERSION",  "gcinfo",
          "newproxy", "getfenv", "setfenv", "setmetatable", "getmetatable"})
        g.builtins.insert(name);
    g.definitions = std::move(definitions);
    return g;
}

bool declaresStrict(std::string_view source) {
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos)
            end = source.size();
        const std::string_view line = trimmed(source.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        if (!startsWith(line, "--"))
            return false;
        if (startsWith(line, "--!")) {
            const std::string_view mode = trimmed(line.substr(3));
            if (mode == "strict")
                return true;
            if (mode == "nonstrict" || mode == "nocheck")
                return false;
        }
    }
    return false;
}

CheckResult Checker::check(std::string_view module, std::string_view source, const Resolver& resolver,
                           const CheckOptions& options) const {
    CheckResult result;
    result.strict = declaresStrict(source);
    Shared shared{this, &resolver, &options, {}, {}, {}, 0, {}};
    shared.clock.deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(options.timeLimitSeconds));
    shared.clock.stop = &options.stop;
    const auto tooLong = [&] { result.errors.push_back({{}, "TimeLimit", "the check took too long"}); };
    ParseLimits limits;
    limits.maxSourceBytes = options.maxSourceBytes;
    limits.maxNesting = options.maxNesting;
    limits.expired = parseExpired;
    limits.expiredContext = &shared.clock;
    const ParseResult parsed = parse(source, limits);
    if (shared.clock.expired) {
        tooLong();
        return result;
    }
    if (!parsed.root) {
        result.errors.push_back({parsed.error->location, "SyntaxError", parsed.error->message});
        return result;
    }
    shared.chain.push_back(std::string(module));
    Walker walker(shared, module, result.strict, &result);
    walker.run(parsed.root);
    if (shared.clock.expired) {
        result.lints.clear();
        result.errors.clear();
        tooLong();
    }
    return result;
}

} // namespace qor::luau::check
