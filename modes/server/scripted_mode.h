#pragma once

// The server side of a mod: a mode run by the mod's Luau scripts. It loads
// the scripts into a sandboxed VM, runs their hooks through the game host's
// options and the mode's own steps, and keeps every script failure to itself
// (only configure throws, so that a mod that can't load is never started).

#include "modes/mods/package.h"
#include "modes/registry/mode_entry.h"
#include "modes/script/luau_vm.h"
#include "modes/server/server_mode.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct lua_State;

namespace qor::server {
class ModeHooks;
}

namespace qor::modes::script {

// A mod's server scripts: 64 MiB, 4,000,000 safepoints, 250 ms after
// 1,000,000 safepoints, never more than 3 s.
inline constexpr LuauVm::Limits kModScriptLimits{67108864, 4000000, 250, 1000000, 3000};

class ScriptedMode final : public ServerMode {
public:
    struct Impl;
    using OwnerFunction = std::function<int(lua_State*)>;
    using Push = std::function<int(lua_State*)>;
    using Read = std::function<void(lua_State*)>;

    // Loads nothing: configure does the first load.
    ScriptedMode(std::shared_ptr<const ModPackage> package, ServerContext context,
                 LuauVm::Limits limits = kModScriptLimits);
    ~ScriptedMode() override;
    ScriptedMode(const ScriptedMode&) = delete;
    ScriptedMode& operator=(const ScriptedMode&) = delete;
    ScriptedMode(ScriptedMode&&) = delete;
    ScriptedMode& operator=(ScriptedMode&&) = delete;

    std::filesystem::path configure(qor::server::GameHost::Options& options) override;
    void start(qor::server::GameHost& host) override;
    void tick(qor::server::GameHost& host, std::uint32_t nowMs) override;
    void stop(qor::server::GameHost& host) override;
    bool isLocked() override;
    bool takeLockChanged() override;
    int removeGeneratedMaps() override;
    void teardown() override;
    std::optional<std::vector<std::string>> console(qor::server::GameHost& host, std::string_view line) override;

    // For a director that owns the mode: named rules resolved once and
    // called by index, calls by name, its own natives as the global `owner`
    // (added before configure; an empty function is refused with
    // std::invalid_argument), and the scripts' newest 50 errors.
    int addRule(std::string_view name);
    bool callRule(int index, int nresults, const Push& push = {}, const Read& read = {});
    bool callNamed(std::string_view name, int nresults, const Push& push = {}, const Read& read = {});
    void addOwnerFunction(std::string name, OwnerFunction function);
    const std::deque<std::string>& errors() const;

    // Accessors for the director: whether start puts the engine hooks into
    // the world (true when made), the engine hooks while a game runs (null
    // before start and after stop), and whether a rule index is callable now.
    void setInstallEngineHooks(bool install);
    qor::server::ModeHooks* engineHooks() const;
    bool hasRule(int index) const;

    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// The mode the host runs for a mod, with the limits of a mod's scripts.
std::unique_ptr<ServerMode> makeScriptedMode(std::shared_ptr<ModPackage> package, const ServerContext& context);

} // namespace qor::modes::script
