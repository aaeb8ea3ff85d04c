#pragma once
// What ties a compiled script back to its source: names, types, symbols,
// sizes and positions of every variable and function, each function's line
// table, the code ranges of the global initialisers and the positions of the
// string literals. It travels as JSON text (the editor keeps it under
// "scriptDebug" beside the source); users that need it to agree with a
// compiled script check that themselves.
//
// Type codes: 0 void, 1 int, 2 float, 3 string, 4 object, 5 function.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script {

struct VariableDebugInfo {
    std::string name;
    std::uint8_t type = 1;    // int
    std::uint32_t symbol = 0; // its number in its function's symbol list
    std::uint32_t size = 1;   // words: 1, or an array's length
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    friend bool operator==(const VariableDebugInfo&, const VariableDebugInfo&) = default;
};

// One per statement that emitted code (or none), in rising codeOffset order.
struct LineEntry {
    std::uint32_t codeOffset = 0; // code words before the statement's code
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    friend bool operator==(const LineEntry&, const LineEntry&) = default;
};

struct FunctionDebugInfo {
    std::string name;
    std::uint32_t index = 0;  // 2 and up: the two GLOBAL functions get no record
    std::uint8_t returns = 0; // void
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::vector<VariableDebugInfo> symbols; // parameters then locals: entry k is symbol k
    std::vector<LineEntry> lines;

    friend bool operator==(const FunctionDebugInfo&, const FunctionDebugInfo&) = default;
};

// A global initialiser's code: words codeStart up to codeEnd of function 1.
struct GlobalInit {
    std::uint32_t symbol = 0;
    std::uint32_t codeStart = 0;
    std::uint32_t codeEnd = 0;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    friend bool operator==(const GlobalInit&, const GlobalInit&) = default;
};

struct StringPosition {
    std::uint32_t index = 0; // the literal's number in the compiled strings
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    friend bool operator==(const StringPosition&, const StringPosition&) = default;
};

struct DebugInfo {
    std::int32_t version = 1;
    std::vector<VariableDebugInfo> globals;    // entry i is symbol i of function 1
    std::vector<VariableDebugInfo> objectVars; // from symbol 1 of function 0
    std::vector<FunctionDebugInfo> functions;  // in the order of the definitions
    std::vector<GlobalInit> globalInits;       // in source order
    std::vector<StringPosition> strings;       // in the order the compiler meets them
    bool embeddedSource = false;

    // The first function record named exactly `name`, or null (a linear walk).
    const FunctionDebugInfo* findFunction(std::string_view name) const;

    friend bool operator==(const DebugInfo&, const DebugInfo&) = default;
};

// The code of the first of types 0 to 5 named exactly `name`; 1 (int) for any
// other name, "?" included.
std::uint8_t typeFromName(std::string_view name);

// The JSON text: plain ASCII, no spaces, line feeds between list entries.
std::string writeDebugInfo(const DebugInfo& info);

// None when the text is no debug information: not JSON, not an object, more
// than whitespace after it, or a "functions" entry that is no object. Any
// other shortcoming is met with defaults. Nesting deeper than 64 levels fails.
std::optional<DebugInfo> readDebugInfo(std::string_view text);

} // namespace qor::script
