// "Audio.idx" bytes through the index parser, then each entry's sound decoded
// from the same bytes as the bag would give them.
#include "qor/audio/audio_bag.h"
#include "qor/core/format_error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    try {
        std::uint32_t layout = 0;
        const auto entries = qor::audio::parseAudioIndex(bytes, layout);
        // A bounded amount of decoding per input keeps every run short.
        std::size_t budget = 1U << 18;
        for (const auto& e : entries) {
            const std::size_t at = std::min<std::size_t>(e.offset, size);
            const std::size_t n = std::min<std::size_t>({e.length, size - at, budget});
            budget -= n;
            if (budget == 0) {
                break;
            }
            try {
                qor::audio::AudioBag::decodeEntry(
                    e, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                 bytes.begin() + static_cast<std::ptrdiff_t>(at + n)));
            } catch (const qor::FormatError&) {
            }
        }
    } catch (const qor::FormatError&) {
    }
    return 0;
}
