// Feeds arbitrary streams to the compressed map decoder under an output cap,
// as a loader trusting a file's length word must, and checks that the coder's
// output of the same bytes decodes back to them.

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/format_error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    // The first three bytes pick the expected size (up to 16 MiB); above the
    // cap of 1 MiB it is refused before anything is decoded.
    constexpr std::size_t cap = std::size_t{1} << 20;
    std::size_t expected = data[0] | (data[1] << 8) | (data[2] << 16);
    const std::uint8_t* stream = data + 3;
    std::size_t streamSize = size - 3;

    try {
        std::vector<std::uint8_t> out = qor::qxzDecompress(stream, streamSize, expected, cap);
        if (out.size() != expected || expected > cap)
            __builtin_trap();
    } catch (const qor::FormatError&) {
    }

    std::vector<std::uint8_t> packed = qor::qxzCompress(stream, streamSize);
    std::vector<std::uint8_t> back = qor::qxzDecompress(packed, streamSize);
    if (back != std::vector<std::uint8_t>(stream, stream + streamSize))
        __builtin_trap();
    return 0;
}
