// Fuzzes the generator's natives: calls of the gen library's functions and of
// its values' methods, the map writer's and its script builder's among them
// (over a thing database with a type of every record kind), decoded from the
// input by a driver module, in a GenVm of 16 MiB, 200 ms and 10^7
// safepoints. No crash; a run fails only with GenerationFailed, a refusal's
// FormatError or a native's own failure; every native byte is given back
// once the VM closes. The writer then becomes a map: a FormatError or a
// script the assembler refuses, or a map the reader reads back whole.
#include "modes/mapgen/gen_vm.h"
#include "modes/mapgen/map_natives.h"
#include "modes/mapgen/map_sections.h"
#include "modes/mapgen/tests/map_fixture.h"

#include "qor/core/format_error.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_info.h"
#include "qor/map/map_writer.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Reads the input byte by byte: each step calls a gen function or a method
// of a value made earlier, with arguments of every kind; results join the
// pool the next arguments are drawn from.
constexpr const char* kDriver = R"(
local functions = {"f32", "mul32", "refuse", "mt19937", "minstd", "sorted", "cells", "cellmap", "plot", "room",
  "unusedAround", "spotsNear", "firstAround", "wallsAround", "backWalls", "roomy", "freeCell", "scatter",
  "harmingFloor"}
local methods = {"next", "below", "shuffle", "seed",
  "has", "add", "remove", "removeAll", "count", "list", "clone", "reach", "addSquare", "lineAcross",
  "addAll", "addAroundFloors",
  "get", "set", "fill", "roughBlobs", "paintWithin", "paintAround", "absorb", "cells",
  "point", "clear", "run", "spur", "lRun", "lEnds", "carve", "at", "mounts", "near", "straightBack",
  "floorIndex", "wallIndex", "edgeIndex", "floorName", "isPlain", "object", "bare", "sign", "exit", "thing",
  "objectGroup", "wallGroup", "secretWall", "waypoint", "link", "ambient", "script", "walls", "floors", "nextExtent",
  "global", "setGlobalAtLoad", "fn", "pushInt", "pushString", "pushFunction", "call", "callScript", "op",
  "loadGlobal", "setGlobal", "storeGlobal", "endStore", "loadLocal", "label", "jumpIf"}
local names = {"Plain", "Rock", "Door", "Plate", "Glyph", "Pit", "Teleporter", "Light", "Mover", "Sign", "Exit",
  "RewardMarkerPlus", "RewardMarkerPlus@7F", "Obelisk", "Zombie", "Trader", "KindMonsterGeneratorXfer",
  "KindWeaponXfer", "KindNPCXfer", "Stone", "Mosaic", "Border", "Brick", "IntAdd", "Return0", "PushInt", "Object",
  "SecondTimer", "FrameTimer", "F", "G", "GLOBAL", "a", ""}
local parts = {"trigger", "glyph", "hole", "door", "mover", "transporter", "light", "name", "enabled", "status",
  "onDeath"}
local fields = {"size", "pressed", "released", "allowed", "x", "y", "spell", "fallX", "fallY", "timeout",
  "direction", "lock", "speed", "extent", "base", "target", "type", "intensity", "radius", "color", "cone", "omni",
  "anim", "colorKeys", "intensityKeys", "coneKeys", "colorStep", "rotationSpeed", "unused", "anti"}
local numbers = {0, 1, -1, 0.5, 2, 3, 7, 255, 4095, 4096, 32767, 32768, 2147483647, 4294967295, 4294967296,
  2^53, 2^63, -2^63, 1e300, -1e300, 0/0, 1/0, -1/0, 1e15, 1e16, -2043, 524288 + 100, 1000.7}
return {run = function(input: string, w)
  local pos = 1
  local function byte()
    local b = string.byte(input, pos) or 0
    pos += 1
    return b
  end
  local pool = {w}
  local function cell()
    return (byte() % 200) * 4096 + (byte() % 200) + 2048
  end
  local value
  value = function(depth)
    local kind = byte() % 16
    if kind == 0 then return nil end
    if kind <= 3 then return numbers[byte() % #numbers + 1] end
    if kind <= 6 then return cell() end
    if kind == 7 then return string.sub(input, pos, pos + byte() % 8) end
    if kind == 8 or kind == 9 then
      local t = {}
      for i = 1, byte() % 12 do t[i] = if depth < 2 and byte() % 5 == 0 then value(depth + 1) else cell() end
      if kind == 9 then table.freeze(t) end
      return t
    end
    if kind == 10 then
      local t = {}
      for _ = 1, byte() % 6 do t[cell()] = true end
      return t
    end
    if kind == 11 then return names[byte() % #names + 1] end
    if kind == 12 and depth < 2 then
      local t = {}
      for _ = 1, byte() % 4 do
        local sub = {}
        for _ = 1, byte() % 5 do sub[fields[byte() % #fields + 1]] = value(depth + 1) end
        t[parts[byte() % #parts + 1]] = if byte() % 4 == 0 then value(depth + 1) else sub
      end
      return t
    end
    if #pool == 0 then return byte() end
    return pool[byte() % #pool + 1]
  end
  while pos <= #input do
    local op = byte()
    local a, b, c, d, e, f, g, h, i = value(0), value(0), value(0), value(0), value(0), value(0), value(0),
      value(0), value(0)
    local j, k, l = value(0), value(0), value(0)
    local fn, target
    if op < 64 or #pool == 0 then
      fn = gen[functions[byte() % #functions + 1]]
    else
      target = pool[op % #pool + 1]
      local name = methods[byte() % #methods + 1]
      fn = if typeof(target) == "userdata" then target[name] else nil
    end
    if fn then
      -- Most steps catch their argument errors and go on; the others end the
      -- run with them.
      local results
      if op % 8 ~= 0 then
        results = if target then table.pack(pcall(fn, target, a, b, c, d, e, f, g, h, i, j, k, l))
          else table.pack(pcall(fn, a, b, c, d, e, f, g, h, i, j, k, l))
        if results[1] then
          table.remove(results, 1)
          results.n -= 1
        else
          results = {n = 0}
        end
      else
        results = if target then table.pack(fn(target, a, b, c, d, e, f, g, h, i, j, k, l))
          else table.pack(fn(a, b, c, d, e, f, g, h, i, j, k, l))
      end
      for k = 1, results.n do
        if #pool < 32 and results[k] ~= nil and type(results[k]) ~= "string" then table.insert(pool, results[k]) end
      end
    end
  end
end}
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qor::modes::script::GenModules;
    using qor::modes::script::GenVm;
    if (size > 4096)
        return 0;
    static const std::shared_ptr<const GenModules> modules = [] {
        std::string error;
        auto made = qor::modes::script::makeGenModules({{"driver", kDriver}}, "fuzz", error);
        if (!made) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return made;
    }();
    GenVm::Limits limits;
    limits.memory = 16777216;
    limits.milliseconds = 200;
    limits.safepoints = 10000000;
    static const qor::things::ThingDb things = qor::mapgen::testing::mapThings();
    qor::mapgen::MapWriter writer(things);
    {
        auto vm = GenVm::create(modules, limits);
        const std::string input(reinterpret_cast<const char*>(data), size);
        try {
            vm->run(
                "driver", "run",
                [&](lua_State* L) {
                    lua_pushlstring(L, input.data(), input.size());
                    qor::mapgen::pushMapWriter(L, writer);
                    return 2;
                },
                0, nullptr);
        } catch (const qor::modes::script::GenerationFailed&) {
        } catch (const qor::FormatError&) {
        } catch (const std::out_of_range&) {
        } catch (const std::bad_alloc&) {
        } catch (const std::runtime_error& e) { // the script builder's refusals
            if (std::string(e.what()).rfind("script: ", 0) != 0)
                throw;
        }
    }
    bool assembled = true;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::map::encodeMap(qor::mapgen::mapSections(writer, {"Fuzz", "Fuzz", 4, 1, 6}), things);
    } catch (const qor::FormatError&) {
        assembled = false;
    } catch (const std::runtime_error& e) {
        if (std::string(e.what()).rfind("script: ", 0) != 0)
            throw;
        assembled = false;
    }
    if (assembled) {
        // What was written reads back, every section and every record.
        const qor::map::MapFile back(bytes.data(), bytes.size());
        (void)back.mapInfo();
        (void)back.wallMap();
        (void)back.floorMap();
        (void)back.secretWalls();
        (void)back.wayPoints();
        (void)back.groupData();
        (void)back.objectToc();
        (void)back.objectData();
        if (back.objectData().records.size() != writer.records().records.size())
            std::abort();
    }
    if (GenVm::nativeBytesLeftAtClose() != 0) {
        std::fprintf(stderr, "native bytes left: %llu\n",
                     static_cast<unsigned long long>(GenVm::nativeBytesLeftAtClose()));
        std::abort();
    }
    return 0;
}
