// Arbitrary image records, the type taken from the first byte: whatever the
// decoder makes of one, the encoder writes a record that decodes to the same
// image (a material plane of no material standing for none), and writing
// that image again gives the same record.

#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"
#include "qor/video/sprite_encoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool sameMaterials(const qor::video::DecodedImage& a, const qor::video::DecodedImage& b) {
    const std::size_t n = a.pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i)
        if ((a.materials.empty() ? 0 : a.materials[i]) != (b.materials.empty() ? 0 : b.materials[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    qor::video::DecodedImage first;
    try {
        first = qor::video::decodeSprite(data + 1, size - 1, data[0]);
    } catch (const qor::FormatError&) {
        return 0; // refused by the decoder: nothing to encode
    }
    // A decoded image is always one the encoder takes.
    const std::vector<std::uint8_t> record = qor::video::encodeSprite(first);
    const qor::video::DecodedImage again = qor::video::decodeSprite(record, first.type);
    if (again.type != first.type || again.width != first.width || again.height != first.height ||
        again.offsetX != first.offsetX || again.offsetY != first.offsetY || again.headerByte != first.headerByte ||
        again.pixels != first.pixels || again.edgeMask != first.edgeMask || !sameMaterials(again, first))
        __builtin_trap();
    if (qor::video::encodeSprite(again) != record)
        __builtin_trap();
    return 0;
}
