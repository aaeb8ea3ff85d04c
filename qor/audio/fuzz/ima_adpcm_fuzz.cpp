// Raw IMA ADPCM blocks: the first byte picks the channel count, the next two
// the block size, the rest is data.
#include "qor/audio/ima_adpcm.h"
#include "qor/core/format_error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::uint32_t channels = 1U + (data[0] & 1U);
    const std::uint32_t blockSize = data[1] | (data[2] << 8U);
    std::vector<std::int16_t> samples;
    try {
        qor::audio::decodeImaAdpcm(data + 3, size - 3, channels, blockSize, samples);
    } catch (const qor::FormatError&) {
    }
    return 0;
}
