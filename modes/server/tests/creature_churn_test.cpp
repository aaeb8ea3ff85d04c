// A mode that makes and kills creatures all game long, two players
// watching: what the host keeps is bounded by what lives and by the id
// space, never by how many creatures were ever made.
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"

#include "server/host/tests/host_fixture.h"
#include "server/world/world.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <malloc.h>

#include <string>

namespace {

using qor::modes::ServerContext;
using qor::modes::script::ModPackage;
using qor::modes::script::ScriptedMode;

// Each tick: last tick's dead removed, last tick's creatures killed, 34 new
// ones made (a thousand a second).
constexpr const char* kChurn = R"lua(
local mode = {}
local alive, dead = {}, {}
function mode.tick(frame)
    for _, id in ipairs(dead) do qor.delete(id) end
    for _, id in ipairs(alive) do qor.damage(id, nil, 1000, 0) end
    dead, alive = alive, {}
    for i = 1, 34 do
        local id = qor.create("Ghoul", 300 + (i % 6) * 30, 300 + (i // 6) * 30)
        if id then table.insert(alive, id) end
    end
end
return mode
)lua";

// The bytes the program's heap holds, its own large blocks too.
std::size_t heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

class CreatureChurn : public qor::server::test::HostTest {};

TEST_F(CreatureChurn, AHostMakingAndKillingCreaturesStaysFlat) {
    auto package = std::make_shared<ModPackage>();
    package->manifest.id = "churn";
    package->manifest.name = "Churn";
    package->readOverride = [](std::string_view path) -> std::optional<std::string> {
        if (path == "server/main.luau")
            return std::string(kChurn);
        return std::nullopt;
    };
    ServerContext context;
    context.mapsFolder = folder.path();
    std::vector<std::string> log;
    context.log = [&](std::string_view line) { log.emplace_back(line); };
    ScriptedMode mode(package, context);
    qor::server::GameHost::Options o = baseOptions();
    mode.configure(o);
    start(std::move(o));
    mode.start(*host);
    arrive(join(u"Watcher"));
    arrive(join(u"Other"));
    const qor::server::World& w = host->world();

    // A minute of the game: 61,200 creatures made and killed. The ids run
    // up to the top of their space in the first 20 s and are reused after.
    std::size_t heapAfterWarmUp = 0;
    for (int second = 0; second < 60; ++second) {
        for (int f = 0; f < 30; ++f) {
            turn(33);
            mode.tick(*host, now);
            // The test's clients keep every payload they get: not the host's.
            for (auto& c : clients)
                c->payloads.clear();
        }
        SCOPED_TRACE("after " + std::to_string(second + 1) + " s");
        EXPECT_LE(w.leftThisFrame.size(), 34u);
        EXPECT_LE(w.objects.size(), 200u);
        EXPECT_LE(w.removals.size(), 34u);
        EXPECT_LE(w.idsToFree.size(), 34u);
        EXPECT_LE(w.freeObjectIds.size(), 16384u);
        EXPECT_LE(w.objectIndex.size(), 32768u);
        EXPECT_TRUE(w.newObjectIds.size() <= 34u);
        if (second == 24) {
            lua_gc(mode.impl().vm->state(), LUA_GCCOLLECT, 0);
            heapAfterWarmUp = heapBytes();
        }
    }
    // 40,800 creatures made since: a few bytes kept for each would be
    // 160 KB and more.
    lua_gc(mode.impl().vm->state(), LUA_GCCOLLECT, 0);
    const std::size_t heapAtEnd = heapBytes();
    EXPECT_LT(heapAtEnd, heapAfterWarmUp + 32 * 1024) << heapAfterWarmUp << " then " << heapAtEnd;
    for (const std::string& line : log)
        EXPECT_EQ(line.find("stopped"), std::string::npos) << line;
    mode.stop(*host);
}

} // namespace
