#include "testdata/mods/service_mods.h"

#include "qor/core/files.h"

#include <string_view>

namespace qor::testdata {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifest = R"({
  "api": 1,
  "id": "services",
  "name": "Services",
  "description": "Timers, watched units and rain for everyone.",
  "players": [1, 8]
}
)";

constexpr std::string_view kServer = R"(-- The services mode's server script.
local mode = {}
local fired = 0
local units = {}

function mode.start()
    qor.every(30, function(step) fired += step end, 1)
end

function mode.onJoin(player)
    if player.unit then
        qor.watchEvents(player.unit, qor.events.death + qor.events.equip)
        table.insert(units, player.unit)
    end
    qor.weather(nil, { kind = "rain", strength = 0.5, wind = { angle = -90, speed = 0.5 } })
end

function mode.console(line)
    if line ~= "svc" then
        return nil
    end
    local lines = { `svc fired {fired}`, `svc events {qor.events.death} {qor.events.equip}` }
    for _, unit in units do
        local ok, bits = pcall(qor.watchEvents, unit, 0)
        if ok then
            table.insert(lines, `svc watch {bits}`)
        end
    end
    units = {}
    for _, line in lines do
        qor.log(line)
    end
    return lines
end

return mode
)";

constexpr std::string_view kKeeperManifest = R"({
  "api": 1,
  "id": "keeper",
  "name": "Keeper",
  "description": "Counts its runs in the mod's store.",
  "players": [1, 8],
  "clientKeys": true
}
)";

constexpr std::string_view kKeeperServer = R"(-- The keeper mode's server script.
local mode = {}
local runs = 0

function mode.start()
    runs = (qor.store.get("runs") or 0) + 1
    qor.store.put("runs", runs)
end

function mode.console(line)
    if line ~= "keep" then
        return nil
    end
    local lines = { `runs {runs}` }
    if qor.records == nil then
        table.insert(lines, "records none")
    end
    for _, text in lines do
        qor.log(text)
    end
    return lines
end

return mode
)";

constexpr std::string_view kGenManifest = R"({
  "api": 1,
  "id": "genmaps",
  "name": "Generated maps",
  "description": "Plays a level its gen/ module lays and has an arena built ahead.",
  "players": [1, 8],
  "mapPrefix": "GEN"
}
)";

constexpr std::string_view kGenServer = R"(-- The genmaps mode's server script.
local mode = {}
local heard = {}

function mode.configure(ctx)
    return { generate = { map = "a", module = "rooms" } }
end

function mode.start()
    local ok, why = qor.generate({ map = "b", arena = {} })
    if not ok then
        qor.log(`b refused: {why}`)
    end
end

function mode.onGenerated(tag, ok, result)
    heard[tag] = ok
    if not ok then
        qor.log(`{tag} failed: {result}`)
    end
end

function mode.console(line)
    if line ~= "gen" then
        return nil
    end
    local lines = {
        `playing {qor.currentMap()}`,
        `b {qor.generating("b")}`,
        `heard b {heard.b}`,
    }
    for _, text in lines do
        qor.log(text)
    end
    return lines
end

return mode
)";

// One diamond room of the fixture's dungeon stone with four starts.
constexpr std::string_view kRoomsModule = R"(-- The genmaps mod's generator module.
local util = require("util")
local layout = require("layout")

local rooms = {}

function rooms.build(params, w)
    local cx, cy = 118, 118
    local lay = layout.diamond(cx, cy, 9)
    w:walls(gen.wallsAround(lay.open), w:wallIndex("DungeonStone"))
    local floor, layer = gen.cellmap(), gen.cellmap()
    local base = w:floorIndex("DungeonStoneDark")
    local cells = lay.open:list()
    for i = 1, #cells do
        floor:set(cells[i], base)
        layer:set(cells[i], 0)
    end
    w:floors(floor, layer, nil, gen.minstd(params and params.seed or 1))
    w:ambient(150)
    local starts = { { -2, 0 }, { 2, 0 }, { 0, -2 }, { 0, 2 } }
    for i = 1, #starts do
        local c = util.cell(cx + starts[i][1], cy + starts[i][2])
        w:bare("PlayerStart", util.worldX(c), util.worldY(c))
    end
    return { rooms = 1 }
end

return rooms
)";

void put(std::vector<fs::path>& written, const fs::path& path, std::string_view content) {
    fs::create_directories(path.parent_path());
    qor::writeFile(path, content.data(), content.size());
    written.push_back(path);
}

} // namespace

std::vector<fs::path> writeServiceMods(const fs::path& mods) {
    std::vector<fs::path> written;
    put(written, mods / "services" / "mode.json", kManifest);
    put(written, mods / "services" / "server" / "main.luau", kServer);
    put(written, mods / "keeper" / "mode.json", kKeeperManifest);
    put(written, mods / "keeper" / "server" / "main.luau", kKeeperServer);
    put(written, mods / "genmaps" / "mode.json", kGenManifest);
    put(written, mods / "genmaps" / "server" / "main.luau", kGenServer);
    put(written, mods / "genmaps" / "gen" / "rooms.luau", kRoomsModule);
    return written;
}

} // namespace qor::testdata
