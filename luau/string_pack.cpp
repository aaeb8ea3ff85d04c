// string.pack, string.unpack and string.packsize: values to and from binary
// strings by a format of option letters. Every read is bounds-checked against
// the data string; every size against the largest string a script may build.
#include "luau/libraries.h"

#include <algorithm>
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qor::luau {

namespace {

constexpr int kMaxIntSize = 16;
constexpr int kNativeAlign = 8;
constexpr std::size_t kMaxPackedSize = std::size_t{1} << 30;

enum class Option { Int, Uint, Float, Double, FixedString, LengthString, ZeroString, Padding, PadAlign, Nop };

struct Header {
    lua_State* L;
    bool little = true;
    int maxAlign = 1;
    std::size_t options = 0; // read so far, for the budget
};

// A format's options are read one at a time, a few loop turns' worth of
// work each, whatever they ask for: charged in batches as the safepoints a
// loop taking as long would pass, so that a long format of options that
// take no argument (spaces, padding, packsize's sizes) meets the budget
// while it is read.
constexpr std::size_t kOptionsPerCharge = 1024;
constexpr std::size_t kSafepointsPerOption = 2;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A size written in the format; one with more digits than an int holds is
// refused rather than read in part.
int readNumber(lua_State* L, const char*& fmt, int fallback) {
    if (!isDigit(*fmt))
        return fallback;
    long long a = 0;
    do {
        a = a * 10 + (*fmt++ - '0');
    } while (isDigit(*fmt) && a <= (INT32_MAX - 9) / 10);
    if (isDigit(*fmt))
        luaL_error(L, "size specifier is too large");
    return static_cast<int>(a);
}

int readIntSize(Header& h, const char*& fmt, int fallback) {
    int size = readNumber(h.L, fmt, fallback);
    if (size > kMaxIntSize || size <= 0)
        luaL_error(h.L, "integral size (%d) out of limits [1,%d]", size, kMaxIntSize);
    return size;
}

Option readOption(Header& h, const char*& fmt, int& size) {
    char c = *fmt++;
    size = 0;
    switch (c) {
        case 'b':
            size = 1;
            return Option::Int;
        case 'B':
            size = 1;
            return Option::Uint;
        case 'h':
            size = 2;
            return Option::Int;
        case 'H':
            size = 2;
            return Option::Uint;
        case 'l':
        case 'j':
            size = 8;
            return Option::Int;
        case 'L':
        case 'J':
        case 'T':
            size = 8;
            return Option::Uint;
        case 'f':
            size = 4;
            return Option::Float;
        case 'd':
        case 'n':
            size = 8;
            return Option::Double;
        case 'i':
            size = readIntSize(h, fmt, 4);
            return Option::Int;
        case 'I':
            size = readIntSize(h, fmt, 4);
            return Option::Uint;
        case 's':
            size = readIntSize(h, fmt, 8);
            return Option::LengthString;
        case 'c':
            size = readNumber(h.L, fmt, -1);
            if (size == -1)
                luaL_error(h.L, "missing size for format option 'c'");
            return Option::FixedString;
        case 'z':
            return Option::ZeroString;
        case 'x':
            size = 1;
            return Option::Padding;
        case 'X':
            return Option::PadAlign;
        case ' ':
            return Option::Nop;
        case '<':
        case '=':
            h.little = true;
            return Option::Nop;
        case '>':
            h.little = false;
            return Option::Nop;
        case '!':
            h.maxAlign = readIntSize(h, fmt, kNativeAlign);
            return Option::Nop;
        default:
            luaL_error(h.L, "invalid format option '%c'", c);
            return Option::Nop;
    }
}

// The next option with its size and the padding that aligns it at total.
Option readDetails(Header& h, std::size_t total, const char*& fmt, int& size, int& pad) {
    if (++h.options % kOptionsPerCharge == 0)
        luaJIT_safepoints(h.L, kOptionsPerCharge * kSafepointsPerOption);
    Option opt = readOption(h, fmt, size);
    int align = size;
    if (opt == Option::PadAlign) {
        if (*fmt == 0)
            luaL_argerror(h.L, 1, "invalid next option for option 'X'");
        Option next = readOption(h, fmt, align);
        if (next == Option::FixedString || align == 0)
            luaL_argerror(h.L, 1, "invalid next option for option 'X'");
    }
    pad = 0;
    if (align > 1 && (opt == Option::Int || opt == Option::Uint || opt == Option::Float || opt == Option::Double ||
                      opt == Option::PadAlign)) {
        if (align > h.maxAlign)
            align = h.maxAlign;
        if ((align & (align - 1)) != 0)
            luaL_argerror(h.L, 1, "format asks for alignment not power of 2");
        pad = static_cast<int>((align - (total & (align - 1))) & (align - 1));
    }
    return opt;
}

// The packed result grows in a Lua buffer, so that its memory counts against
// the state's cap as it grows.
class Packer {
public:
    explicit Packer(lua_State* L) { luaL_buffinit(L, &b_); }

    std::size_t size() const { return size_; }

    void add(const void* p, std::size_t n) {
        luaL_addlstring(&b_, static_cast<const char*>(p), n);
        size_ += n;
    }

    void zeros(std::size_t n) {
        static constexpr char kZeros[256] = {};
        while (n > 0) {
            std::size_t chunk = n < sizeof(kZeros) ? n : sizeof(kZeros);
            add(kZeros, chunk);
            n -= chunk;
        }
    }

    void integer(std::uint64_t v, bool little, int size, bool negative) {
        unsigned char bytes[kMaxIntSize];
        for (int i = 0; i < size; ++i) {
            bytes[little ? i : size - 1 - i] =
                i < 8 ? static_cast<unsigned char>(v >> (8 * i)) : static_cast<unsigned char>(negative ? 0xFF : 0);
        }
        add(bytes, static_cast<std::size_t>(size));
    }

    void ordered(const void* p, int size, bool little) {
        unsigned char bytes[8];
        const auto* from = static_cast<const unsigned char*>(p);
        for (int i = 0; i < size; ++i)
            bytes[i] = from[little ? i : size - 1 - i];
        add(bytes, static_cast<std::size_t>(size));
    }

    void finish() { luaL_pushresult(&b_); }

private:
    luaL_Buffer b_;
    std::size_t size_ = 0;
};

void checkTotal(lua_State* L, std::size_t total, std::size_t more) {
    if (more > kMaxPackedSize || total > kMaxPackedSize - more)
        luaL_error(L, "format result too large");
}

int strPack(lua_State* L) {
    Header h{L};
    const char* fmt = luaL_checkstring(L, 1);
    int args = lua_gettop(L);
    Packer out(L);
    int arg = 1;
    // The buffer keeps its chunks on the stack above the arguments; arguments
    // are read by index, and a missing one is reported as missing.
    auto argument = [&](int i, const char* expected) {
        if (i > args)
            luaL_error(L, "missing argument #%d to 'pack' (%s expected)", i, expected);
        return i;
    };
    while (*fmt) {
        int size = 0, pad = 0;
        Option opt = readDetails(h, out.size(), fmt, size, pad);
        checkTotal(L, out.size(), static_cast<std::size_t>(size) + static_cast<std::size_t>(pad));
        out.zeros(static_cast<std::size_t>(pad));
        ++arg;
        switch (opt) {
            case Option::Int: {
                double d = luaL_checknumber(L, argument(arg, "number"));
                luaL_argcheck(L, d >= -9223372036854775808.0 && d < 9223372036854775808.0, arg, "integer overflow");
                auto n = static_cast<long long>(d);
                if (size < 8) {
                    long long lim = 1LL << (size * 8 - 1);
                    luaL_argcheck(L, -lim <= n && n < lim, arg, "integer overflow");
                }
                out.integer(static_cast<std::uint64_t>(n), h.little, size, n < 0);
                break;
            }
            case Option::Uint: {
                double d = luaL_checknumber(L, argument(arg, "number"));
                luaL_argcheck(L, d >= -9223372036854775808.0 && d < 18446744073709551616.0, arg, "unsigned overflow");
                auto n = d < 0 ? static_cast<unsigned long long>(static_cast<long long>(d))
                               : static_cast<unsigned long long>(d);
                if (size < 8)
                    luaL_argcheck(L, n < (1ULL << (size * 8)), arg, "unsigned overflow");
                out.integer(n, h.little, size, false);
                break;
            }
            case Option::Float: {
                auto f = static_cast<float>(luaL_checknumber(L, argument(arg, "number")));
                out.ordered(&f, 4, h.little);
                break;
            }
            case Option::Double: {
                double d = luaL_checknumber(L, argument(arg, "number"));
                out.ordered(&d, 8, h.little);
                break;
            }
            case Option::FixedString: {
                std::size_t len = 0;
                const char* s = luaL_checklstring(L, argument(arg, "string"), &len);
                luaL_argcheck(L, len <= static_cast<std::size_t>(size), arg, "string longer than given size");
                out.add(s, len);
                out.zeros(static_cast<std::size_t>(size) - len);
                break;
            }
            case Option::LengthString: {
                std::size_t len = 0;
                const char* s = luaL_checklstring(L, argument(arg, "string"), &len);
                luaL_argcheck(L, size >= 8 || len < (std::size_t{1} << (size * 8)), arg,
                              "string length does not fit in given size");
                checkTotal(L, out.size(), len + static_cast<std::size_t>(size));
                out.integer(len, h.little, size, false);
                out.add(s, len);
                break;
            }
            case Option::ZeroString: {
                std::size_t len = 0;
                const char* s = luaL_checklstring(L, argument(arg, "string"), &len);
                luaL_argcheck(L, std::strlen(s) == len, arg, "string contains zeros");
                checkTotal(L, out.size(), len + 1);
                out.add(s, len);
                out.zeros(1);
                break;
            }
            case Option::Padding:
                out.zeros(1);
                [[fallthrough]];
            case Option::PadAlign:
            case Option::Nop:
                --arg;
                break;
        }
    }
    out.finish();
    return 1;
}

int strPackSize(lua_State* L) {
    Header h{L};
    const char* fmt = luaL_checkstring(L, 1);
    std::size_t total = 0;
    while (*fmt) {
        int size = 0, pad = 0;
        Option opt = readDetails(h, total, fmt, size, pad);
        luaL_argcheck(L, opt != Option::LengthString && opt != Option::ZeroString, 1, "variable-length format");
        std::size_t more = static_cast<std::size_t>(size) + static_cast<std::size_t>(pad);
        luaL_argcheck(L, more <= kMaxPackedSize && total <= kMaxPackedSize - more, 1, "format result too large");
        total += more;
    }
    lua_pushnumber(L, static_cast<double>(total));
    return 1;
}

std::uint64_t unpackInt(lua_State* L, const unsigned char* p, bool little, int size, bool isSigned) {
    std::uint64_t v = 0;
    int limit = size <= 8 ? size : 8;
    for (int i = limit - 1; i >= 0; --i)
        v = (v << 8) | p[little ? i : size - 1 - i];
    if (size < 8) {
        if (isSigned) {
            std::uint64_t mask = std::uint64_t{1} << (size * 8 - 1);
            v = (v ^ mask) - mask;
        }
    } else if (size > 8) {
        // The bytes past the eighth must only extend the sign.
        unsigned char fill = !isSigned || static_cast<std::int64_t>(v) >= 0 ? 0 : 0xFF;
        for (int i = limit; i < size; ++i)
            if (p[little ? i : size - 1 - i] != fill)
                luaL_error(L, "%d-byte integer does not fit into Lua Integer", size);
    }
    return v;
}

int strUnpack(lua_State* L) {
    Header h{L};
    const char* fmt = luaL_checkstring(L, 1);
    std::size_t len = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 2, &len));
    double init = luaL_optnumber(L, 3, 1);
    // Position 0, and a negative one reaching before the start, read from
    // the first byte.
    if (init < 0)
        init = std::max(static_cast<double>(len) + init + 1, 1.0);
    else if (init == 0)
        init = 1;
    luaL_argcheck(L, init >= 1 && init - 1 <= static_cast<double>(len), 3, "initial position out of string");
    auto pos = static_cast<std::size_t>(init) - 1;
    int results = 0;
    while (*fmt) {
        int size = 0, pad = 0;
        Option opt = readDetails(h, pos, fmt, size, pad);
        if (static_cast<std::size_t>(pad) + static_cast<std::size_t>(size) > len - pos)
            luaL_argerror(L, 2, "data string too short");
        pos += static_cast<std::size_t>(pad);
        luaL_checkstack(L, 2, "too many results");
        ++results;
        switch (opt) {
            case Option::Int:
                lua_pushnumber(
                    L, static_cast<double>(static_cast<std::int64_t>(unpackInt(L, data + pos, h.little, size, true))));
                break;
            case Option::Uint:
                lua_pushnumber(L, static_cast<double>(unpackInt(L, data + pos, h.little, size, false)));
                break;
            case Option::Float: {
                unsigned char b[4];
                for (int i = 0; i < 4; ++i)
                    b[i] = data[pos + static_cast<std::size_t>(h.little ? i : 3 - i)];
                float f;
                std::memcpy(&f, b, 4);
                lua_pushnumber(L, f);
                break;
            }
            case Option::Double: {
                unsigned char b[8];
                for (int i = 0; i < 8; ++i)
                    b[i] = data[pos + static_cast<std::size_t>(h.little ? i : 7 - i)];
                double d;
                std::memcpy(&d, b, 8);
                lua_pushnumber(L, d);
                break;
            }
            case Option::FixedString:
                lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), static_cast<std::size_t>(size));
                break;
            case Option::LengthString: {
                std::uint64_t n = unpackInt(L, data + pos, h.little, size, false);
                luaL_argcheck(L, n <= len - pos - static_cast<std::size_t>(size), 2, "data string too short");
                lua_pushlstring(L, reinterpret_cast<const char*>(data + pos + size), static_cast<std::size_t>(n));
                pos += static_cast<std::size_t>(n);
                break;
            }
            case Option::ZeroString: {
                const void* end = std::memchr(data + pos, 0, len - pos);
                luaL_argcheck(L, end != nullptr, 2, "unfinished string for format 'z'");
                std::size_t n = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - (data + pos));
                lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), n);
                pos += n + 1;
                break;
            }
            case Option::PadAlign:
            case Option::Padding:
            case Option::Nop:
                --results;
                break;
        }
        pos += static_cast<std::size_t>(size);
    }
    lua_pushnumber(L, static_cast<double>(pos + 1));
    return results + 1;
}

} // namespace

void openStringPack(lua_State* L) {
    lua_getglobal(L, "string");
    const luaL_Reg functions[] = {
        {"pack", strPack},
        {"packsize", strPackSize},
        {"unpack", strUnpack},
        {nullptr, nullptr},
    };
    luaL_register(L, nullptr, functions);
    lua_pop(L, 1);
}

} // namespace qor::luau
