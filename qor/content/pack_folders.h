#pragma once
// The folders of the loaded content packs, in load order (the pack loaded last
// at the end), for the parts that look for files inside packs: music and
// dialog, and replacement sounds. Empty until packs are loaded.

#include <filesystem>
#include <vector>

namespace qor::content {

// Copies taken under the packs' mutex.
std::vector<std::filesystem::path> packFolders();
// The "audio" folder (any letter case) of each loaded pack that has one.
std::vector<std::filesystem::path> audioFolders();

// Sets the list of loaded packs' folders; the pack loader calls it, and tests.
void setPackFolders(std::vector<std::filesystem::path> folders);

} // namespace qor::content
