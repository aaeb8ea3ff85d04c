// Fuzzes a mod's arena parameters: a table decoded from the input by a
// driver module is read in both modes and pushed back (the selected fields
// read back equal), then a small plain or winding level is built from the
// fuzzed parameters under small limits: a map that encodes, GenerationFailed
// or FormatError, and the thread's rounding as it was.
#include "modes/mapgen/arena.h"
#include "modes/mapgen/gen_vm.h"

#include "qor/core/format_error.h"
#include "testdata/fixture_game.h"

#include <lua.hpp>

#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kDriver = R"(
local names = {"title", "author", "gameFlags", "minPlayers", "maxPlayers", "centerX", "centerY", "radius",
  "segments", "corridor", "endRadius", "wallSet", "floorName", "ambient", "biome", "playerStarts", "items", "chests",
  "monsters", "centre", "questExit", "gates", "writeGates", "signs", "traps", "puzzles", "ambushes", "doors",
  "obelisks", "depth", "seed"}
local numbers = {0, 1, -1, 2, 3, 4, 7, 8, 10, 12, 14, 50, 118, 119, 128, 255, 257, 2^31, 2^32 + 5, -2^31 - 1, 2^64,
  2^70, 1e12, -1e12, 0/0, 1/0, -1/0, 0.5, 12.5}
local texts = {"", "Dungeon", "Crypt", "Castle", "dungeon", "Nowhere", "DungeonStone", "DungeonStoneDark",
  "GreenBrick", "Zombie", "RedPotion", "RedPotion@7F", "CryptChest1", "GauntletExitA", "GauntletExitB", "Sign1",
  "PlayerStart", "14", "yes", "Nothing"}
return {make = function(input: string)
  local pos = 1
  local function byte()
    local b = string.byte(input, pos) or 0
    pos += 1
    return b
  end
  local value
  value = function(depth)
    local kind = byte() % 8
    if kind == 0 then return numbers[byte() % #numbers + 1] end
    if kind == 1 then return texts[byte() % #texts + 1] end
    if kind == 2 then return byte() % 2 == 0 end
    if kind == 3 and depth < 2 then
      local t = {}
      for i = 1, byte() % 6 do t[i] = value(depth + 1) end
      return t
    end
    if kind == 4 and depth < 2 then
      return {type = value(depth + 1), toBiome = value(depth + 1), sign = value(depth + 1)}
    end
    if kind == 5 then return string.sub(input, pos, pos + byte() % 6) end
    if kind == 6 and depth < 2 then
      local t = {}
      for i = 1, byte() % 3 do t[i] = value(depth + 1) end
      return table.freeze(t)
    end
    return nil
  end
  local t = {}
  while pos <= #input do
    t[names[byte() % #names + 1]] = value(0)
  end
  return t
end}
)";

// Keeps a build small: few segments, small counts and lists.
void shrink(qor::mapgen::ArenaParams& p) {
    p.segments = p.segments < 0 ? p.segments : p.segments % 5;
    p.corridor %= 6;
    p.endRadius %= 10;
    p.radius = p.radius % 40;
    p.playerStarts %= 10;
    for (auto* n : {&p.traps, &p.puzzles, &p.ambushes, &p.doors, &p.obelisks})
        *n %= 4;
    p.depth %= 10;
    for (auto* list : {&p.items, &p.chests, &p.monsters, &p.centre, &p.signs})
        if (list->size() > 6)
            list->resize(6);
    if (p.gates.size() > 2)
        p.gates.resize(2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qor::modes::script::GenVm;
    if (size > 2048)
        return 0;
    static const auto modules = [] {
        std::string error;
        auto made = qor::modes::script::makeGenModules({{"driver", kDriver}}, "fuzz", error);
        if (!made) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return made;
    }();
    static const qor::things::ThingDb things = qor::testdata::fixtureThingDb();
    GenVm::Limits small;
    small.memory = 32u << 20;
    small.milliseconds = 500;
    small.safepoints = 20000000;
    qor::mapgen::ArenaParams params;
    {
        auto vm = GenVm::create(modules, small);
        const std::string input(reinterpret_cast<const char*>(data), size);
        try {
            vm->run(
                "driver", "make",
                [&](lua_State* L) {
                    lua_pushlstring(L, input.data(), input.size());
                    return 1;
                },
                1,
                [&](lua_State* L) {
                    const int top = lua_gettop(L);
                    const std::uint32_t mask = input.empty()
                                                   ? qor::mapgen::kAllArenaFields
                                                   : 0x7fffffffu & (static_cast<std::uint32_t>(data[0]) * 0x01010101u);
                    for (const bool strict : {true, false}) {
                        qor::mapgen::ArenaParams read;
                        qor::mapgen::readArenaParams(L, top, read, qor::mapgen::kAllArenaFields, strict);
                        if (lua_gettop(L) != top)
                            std::abort();
                        qor::mapgen::pushArenaParams(L, read, mask);
                        for (const bool again : {true, false}) {
                            qor::mapgen::ArenaParams back = read;
                            back.title = "x";
                            back.items.clear();
                            back.seed = 99;
                            qor::mapgen::readArenaParams(L, -1, back, mask, again);
                            qor::mapgen::ArenaParams masked = read;
                            if (!(mask & 0x1))
                                masked.title = "x";
                            if (!(mask & 0x10000))
                                masked.items.clear();
                            if (!(mask & 0x40000000))
                                masked.seed = 99;
                            if (!(back == masked))
                                std::abort();
                        }
                        lua_settop(L, top);
                        if (strict)
                            params = read;
                    }
                });
        } catch (const qor::modes::script::GenerationFailed&) {
            return 0;
        }
    }
    shrink(params);
    const int rounding = std::fegetround();
    try {
        const qor::map::MapFile map = qor::mapgen::buildArena(things, params, nullptr, small);
        (void)qor::map::encodeMap(map, things);
    } catch (const qor::modes::script::GenerationFailed&) {
    } catch (const qor::FormatError&) {
    }
    if (std::fegetround() != rounding)
        std::abort();
    return 0;
}
