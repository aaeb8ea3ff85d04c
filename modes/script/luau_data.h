// The built-in modes' tuning data: a Luau module that returns one table of
// plain values, read in a fresh capped VM into a tree that no longer needs
// the VM, with typed access whose faults name their exact place in the data
// (rules[3].gold, then what it is and what was wanted).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes {

struct LuauData {
    enum Kind : std::uint8_t { Nil = 0, Boolean = 1, Number = 2, String = 3, Table = 4 };

    Kind kind = Nil;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<LuauData> items;                         // a table's list part, keys 1 to n in order
    std::map<std::string, LuauData, std::less<>> fields; // a table's string-keyed part
    // Where the value sits, for messages: empty for the returned value, else
    // built from its parents' (a field adds ".key", a list item "[i]").
    std::string path;

    // Each throws std::runtime_error naming the place when the kind differs.
    void expect(Kind asked) const;
    bool asBool() const;
    double asNumber() const;
    // The number rounded to the nearest float, ties to even, whatever the
    // thread's rounding mode.
    float asFloat() const;
    std::int32_t asInt() const;     // a whole number in an int's range
    std::uint32_t asUint32() const; // a whole number from 0 to 2^32 - 1
    const std::string& asString() const;
    std::size_t size() const;
    const std::vector<LuauData>& list() const;
    const std::map<std::string, LuauData, std::less<>>& namedFields() const;
    const LuauData* find(std::string_view name) const;
    const LuauData& field(std::string_view name) const;
    const LuauData& item(std::size_t index) const; // 0-based
    void expectSize(std::size_t n) const;

    // The place in messages: the path, or "the data" for the returned value.
    std::string place() const;
};

// "nil", "a boolean", "a number", "a string", "a table"; "?" for anything else.
const char* kindName(LuauData::Kind kind);

// Runs the module in a VM of its own (16 MiB, 4000000 checks, 2000 ms) under
// round-to-nearest, the calling thread's mode restored on every way out, and
// converts what it returns: at most 16 levels of tables and 65536 values,
// list keys from 1 to 65536 without holes. Throws std::runtime_error with the
// VM's text or the place of the fault.
LuauData readLuauData(std::string_view name, std::string_view source);

// The built-in source of that package and path, read as "package/path".
LuauData readBuiltinData(std::string_view package, std::string_view path);

} // namespace qor::modes
