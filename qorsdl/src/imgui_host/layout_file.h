#pragma once

// Layout files: Dear ImGui's window places, tables and the dock. They are
// read by us, as regular files of a bounded size that are never waited on,
// and handed to Dear ImGui as text, so that neither a FIFO nor a file of
// a million windows holds the program up.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qorsdl::editor {

// Far more than any layout the editor or the content tool writes (a few
// kilobytes, a hundred sections): past these the file is not a layout.
inline constexpr std::uint64_t maxLayoutFileBytes = std::uint64_t{1} << 20;
inline constexpr std::size_t maxLayoutSections = 1000;

// The bytes of a layout file. Throws what qor::readFile throws: a FIFO or
// device is refused at once, a file over maxLayoutFileBytes by its size.
std::vector<std::uint8_t> readLayoutFile(const std::filesystem::path& path);

// Loads layout text into the current Dear ImGui context; sections past
// maxLayoutSections are left out, with a log line. An empty text is an
// empty layout: Dear ImGui would measure a zero size with strlen, which
// reads from no text at all.
void loadLayoutText(const std::vector<std::uint8_t>& bytes);

} // namespace qorsdl::editor
