// The host options of a configure table (see configure_options.h).
#include "modes/server/configure_options.h"

#include "modes/server/generation.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"

#include <lua.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

namespace qor::modes::script {

namespace {

constexpr std::size_t kMostQuestMaps = 64;

class TableReader {
public:
    TableReader(lua_State* L, int index) : L_(L), top_(lua_gettop(L)), t_(index < 0 ? top_ + index + 1 : index) {}
    ~TableReader() { lua_settop(L_, top_); }
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    // Pushes the field; pop() puts the stack back.
    int field(const char* key) {
        lua_getfield(L_, t_, key);
        return lua_type(L_, -1);
    }
    void pop() { lua_settop(L_, top_); }

    std::optional<bool> readBool(const char* key) {
        const int type = field(key);
        std::optional<bool> out;
        if (type == LUA_TBOOLEAN)
            out = lua_toboolean(L_, -1) != 0;
        pop();
        if (type != LUA_TBOOLEAN && type != LUA_TNIL)
            throw std::runtime_error(std::string("configure's ") + key + " is true or false");
        return out;
    }

    // The text of a string or number at idx (a number as its text).
    std::string textAt(int idx) {
        lua_pushvalue(L_, idx);
        std::size_t size = 0;
        const char* text = lua_tolstring(L_, -1, &size);
        std::string out(text ? text : "", text ? size : 0);
        lua_pop(L_, 1);
        return out;
    }

    lua_State* L() const { return L_; }

private:
    lua_State* L_;
    int top_;
    int t_;
};

bool isTextOrNumber(int type) {
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

} // namespace

bool isConfigureMapName(std::string_view name) {
    return isSafeScriptName(name) && name.find('/') == std::string_view::npos;
}

void readConfigureOptions(lua_State* L, int index, qor::server::GameHost::Options& options,
                          const Generation& generation, std::string_view startingMap) {
    TableReader table(L, index);
    if (table.readBool("quest").value_or(false)) {
        options.quest = true;
        // The quest's own switches start off; forceClass below may set one.
        options.questScreens = 0;
        options.characterSaving = 0;
        options.forceClass = 0;
        options.forcedClass = 0;
        options.questMaps.clear();
        if (!startingMap.empty())
            options.questMaps.emplace_back(startingMap);
        if (table.readBool("questScreens").value_or(false))
            options.questScreens = 1;
        const int mapsType = table.field("questMaps");
        if (mapsType == LUA_TTABLE && luau::pushTableContents(L, -1)) {
            const int list = lua_gettop(L);
            const std::size_t n = std::min<std::size_t>(lua_objlen(L, list), kMostQuestMaps);
            for (std::size_t i = 1; i <= n; ++i) {
                lua_rawgeti(L, list, static_cast<int>(i));
                std::string name = isTextOrNumber(lua_type(L, -1)) ? table.textAt(-1) : std::string();
                lua_pop(L, 1);
                if (const std::optional<std::string> generated = generation.mapNameOf(name))
                    name = *generated;
                // Each name is read from the maps folder: only a map's own
                // name is taken.
                if (!isConfigureMapName(name))
                    throw std::runtime_error("configure's questMaps lists maps' names or tags");
                options.questMaps.push_back(std::move(name));
            }
        } else if (mapsType != LUA_TNIL) {
            throw std::runtime_error("configure's questMaps is a list");
        }
        table.pop();
        if (isTextOrNumber(table.field("forceClass"))) {
            const std::string text = table.textAt(-1);
            static constexpr const char* kClasses[] = {"warrior", "wizard", "conjurer"};
            const auto it = std::find(std::begin(kClasses), std::end(kClasses), text);
            if (it == std::end(kClasses))
                throw std::runtime_error("configure's forceClass is warrior, wizard or conjurer");
            options.forceClass = 1;
            options.forcedClass = static_cast<std::uint8_t>(it - std::begin(kClasses));
        }
        table.pop();
    }
    if (const auto on = table.readBool("multiclass"))
        options.multiclass = *on;
    if (const auto on = table.readBool("monstersAlert"))
        options.monstersAlert = *on;
    if (const auto on = table.readBool("keepThingsOnDeath"))
        options.keepThingsOnDeath = *on;
    if (const auto on = table.readBool("bookIsTheMod"))
        options.bookIsTheMod = *on;
    if (isTextOrNumber(table.field("serverName"))) {
        const std::string name = table.textAt(-1);
        // The name reaches game listings: no control bytes.
        const bool printable =
            std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        if (name.empty() || name.size() > 15 || !printable)
            throw std::runtime_error("configure's serverName is 1-15 letters");
        options.gameName = name;
    }
    table.pop();
}

} // namespace qor::modes::script
