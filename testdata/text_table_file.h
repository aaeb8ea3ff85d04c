#pragma once

#include <filesystem>
#include <string_view>

namespace qor::testdata {

// Writes `text` as a stock text table: zero-padded to whole 8-byte blocks and
// enciphered with key keyIndex of the test key table (testKeyTable()), into
// a folder of this process under the system's temporary folder, which is
// removed at exit. Returns the file's path; a later call with the same name
// replaces the file.
std::filesystem::path writeEncipheredTable(std::string_view fileName, int keyIndex, std::string_view text);

} // namespace qor::testdata
