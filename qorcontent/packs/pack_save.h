#pragma once
// Where a content pack keeps the WAV file of one of its sounds.

#include "qorcontent/packs/pack_editor.h"

#include <filesystem>
#include <string>
#include <vector>

namespace videotools::content {

// "audio" for a sound of the sound bag (kind 0), "dialog" for a dialog file.
const char* soundFolderName(std::uint8_t kind);

// The folder's "audio/<name>.wav" or "dialog/<name>.wav".
std::filesystem::path soundFilePath(const std::filesystem::path& folder, const SoundFile& sound);

// Refuses a sound whose name + ".wav" is no plain file name ("../x", "a/b"),
// whose file would land outside its folder: "<name>.wav: not a plain file
// name (...)". Only entries with a file count unless `marksToo`.
void checkSoundNames(const std::vector<SoundFile>& sounds, bool marksToo);

// Replaces `target` with a copy of `source`, read whole first: a failure
// leaves the old target as it was.
void copyWholeFile(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace videotools::content
