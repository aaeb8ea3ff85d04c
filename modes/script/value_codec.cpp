#include "modes/script/value_codec.h"

#include "modes/script/luau_vm.h"

#include "luau/libraries.h"
#include "luau/runtime.h"

#include <fmt/format.h>
#include <lua.hpp>

#include <cmath>
#include <cstring>

// From our LuaJIT: the sizes of a table's array and hash parts in one
// number, given the table's lua_topointer.
extern "C" std::uint64_t luaJIT_tabsizes(const void* table);

namespace qor::modes::script {

namespace {

enum Tag : std::uint8_t { kNil = 0, kFalse = 1, kTrue = 2, kNumber = 3, kString = 4, kTable = 5 };

constexpr std::size_t kMaxString = 65535;

// The encoder walks every table it meets each time it meets it, and a walk
// passes every slot of the table's parts (a large table holding little, met
// through thousands of references, took seconds): the slots walked are
// counted, and every so many the script's budget is asked.
constexpr std::uint64_t kSlotsPerBudgetLook = 65536;

std::uint64_t slotsOf(lua_State* L, int idx) {
    const std::uint64_t sizes = luaJIT_tabsizes(lua_topointer(L, idx));
    return (sizes >> 32) + (sizes & 0xFFFFFFFFu) + 1;
}

void putU16(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void putNumber(std::vector<std::uint8_t>& out, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    out.push_back(kNumber);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

std::string overBytes(const ValueLimits& limits) {
    return fmt::format("the value is over {} bytes", limits.maxBytes);
}

const char* typeName(lua_State* L, int idx) {
    if (luau::isBuffer(L, idx))
        return "buffer";
    return lua_typename(L, lua_type(L, idx));
}

class Encoder {
public:
    Encoder(lua_State* L, std::vector<std::uint8_t>& out, std::string& error, const ValueLimits& limits)
        : L_(L), out_(out), error_(error), limits_(limits) {}

    bool value(int idx, int depth) {
        if (out_.size() > limits_.maxBytes)
            return fail(overBytes(limits_));
        switch (lua_type(L_, idx)) {
            case LUA_TNIL:
                out_.push_back(kNil);
                return true;
            case LUA_TBOOLEAN:
                out_.push_back(lua_toboolean(L_, idx) ? kTrue : kFalse);
                return true;
            case LUA_TNUMBER:
                putNumber(out_, lua_tonumber(L_, idx));
                return true;
            case LUA_TSTRING: {
                std::size_t size = 0;
                const char* text = lua_tolstring(L_, idx, &size);
                if (size > kMaxString)
                    return fail("a string over 64 KB");
                out_.push_back(kString);
                putU16(out_, size);
                out_.insert(out_.end(), text, text + size);
                return true;
            }
            case LUA_TTABLE:
                return table(idx, depth);
            default:
                break;
        }
        return fail(fmt::format("a {} can't be sent", typeName(L_, idx)));
    }

private:
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }

    bool table(int idx, int depth) {
        if (depth >= limits_.maxDepth)
            return fail(fmt::format("tables nested over {} deep (or a cycle)", limits_.maxDepth));
        if (!lua_checkstack(L_, 4))
            return fail("tables nested too deep for the stack");
        // A read-only table keeps what it holds in a table of its own.
        const bool frozen = luau::pushReadonlyContents(L_, idx);
        const int walked = frozen ? lua_gettop(L_) : idx;
        slots_ += slotsOf(L_, walked);
        if (slots_ >= kSlotsPerBudgetLook) {
            slots_ = 0;
            if (LuauVm::budgetSpent(L_)) {
                if (frozen)
                    lua_pop(L_, 1);
                return fail(LuauVm::kBudgetSpentMessage);
            }
        }
        out_.push_back(kTable);
        const std::size_t countAt = out_.size();
        putU16(out_, 0);
        std::int64_t count = 0;
        bool ok = true;
        lua_pushnil(L_);
        while (lua_next(L_, walked)) {
            const int key = lua_gettop(L_) - 1;
            const int type = lua_type(L_, key);
            if (type != LUA_TSTRING && type != LUA_TNUMBER) {
                ok = fail("a table key that isn't a string or a number");
            } else if (++count > limits_.maxEntries) {
                ok = fail(fmt::format("a table of over {} entries", limits_.maxEntries));
            } else {
                ok = value(key, depth + 1) && value(key + 1, depth + 1);
            }
            if (!ok) {
                lua_pop(L_, 2);
                break;
            }
            lua_pop(L_, 1);
        }
        if (frozen)
            lua_pop(L_, 1);
        if (!ok)
            return false;
        out_[countAt] = static_cast<std::uint8_t>(count & 0xFF);
        out_[countAt + 1] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
        return true;
    }

    lua_State* L_;
    std::vector<std::uint8_t>& out_;
    std::string& error_;
    const ValueLimits& limits_;
    std::uint64_t slots_ = 0;
};

class Decoder {
public:
    Decoder(lua_State* L, const std::uint8_t* bytes, std::size_t count, const ValueLimits& limits)
        : L_(L), bytes_(bytes), count_(count), limits_(limits) {}

    bool value(int depth) {
        if (pos_ >= count_ || !lua_checkstack(L_, 4))
            return false;
        const std::uint8_t tag = bytes_[pos_++];
        switch (tag) {
            case kNil:
                lua_pushnil(L_);
                return true;
            case kFalse:
            case kTrue:
                lua_pushboolean(L_, tag == kTrue);
                return true;
            case kNumber: {
                if (count_ - pos_ < 8)
                    return false;
                std::uint64_t bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
                pos_ += 8;
                double number = 0;
                std::memcpy(&number, &bits, sizeof number);
                lua_pushnumber(L_, number);
                return true;
            }
            case kString: {
                std::size_t size = 0;
                if (!u16(size) || count_ - pos_ < size)
                    return false;
                lua_pushlstring(L_, reinterpret_cast<const char*>(bytes_ + pos_), size);
                pos_ += size;
                return true;
            }
            case kTable:
                return table(depth);
            default:
                return false;
        }
    }

    bool atEnd() const { return pos_ == count_; }

private:
    bool u16(std::size_t& value) {
        if (count_ - pos_ < 2)
            return false;
        value = static_cast<std::size_t>(bytes_[pos_]) | static_cast<std::size_t>(bytes_[pos_ + 1]) << 8;
        pos_ += 2;
        return true;
    }

    bool table(int depth) {
        std::size_t entries = 0;
        if (depth >= limits_.maxDepth || !u16(entries) ||
            entries > static_cast<std::size_t>(std::max(limits_.maxEntries, 0)))
            return false;
        lua_createtable(L_, 0, static_cast<int>(entries));
        const int table = lua_gettop(L_);
        for (std::size_t i = 0; i < entries; ++i) {
            if (!value(depth + 1)) {
                lua_settop(L_, table - 1);
                return false;
            }
            const int type = lua_type(L_, -1);
            if (type != LUA_TSTRING && (type != LUA_TNUMBER || std::isnan(lua_tonumber(L_, -1)))) {
                lua_settop(L_, table - 1);
                return false;
            }
            if (!value(depth + 1)) {
                lua_settop(L_, table - 1);
                return false;
            }
            lua_rawset(L_, table);
        }
        return true;
    }

    lua_State* L_;
    const std::uint8_t* bytes_;
    std::size_t count_;
    std::size_t pos_ = 0;
    const ValueLimits& limits_;
};

} // namespace

bool encodeValue(lua_State* L, int idx, std::vector<std::uint8_t>& out, std::string& error, const ValueLimits& limits) {
    if (idx < 0 && idx > LUA_REGISTRYINDEX)
        idx = lua_gettop(L) + idx + 1;
    const std::size_t start = out.size();
    const int top = lua_gettop(L);
    Encoder encoder(L, out, error, limits);
    bool ok = encoder.value(idx, 0);
    if (ok && out.size() - start > limits.maxBytes) {
        error = overBytes(limits);
        ok = false;
    }
    if (!ok)
        out.resize(start);
    lua_settop(L, top);
    return ok;
}

bool decodeValue(lua_State* L, const std::uint8_t* bytes, std::size_t count, const ValueLimits& limits) {
    const int top = lua_gettop(L);
    Decoder decoder(L, bytes, count, limits);
    if (decoder.value(0) && decoder.atEnd())
        return true;
    lua_settop(L, top);
    return false;
}

} // namespace qor::modes::script
