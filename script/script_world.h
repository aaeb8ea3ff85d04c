#pragma once
// What the script host, the restart and the hot reload need of the world, as
// ids and plain values. The server's world implements it; tests use a
// recording fake. Every call comes from the game host's thread.

#include "qor/map/map_file.h"
#include "script/builtin_world.h"
#include "script/program.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qor::script {

class ScriptHost;
class Vm;

// A script handler of an object or a polygon, as the world keeps it.
struct ScriptHandler {
    static constexpr std::uint32_t kSpent = 1;
    static constexpr std::uint32_t kOnceOnly = 2;

    std::uint32_t flags = 0;
    std::uint8_t modeHandler = 0; // the handler belongs to the game mode
    std::string_view name;        // the function it calls; empty: none (the world keeps the text)
};

// A creature's dialog functions by number; -1 when unset.
struct DialogFunctions {
    std::int32_t start = -1;
    std::int32_t end = -1;

    friend bool operator==(const DialogFunctions&, const DialogFunctions&) = default;
};

class ScriptWorld : public BuiltinWorld {
public:
    // Set when a save carries no script data.
    static constexpr std::uint32_t kNoScriptData = 0x400000;

    virtual ~ScriptWorld() = default;

    // The game mode's hooks: offered every builtin call first, and running the
    // handlers that belong to the mode. None: the mode doesn't take it.
    virtual std::optional<int> modeBuiltin(ScriptHost& host, unsigned id, Vm& vm);
    virtual std::optional<int> modeHandler(ScriptHost& host, std::string_view name, std::uint32_t caller,
                                           std::uint32_t trigger);
    // The game's own builtins: the script host's, which reach the world
    // through BuiltinWorld.
    virtual int gameBuiltin(ScriptHost& host, unsigned id, Vm& vm);

    // The current map's name; empty when it has none.
    virtual std::string_view mapName() const = 0;
    // Bit 11 (BuiltinWorld::kSoloFlag): a local front end plays.
    virtual std::uint32_t flags() const = 0;

    // The script handle (map extent number) of a live object; 0 when there is none.
    virtual std::uint32_t objectHandle(std::uint32_t id) const = 0;
    // The id of the object whose script handle is `handle`; 0 when there is none.
    virtual std::uint32_t objectByHandle(std::uint32_t handle) const = 0;

    // The objects, in increasing id order.
    virtual std::vector<std::uint32_t> objectIds() const = 0;
    // Empty when the object has no type name.
    virtual std::string_view objectTypeName(std::uint32_t id) const = 0;
    // Its own handler, then its trigger, hole, creature and generator records'
    // handlers, in that order.
    virtual std::vector<ScriptHandler> objectHandlers(std::uint32_t id) const = 0;
    // None for an object without creature data.
    virtual std::optional<DialogFunctions> dialogFunctions(std::uint32_t id) const = 0;
    virtual void setDialogFunctions(std::uint32_t id, DialogFunctions dialog) = 0;
    // The polygons in list order, each with its two handlers.
    virtual std::size_t polygonCount() const = 0;
    virtual std::array<ScriptHandler, 2> polygonHandlers(std::size_t polygon) const = 0;

    // The map's script host; null when the map runs no script.
    virtual ScriptHost* scriptHost() = 0;
    // The program the host runs; a restart or hot reload moves a new one in.
    virtual Program& program() = 0;
    // The world's copy of the compiled script's bytes.
    virtual std::vector<std::uint8_t>& compiledScript() = 0;
    // The loaded map's sections, in order.
    virtual std::vector<qor::map::MapFile::Section>& mapSections() = 0;
};

} // namespace qor::script
