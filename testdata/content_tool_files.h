#pragma once
// What only the content tool reads of the fixture game folder, beside
// qorcore's fixture: a character in the Save folder, a bitmap font of each
// layout, the palette file with its tables, and a message of the day that
// holds a zero byte.

#include <filesystem>
#include <vector>

namespace qor::testdata {

// Writes them into a folder that writeFixtureGame has written (its GAME.EXE
// carries the key table the character is enciphered with). The paths
// written.
std::vector<std::filesystem::path> writeContentToolFiles(const std::filesystem::path& folder);

} // namespace qor::testdata
