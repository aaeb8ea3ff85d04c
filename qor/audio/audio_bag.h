#pragma once
// The stock sound bag: "Audio.idx" names the samples that "Audio.bag" holds.
// Samples can be replaced by ".wav" files in content packs' "audio" folders
// and in the game folder's own "audio" folder.

#include "qor/audio/pcm.h"
#include "qor/core/files.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::audio {

class AudioBag {
public:
    struct Entry {
        std::string name;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t flags = 0; // 0x1 stereo, 0x4 16-bit, 0x8 IMA ADPCM
        std::uint32_t blockSize = 0;
    };

    // `packAudioFolders`: the loaded content packs' "audio" folders in pack-list
    // order (the last pack wins). Throws std::system_error naming the path when
    // a file cannot be opened or read (a FIFO or device in the bag's place
    // is refused without waiting), FormatError for a malformed index.
    AudioBag(const std::filesystem::path& bagPath, const std::filesystem::path& indexPath,
             std::filesystem::path overrideFolder, const std::vector<std::filesystem::path>& packAudioFolders = {});
    AudioBag(AudioBag&&) = default;
    AudioBag& operator=(AudioBag&&) = default;
    AudioBag(const AudioBag&) = delete;
    AudioBag& operator=(const AudioBag&) = delete;

    // Sorted by name without regard to ASCII case; an entry's number is its
    // place here.
    std::vector<Entry> entries;

    // The entry whose name matches (case and extension ignored), or where it
    // would be inserted, with whether it was found.
    std::pair<std::size_t, bool> find(std::string_view name) const;
    // The entry's sound from the first replacement that decodes, else the bag.
    // A replacement is read only within readSoundFile's bound.
    PcmPtr sample(std::size_t entry);
    std::vector<std::uint8_t> readEntryBytes(std::size_t entry);
    static Pcm decodeEntry(const Entry& entry, const std::vector<std::uint8_t>& bytes);

    std::uint32_t layout() const { return layout_; }

private:
    std::filesystem::path bagPath_;
    RegularFile bag_;
    std::uint64_t bagSize_ = 0;
    std::filesystem::path overrideFolder_;
    std::unordered_map<std::string, std::vector<std::filesystem::path>> packOverrides_;
    std::uint32_t layout_ = 0;
};

// The entries of an "Audio.idx" in file order, and its layout word;
// FormatError ("Audio.idx: ... at offset N") when malformed.
std::vector<AudioBag::Entry> parseAudioIndex(const std::vector<std::uint8_t>& index, std::uint32_t& layout);

// The bag of a game folder: "Audio.bag", "Audio.idx" and "audio" resolved
// without regard to letter case.
AudioBag openAudioBag(const std::filesystem::path& gameFolder,
                      const std::vector<std::filesystem::path>& packAudioFolders = {});

} // namespace qor::audio
