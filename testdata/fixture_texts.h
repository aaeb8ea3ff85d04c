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

// One text of several variants (the game picks one at random), each with
// its speech file or none; its key is none of fixtureTexts' keys.
struct VariantText {
    std::string text;
    std::string speech;
};
struct VariantLabel {
    std::string key;
    std::vector<VariantText> variants;
};
std::vector<VariantLabel> fixtureVariantTexts();

} // namespace qor::testdata
