// A movie over the input: its header read as the player lists movies, then
// every frame decoded and converted to RGBA. Construction may refuse the
// bytes; nothing after it may throw or touch memory outside its buffers.

#include "qor/core/format_error.h"
#include "qor/video/vqa_decoder.h"
#include "qor/video/vqa_header.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)qor::video::readVqaHeader(data, std::min<std::size_t>(size, 256));
    } catch (const qor::FormatError&) {
    }
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    std::unique_ptr<qor::video::VqaDecoder> movie;
    try {
        movie = std::make_unique<qor::video::VqaDecoder>(bytes);
    } catch (const qor::FormatError&) {
        return 0;
    }
    // Big pictures cost time, not paths: the limits are checked above.
    const std::size_t pixels = std::size_t{movie->width()} * movie->height();
    if (pixels > (1U << 18)) {
        return 0;
    }
    std::vector<std::uint8_t> rgba(pixels * 4);
    int frames = 0;
    while (movie->decodeFrame()) {
        movie->frameRgba(rgba.data(), rgba.size());
        if (movie->frame() != frames++) {
            __builtin_trap();
        }
    }
    if (movie->decodeFrame()) {
        __builtin_trap();
    }
    return 0;
}
