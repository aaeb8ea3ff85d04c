// Any bytes through the decoders: WAVE (PCM, IMA ADPCM, MP3 inside) or a bare
// MP3 stream. Errors must be FormatError; anything else is a fault.
#include "qor/audio/decoders.h"
#include "qor/core/format_error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto decoder = qor::audio::makeDecoder(std::vector<std::uint8_t>(data, data + size));
        std::vector<std::int16_t> out(512U * decoder->channels());
        std::uint64_t total = 0;
        while (const std::uint64_t n = decoder->read(out.data(), 512)) {
            total += n;
            if (total > (1U << 22)) {
                break;
            }
        }
        decoder->seek(total / 2);
        decoder->read(out.data(), 512);
        decoder->seek(0);
        decoder->read(out.data(), 512);
    } catch (const qor::FormatError&) {
    }
    try {
        if (size < 65536) {
            qor::audio::decodeAll(std::vector<std::uint8_t>(data, data + size));
        }
    } catch (const qor::FormatError&) {
    }
    return 0;
}
