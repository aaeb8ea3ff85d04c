#pragma once
// The header of a VQA movie, the "VQHD" chunk.

#include <cstddef>
#include <cstdint>

namespace qor::video {

inline constexpr std::size_t kVqaHeaderSize = 42;

struct VqaHeader {
#define VQA_HEADER_FIELD(name, offset, type) type name = 0;
#include "qor/video/vqa_header_fields.def"
#undef VQA_HEADER_FIELD

    bool hasSound() const {
        return (flags & 1U) != 0;
    }
};

// The fields of a "VQHD" chunk's kVqaHeaderSize bytes.
VqaHeader decodeVqaHeader(const std::uint8_t* data);

// The header of a movie given by its first bytes (a file's first 256 bytes
// serve to list movies): the first "VQHD" among the chunks that lie wholly
// within `size`. Throws FormatError: "not a VQA file", "VQA: VQHD isn't 0x2A
// bytes", "VQA: no VQHD".
VqaHeader readVqaHeader(const std::uint8_t* data, std::size_t size);

} // namespace qor::video
