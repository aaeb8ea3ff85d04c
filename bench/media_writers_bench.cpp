// Writing the stock media files: one replaced image in a bag of 5,000
// segments (the others copied as stored), encoding a large sprite, encoding
// a minute of stereo sound, and one replaced sample in a 200 MB sound bag.
#include "qor/audio/audio_bag_writer.h"
#include "qor/audio/ima_adpcm_encoder.h"
#include "qor/core/files.h"
#include "qor/video/image_bag.h"
#include "qor/video/image_bag_writer.h"
#include "qor/video/sprite_decoder.h"
#include "qor/video/sprite_encoder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/sound_bag_writer.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace qor::testdata;
namespace fs = std::filesystem;

// Bytes are the source bag's, so the rate is the copy rate.
void BM_WriteImageBagOneReplacement(benchmark::State& state) {
    TempFolder folder("qor-bench-bag");
    std::vector<BagSegment> segments(5000);
    for (std::size_t s = 0; s < segments.size(); ++s) {
        segments[s].compressed = s % 2 == 1;
        for (int i = 0; i < 2; ++i) {
            DrawnImage img = drawRunLengthSprite(3, 48, 32, static_cast<std::uint32_t>(s * 2 + i));
            segments[s].images.push_back({"img" + std::to_string(s * 2 + i), 3, img.record, 0});
        }
    }
    const BagFiles files = buildImageBag(segments, true, 1 << 16);
    folder.write("in/video.bag", files.bag);
    folder.write("in/video.idx", files.index);
    fs::create_directories(folder / "out");
    qor::video::ImageBag bag(folder / "in/video.bag", folder / "in/video.idx");
    const auto replaced = qor::video::decodeSprite(bag.image(5001), 3);
    const qor::video::ImageReplacements replacements = {{5001, qor::video::encodeSprite(replaced)}};
    qor::video::ImageBagSaveStats stats;
    for (auto _ : state)
        stats = qor::video::writeImageBag(bag, replacements, folder / "out/video.bag", folder / "out/video.idx", {});
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(files.bag.size()));
    state.counters["bag_MB"] = static_cast<double>(files.bag.size()) / 1e6;
    state.counters["rebuilt"] = static_cast<double>(stats.segmentsRebuilt);
}
BENCHMARK(BM_WriteImageBagOneReplacement)->Unit(benchmark::kMillisecond);

void BM_EncodeSprite256(benchmark::State& state) {
    const DrawnImage drawn = drawRunLengthSprite(3, 256, 256, 7);
    const qor::video::DecodedImage img = qor::video::decodeSprite(drawn.record, 3);
    for (auto _ : state) {
        auto record = qor::video::encodeSprite(img);
        benchmark::DoNotOptimize(record.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_EncodeSprite256)->Unit(benchmark::kMicrosecond);

void BM_EncodeMinuteOfStereo(benchmark::State& state) {
    const qor::audio::Pcm pcm{44100, 2, sine(440, 44100, 60 * 44100, 2)};
    for (auto _ : state) {
        auto bytes = qor::audio::encodeImaAdpcmBlocks(qor::audio::resampleTo22050(pcm), 2, 1024);
        benchmark::DoNotOptimize(bytes.data());
    }
    // Seconds of sound per second of encoding.
    state.counters["x_realtime"] =
        benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeMinuteOfStereo)->Unit(benchmark::kMillisecond);

// The export's cost on the UI thread: the whole source bag copied.
void BM_WriteAudioBag200MB(benchmark::State& state) {
    TempFolder folder("qor-bench-audio");
    const std::uint32_t size = 200u << 20;
    {
        fs::create_directories(folder / "in");
        std::ofstream bag(folder / "in/Audio.bag", std::ios::binary);
        const std::vector<char> block(1 << 20, 3);
        for (std::uint32_t done = 0; done < size; done += block.size())
            bag.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const qor::audio::AudioIndex index =
        qor::audio::readAudioIndex(soundIndexOf(0, 2, {{"fireball", 0, size, 22050, 4, 0}}));
    fs::create_directories(folder / "out");
    const std::vector<qor::audio::SampleReplacement> one = {{"fireball.wav", {22050, 1, sine(300, 22050, 22050, 1)}}};
    for (auto _ : state)
        qor::audio::writeAudioBag(folder / "in/Audio.bag", index, one, folder / "out/Audio.bag",
                                  folder / "out/Audio.idx");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_WriteAudioBag200MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
