#include "qor/audio/ima_adpcm_encoder.h"

#include "qor/audio/ima_adpcm.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qor::audio {
namespace {

constexpr std::uint32_t kTargetRate = 22050;

// The code of one sample; the channel's state moves exactly as the decoder's
// will, so the error never accumulates.
std::uint32_t encodeSample(ImaChannel& channel, std::int32_t sample) {
    const std::int32_t step = kImaSteps[static_cast<std::size_t>(channel.index)];
    std::int32_t d = sample - channel.predictor;
    std::uint32_t code = 0;
    if (d < 0) {
        code = 8;
        d = -d;
    }
    if (d >= step) {
        code |= 4;
        d -= step;
    }
    if (d >= step >> 1) {
        code |= 2;
        d -= step >> 1;
    }
    if (d >= step >> 2) {
        code |= 1;
    }
    channel.decode(code);
    return code;
}

} // namespace

std::vector<std::int16_t> resampleTo22050(const Pcm& pcm) {
    if (pcm.sampleRate == kTargetRate || pcm.channels == 0)
        return pcm.samples;
    const std::size_t c = pcm.channels;
    const std::size_t n = pcm.samples.size();
    if (n < c)
        return {};
    const std::uint64_t k = n / c;
    const std::uint64_t rate = pcm.sampleRate;
    const std::uint64_t frames = std::max<std::uint64_t>(1, k * kTargetRate / rate);
    std::vector<std::int16_t> out(frames * c);
    for (std::uint64_t l = 0; l < frames; ++l) {
        const double p = static_cast<double>(l) * static_cast<double>(rate) / static_cast<double>(kTargetRate);
        const std::uint64_t s = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::floor(p)), k - 1);
        const std::uint64_t t = std::min<std::uint64_t>(s + 1, k - 1);
        const double f = p - static_cast<double>(s);
        for (std::size_t ch = 0; ch < c; ++ch) {
            const double a = pcm.samples[s * c + ch];
            const double b = pcm.samples[t * c + ch];
            const double v = std::round((1.0 - f) * a + f * b);
            out[l * c + ch] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
    }
    return out;
}

std::vector<std::uint8_t> encodeImaAdpcmBlocks(const std::vector<std::int16_t>& samples, std::uint32_t channels,
                                               std::uint32_t blockSize) {
    if (channels < 1 || channels > 2)
        throw std::invalid_argument("IMA ADPCM: 1 or 2 channels, not " + std::to_string(channels));
    // A block is whole groups of 4 bytes a channel after the header, so that
    // a full block is exactly blockSize bytes.
    const std::uint32_t group = 4 * channels;
    if (blockSize < 2 * group || blockSize % group != 0)
        throw std::invalid_argument("IMA ADPCM: block size " + std::to_string(blockSize) + " doesn't fit " +
                                    std::to_string(channels) + " channels");
    const std::uint32_t perBlock = imaFramesPerBlock(channels, blockSize);
    const std::uint64_t frames = samples.size() / channels;
    std::vector<std::uint8_t> out;
    if (frames == 0)
        return out;
    const std::uint64_t blocks = (frames + perBlock - 1) / perBlock;
    out.reserve(static_cast<std::size_t>(blocks * blockSize));
    auto sampleAt = [&](std::uint64_t frame, std::uint32_t ch) -> std::int32_t {
        return frame < frames ? samples[static_cast<std::size_t>(frame * channels + ch)] : 0;
    };
    ImaChannel state[2];
    for (std::uint64_t b = 0; b < frames; b += perBlock) {
        const std::uint64_t m = std::min<std::uint64_t>(perBlock, frames - b);
        for (std::uint32_t ch = 0; ch < channels; ++ch) {
            const std::int32_t first = sampleAt(b, ch);
            state[ch].predictor = first;
            out.push_back(static_cast<std::uint8_t>(first & 0xFF));
            out.push_back(static_cast<std::uint8_t>((first >> 8) & 0xFF));
            out.push_back(static_cast<std::uint8_t>(state[ch].index));
            out.push_back(0);
        }
        const std::uint64_t groups = (m + 6) / 8;
        for (std::uint64_t j = 0; j < groups; ++j) {
            const std::uint64_t start = b + 1 + 8 * j;
            for (std::uint32_t ch = 0; ch < channels; ++ch) {
                for (std::uint64_t i = 0; i < 4; ++i) {
                    const std::uint32_t low = encodeSample(state[ch], sampleAt(start + 2 * i, ch));
                    const std::uint32_t high = encodeSample(state[ch], sampleAt(start + 2 * i + 1, ch));
                    out.push_back(static_cast<std::uint8_t>(low | high << 4));
                }
            }
        }
    }
    return out;
}

} // namespace qor::audio
