// "Audio.idx" bytes through the content tool's strict reader: an index it
// reads is written back as exactly those bytes, and the game's own reader
// takes the same bytes to the same entries.
#include "qor/audio/audio_bag.h"
#include "qor/audio/audio_bag_writer.h"
#include "qor/core/format_error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    qor::audio::AudioIndex index;
    try {
        index = qor::audio::readAudioIndex(bytes);
    } catch (const qor::FormatError&) {
        return 0;
    }
    if (qor::audio::encodeAudioIndex(index) != bytes)
        __builtin_trap();
    std::uint32_t layout = 0;
    const auto game = qor::audio::parseAudioIndex(bytes, layout);
    if (layout != index.entryFormat || game.size() != index.entries.size())
        __builtin_trap();
    for (std::size_t i = 0; i < game.size(); ++i) {
        const auto& a = game[i];
        const auto& b = index.entries[i];
        if (a.name != b.name || a.offset != b.offset || a.length != b.size || a.sampleRate != b.sampleRate ||
            a.flags != b.flags || a.blockSize != b.blockSize)
            __builtin_trap();
    }
    return 0;
}
