#pragma once
// The runner of a map script's own tests: functions named Test* without
// arguments, each played on a fresh world of its own (no players, no
// network), their failed asserts and prints collected from the script host's
// event journal. A print whose text begins "ASSERT " is a failed assert.
//
// The runner makes its worlds through a factory, so that the server's world
// and a test fake serve alike.

#include "qor/map/map_file.h"
#include "script/script_host.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qor::things {
class GameData;
class ModifierDb;
} // namespace qor::things

namespace qor::script {

// The tables a test world's rules read, handed to it unchanged: the game
// data and the modifier table, each none when not given.
struct ScriptTestWorldSettings {
    const qor::things::GameData* gameData = nullptr;
    const qor::things::ModifierDb* modifiers = nullptr;
};

struct ScriptTestOptions {
    std::int32_t settleFrames = 30;
    std::int32_t maxWaitFrames = 9000;
    ScriptTestWorldSettings worldSettings;
    std::int32_t gameFlags = 0; // 0 means 0x2100
};

struct ScriptTestResult {
    std::string name;
    std::vector<std::string> problems;
    std::vector<std::string> output;
    bool stopped = false;
};

struct ScriptTestResults {
    std::vector<ScriptTestResult> tests;
    std::vector<std::string> mapStartFailures;
    std::string mapError;

    std::size_t passed() const;
    std::size_t failed() const;
};

// One world a test runs in: its map loaded and one step run.
class ScriptTestWorld {
public:
    virtual ~ScriptTestWorld() = default;
    // Null when the map runs no script.
    virtual ScriptHost* scriptHost() = 0;
    virtual void step() = 0;
};

// Makes a world from the map, its name and the options; throws what loading throws.
using ScriptTestWorldFactory = std::function<std::unique_ptr<ScriptTestWorld>(
    const qor::map::MapFile& map, std::string_view mapName, const ScriptTestOptions& options)>;

// Moves the host's journal out; print records go to problems (after "ASSERT ")
// or to output (when given).
void collectScriptReports(ScriptHost& host, std::vector<std::string>& problems, std::vector<std::string>* output);

ScriptTestResults runScriptTests(const qor::map::MapFile& map, std::string_view mapName,
                                 const ScriptTestWorldFactory& makeWorld, const ScriptTestOptions& options);

} // namespace qor::script
