// Feeds arbitrary streams to the compressed map decoder, and checks that the
// coder's output of the same bytes decodes back to them.

#include "qor/core/format_error.h"
#include "qor/compress/compressed_map_codec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    // The first three bytes pick the expected size (up to 1 MiB).
    std::size_t expected = data[0] | (data[1] << 8) | ((data[2] & 0x0F) << 16);
    const std::uint8_t* stream = data + 3;
    std::size_t streamSize = size - 3;

    try {
        std::vector<std::uint8_t> out = qor::qxzDecompress(stream, streamSize, expected);
        if (out.size() != expected)
            __builtin_trap();
    } catch (const qor::FormatError&) {
    }

    std::vector<std::uint8_t> packed = qor::qxzCompress(stream, streamSize);
    std::vector<std::uint8_t> back = qor::qxzDecompress(packed, streamSize);
    if (back != std::vector<std::uint8_t>(stream, stream + streamSize))
        __builtin_trap();
    return 0;
}
