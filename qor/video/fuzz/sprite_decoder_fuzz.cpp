// Arbitrary image records through the sprite decoder, the type taken from the
// first byte: either a decoded image whose planes fit its size, or a
// FormatError.

#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    try {
        qor::video::DecodedImage img = qor::video::decodeSprite(data + 1, size - 1, data[0]);
        const auto pixels = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height);
        if (img.pixels.size() != pixels * 4 || (!img.materials.empty() && img.materials.size() != pixels) ||
            (!img.edgeMask.empty() && img.edgeMask.size() != pixels) || img.trailing > size - 1)
            __builtin_trap();
    } catch (const qor::FormatError&) {
    }
    return 0;
}
