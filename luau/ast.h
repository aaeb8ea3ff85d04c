// The syntax tree of a Luau chunk, types included. Every node carries the
// line and column of its first and last byte (1-based). Nodes live in an Arena
// and point into the source text for names, so the source must outlive them.
#pragma once

#include "luau/arena.h"

#include <cstdint>
#include <string_view>

namespace qor::luau {

struct Position {
    std::uint32_t line = 1;
    std::uint32_t column = 1;
};

struct Location {
    Position begin;
    Position end;
};

struct Expr;
struct Stat;
struct Type;
struct TypePack;
struct StatBlock;

// ---------------------------------------------------------------- types

enum class TypeKind : std::uint8_t {
    Reference,    // Name, Prefix.Name, Name<params>; nil is the reference "nil"
    Typeof,       // typeof(expr)
    Table,        // { props }, { [K]: V }, { T }
    Function,     // <generics>(args) -> returns
    Union,        // A | B
    Intersection, // A & B
    Optional,     // T?
    String,       // singleton "text"
    Boolean,      // singleton true / false
    Group,        // (T)
};

struct Type {
    TypeKind kind;
    Location location;

    template <class T>
    const T* as() const {
        return kind == T::Kind ? static_cast<const T*>(this) : nullptr;
    }
};

// A type or a pack in a generic argument list (Foo<number, ...string, T...>).
struct TypeOrPack {
    Type* type = nullptr;
    TypePack* pack = nullptr;
};

struct TypeReference : Type {
    static constexpr TypeKind Kind = TypeKind::Reference;
    std::string_view prefix; // module alias before the dot, or empty
    std::string_view name;
    bool hasParameters = false;
    List<TypeOrPack> parameters;
};

struct TypeTypeof : Type {
    static constexpr TypeKind Kind = TypeKind::Typeof;
    Expr* expr;
};

enum class PropAccess : std::uint8_t { ReadWrite, Read, Write };

struct TableProp {
    std::string_view name;
    Location location;
    Type* type;
    PropAccess access = PropAccess::ReadWrite;
};

struct TableIndexer {
    Type* key;
    Type* value;
    Location location;
    PropAccess access = PropAccess::ReadWrite;
};

struct TypeTable : Type {
    static constexpr TypeKind Kind = TypeKind::Table;
    List<TableProp> props;
    TableIndexer* indexer; // null when absent; { T } is an indexer with key number
};

struct GenericName {
    std::string_view name;
    Location location;
    Type* defaultType = nullptr;     // type aliases only
    TypePack* defaultPack = nullptr; // generic packs of type aliases only
};

// A list of types with an optional tail pack (...T or T...).
struct TypeList {
    List<Type*> types;
    TypePack* tail = nullptr;
};

struct ArgName {
    std::string_view name; // empty when the argument is unnamed
    Location location;
};

struct TypeFunction : Type {
    static constexpr TypeKind Kind = TypeKind::Function;
    List<GenericName> generics;
    List<GenericName> genericPacks;
    TypeList args;
    List<ArgName> argNames;
    TypeList returns;
};

struct TypeUnion : Type {
    static constexpr TypeKind Kind = TypeKind::Union;
    List<Type*> types;
};

struct TypeIntersection : Type {
    static constexpr TypeKind Kind = TypeKind::Intersection;
    List<Type*> types;
};

struct TypeOptional : Type {
    static constexpr TypeKind Kind = TypeKind::Optional;
    Type* type;
};

struct TypeString : Type {
    static constexpr TypeKind Kind = TypeKind::String;
    std::string_view value;
};

struct TypeBoolean : Type {
    static constexpr TypeKind Kind = TypeKind::Boolean;
    bool value;
};

struct TypeGroup : Type {
    static constexpr TypeKind Kind = TypeKind::Group;
    Type* type;
};

enum class TypePackKind : std::uint8_t {
    Explicit, // (A, B, ...C)
    Variadic, // ...T
    Generic,  // T...
};

struct TypePack {
    TypePackKind kind;
    Location location;
    TypeList list;                // Explicit
    Type* variadic = nullptr;     // Variadic
    std::string_view genericName; // Generic
};

// ---------------------------------------------------------------- expressions

enum class ExprKind : std::uint8_t {
    Nil,
    Boolean,
    Number,
    String,
    Varargs,
    Name,      // a local or a global; resolution is left to the walkers
    Index,     // expr.name
    IndexExpr, // expr[expr]
    Call,      // f(args), obj:m(args)
    Function,
    Table,
    Unary,
    Binary,
    Group, // (expr)
    IfElse,
    Interp,
    TypeAssertion, // expr :: Type
};

struct Expr {
    ExprKind kind;
    Location location;

    template <class T>
    const T* as() const {
        return kind == T::Kind ? static_cast<const T*>(this) : nullptr;
    }
};

struct ExprNil : Expr {
    static constexpr ExprKind Kind = ExprKind::Nil;
};

struct ExprBoolean : Expr {
    static constexpr ExprKind Kind = ExprKind::Boolean;
    bool value;
};

struct ExprNumber : Expr {
    static constexpr ExprKind Kind = ExprKind::Number;
    double value;
};

struct ExprString : Expr {
    static constexpr ExprKind Kind = ExprKind::String;
    std::string_view value; // unescaped bytes
    bool isLong;            // [[...]] form
};

struct ExprVarargs : Expr {
    static constexpr ExprKind Kind = ExprKind::Varargs;
};

struct ExprName : Expr {
    static constexpr ExprKind Kind = ExprKind::Name;
    std::string_view name;
};

struct ExprIndex : Expr {
    static constexpr ExprKind Kind = ExprKind::Index;
    Expr* object;
    std::string_view name;
    Location nameLocation;
};

struct ExprIndexExpr : Expr {
    static constexpr ExprKind Kind = ExprKind::IndexExpr;
    Expr* object;
    Expr* index;
};

struct ExprCall : Expr {
    static constexpr ExprKind Kind = ExprKind::Call;
    Expr* func;              // for a method call: the object
    std::string_view method; // name after ':', empty for a plain call
    List<Expr*> args;
    Position argsBegin; // '(' or the sole table / string argument
};

struct Local {
    std::string_view name;
    Location location;
    Type* annotation = nullptr;
};

enum class Attribute : std::uint8_t { Native = 1, Checked = 2, Deprecated = 4 };

struct ExprFunction : Expr {
    static constexpr ExprKind Kind = ExprKind::Function;
    std::uint8_t attributes = 0; // Attribute bits
    List<GenericName> generics;
    List<GenericName> genericPacks;
    Local* self = nullptr; // set for 'function a:b()'
    List<Local> params;
    bool vararg = false;
    Location varargLocation;
    TypePack* varargAnnotation = nullptr;
    bool hasReturnAnnotation = false;
    TypeList returnAnnotation;
    StatBlock* body;
    std::string_view debugName;
};

enum class TableItemKind : std::uint8_t { List, Record, General };

struct TableItem {
    TableItemKind kind;
    Expr* key; // Record: an ExprString with the name; General: any expression
    Expr* value;
};

struct ExprTable : Expr {
    static constexpr ExprKind Kind = ExprKind::Table;
    List<TableItem> items;
};

enum class UnaryOp : std::uint8_t { Not, Minus, Len };

struct ExprUnary : Expr {
    static constexpr ExprKind Kind = ExprKind::Unary;
    UnaryOp op;
    Expr* operand;
};

enum class BinaryOp : std::uint8_t {
    Add,
    Sub,
    Mul,
    Div,
    FloorDiv,
    Mod,
    Pow,
    Concat,
    CompareNe,
    CompareEq,
    CompareLt,
    CompareLe,
    CompareGt,
    CompareGe,
    And,
    Or,
};

struct ExprBinary : Expr {
    static constexpr ExprKind Kind = ExprKind::Binary;
    BinaryOp op;
    Expr* left;
    Expr* right;
    Position opPosition;
};

struct ExprGroup : Expr {
    static constexpr ExprKind Kind = ExprKind::Group;
    Expr* expr;
};

// if c then a elseif d then b else e: elseif chains nest in 'falseExpr'.
struct ExprIfElse : Expr {
    static constexpr ExprKind Kind = ExprKind::IfElse;
    Expr* condition;
    Expr* trueExpr;
    Expr* falseExpr;
    bool isElseIf; // this node came from an 'elseif'
    // 'if local x = e then a else b': condition is e, and only a sees x.
    List<Local> binding;
    bool bindingIsConst = false;
};

// `a{x}b{y}c`: strings has one more entry than expressions.
struct ExprInterp : Expr {
    static constexpr ExprKind Kind = ExprKind::Interp;
    List<std::string_view> strings;
    List<Expr*> expressions;
};

struct ExprTypeAssertion : Expr {
    static constexpr ExprKind Kind = ExprKind::TypeAssertion;
    Expr* expr;
    Type* annotation;
};

// ---------------------------------------------------------------- statements

enum class StatKind : std::uint8_t {
    Block,
    If,
    While,
    Repeat,
    Break,
    Continue,
    Return,
    Expr, // a call
    Local,
    For,   // numeric
    ForIn, // generic and generalised
    Assign,
    CompoundAssign,
    Function, // function a.b:c() ... end
    LocalFunction,
    TypeAlias,
    TypeFunction, // type function name() ... end
};

struct Stat {
    StatKind kind;
    Location location;
    bool hasSemicolon = false;

    template <class T>
    const T* as() const {
        return kind == T::Kind ? static_cast<const T*>(this) : nullptr;
    }
};

struct StatBlock : Stat {
    static constexpr StatKind Kind = StatKind::Block;
    List<Stat*> body;
    bool isDo; // a 'do ... end' statement, not the body of another construct
};

struct StatIf : Stat {
    static constexpr StatKind Kind = StatKind::If;
    Expr* condition;
    StatBlock* thenBody;
    Stat* elseBody; // null, a StatBlock, or a StatIf for 'elseif'
    bool isElseIf;
    // 'if local x = e then': condition is e, and only thenBody sees x.
    List<Local> binding;
    bool bindingIsConst = false;
};

struct StatWhile : Stat {
    static constexpr StatKind Kind = StatKind::While;
    Expr* condition; // with a binding, the value it is given before each pass
    StatBlock* body;
    bool hasContinue;
    // 'while local x = e do': one local, new on each pass, that the body sees
    // and whose value decides whether the pass runs.
    List<Local> binding;
    bool bindingIsConst = false;
};

struct StatRepeat : Stat {
    static constexpr StatKind Kind = StatKind::Repeat;
    StatBlock* body;
    Expr* condition;
    Position untilPosition;
    bool hasContinue;
};

struct StatBreak : Stat {
    static constexpr StatKind Kind = StatKind::Break;
};

struct StatContinue : Stat {
    static constexpr StatKind Kind = StatKind::Continue;
};

struct StatReturn : Stat {
    static constexpr StatKind Kind = StatKind::Return;
    List<Expr*> values;
};

struct StatExpr : Stat {
    static constexpr StatKind Kind = StatKind::Expr;
    Expr* expr;
};

struct StatLocal : Stat {
    static constexpr StatKind Kind = StatKind::Local;
    List<Local> vars;
    List<Expr*> values;
    bool isConst = false; // const a, b = ...
};

struct StatFor : Stat {
    static constexpr StatKind Kind = StatKind::For;
    Local var;
    Expr* from;
    Expr* to;
    Expr* step; // null when absent
    StatBlock* body;
    bool hasContinue;
};

struct StatForIn : Stat {
    static constexpr StatKind Kind = StatKind::ForIn;
    List<Local> vars;
    List<Expr*> values;
    StatBlock* body;
    bool hasContinue;
};

struct StatAssign : Stat {
    static constexpr StatKind Kind = StatKind::Assign;
    List<Expr*> targets;
    List<Expr*> values;
};

struct StatCompoundAssign : Stat {
    static constexpr StatKind Kind = StatKind::CompoundAssign;
    BinaryOp op;
    Expr* target;
    Expr* value;
};

struct StatFunction : Stat {
    static constexpr StatKind Kind = StatKind::Function;
    Expr* name; // ExprName, or ExprIndex chains; methods have func->self set
    ExprFunction* func;
};

struct StatLocalFunction : Stat {
    static constexpr StatKind Kind = StatKind::LocalFunction;
    Local name;
    ExprFunction* func;
    bool isConst = false; // const function f() ... end
};

struct StatTypeAlias : Stat {
    static constexpr StatKind Kind = StatKind::TypeAlias;
    std::string_view name;
    Location nameLocation;
    List<GenericName> generics;
    List<GenericName> genericPacks;
    Type* type;
    bool exported;
};

struct StatTypeFunction : Stat {
    static constexpr StatKind Kind = StatKind::TypeFunction;
    std::string_view name;
    Location nameLocation;
    ExprFunction* body;
    bool exported;
};

} // namespace qor::luau
