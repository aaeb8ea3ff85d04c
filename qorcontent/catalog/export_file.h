#pragma once

#include <cstddef>
#include <filesystem>

namespace videotools {

// Creates or truncates the file and writes the bytes in one go, without the
// temporary file and flush to disk of a replaced game file: export output is
// many small files that can be written again. Errors: std::system_error
// "cannot create <path>" or "cannot write <path>".
void writeExportFile(const std::filesystem::path& path, const void* data, std::size_t size);

} // namespace videotools
