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

SoundBagFiles soundBagOf(const std::vector<BagSound>& sounds) {
    SoundBagFiles files;
    put32(files.index, 0);
    put32(files.index, 2);
    put32(files.index, static_cast<std::uint32_t>(sounds.size()));
    for (const BagSound& sound : sounds) {
        const auto offset = static_cast<std::uint32_t>(files.bag.size());
        for (std::int16_t s : sound.samples)
            put16(files.bag, static_cast<std::uint16_t>(s));
        std::string name = sound.name;
        name.resize(16, '\0');
        files.index.insert(files.index.end(), name.begin(), name.end());
        put32(files.index, offset);
        put32(files.index, static_cast<std::uint32_t>(files.bag.size()) - offset);
        put32(files.index, sound.sampleRate);
        put32(files.index, 4); // 16-bit mono
        put32(files.index, 0);
    }
    return files;
}

std::vector<std::int16_t> squareWave(std::size_t count, std::size_t period, std::int16_t amplitude) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = (i / (period / 2 == 0 ? 1 : period / 2)) % 2 == 0 ? amplitude : static_cast<std::int16_t>(-amplitude);
    return out;
}

} // namespace qor::testdata
