// Making a built-in package's scripted mode for a director.

#include "modes/common/builtin_script.h"

#include "modes/mods/package.h"
#include "modes/registry/mode_entry.h"
#include "modes/script/builtin_sources.h"
#include "server/host/game_host.h"

#include <utility>

namespace qor::server::detail {

std::unique_ptr<qor::modes::script::ScriptedMode> makeBuiltinScript(std::string_view package, std::string_view title,
                                                                    const qor::things::ThingDb* things,
                                                                    qor::modes::script::LuauVm::Limits limits,
                                                                    const SetUpScript& setUp, FindSource findSource) {
    auto mod = std::make_shared<qor::modes::script::ModPackage>();
    mod->manifest.id = std::string(package);
    mod->manifest.name = std::string(title);
    mod->manifest.server = "server/main.luau";
    mod->readOverride = [id = std::string(package),
                         find = std::move(findSource)](std::string_view path) -> std::optional<std::string> {
        if (find)
            if (std::optional<std::string> text = find(path))
                return text;
        if (const std::optional<std::string_view> text = qor::modes::findBuiltinSource(id, path))
            return std::string(*text);
        return std::nullopt;
    };
    qor::modes::ServerContext context;
    context.things = things;
    auto mode = std::make_unique<qor::modes::script::ScriptedMode>(std::move(mod), std::move(context), limits);
    mode->setInstallEngineHooks(false);
    if (setUp)
        setUp(*mode);
    GameHost::Options options;
    options.gameName = "zirivo";
    mode->configure(options);
    return mode;
}

} // namespace qor::server::detail
