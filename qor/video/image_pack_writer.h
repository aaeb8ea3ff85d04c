#pragma once

#include "qor/core/files.h"
#include "qor/video/pack_format.h"
#include "qor/video/pack_image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor::video {

// One image ready for a slot: its index entry (all but dataOffset, nameOffset
// and nameLength), its name and its stored bytes.
struct EncodedImage {
    PackEntry entry;
    std::string name;
    std::vector<std::uint8_t> stored;
};

// One zstd frame (content size recorded) at the given level. FormatError
// "image pack: zstd: <error>" when the library fails.
std::vector<std::uint8_t> compressZstd(const std::uint8_t* bytes, std::size_t count, int level);

// Lays the image's planes out, takes their CRC and compresses them: level is
// zstd's (below 1: stored as they are, except BC7 levels, which are always
// compressed); tryFilter lets the filtered colour planes win when smaller.
// Refuses what a reader would refuse ("image pack: image too large: <name>"
// for a side above 16384, a payload above 256 MiB, or BC7 levels that decode
// to more than 256 MiB of RGBA) and images whose planes do not fit their size.
// Safe to run on many threads at once.
EncodedImage encodeImage(const PackImage& image, int level, bool tryFilter);

// Writes a new pack: slots in any order, each once, then finish(). The bytes
// go to a temporary file in the same folder that finish() renames over the
// path, so a failed or abandoned write leaves whatever stood there intact; a
// writer destroyed unfinished removes its temporary file. One thread only.
class ImagePackWriter {
public:
    // Throws std::system_error "cannot create <path>".
    ImagePackWriter(const std::filesystem::path& path, std::uint32_t entryCount, std::uint32_t carriedValue,
                    std::uint32_t sourceCrc);
    ~ImagePackWriter();
    ImagePackWriter(const ImagePackWriter&) = delete;
    ImagePackWriter& operator=(const ImagePackWriter&) = delete;

    // A failed check throws FormatError and changes nothing.
    void writeSlot(std::uint32_t slot, const PackEntry& entry, std::string_view name,
                   std::span<const std::uint8_t> stored);
    void writeEncoded(std::uint32_t slot, const EncodedImage& image);
    void addImage(std::uint32_t slot, const PackImage& image, int level);
    // Names, index and header, then the file takes the path's place. Throws
    // std::system_error "writing <path>" when any write failed; a second call
    // after success does nothing.
    void finish();

    bool finished() const { return finished_; }

private:
    void write(const void* data, std::size_t count);

    std::filesystem::path path_;
    ReplacementFile file_; // links followed, the temporary file beside the target
    int fd_ = -1;
    int error_ = 0; // errno of the first failed write
    std::vector<PackEntry> entries_;
    std::string names_;
    std::uint64_t writeOffset_ = kPackHeaderSize;
    std::uint32_t carriedValue_ = 0;
    std::uint32_t sourceCrc_ = 0;
    bool finished_ = false;
};

} // namespace qor::video
