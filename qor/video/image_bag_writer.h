#pragma once

#include "qor/core/byte_writer.h"
#include "qor/video/image_bag.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

namespace qor::video {

// A write stopped by its cancel flag: its partial files are gone and what
// stood at its outputs is as it was.
struct WriteCancelled : std::runtime_error {
    WriteCancelled() : std::runtime_error("cancelled") {}
};

// What a write of the image bag did; the index CRC is what an HD image pack
// records to know the video.idx it was made for.
struct ImageBagSaveStats {
    std::uint64_t segmentsCopied = 0;  // copied as stored
    std::uint64_t segmentsRebuilt = 0; // unpacked and packed again
    std::uint64_t segmentsWritten = 0; // segment records in the new index
    std::uint64_t imagesReplaced = 0;
    std::uint32_t indexCrc = 0;
};

// One image record to be written: the source record (name bytes, type) and
// its two size words.
struct BagImageRef {
    const ImageBagEntry* image = nullptr;
    std::uint32_t sizeWord1 = 0;
    std::uint32_t sizeWord2 = 0;
};

// The state of one write: segments go to the bag's stream, their records
// grow in memory until the index is put together.
class BagWriter {
public:
    BagWriter(std::ofstream& bag, bool packedFormat) : bag_(bag), storedLengths(packedFormat) {}

    // Appends one segment record and writes its stored bytes. single: the
    // image lies alone in its segment (count -1). FormatError for a name
    // longer than 255 bytes.
    void writeSegment(std::uint32_t word, std::uint32_t unpackedSize, const std::uint8_t* stored,
                      std::size_t storedSize, const std::vector<BagImageRef>& images, bool single);

private:
    std::ofstream& bag_;

public:
    bool storedLengths = false; // the packed magic: stored sizes, compression
    ByteWriter records;         // the segment records, without the header
    std::uint64_t segmentsWritten = 0;
    std::uint64_t imagesWritten = 0;
};

// New record bytes by image number, in the encoding of that image's type.
using ImageReplacements = std::map<std::uint32_t, std::vector<std::uint8_t>>;
// (done, total) in source segments; may be empty.
using ImageBagProgress = std::function<void(std::size_t, std::size_t)>;

// The path with ".part" added to its file name.
std::filesystem::path partPath(const std::filesystem::path& path);

// Writes a new video.bag / video.idx pair from the source with the given
// images replaced; every image keeps its number. Segments without a
// replacement are copied as stored. Both files are written beside their
// outputs as ".part" files and renamed into place, the index first; on any
// failure the partial files are removed and the outputs stay a pair that
// belongs together. Throws FormatError for a replacement or a result the
// format cannot hold, std::system_error for files. The cancel flag (may be
// null) is read before each segment and before the renames: set, the write
// stops with WriteCancelled and leaves the outputs untouched.
ImageBagSaveStats writeImageBag(ImageBag& source, const ImageReplacements& replacements,
                                const std::filesystem::path& bagPath, const std::filesystem::path& indexPath,
                                const ImageBagProgress& progress, const std::atomic<bool>* cancel = nullptr);

} // namespace qor::video
