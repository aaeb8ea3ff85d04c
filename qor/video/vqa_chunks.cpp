#include "qor/video/vqa_chunks.h"

#include "qor/core/format_error.h"

#include <algorithm>

namespace qor::video {
namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

} // namespace

std::optional<VqaChunk> chunkAt(const std::uint8_t* bytes, std::size_t at, std::size_t end) {
    if (at > end || end - at < 8) {
        return std::nullopt;
    }
    const std::uint32_t size = bigEndian32(bytes + at + 4);
    if (size > end - at - 8) {
        return std::nullopt;
    }
    VqaChunk chunk;
    chunk.tag = bigEndian32(bytes + at);
    chunk.data = at + 8;
    chunk.size = size;
    chunk.next = chunk.data + size + (size & 1U);
    return chunk;
}

std::size_t vqaDataEnd(const std::uint8_t* bytes, std::size_t size) {
    if (size < kFirstChunk || bigEndian32(bytes) != chunkTag("FORM") || bigEndian32(bytes + 8) != chunkTag("WVQA")) {
        throw FormatError("not a VQA file");
    }
    const std::uint64_t formEnd = std::uint64_t{bigEndian32(bytes + 4)} + 8;
    return static_cast<std::size_t>(std::min<std::uint64_t>(formEnd, size));
}

} // namespace qor::video
