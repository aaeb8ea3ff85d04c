#pragma once

// The fixture game folder's string table: an English text for every key the
// program's screens, menus, dialogs, HUD, options and host messages look up,
// and for the keys the fixture's own window files name. "%s" marks where a
// value goes.

#include <string>
#include <utility>
#include <vector>

namespace qor::testdata {

// Key and text pairs, each key once (keys compare without letter case).
std::vector<std::pair<std::string, std::string>> fixtureTexts();

} // namespace qor::testdata
