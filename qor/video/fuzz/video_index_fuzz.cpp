// Arbitrary bytes as a video.idx: a parsed index whose segments and entries
// agree with each other, or a FormatError.

#include "qor/core/format_error.h"
#include "qor/video/image_bag.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        qor::video::ImageBagIndex index = qor::video::parseImageBagIndex(std::span(data, size));
        std::size_t entries = 0;
        for (const auto& segment : index.segments) {
            if (segment.firstEntry != entries)
                __builtin_trap();
            entries += segment.entryCount;
        }
        if (entries != index.entries.size())
            __builtin_trap();
        for (const auto& entry : index.entries)
            if (entry.segment >= index.segments.size() || entry.name.size() > entry.rawName.size())
                __builtin_trap();
    } catch (const qor::FormatError&) {
    }
    return 0;
}
