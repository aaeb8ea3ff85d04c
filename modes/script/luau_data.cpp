#include "modes/script/luau_data.h"

#include "modes/script/builtin_sources.h"
#include "modes/script/luau_vm.h"

#include "luau/libraries.h"
#include "luau/runtime.h"
#include "qor/core/rounding.h"

#include <lua.hpp>

#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace qor::modes {

namespace {

constexpr int kMaxDepth = 16;
constexpr std::size_t kMaxValues = 65536;
constexpr double kMaxListKey = 65536;

[[noreturn]] void fail(const std::string& text) {
    throw std::runtime_error(text);
}

// m shifted right by s, rounded to nearest with ties to even.
std::uint64_t shiftRounded(std::uint64_t m, int s) {
    if (s <= 0)
        return m;
    if (s >= 64)
        return 0;
    const std::uint64_t q = m >> s;
    const std::uint64_t rest = m & ((std::uint64_t{1} << s) - 1);
    const std::uint64_t half = std::uint64_t{1} << (s - 1);
    return rest > half || (rest == half && (q & 1)) ? q + 1 : q;
}

// The double's bits rounded to a float's, without the processor's mode.
float nearestFloat(double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const std::uint32_t sign = static_cast<std::uint32_t>(bits >> 63) << 31;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF)
        return std::bit_cast<float>(sign | (mantissa != 0 ? 0x7FC00000u : 0x7F800000u));
    if (exponent == 0) // zero, or a double subnormal: far below the float's range
        return std::bit_cast<float>(sign);
    const int e = exponent - 1023;
    if (e > 127)
        return std::bit_cast<float>(sign | 0x7F800000u);
    const std::uint64_t m = mantissa | (std::uint64_t{1} << 52);
    std::uint32_t out = 0;
    if (e >= -126) {
        // A carry out of the mantissa raises the exponent; past the largest
        // float it lands on infinity's bits.
        const std::uint64_t r = shiftRounded(m, 29);
        out = (static_cast<std::uint32_t>(e + 127) << 23) + static_cast<std::uint32_t>(r - (std::uint64_t{1} << 23));
    } else {
        // Subnormal: units of 2^-149; a carry makes the smallest normal.
        out = static_cast<std::uint32_t>(shiftRounded(m, 29 + (-126 - e)));
    }
    return std::bit_cast<float>(sign | out);
}

std::string childPath(const std::string& parent, std::string_view key) {
    if (parent.empty())
        return std::string(key);
    std::string out;
    out.reserve(parent.size() + 1 + key.size());
    out.append(parent).append(".").append(key);
    return out;
}

std::string keyText(double key) {
    char text[400];
    std::snprintf(text, sizeof text, "%f", key);
    return text;
}

class Converter {
public:
    explicit Converter(lua_State* L) : L_(L) {}

    LuauData convert(int idx, std::string path, int level) {
        if (++count_ > kMaxValues)
            fail("the data holds more than " + std::to_string(kMaxValues) + " values");
        LuauData out;
        out.path = std::move(path);
        switch (lua_type(L_, idx)) {
            case LUA_TNIL:
                out.kind = LuauData::Nil;
                break;
            case LUA_TBOOLEAN:
                out.kind = LuauData::Boolean;
                out.boolean = lua_toboolean(L_, idx) != 0;
                break;
            case LUA_TNUMBER:
                out.kind = LuauData::Number;
                out.number = lua_tonumber(L_, idx);
                break;
            case LUA_TSTRING: {
                out.kind = LuauData::String;
                std::size_t n = 0;
                const char* s = lua_tolstring(L_, idx, &n);
                out.text.assign(s, n);
                break;
            }
            case LUA_TTABLE:
                out.kind = LuauData::Table;
                table(out, idx, level);
                break;
            default: {
                const char* type = luau::isBuffer(L_, idx) ? "buffer" : luaL_typename(L_, idx);
                fail(out.place() + " is a " + type + ", not data");
            }
        }
        return out;
    }

private:
    void table(LuauData& out, int idx, int level) {
        if (level >= kMaxDepth)
            fail(out.place() + " is more than " + std::to_string(kMaxDepth) + " tables deep");
        if (!lua_checkstack(L_, 4))
            fail("the data's reader ran out of stack");
        if (idx < 0)
            idx = lua_gettop(L_) + idx + 1;
        // A read-only table reads as what it holds.
        luau::pushTableContents(L_, idx);
        const int contents = lua_gettop(L_);
        std::map<std::uint32_t, LuauData> listed;
        lua_pushnil(L_);
        while (lua_next(L_, contents) != 0) {
            const int value = lua_gettop(L_);
            if (lua_type(L_, -2) == LUA_TSTRING) {
                std::size_t n = 0;
                const char* k = lua_tolstring(L_, -2, &n);
                const std::string_view key(k, n);
                LuauData child = convert(value, childPath(out.path, key), level + 1);
                out.fields.insert_or_assign(std::string(key), std::move(child));
            } else if (lua_type(L_, -2) == LUA_TNUMBER) {
                const double key = lua_tonumber(L_, -2);
                if (!(key >= 1 && key <= kMaxListKey && key == std::floor(key)))
                    fail(out.place() + " has a number key that isn't a list's (" + keyText(key) + ")");
                const auto index = static_cast<std::uint32_t>(key);
                listed.insert_or_assign(index, convert(value, out.path + "[" + std::to_string(index) + "]", level + 1));
            } else {
                fail(out.place() + " has a key that's neither a string nor a number");
            }
            lua_pop(L_, 1);
        }
        lua_pop(L_, 1);
        out.items.reserve(listed.size());
        std::uint32_t expected = 1;
        for (auto& [index, child] : listed) {
            if (index != expected)
                fail(out.place() + "'s list has a hole at [" + std::to_string(expected) + "]");
            out.items.push_back(std::move(child));
            ++expected;
        }
    }

    lua_State* L_;
    std::size_t count_ = 0;
};

} // namespace

const char* kindName(LuauData::Kind kind) {
    switch (kind) {
        case LuauData::Nil:
            return "nil";
        case LuauData::Boolean:
            return "a boolean";
        case LuauData::Number:
            return "a number";
        case LuauData::String:
            return "a string";
        case LuauData::Table:
            return "a table";
    }
    return "?";
}

std::string LuauData::place() const {
    return path.empty() ? std::string("the data") : path;
}

void LuauData::expect(Kind asked) const {
    if (kind != asked)
        fail(place() + " is " + kindName(kind) + ", not " + kindName(asked));
}

bool LuauData::asBool() const {
    expect(Boolean);
    return boolean;
}

double LuauData::asNumber() const {
    expect(Number);
    return number;
}

float LuauData::asFloat() const {
    expect(Number);
    return nearestFloat(number);
}

std::int32_t LuauData::asInt() const {
    expect(Number);
    if (!(number >= -2147483648.0 && number <= 2147483647.0 && number == std::floor(number)))
        fail(place() + " isn't a whole number in an int's range");
    return static_cast<std::int32_t>(number);
}

std::uint32_t LuauData::asUint32() const {
    expect(Number);
    if (!(number >= 0 && number <= 4294967295.0 && number == std::floor(number)))
        fail(place() + " isn't a whole number from 0 to 2^32 - 1");
    return static_cast<std::uint32_t>(number);
}

const std::string& LuauData::asString() const {
    expect(String);
    return text;
}

std::size_t LuauData::size() const {
    expect(Table);
    return items.size();
}

const std::vector<LuauData>& LuauData::list() const {
    expect(Table);
    return items;
}

const std::map<std::string, LuauData, std::less<>>& LuauData::namedFields() const {
    expect(Table);
    return fields;
}

const LuauData* LuauData::find(std::string_view name) const {
    expect(Table);
    auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

const LuauData& LuauData::field(std::string_view name) const {
    const LuauData* f = find(name);
    if (!f)
        fail(place() + " has no " + std::string(name));
    return *f;
}

const LuauData& LuauData::item(std::size_t index) const {
    expect(Table);
    if (index >= items.size())
        fail(place() + " has no [" + std::to_string(index + 1) + "] (its list has " + std::to_string(items.size()) +
             ")");
    return items[index];
}

void LuauData::expectSize(std::size_t n) const {
    expect(Table);
    if (items.size() != n)
        fail(path + " has " + std::to_string(items.size()) + ", not " + std::to_string(n));
}

LuauData readLuauData(std::string_view name, std::string_view source) {
    // A thread that runs the simulation may round toward zero; data reads as
    // written.
    const qor::RoundingScope nearest(false);
    script::LuauVm::Limits limits;
    limits.memoryBytes = 16u * 1024 * 1024;
    limits.maxChecks = 4000000;
    limits.budgetMs = 2000;
    limits.budgetAfterChecks = 0;
    limits.hardBudgetMs = 0;
    script::LuauVm vm(limits);
    std::string error;
    if (!vm.load(name, source, 1, error))
        throw std::runtime_error(error);
    try {
        Converter converter(vm.thread());
        return converter.convert(lua_gettop(vm.thread()), std::string(), 0);
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(name) + ": its data couldn't be read (" + e.what() + ")");
    }
}

LuauData readBuiltinData(std::string_view package, std::string_view path) {
    const std::optional<std::string_view> source = findBuiltinSource(package, path);
    if (!source)
        throw std::runtime_error(std::string(package) + "'s " + std::string(path) + " isn't built in");
    return readLuauData(std::string(package) + "/" + std::string(path), *source);
}

} // namespace qor::modes
