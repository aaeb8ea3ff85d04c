#pragma once

// The fixture game folder: a small stand-in for an installed game, written
// with the project's own writers, the same bytes on every run. End-to-end
// runs of the program use it when no installed game is found.

#include "qor/things/thing_db.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qor::testdata {

// The maps the folder holds, under "maps/<name>/<name>.map": the first solo
// map of each class (War01a, Wiz01a, Con01a), War02a, where War01a's exit
// leads (War02a, Wiz01a and Con01a are their classes' last maps: an exit to no
// map there, over a plate a player presses, ends the campaign), and two rooms a host lists: Estate and So_Druid, where
// the games hosted from the menus start; Arena2, a second room for the same matches as Estate (with a door), so that a
// map vote there has a candidate; and CoopA, where the map's script moves the host so that a party follows him, with a
// way on to CoopB (also written: a flagstone room, whose way out ends the
// campaign as War02a's does). Also written: the hosted quest's three
// stages, QuestA (which the rules file OTQuest.rul loads from the chat map
// So_Druid), QuestB and QuestC, each with creatures that come at the
// players, Blink points and a way on behind a wall, the last leading
// nowhere, which ends the quest;
// Workshop (testdata/workshop_map.h), Expanse, the stock-size map
// (testdata/stock_size_map.h), and Lanterns, a dim room whose script switches
// a lantern off beside an obelisk (testdata/reported_objects.h), listed under
// no game type.
inline const std::vector<std::string> kFixtureMaps = {"Estate", "War01a",   "Wiz01a", "Con01a",
                                                      "War02a", "So_Druid", "Arena2", "CoopA"};

// Writes the folder's files (creating the folder), replacing files of the
// same names and leaving other files alone. Returns the paths written, in
// order. Throws std::system_error or FormatError when a file can't be made.
std::vector<std::filesystem::path> writeFixtureGame(const std::filesystem::path& folder);

// The thing database of the folder's thing.bin, as its reader gives it.
qor::things::ThingDb fixtureThingDb();
// The text of the fixture folder's monster.bin, before its cipher.
std::string fixtureMonsterTable();

} // namespace qor::testdata
