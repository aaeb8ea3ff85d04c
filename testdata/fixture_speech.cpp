#include "testdata/fixture_speech.h"

#include "testdata/fixture_texts.h"

#include "qor/core/files.h"

#include <cstdint>
#include <string>

namespace qor::testdata {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putText(std::vector<std::uint8_t>& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

// Half a second of a 16-bit mono square tone at 22050 Hz; `period` in samples.
std::vector<std::uint8_t> toneWave(std::uint32_t period) {
    constexpr std::uint32_t kRate = 22050, kSamples = kRate / 2;
    std::vector<std::uint8_t> out;
    putText(out, "RIFF");
    put32(out, 36 + 2 * kSamples);
    putText(out, "WAVE");
    putText(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, kRate);
    put32(out, 2 * kRate);
    put16(out, 2);
    put16(out, 16);
    putText(out, "data");
    put32(out, 2 * kSamples);
    for (std::uint32_t i = 0; i < kSamples; ++i)
        put16(out, (i / (period / 2)) % 2 ? 0x1800u : 0xE800u);
    return out;
}

} // namespace

std::vector<std::filesystem::path> writeFixtureSpeech(const std::filesystem::path& gameFolder) {
    std::vector<std::filesystem::path> written;
    const std::filesystem::path folder = gameFolder / "dialog";
    std::filesystem::create_directories(folder);
    std::uint32_t period = 40;
    for (const VariantLabel& label : fixtureVariantTexts())
        for (const VariantText& v : label.variants) {
            if (v.speech.empty())
                continue;
            const std::vector<std::uint8_t> bytes = toneWave(period);
            period += 8;
            const std::filesystem::path path = folder / (v.speech + ".wav");
            qor::writeFile(path, bytes.data(), bytes.size());
            written.push_back(path);
        }
    return written;
}

} // namespace qor::testdata
