// The world's side of the map script: handlers run by the world's script
// host, and the script host each new world gets.

#include "server/script/script_rules.h"

#include "server/script/screen_builtins.h"
#include "server/script/world_script.h"
#include "server/world/script_host.h"
#include "server/world/world.h"

#include "script/object_file.h"

namespace qor::server {

void ScriptRules::runScriptHandler(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self) {
    if (ctx.world.mapScript)
        ctx.world.mapScript->runHandler(slot, caller, self);
}
std::optional<std::int32_t> ScriptRules::runTouchScript(Fight& ctx, ScriptHandlerSlot& slot, std::uint32_t caller,
                                                        std::uint32_t self) {
    // The world's script host runs handlers without handing back their
    // result, so a run here gives none.
    runScriptHandler(ctx, slot, caller, self);
    return std::nullopt;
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
