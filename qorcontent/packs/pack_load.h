#pragma once
// How a loaded pack's sound folders are listed.

#include "qorcontent/packs/pack_editor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace videotools::content {

// The regular files ending ".wav" (any case) of the pack's "audio" (kind 0)
// or "dialog" (kind 1) folder, the folder's name matched ignoring case, by
// name; a link whose target lies outside `root` (the pack folder's real
// path) is left out, adding "<folder>/<file>: a link out of the pack (left
// out)" to `messages`. A missing or unreadable folder lists nothing.
std::vector<SoundFile> listPackSounds(const std::filesystem::path& folder, const std::filesystem::path& root,
                                      std::uint8_t kind, std::vector<std::string>& messages);

} // namespace videotools::content
