#pragma once
// Small builders for the compiled-script tests: object files byte by byte and
// programs function by function.

#include "script/program.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qor::script::test {

// Appends the object file's fields by hand, to build damaged files.
struct FileBuilder {
    std::vector<std::uint8_t> bytes;

    FileBuilder& tag(std::string_view t) {
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
    FileBuilder& u32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        return *this;
    }
    FileBuilder& text(std::string_view s) { return u32(static_cast<std::uint32_t>(s.size())).tag(s); }
    FileBuilder& words(std::initializer_list<std::uint32_t> ws) {
        for (std::uint32_t w : ws)
            u32(w);
        return *this;
    }
    // "FUNC" name result args "SYMB" count unused sizes... "DATA" bytes code...
    FileBuilder& function(std::string_view name, std::vector<std::uint32_t> storedSizes,
                          std::vector<std::uint32_t> code, std::uint32_t result = 0, std::uint32_t args = 0) {
        tag("FUNC").text(name).u32(result).u32(args).tag("SYMB").u32(static_cast<std::uint32_t>(storedSizes.size()));
        u32(0);
        for (std::uint32_t s : storedSizes)
            u32(s);
        tag("DATA").u32(static_cast<std::uint32_t>(code.size() * 4));
        for (std::uint32_t w : code)
            u32(w);
        return *this;
    }
    std::size_t size() const { return bytes.size(); }
};

// A function with its derived fields filled in as the reader fills them.
inline ScriptFunction makeFunction(std::string name, std::vector<std::uint32_t> sizes,
                                   std::vector<std::uint32_t> code = {}) {
    ScriptFunction f;
    f.name = std::move(name);
    f.symbolSizes = std::move(sizes);
    std::uint32_t sum = 0;
    for (std::uint32_t s : f.symbolSizes) {
        f.symbolOffsets.push_back(sum);
        sum += s;
    }
    f.localWords = sum;
    f.code = std::move(code);
    return f;
}

// GLOBAL (object variables: the placeholder plus objectVars more) and GLOBAL
// (globals) first, then the given functions.
inline Program makeProgram(std::vector<std::string> strings, std::uint32_t objectVars, std::uint32_t globals,
                           std::vector<ScriptFunction> rest = {}) {
    Program p;
    p.strings = std::move(strings);
    std::vector<std::uint32_t> objectSizes(1 + objectVars, 1);
    objectSizes[0] = 0;
    p.functions.push_back(makeFunction("GLOBAL", objectSizes, {72}));
    p.functions.push_back(makeFunction("GLOBAL", std::vector<std::uint32_t>(globals, 1), {72}));
    for (ScriptFunction& f : rest)
        p.functions.push_back(std::move(f));
    return p;
}

} // namespace qor::script::test
