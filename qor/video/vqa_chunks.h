#pragma once
// The container of VQA movies: "FORM", a big-endian size, "WVQA", then chunks
// of a four-letter tag, a big-endian length and the data, padded to an even
// offset. Shared by the picture and the sound decoder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qor::video {

// A movie's bytes, shared read-only by its picture and sound decoders.
using MovieBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A tag as the big-endian word of its four letters.
constexpr std::uint32_t chunkTag(const char (&tag)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(tag[3]));
}

// Where the chunks of a movie start.
inline constexpr std::size_t kFirstChunk = 12;

struct VqaChunk {
    std::uint32_t tag = 0;
    std::size_t data = 0;   // offset of the data
    std::uint32_t size = 0; // length of the data
    std::size_t next = 0;   // offset of the following chunk, after any pad byte
};

// The chunk at `at` when its header and its whole data lie before `end`.
std::optional<VqaChunk> chunkAt(const std::uint8_t* bytes, std::size_t at, std::size_t end);

// Checks "FORM" and "WVQA" and returns where the movie's data ends:
// min(FORM size + 8, size). Throws FormatError "not a VQA file".
std::size_t vqaDataEnd(const std::uint8_t* bytes, std::size_t size);

} // namespace qor::video
