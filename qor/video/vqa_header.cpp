#include "qor/video/vqa_header.h"

#include "qor/core/format_error.h"
#include "qor/video/vqa_chunks.h"

namespace qor::video {
namespace {

template <typename T>
T littleEndian(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    }
    return static_cast<T>(v);
}

} // namespace

VqaHeader decodeVqaHeader(const std::uint8_t* data) {
    VqaHeader h;
#define VQA_HEADER_FIELD(name, offset, type) h.name = littleEndian<type>(data + (offset));
#include "qor/video/vqa_header_fields.def"
#undef VQA_HEADER_FIELD
    return h;
}

VqaHeader readVqaHeader(const std::uint8_t* data, std::size_t size) {
    const std::size_t end = vqaDataEnd(data, size);
    std::size_t at = kFirstChunk;
    while (const auto chunk = chunkAt(data, at, end)) {
        if (chunk->tag == chunkTag("VQHD")) {
            if (chunk->size != kVqaHeaderSize) {
                throw FormatError("VQA: VQHD isn't 0x2A bytes");
            }
            return decodeVqaHeader(data + chunk->data);
        }
        at = chunk->next;
    }
    throw FormatError("VQA: no VQHD");
}

} // namespace qor::video
