#include "server/script/script_test_world.h"

#include "server/script/world_script.h"
#include "server/world/simulation.h"

#include <string>

namespace qor::server {

namespace {

constexpr std::uint32_t defaultTestFlags = 0x2100;

class SimulationTestWorld final : public qor::script::ScriptTestWorld {
public:
    SimulationTestWorld(const qor::things::ThingDb& things, Simulation::Options options) : sim_(things, options) {}

    void load(const qor::map::MapFile& map, std::string_view mapName) {
        sim_.loadMap(map, std::string(mapName));
        sim_.run(1);
    }
    qor::script::ScriptHost* scriptHost() override {
        auto* script = dynamic_cast<WorldScript*>(sim_.scriptHost.get());
        return script != nullptr ? &script->host() : nullptr;
    }
    void step() override { sim_.run(1); }

private:
    Simulation sim_;
};

} // namespace

std::unique_ptr<qor::script::ScriptTestWorld> makeTestWorld(const qor::map::MapFile& map, std::string_view mapName,
                                                            const qor::things::ThingDb& things,
                                                            const qor::script::ScriptTestOptions& options) {
    Simulation::Options o;
    o.gameData = options.worldSettings.gameData;
    o.modifiers = options.worldSettings.modifiers;
    o.flags = options.gameFlags != 0 ? static_cast<std::uint32_t>(options.gameFlags) : defaultTestFlags;
    // No client will ever be ready: the map starts on its own.
    o.startEventsWithoutClient = 1;
    auto world = std::make_unique<SimulationTestWorld>(things, o);
    world->load(map, mapName);
    return world;
}

qor::script::ScriptTestResults runScriptTests(const qor::map::MapFile& map, std::string_view mapName,
                                              const qor::things::ThingDb& things,
                                              const qor::script::ScriptTestOptions& options) {
    return qor::script::runScriptTests(
        map, mapName,
        [&things](const qor::map::MapFile& m, std::string_view name, const qor::script::ScriptTestOptions& o) {
            return makeTestWorld(m, name, things, o);
        },
        options);
}

} // namespace qor::server
