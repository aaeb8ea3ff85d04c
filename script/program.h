#pragma once
// A compiled map script in memory: its string constants and its functions.
//
// Functions 0 and 1 are both named "GLOBAL". Function 0 lays out the object
// variables: its symbol 0 is an implicit placeholder of size 0 that the object
// file does not store, and object variable k is symbol k. Function 1 holds the
// globals (self, other, true and false first) and runs the global
// initialisers. The script's own functions follow from number 2. Nothing here
// checks these conventions; the verifier and the decompiler rely on them.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::script {

// What a '%' piece of a function name hands to the builtins that a function
// calls: `text` to the builtins that look a map element up by name, `first`
// and `second` to the ones that take two numbers from it. Derived from the
// name when a script is read; never written.
struct NameAnnotation {
    std::string text;
    std::int32_t first = 0;
    std::int32_t second = 0;

    friend bool operator==(const NameAnnotation&, const NameAnnotation&) = default;
};

struct ScriptFunction {
    std::string name; // at most 1023 bytes in a file that reads
    std::optional<NameAnnotation> annotation;
    std::uint32_t resultWords = 0;            // 1 when the function returns a value
    std::uint32_t argumentWords = 0;          // the first argumentWords symbols are the arguments
    std::uint32_t unusedWord = 0;             // kept as read, written back unchanged
    std::vector<std::uint32_t> symbolSizes;   // words per symbol
    std::vector<std::uint32_t> symbolOffsets; // word offset per symbol (derived)
    std::uint32_t localWords = 0;             // sum of symbolSizes (derived)
    std::vector<std::uint32_t> code;

    friend bool operator==(const ScriptFunction&, const ScriptFunction&) = default;
};

// Hash of names that looks up a std::string_view without building a string.
struct FunctionNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

struct Program {
    static constexpr std::size_t kNeverIndexed = std::numeric_limits<std::size_t>::max();

    std::vector<std::string> strings;
    std::vector<ScriptFunction> functions;
    // Name to the index of the first function of that name; trusted while
    // indexedCount equals the number of functions.
    std::unordered_map<std::string, std::uint32_t, FunctionNameHash, std::equal_to<>> functionIndex;
    std::size_t indexedCount = kNeverIndexed;

    // The first function named exactly `name`: through the index when it is
    // current (never a linear search then), else by walking the functions.
    std::optional<std::size_t> findFunction(std::string_view name) const;

    // Call after renaming, reordering or replacing functions.
    void rebuildFunctionIndex();

    // The number in `newer` of this program's function `number`, found by
    // name; a number past this program's functions comes back unchanged.
    std::optional<std::uint32_t> mapFunction(const Program& newer, std::uint32_t number) const;
};

// The largest variable area of one function, and, together, of all the
// functions of a script, in words.
inline constexpr std::uint64_t kMaxLocalWords = 0x400000;

} // namespace qor::script
