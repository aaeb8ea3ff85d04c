#include "testdata/sound_bag_writer.h"

namespace qor::testdata {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFFU);
    put16(out, v >> 16);
}

} // namespace

std::vector<std::uint8_t> soundIndexOf(std::uint32_t firstWord, std::uint32_t entryFormat,
                                       const std::vector<SoundIndexEntry>& entries, std::int64_t count) {
    std::vector<std::uint8_t> out;
    put32(out, firstWord);
    put32(out, entryFormat);
    put32(out, count < 0 ? static_cast<std::uint32_t>(entries.size()) : static_cast<std::uint32_t>(count));
    for (const SoundIndexEntry& e : entries) {
        std::string name = e.nameBytes;
        if (name.size() < 16)
            name.resize(16, '\0');
        out.insert(out.end(), name.begin(), name.end());
        put32(out, e.offset);
        put32(out, e.size);
        put32(out, e.sampleRate);
        put32(out, e.flags);
        if (entryFormat != 1)
            put32(out, e.blockSize);
    }
    return out;
}

SoundBagFiles soundBagOf(const std::vector<BagSound>& sounds) {
    SoundBagFiles files;
    std::vector<SoundIndexEntry> entries;
    for (const BagSound& sound : sounds) {
        const auto offset = static_cast<std::uint32_t>(files.bag.size());
        for (std::int16_t s : sound.samples)
            put16(files.bag, static_cast<std::uint16_t>(s));
        // 16-bit mono
        entries.push_back(
            {sound.name, offset, static_cast<std::uint32_t>(files.bag.size()) - offset, sound.sampleRate, 4, 0});
    }
    files.index = soundIndexOf(0, 2, entries);
    return files;
}

std::vector<std::int16_t> squareWave(std::size_t count, std::size_t period, std::int16_t amplitude) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = (i / (period / 2 == 0 ? 1 : period / 2)) % 2 == 0 ? amplitude : static_cast<std::int16_t>(-amplitude);
    return out;
}

} // namespace qor::testdata
