// A movie's sound over the input: read to its end, seeked to 0 and read
// again, which must give the same samples.

#include "qor/core/format_error.h"
#include "qor/video/vqa_audio_decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::vector<std::int16_t> readAll(qor::video::VqaAudioDecoder& sound) {
    std::vector<std::int16_t> all;
    std::vector<std::int16_t> block(2 * 1000);
    while (const std::uint64_t n = sound.read(block.data(), 1000)) {
        if (n > 1000) {
            __builtin_trap();
        }
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * sound.channels()));
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
    try {
        qor::video::VqaAudioDecoder sound(bytes);
        if (sound.channels() < 1 || sound.channels() > 2 || sound.sampleRate() == 0) {
            __builtin_trap();
        }
        const std::vector<std::int16_t> first = readAll(sound);
        if (sound.position() * sound.channels() != first.size()) {
            __builtin_trap();
        }
        sound.seek(0);
        if (readAll(sound) != first) {
            __builtin_trap();
        }
    } catch (const qor::FormatError&) {
    }
    return 0;
}
