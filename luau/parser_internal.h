// The parser's own class, shared by the files that hold its stages: tokens
// and errors, statements, expressions and types. Only those files include it.
#pragma once

#include "luau/arena.h"
#include "luau/ast.h"
#include "luau/lexer.h"
#include "luau/parser.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::luau::detail {

struct ParseFailure {
    SyntaxError error;
};

class Parser {
public:
    Parser(std::string_view source, Arena& arena, const ParseLimits& limits)
        : lexer_(source, arena), source_(source), arena_(arena), limits_(limits) {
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
    // Fails when the tree outgrows the memory limit or the time is up.
    void checkLimits();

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

    void advance();
    const Token& lookahead();
    [[noreturn]] void fail(Location location, std::string message);
    [[noreturn]] void expectFail(Tok type, const char* context);
    void expect(Tok type, const char* context);
    [[noreturn]] void expectMatchFail(Tok type, const Token& begin, const std::string& extra = {});
    void expectMatch(Tok type, const Token& begin);
    void expectMatchEnd(Tok type, const Token& begin);
    std::string_view parseName(const char* context);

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

    StatBlock* parseBlock();
    Stat* parseStatement();

    // elseif chains are read in a loop and nest in the tree afterwards, so
    // that a long chain needs no recursion.
    Stat* parseIf();
    StatBlock* parseLoopBody(bool& hasContinue);
    Stat* parseWhile();
    Stat* parseRepeat();
    Local parseBinding();
    // 'local x =' or 'const x =' after 'if', 'elseif' or 'while'; 'const' is a
    // name where no binding follows. Returns whether a binding was read.
    bool parseConditionBinding(std::vector<Local>& binding, bool& isConst, const char* context);
    Stat* parseFor();
    std::uint8_t parseAttributes();
    Stat* parseAttributed();
    Stat* parseFunctionStat(std::uint8_t attributes);
    // `local` or, with isConst, `const` (names that may not be assigned).
    Stat* parseLocal(std::uint8_t attributes, bool isConst = false);
    Stat* parseReturn();
    Stat* parseAssignment(Expr* first);
    Stat* parseTypeAlias(Position begin, bool exported);
    ExprFunction* parseFunctionBody(bool hasSelf, const Token& matchFunction, std::string_view debugName,
                                    std::uint8_t attributes);

    // ------------------------------------------------------------ expressions

    std::vector<Expr*> parseExprList();
    Expr* parseExpr(unsigned limit = 0);
    Expr* parseAssertionExpr();
    Expr* parseString();
    Expr* parseSimpleExpr();
    Expr* parseIfElseExpr();
    Expr* parseInterpString();
    Expr* parseTableConstructor();
    [[noreturn]] void ambiguousCall();
    Expr* parsePrefixExpr();
    Expr* parsePrimaryExpr(bool asStatement);
    // f `a{x}b`: the template ("a{x}b", literal braces doubled) and, when the
    // string has expressions, a table of their values.
    void interpCallArgs(ExprCall* call);
    std::string_view sourceText(const Location& location) const;
    Expr* parseFunctionArgs(Position begin, Expr* func, std::string_view method);

    // f<<T>>: explicit type arguments of a call, parsed and dropped.
    bool atTypeInstantiation();
    void skipTypeInstantiation();

    // ------------------------------------------------------------ types

    Type* parseType();
    Type* parseTypeSuffix(Type* type, Position begin);
    bool atTypePack();
    TypePack* parseTypePack();

    // After '...:' in a parameter list: T... or a type standing for ...T.
    TypePack* parseVariadicArgumentPack();
    TypePack* explicitPack(Position begin, const TypeList& list);

    // Types of a parenthesised list; returns the tail pack if the list ends with one.
    TypePack* parseTypeList(std::vector<Type*>& result, std::vector<ArgName>& names);

    struct TypeOrPackResult {
        Type* type = nullptr;
        TypePack* pack = nullptr;
    };
    TypeOrPackResult parseSimpleType(bool allowPack);
    Type* parseTypeReference();
    List<TypeOrPack> parseTypeParams();
    void parseGenericTypeList(bool withDefaults, std::vector<GenericName>& names, std::vector<GenericName>& packs);
    TypeOrPackResult parseFunctionType(bool allowPack);
    Type* parseFunctionTypeTail(Position begin, const std::vector<GenericName>& generics,
                                const std::vector<GenericName>& genericPacks, TypeList args,
                                const std::vector<ArgName>& names);
    TypeList parseReturnType();
    Type* parseTableType();
    Lexer lexer_;
    std::string_view source_; // the whole text, for the source of an interpolated call's expressions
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
    // Locals in scope, innermost last, so that an assignment to a const finds
    // it (a later local of the same name shadows it).
    struct ScopedLocal {
        std::string_view name;
        bool isConst;
    };
    std::vector<ScopedLocal> scope_;
    void declare(std::string_view name, bool isConst = false) { scope_.push_back({name, isConst}); }
    void checkAssignable(const Expr* target);
    // Locals declared while it lives go out of scope with it.
    class ScopeMark {
    public:
        explicit ScopeMark(Parser& p) : p_(p), size_(p.scope_.size()) {}
        ~ScopeMark() { p_.scope_.resize(size_); }
        ScopeMark(const ScopeMark&) = delete;
        ScopeMark& operator=(const ScopeMark&) = delete;

    private:
        Parser& p_;
        std::size_t size_;
    };
};

} // namespace qor::luau::detail
