#pragma once
// The map-script language's builtin functions. A builtin's number is its row in
// builtinTable: the compiler emits it as the CallBuiltin operand, the script host
// dispatches on it and compiled scripts on disk carry it, so rows never move.
//
// The table is a compile-time constant: it may be read from any thread and from
// static initialisers in other translation units.

#include "qor/script/script_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qor::script {

inline constexpr std::size_t kBuiltinCount = 211;

// A builtin's argument types in call order. At most six; stored inline so that
// the table needs no start-up code.
class TypeList {
public:
    static constexpr std::size_t kCapacity = 6;

    constexpr TypeList() noexcept = default;
    constexpr TypeList(std::initializer_list<Type> types) {
        if (types.size() > kCapacity)
            throw std::length_error("builtin with more than six arguments");
        for (Type t : types)
            types_[size_++] = t;
    }

    constexpr std::size_t size() const noexcept { return size_; }
    constexpr bool empty() const noexcept { return size_ == 0; }
    constexpr const Type* begin() const noexcept { return types_.data(); }
    constexpr const Type* end() const noexcept { return types_.data() + size_; }
    constexpr Type operator[](std::size_t i) const noexcept { return types_[i]; }

    friend constexpr bool operator==(const TypeList& a, const TypeList& b) noexcept {
        if (a.size_ != b.size_)
            return false;
        for (std::size_t i = 0; i < a.size_; ++i)
            if (a.types_[i] != b.types_[i])
                return false;
        return true;
    }

private:
    std::array<Type, kCapacity> types_{};
    std::uint8_t size_ = 0;
};

struct Builtin {
    std::string_view name; // case-sensitive; a view of constant text
    Type result;           // Void when the builtin leaves nothing for the script
    TypeList arguments;
};

// Rows named "Unused" plus the row number in two lower-case hex digits are
// vacant places kept so that every later builtin keeps its number.
extern const std::array<Builtin, kBuiltinCount> builtinTable;

// Row n; n above 210 throws std::out_of_range.
const Builtin& builtinAt(unsigned n);

// The number of the builtin with exactly this name (letter case counts), or
// none. The older names "Unknownb8", "Unknownb9" and "Unknownc4" find builtins
// 184, 185 and 196 too. Allocates nothing.
std::optional<unsigned> builtinIndex(std::string_view name) noexcept;

// The older placeholder name of builtin n (184, 185, 196), or none.
std::optional<std::string_view> placeholderBuiltinName(unsigned n) noexcept;

// True when `name` is the table name of builtin 184, 185 or 196 (the builtins
// that also answer to a placeholder name); false for the placeholder names.
bool isPlaceholderNamed(std::string_view name) noexcept;

// What a call does to the script's stack: how many arguments it takes and how
// many results (0 or 1) it leaves.
struct StackEffect {
    std::uint8_t arguments = 0;
    std::uint8_t results = 0;
    friend constexpr bool operator==(const StackEffect&, const StackEffect&) = default;
};

// The stack effect of builtin n; {0, 0} for n above 210.
StackEffect builtinStackEffect(unsigned n) noexcept;

// One declaration per builtin in table order, e.g. "int Random(int, int);\n".
std::string builtinDeclarations();

} // namespace qor::script
