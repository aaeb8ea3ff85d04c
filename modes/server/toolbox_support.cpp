#include "modes/server/toolbox_support.h"

#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "qor/things/thing_db.h"
#include "server/world/server_object.h"

#include <cmath>

namespace qor::modes::script {

std::string_view typeNameOf(const qor::things::ThingDb& things, const qor::server::ServerObject& thing) {
    if (thing.typeId == 0 || thing.typeId > things.types.size())
        return {};
    return things.types[thing.typeId - 1U].name;
}

const qor::things::ThingDb& checkThings(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    if (!mode.host || mode.host->simulation().things.types.empty())
        ::luaL_argerror(L, 1, "no things");
    return mode.host->simulation().things;
}

void LoopSafepoints::step() {
    if ((++count_ & 255U) == 0)
        luau::passSafepoint(L_);
}

std::uint32_t idOfNumber(double number) {
    if (!(number >= 1 && number < 4294967296.0))
        return 0;
    return static_cast<std::uint32_t>(std::trunc(number));
}

IdList::IdList(lua_State* L, int arg) {
    size_ = static_cast<std::size_t>(checkIdList(L, arg, false));
    const bool frozen = luau::pushReadonlyContents(L, arg);
    const int list = frozen ? lua_gettop(L) : arg;
    if (size_ > kInline)
        heap_.resize(size_);
    LoopSafepoints safepoints(L);
    for (std::size_t i = 0; i < size_; ++i) {
        lua_rawgeti(L, list, static_cast<int>(i + 1));
        const std::uint32_t id = idOfNumber(lua_tonumber(L, -1));
        lua_pop(L, 1);
        (size_ <= kInline ? inline_[i] : heap_[i]) = id;
        safepoints.step();
    }
    if (frozen)
        lua_pop(L, 1);
}

void pushIdList(lua_State* L, const std::vector<std::uint32_t>& ids) {
    lua_createtable(L, static_cast<int>(ids.size()), 0);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        lua_pushnumber(L, ids[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

} // namespace qor::modes::script
