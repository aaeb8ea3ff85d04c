// Fuzzes the generator's natives: calls of the gen library's functions and of
// its values' methods, decoded from the input by a driver module, in a GenVm
// of 16 MiB, 200 ms and 10^7 safepoints. No crash; a run fails only with
// GenerationFailed, a refusal's FormatError or a native's own failure; every
// native byte is given back once the VM closes.
#include "modes/mapgen/gen_vm.h"

#include "qor/core/format_error.h"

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
  "point", "clear", "run", "spur", "lRun", "lEnds", "carve", "at", "mounts", "near", "straightBack"}
local numbers = {0, 1, -1, 0.5, 2, 3, 7, 255, 4095, 4096, 32767, 32768, 2147483647, 4294967295, 4294967296,
  2^53, 2^63, -2^63, 1e300, -1e300, 0/0, 1/0, -1/0, 1e15, 1e16, -2043, 524288 + 100, 1000.7}
return {run = function(input: string)
  local pos = 1
  local function byte()
    local b = string.byte(input, pos) or 0
    pos += 1
    return b
  end
  local pool = {}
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
    {
        auto vm = GenVm::create(modules, limits);
        const std::string input(reinterpret_cast<const char*>(data), size);
        try {
            vm->run(
                "driver", "run",
                [&](lua_State* L) {
                    lua_pushlstring(L, input.data(), input.size());
                    return 1;
                },
                0, nullptr);
        } catch (const qor::modes::script::GenerationFailed&) {
        } catch (const qor::FormatError&) {
        } catch (const std::out_of_range&) {
        } catch (const std::bad_alloc&) {
        }
    }
    if (GenVm::nativeBytesLeftAtClose() != 0) {
        std::fprintf(stderr, "native bytes left: %llu\n",
                     static_cast<unsigned long long>(GenVm::nativeBytesLeftAtClose()));
        std::abort();
    }
    return 0;
}
