#pragma once
// Music and dialog files: looked up in the loaded content packs (the last
// loaded first), then in the game folder.

#include "qor/audio/pcm.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace qor::audio {

// The decoder of subFolder/name (".wav" added when the name has no dot), or
// none. Names come from map scripts and packs: one that is not a plain file
// name gives none, so it cannot reach outside the folders.
std::unique_ptr<AudioDecoder> openStreamFile(const std::filesystem::path& gameFolder, std::string_view subFolder,
                                             std::string_view name,
                                             const std::vector<std::filesystem::path>& packFolders = {});

} // namespace qor::audio
