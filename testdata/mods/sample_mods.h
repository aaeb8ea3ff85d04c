#pragma once

#include <filesystem>
#include <vector>

namespace qor::testdata {

// A mods folder of nine mods: "sample" (it keeps the names its onJoin sees
// and answers the console line "joined" with them), "uisample" (UI API 3, a
// picture and a sound; its UI opens a window, sends { a = 1 }, shows the text
// the server answers with the picture, plays the sound and labels our unit;
// the console line "decal" lays the picture on the floor; ui/preview.luau
// gives the editor's preview a message and a view), "uiscreen" (UI API 5: a
// framed window "Scores" at 120, 140, 400 x 200 filled magenta, a tooltip, a
// label over our unit) and "bad_script" (a syntax fault on line 2 of its
// server script) load; "bad_json" (a fault on line 3), "no_server" (no server
// script), "bad_asset" (an asset named Icon.png), "gen_bad" (a generator
// module gen/Rooms.luau) and "gen_builtin" (gen/layout.luau) are refused.
// Returns the files written.
std::vector<std::filesystem::path> writeSampleMods(const std::filesystem::path& modsFolder);

} // namespace qor::testdata
