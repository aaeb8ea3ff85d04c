#pragma once

// The spoken lines of the fixture game folder: one short tone a speech file
// of the string table's texts, under "dialog/", where the game looks its
// dialog up by name.

#include <filesystem>
#include <vector>

namespace qor::testdata {

// Writes "dialog/<name>.wav" for every speech name of fixtureVariantTexts
// (creating the folder); returns the paths written.
std::vector<std::filesystem::path> writeFixtureSpeech(const std::filesystem::path& gameFolder);

} // namespace qor::testdata
