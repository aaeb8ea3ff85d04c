// The world's side of the map script: handlers run by the world's script
// host, and the script host each new world gets.

#include "server/script/script_rules.h"

#include "server/script/screen_builtins.h"
#include "server/script/world_script.h"
#include "server/world/script_host.h"
#include "server/world/world.h"

#include "script/object_file.h"

namespace qor::server {

bool ScriptRules::scriptHasFunction(World& world, std::string_view name) {
    return world.mapScript && world.mapScript->hasFunction(name);
}
void ScriptRules::runScriptHandler(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self) {
    if (ctx.world.mapScript)
        ctx.world.mapScript->runHandler(slot, caller, self);
}
std::optional<std::int32_t> ScriptRules::runTouchScript(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller,
                                                        std::uint32_t self) {
    if (!ctx.world.mapScript)
        return std::nullopt;
    return ctx.world.mapScript->runHandler(slot, caller, self);
}
void ScriptRules::runPolygonHandler(Fight& ctx, std::uint32_t polygon, bool monsterEnter, std::uint32_t other) {
    World& w = ctx.world;
    // The polygon list may have changed under the caller: an index past it
    // runs nothing.
    if (!w.mapScript || polygon == 0 || polygon > w.polygons.size())
        return;
    const MapPolygon& p = w.polygons[polygon - 1];
    const HandlerAtom* atom = monsterEnter ? p.exitAtom : p.enterAtom;
    const std::int32_t number = monsterEnter ? p.exitNumber : p.enterNumber;
    ScriptHandlerSlot slot{static_cast<std::uint32_t>(number), 0, atom};
    w.mapScript->runHandler(slot, other, 0);
}
std::unique_ptr<ScriptHost> ScriptRules::makeScriptHost(World& world, std::span<const std::uint8_t> compiled,
                                                        std::uint32_t seed) {
    qor::script::Program program = qor::script::readProgram(compiled);
    auto host = std::make_unique<WorldScript>(world, std::move(program), seed);
    host->compiledScript().assign(compiled.begin(), compiled.end());
    return host;
}
void ScriptRules::showFadedChapterScreen(World& world) {
    qor::server::showFadedChapterScreen(world);
}

} // namespace qor::server
