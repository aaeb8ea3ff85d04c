#pragma once
// The game folder's own files an export of whole files may not touch.

#include <filesystem>
#include <string>
#include <vector>

namespace videotools::content {

// Whether whole game files may go into `target`: empty when they may, else
// why not (the target is the game folder or a game install, or one of its
// files would be a game folder's own file, through a link say).
std::string exportTargetProblem(const std::filesystem::path& target, const std::filesystem::path& gameFolder,
                                const std::vector<std::string>& dialogNames);

} // namespace videotools::content
