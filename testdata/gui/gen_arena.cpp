#include "testdata/gui/gen_arena.h"

#include "modes/mapgen/arena.h"
#include "testdata/fixture_game.h"
#include "testdata/test_key_table.h"

namespace qor::testdata {

std::filesystem::path writeGenArena(const std::filesystem::path& folder) {
    // The folder's maps are enciphered with the fixture's key table.
    installTestKeyTable();
    const qor::things::ThingDb things = fixtureThingDb();
    qor::mapgen::ArenaParams p;
    p.title = "GenArena";
    p.author = "qor testdata";
    p.gameFlags = 0x7C; // every kind of match, as the fixture's arenas
    p.minPlayers = 1;
    p.maxPlayers = 8;
    p.seed = 7;
    p.segments = 8;
    p.biome = "Dungeon";
    p.gates = {{"GauntletExitA", "Crypt", "Sign1"}};
    p.writeGates = true;
    p.traps = 4;
    p.puzzles = 2;
    p.ambushes = 1;
    p.doors = 1;
    p.obelisks = 2;
    p.depth = 4;
    p.monsters.assign(8, "Zombie");
    p.chests = {"CryptChest1"};
    return qor::mapgen::writeArena(folder / "maps", "GenArena", qor::mapgen::buildArena(things, p), things);
}

} // namespace qor::testdata
