#include "mapedit/document/stock_maps.h"

#include "qor/core/ascii_case.h"

#include <array>

namespace qor::mapedit {

namespace {

// The maps the game ships, as their files are named.
constexpr std::array<std::string_view, 157> stockMaps = {
    "Bankshot", "BluDeath", "Bunker",   "CapFlag",  "Con01A",   "Con02a",   "Con03A",   "Con03B",   "Con04a",
    "Con04b",   "Con04c",   "Con05A",   "Con05B",   "Con05C",   "Con06a",   "Con06b",   "Con07A",   "Con07B",
    "Con07C",   "Con07D",   "Con07E",   "Con07F",   "Con07G",   "Con07H",   "Con08a",   "Con08b",   "Con08c",
    "Con08d",   "Con08e",   "Con09a",   "Con09b",   "Con09c",   "Con09d",   "Con10a",   "Con10b",   "Con10c",
    "Con10d",   "Con11a",   "EndGame",  "Estate",   "FlagBall", "FlagWar",  "FortQor",  "fortress", "FreezOut",
    "G_CastlD", "G_Castle", "G_CryptD", "G_Crypts", "G_ForesD", "G_Forest", "G_Lava",   "G_LOTD",   "G_LOTDD",
    "G_Mines",  "G_Swamp",  "G_TemplD", "G_Temple", "Inferno",  "Kingdoms", "Library",  "LostTomb", "ManaMine",
    "MiniMine", "MnaVault", "Oasis",    "So_Beach", "So_Brin",  "So_Druid", "So_Dun",   "So_FOV",   "So_Galav",
    "So_Grok",  "So_Ix",    "So_LOD",   "So_Mines", "So_Mount", "So_Open",  "So_Swamp", "So_Waste", "So_Woods",
    "SpyFort",  "treehaus", "TriLevel", "War01A",   "War02A",   "War02b",   "War03a",   "War03b",   "War03c",
    "War03d",   "War04a",   "War04b",   "War04c",   "War05A",   "War05B",   "War05C",   "War06a",   "War06b",
    "War07A",   "War07B",   "War07C",   "War07D",   "War07E",   "War07F",   "War07G",   "War07H",   "War08a",
    "War08b",   "War08c",   "War08d",   "War08e",   "War09a",   "War09b",   "War09c",   "War09d",   "War10a",
    "War10b",   "War10c",   "War10d",   "War11a",   "Wiz01A",   "Wiz02A",   "Wiz02B",   "Wiz02C",   "Wiz03a",
    "Wiz03b",   "Wiz03c",   "Wiz04a",   "Wiz04b",   "Wiz04c",   "Wiz05A",   "Wiz05B",   "Wiz05C",   "Wiz06a",
    "Wiz06b",   "Wiz06c",   "Wiz07A",   "Wiz07B",   "Wiz07C",   "Wiz07D",   "Wiz07E",   "Wiz07F",   "Wiz08a",
    "Wiz08b",   "Wiz08c",   "Wiz08d",   "Wiz08e",   "Wiz09a",   "Wiz09b",   "Wiz09c",   "Wiz09d",   "Wiz10a",
    "Wiz10b",   "Wiz10c",   "Wiz10d",   "Wiz11A",
};

} // namespace

bool isStockMap(std::string_view name) {
    for (std::string_view stock : stockMaps)
        if (equalsIgnoringCase(stock, name))
            return true;
    return false;
}

} // namespace qor::mapedit
