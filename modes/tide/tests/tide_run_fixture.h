#pragma once

// A Tide director on a small real host, its run going in the arena, with
// runners for players, its records kept in memory and a way to have a rule
// answered by a stand-in (a failing one, or one that shows its arguments).

#include "modes/tide/tide_director.h"

#include "modes/common/tests/watcher_fixture.h"
#include "modes/records/tide_records.h"
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/tide/tests/tide_script_fixture.h"
#include "modes/tide/tide_record_table.h"
#include "modes/tide/tide_rules.h"

#include "luau/runtime.h"
#include "qor/strings/text_conversion.h"
#include "server/world/text_messages.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::server::test {

// A stored record's line as the lobby's board shows it: the shared script's
// recordLine, the same function the board's script calls.
inline std::string recordLine(const TideRecord& record) {
    qor::modes::script::ScriptedMode& script = staticScript();
    std::string line;
    const bool ok = script.callNamed(
        "recordLine", 1,
        [&record](lua_State* L) {
            pushTideRecord(L, record);
            return 1;
        },
        [&line](lua_State* L) {
            std::size_t n = 0;
            const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
            line.assign(s ? s : "", n);
        });
    if (!ok) {
        const auto& errors = script.errors();
        throw std::runtime_error("the Tide's rule recordLine failed: " +
                                 (errors.empty() ? std::string() : errors.back()));
    }
    return line;
}

class TideRunTest : public qor::modes::test::WatchersTest {
protected:
    std::vector<std::string> lines;
    std::unique_ptr<TideRecords> records = std::make_unique<TideRecords>(std::filesystem::path());
    std::unique_ptr<TideDirector> director;

    void SetUp() override {
        things = tideThings();
        host = std::make_unique<GameHost>(things, writeMap(openFloor()), baseOptions());
        TideDirector::Options o;
        o.folder = folder / "maps";
        o.records = records.get();
        o.onFailure = [this](const std::string& line) { lines.push_back(line); };
        director = std::make_unique<TideDirector>(things, o);
    }
    // The director attached to the host in the arena, a run going.
    void inArena() {
        host->mapName = "ZUD_1";
        director->tick(*host);
    }
    // A runner under the player's key, on its unit.
    TideDirector::Runner& runnerFor(const HostedPlayer& player, std::int32_t level = 1, std::int32_t kills = 0) {
        TideDirector::Runner& r = director->runners[runnerKey(player)];
        r.name = player.name;
        r.unit = player.objectId;
        r.level = level;
        r.kills = kills;
        return r;
    }
    // The rule answered by this Lua function instead (its text a chunk that
    // returns the function).
    void standIn(const char* rule, const std::string& chunk) {
        lua_State* L = director->script->impl().L();
        ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
        auto& rules = director->script->impl().rules;
        for (auto& r : rules)
            if (r.name == rule)
                r.ref = luau::lua_ref(L, -1);
        lua_pop(L, 1);
    }
    // Whether the line went to everyone this frame.
    bool toldAll(const std::string& text) const {
        const std::vector<std::uint8_t> bytes = packText16(qor::strings::toUtf16(text), 0);
        for (const auto& m : host->world().clientMessages)
            if (m.target == 0 && m.bytes == bytes)
                return true;
        return false;
    }
    bool toldUnit(std::uint32_t unit, const std::string& text) const {
        const std::vector<std::uint8_t> bytes = packText16(qor::strings::toUtf16(text), 0);
        for (const auto& m : host->world().clientMessages)
            if (m.target == unit && m.bytes == bytes)
                return true;
        return false;
    }
    // The Tide messages a client was sent of that kind.
    static std::vector<Bytes> tideMessages(const TestClient& c, std::uint8_t kind) {
        std::vector<Bytes> out;
        for (const Bytes& m : c.messages())
            if (m.size() >= 4 && m[0] == 0xF5 && m[1] == kind)
                out.push_back(m);
        return out;
    }
};

} // namespace qor::server::test
