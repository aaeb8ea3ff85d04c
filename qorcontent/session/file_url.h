#pragma once

#include <filesystem>
#include <string>

namespace videotools::gui {

// The "file://" URL of a path made absolute, every byte but letters, digits,
// "-._~" and "/" percent-encoded, so that '#', '%', '?' or a blank in a
// folder's name can't make the file browser open another place.
std::string fileUrl(const std::filesystem::path& path);

} // namespace videotools::gui
