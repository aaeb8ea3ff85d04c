#pragma once
// The world a map script's own tests run in: the host's world, built on the
// installed rules, with the map loaded and one step run, no players and no
// network. The script library's test runner makes one per test.

#include "script/script_tests.h"

#include <memory>
#include <string_view>

namespace qor::things {
class ThingDb;
}

namespace qor::server {

// Throws what the world's set-up or the map load throws.
std::unique_ptr<qor::script::ScriptTestWorld> makeTestWorld(const qor::map::MapFile& map, std::string_view mapName,
                                                            const qor::things::ThingDb& things,
                                                            const qor::script::ScriptTestOptions& options);

// The runner over such worlds.
qor::script::ScriptTestResults runScriptTests(const qor::map::MapFile& map, std::string_view mapName,
                                              const qor::things::ThingDb& things,
                                              const qor::script::ScriptTestOptions& options);

} // namespace qor::server
