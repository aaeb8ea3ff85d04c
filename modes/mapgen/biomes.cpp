#include "modes/mapgen/biomes.h"

#include "modes/mapgen/gen_vm.h"

#include "luau/runtime.h"

#include <lua.hpp>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace qor::mapgen {

namespace {

using modes::script::GenVm;

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw std::runtime_error("mapgen's biomes: " + path + " " + what);
}

// Reads the plain data on a Luau stack into the table, each value checked
// for presence and kind as it is read, its path kept for the error.
class Reader {
public:
    Reader(lua_State* L, BiomeTable& table) : L_(L), table_(table) {}

    // Pushes field name of the table at t; fails unless of the type.
    void field(int t, const char* name, int type, const std::string& path, const char* kind) {
        lua_pushstring(L_, name);
        lua_rawget(L_, t);
        if (lua_type(L_, -1) != type)
            fail(path, lua_isnil(L_, -1) ? std::string("is missing") : std::string("should be ") + kind);
    }
    std::string_view string(int t, const char* name, const std::string& path) {
        field(t, name, LUA_TSTRING, path, "a string");
        std::size_t n = 0;
        const char* s = lua_tolstring(L_, -1, &n);
        table_.strings.emplace_back(s, n);
        lua_pop(L_, 1);
        return table_.strings.back();
    }
    void boolean(int t, const char* name, const std::string& path) {
        field(t, name, LUA_TBOOLEAN, path, "a boolean");
        lua_pop(L_, 1);
    }
    double whole(int t, const char* name, const std::string& path, double lo, double hi) {
        field(t, name, LUA_TNUMBER, path, "a whole number");
        const double v = lua_tonumber(L_, -1);
        lua_pop(L_, 1);
        if (!(v >= lo && v <= hi) || std::floor(v) != v)
            fail(path, "should be a whole number from " + std::to_string(static_cast<long long>(lo)) + " to " +
                           std::to_string(static_cast<long long>(hi)));
        return v;
    }
    // Pushes the list's contents (read-only tables too); its length.
    int list(int t, const char* name, const std::string& path) {
        field(t, name, LUA_TTABLE, path, "a list");
        luau::pushTableContents(L_, -1);
        lua_remove(L_, -2);
        return static_cast<int>(lua_objlen(L_, -1));
    }
    std::vector<std::string_view> strings(int t, const char* name, const std::string& path) {
        const int n = list(t, name, path);
        const int l = lua_gettop(L_);
        std::vector<std::string_view> out;
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L_, l, i);
            const std::string itemPath = path + "[" + std::to_string(i) + "]";
            if (lua_type(L_, -1) != LUA_TSTRING)
                fail(itemPath, "should be a string");
            std::size_t len = 0;
            const char* s = lua_tolstring(L_, -1, &len);
            table_.strings.emplace_back(s, len);
            out.push_back(table_.strings.back());
            lua_pop(L_, 1);
        }
        lua_pop(L_, 1);
        return out;
    }

private:
    lua_State* L_;
    BiomeTable& table_;
};

template <std::size_t N>
std::uint8_t knownName(std::string_view value, const std::array<std::string_view, N>& names, const std::string& path) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == value)
            return static_cast<std::uint8_t>(i);
    fail(path, "is no known name (" + std::string(value) + ")");
}

void readTable(lua_State* L, BiomeTable& table) {
    Reader r(L, table);
    if (!lua_istable(L, -1))
        fail("the module's value", "should be a table");
    luau::pushTableContents(L, -1);
    const int root = lua_gettop(L);
    const int n = r.list(root, "biomes", "biomes");
    const int list = lua_gettop(L);
    constexpr double kInt = 2147483647.0;
    for (int i = 1; i <= n; ++i) {
        const std::string at = "biomes[" + std::to_string(i) + "]";
        lua_rawgeti(L, list, i);
        if (!lua_istable(L, -1))
            fail(at, "should be a table");
        luau::pushTableContents(L, -1);
        const int b = lua_gettop(L);
        auto p = [&](const char* name) { return at + "." + name; };
        Biome biome;
        biome.name = r.string(b, "name", p("name"));
        biome.title = r.string(b, "title", p("title"));
        r.string(b, "wallSet", p("wallSet"));
        r.string(b, "floor", p("floor"));
        r.strings(b, "patches", p("patches"));
        r.string(b, "path", p("path"));
        r.boolean(b, "blend", p("blend"));
        r.string(b, "edgeMask", p("edgeMask"));
        r.whole(b, "ambient", p("ambient"), 0, 4294967295.0);
        for (const char* name : {"large", "medium", "small", "wall"})
            r.strings(b, name, p(name));
        for (const char* name : {"largeEvery", "mediumEvery", "smallEvery", "wallEvery"})
            r.whole(b, name, p(name), -kInt - 1, kInt);
        biome.weight = static_cast<std::int32_t>(r.whole(b, "weight", p("weight"), -kInt - 1, kInt));
        biome.climate = static_cast<Climate>(knownName(r.string(b, "climate", p("climate")),
                                                       std::array<std::string_view, 3>{"Mild", "Freezing", "Scorching"},
                                                       p("climate")));
        biome.style = static_cast<RoomStyle>(knownName(
            r.string(b, "style", p("style")), std::array<std::string_view, 3>{"Built", "Natural", "Open"}, p("style")));
        biome.chests = r.strings(b, "chests", p("chests"));
        table.biomes.push_back(std::move(biome));
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    table.harmingFloors = r.strings(root, "harmingFloors", "harmingFloors");
    lua_pop(L, 1);
}

// Runs the data module in a generator VM of its own and reads what it
// returns. The module is named "biomes" among the built-in ones; a text of
// another is given as a module of its own.
void load(BiomeTable& table, const std::string* source) {
    std::map<std::string, std::string, std::less<>> sources{
        {"biomesdata", source ? "return {get = function() return require(\"biomestext\") end}"
                              : "return {get = function() return require(\"biomes\") end}"}};
    if (source)
        sources.emplace("biomestext", *source);
    std::string error;
    auto modules = modes::script::makeGenModules(sources, "qor", error);
    if (!modules)
        throw std::runtime_error("mapgen's biomes: " + error);
    auto vm = GenVm::create(modules, GenVm::Limits{});
    vm->run("biomesdata", "get", nullptr, 1, [&](lua_State* L) { readTable(L, table); });
}

} // namespace

void loadBiomes(BiomeTable& table) {
    load(table, nullptr);
}

void loadBiomesFrom(BiomeTable& table, std::string_view source) {
    const std::string text(source);
    load(table, &text);
}

const BiomeTable& biomeTable() {
    // Made once; a failed load leaves nothing and the next call tries again.
    static std::mutex mutex;
    static std::unique_ptr<const BiomeTable> table;
    const std::lock_guard lock(mutex);
    if (!table) {
        auto made = std::make_unique<BiomeTable>();
        loadBiomes(*made);
        table = std::move(made);
    }
    return *table;
}

std::span<const Biome> allBiomes() {
    return biomeTable().biomes;
}

const Biome* findBiome(std::string_view name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (const Biome& b : biomeTable().biomes) {
        if (b.name.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = lower(b.name[i]) == lower(name[i]);
        if (same)
            return &b;
    }
    return nullptr;
}

bool isHarmingFloor(std::string_view floor) {
    for (const std::string_view h : biomeTable().harmingFloors)
        if (h == floor)
            return true;
    return false;
}

} // namespace qor::mapgen
