#include "qor/audio/ima_adpcm.h"

#include "qor/core/format_error.h"

#include <fmt/format.h>
#include <algorithm>
#include <array>

namespace qor::audio {

std::uint32_t imaFramesPerBlock(std::uint32_t channels, std::uint32_t blockAlign) {
    if (channels == 0 || blockAlign < 4 * channels) {
        return 0;
    }
    return (blockAlign - 4 * channels) * 2 / channels + 1;
}

std::uint64_t decodeImaBlock(const std::uint8_t* block, std::size_t length, std::uint32_t channels, std::int16_t* out) {
    if (channels == 0 || channels > 2 || length < 4U * channels) {
        return 0;
    }
    std::array<ImaChannel, 2> state{};
    for (std::uint32_t c = 0; c < channels; ++c) {
        const std::uint8_t* h = block + 4 * c;
        state[c].predictor = static_cast<std::int16_t>(h[0] | (h[1] << 8));
        state[c].index = std::min<std::int32_t>(h[2], 88);
        out[c] = static_cast<std::int16_t>(state[c].predictor);
    }
    const std::size_t groupBytes = 4U * channels;
    const std::size_t groups = (length - groupBytes) / groupBytes;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::uint8_t* group = block + groupBytes * (g + 1);
        for (std::uint32_t c = 0; c < channels; ++c) {
            for (std::uint32_t b = 0; b < 4; ++b) {
                const std::uint8_t byte = group[4 * c + b];
                const std::size_t frame = 1 + 8 * g + 2 * b;
                out[frame * channels + c] = state[c].decode(byte & 0x0FU);
                out[(frame + 1) * channels + c] = state[c].decode(byte >> 4U);
            }
        }
    }
    return 1 + 8 * groups;
}

void decodeImaAdpcm(const std::uint8_t* data, std::size_t size, std::uint32_t channels, std::uint32_t blockSize,
                    std::vector<std::int16_t>& samples) {
    if (channels < 1 || channels > 2 || blockSize < 4 * channels) {
        throw FormatError(fmt::format("bad IMA ADPCM block size {}", blockSize));
    }
    // The block size comes from an index; no block is longer than the data,
    // so a huge claimed size costs no more than the data itself.
    const auto longest =
        static_cast<std::uint32_t>(std::min<std::size_t>(blockSize, std::max<std::size_t>(size, 4U * channels)));
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(imaFramesPerBlock(channels, longest)) * channels);
    for (std::size_t at = 0; at < size; at += blockSize) {
        const std::size_t length = std::min<std::size_t>(blockSize, size - at);
        const std::uint64_t frames = decodeImaBlock(data + at, length, channels, buffer.data());
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(frames * channels));
    }
}

} // namespace qor::audio
