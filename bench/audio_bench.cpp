// Sound: one mix of the audio callback's largest chunk with sixteen resampled
// voices, an MP3 music stream and an ADPCM dialog stream; whole-sound decoding
// of ADPCM and MP3 (reported as multiples of real time); and the sound
// player's frame with 200 live instances.
#include "qor/audio/audio_bag.h"
#include "qor/audio/decoders.h"
#include "qor/audio/mixer.h"
#include "qor/audio/sound_player.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"

#include "bench/paired_turns.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

namespace {

using namespace qor::testdata;

// Ten seconds of IMA ADPCM noise-like data, mono 22050 Hz, 512-byte blocks.
std::vector<std::uint8_t> adpcmWave(double seconds) {
    const auto blocks = static_cast<std::size_t>(seconds * 22050 / 1017) + 1;
    std::vector<std::uint8_t> data(blocks * 512);
    std::uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245U + 12345U;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return wave(0x11, 1, 22050, 512, 4, data);
}

std::vector<std::uint8_t> mp3Music(double seconds) {
    const auto frames = static_cast<std::uint32_t>(seconds * 44100);
    return lameMp3(sine(440, 44100, frames, 2), 44100, 2);
}

void BM_MixChunk(benchmark::State& state) {
    qor::audio::Mixer mixer(48000);
    auto pcm = std::make_shared<qor::audio::Pcm>();
    pcm->sampleRate = 22050;
    pcm->channels = 1;
    pcm->samples = sine(300, 22050, 22050 * 60, 1);
    for (std::size_t v = 0; v < 16; ++v) {
        mixer.startVoice(v, pcm);
        mixer.setVoice(v, 0.05F, static_cast<float>(v) / 15.0F, 22050.0 + static_cast<double>(v));
    }
    mixer.startStream(0, qor::audio::makeDecoder(mp3Music(60)), false);
    mixer.setStreamGain(0, 0.5F);
    mixer.startStream(1, qor::audio::makeDecoder(adpcmWave(60)), false);
    mixer.setStreamGain(1, 0.5F);
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        mixer.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices_left"] = mixer.voiceStatus(15).active ? 16 : 0;
    state.counters["music_left"] = mixer.streamStatus(0).finished ? 0 : 1;
    state.counters["dialog_left"] = mixer.streamStatus(1).finished ? 0 : 1;
}
// 2000 chunks (43 s of output) stay inside the minute of every source, so
// every mix does the whole load.
BENCHMARK(BM_MixChunk)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void decodeAllBench(benchmark::State& state, const std::vector<std::uint8_t>& bytes, double seconds) {
    for (auto _ : state) {
        auto pcm = qor::audio::decodeAll(bytes);
        benchmark::DoNotOptimize(pcm.samples.data());
    }
    // Seconds of sound per second of decoding.
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodeAllAdpcm(benchmark::State& state) {
    decodeAllBench(state, adpcmWave(10), 10);
}
BENCHMARK(BM_DecodeAllAdpcm)->Unit(benchmark::kMillisecond);

void BM_DecodeAllMp3(benchmark::State& state) {
    decodeAllBench(state, mp3Music(10), 10);
}
BENCHMARK(BM_DecodeAllMp3)->Unit(benchmark::kMillisecond);

// libmpg123 called directly: the whole stream fed at once, each frame's
// samples appended as it decodes.
std::vector<std::int16_t> mpg123Direct(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> out;
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (h == nullptr)
        return out;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_open_feed(h) == MPG123_OK && mpg123_feed(h, bytes.data(), bytes.size()) == MPG123_OK) {
        for (;;) {
            off_t frame = 0;
            unsigned char* audio = nullptr;
            size_t size = 0;
            const int rc = mpg123_decode_frame(h, &frame, &audio, &size);
            if (rc == MPG123_NEW_FORMAT)
                continue;
            if (rc != MPG123_OK)
                break;
            const auto* samples = reinterpret_cast<const std::int16_t*>(audio);
            out.insert(out.end(), samples, samples + size / 2);
        }
    }
    mpg123_delete(h);
    return out;
}

// The wrapper's whole-sound decode against libmpg123 called directly, on the
// same MP3 (seconds, channels, rate), in turns.
void BM_Mp3WrapperVsLibmpg123(benchmark::State& state) {
    const auto seconds = static_cast<std::uint32_t>(state.range(0));
    const auto channels = static_cast<std::uint16_t>(state.range(1));
    const auto rate = static_cast<std::uint32_t>(state.range(2));
    const std::vector<std::uint8_t> bytes = lameMp3(sine(440, rate, rate * seconds, channels), rate, channels);
    mpg123_init();
    const std::vector<std::int16_t> direct = mpg123Direct(bytes);
    if (qor::audio::decodeAll(bytes).samples != direct) {
        state.SkipWithError("the wrapper and libmpg123 gave other samples");
        return;
    }
    qor::bench::runInTurns(
        state,
        [&] {
            auto pcm = qor::audio::decodeAll(bytes);
            benchmark::DoNotOptimize(pcm.samples.data());
        },
        [&] {
            auto samples = mpg123Direct(bytes);
            benchmark::DoNotOptimize(samples.data());
        });
}
// Ten seconds of stereo music, and a second of a mono effect.
BENCHMARK(BM_Mp3WrapperVsLibmpg123)
    ->Args({10, 2, 44100})
    ->Args({1, 1, 22050})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

void BM_SoundPlayerUpdate200(benchmark::State& state) {
    TempFolder temp;
    std::vector<std::uint8_t> bag(2 * 22050 * 30, 1);
    std::vector<std::uint8_t> index;
    put32(index, 0);
    put32(index, 2);
    put32(index, 1);
    std::string name = "loop";
    name.resize(16, '\0');
    index.insert(index.end(), name.begin(), name.end());
    for (std::uint32_t v : {0U, static_cast<std::uint32_t>(bag.size()), 22050U, 4U, 0U}) {
        put32(index, v);
    }
    temp.write("Audio.bag", bag);
    temp.write("Audio.idx", index);
    qor::audio::AudioBag audioBag = qor::audio::openAudioBag(temp.path());
    qor::audio::SoundEventTable table;
    for (std::uint32_t id = 1; id <= 50; ++id) {
        auto& e = table.events[id];
        e.defined = true;
        e.flags = 0x1;
        e.samples = {0};
    }
    qor::audio::Mixer mixer(48000);
    qor::audio::SoundPlayer player(table, audioBag, mixer, 0);
    std::vector<qor::audio::LoopHandle> loops(200);
    for (std::size_t i = 0; i < loops.size(); ++i) {
        player.updateLoop(loops[i], 1 + static_cast<std::uint32_t>(i % 50), 100, 0, 0);
    }
    std::uint64_t now = 0;
    for (auto _ : state) {
        now += 16;
        for (std::size_t i = 0; i < loops.size(); ++i) {
            player.updateLoop(loops[i], 1 + static_cast<std::uint32_t>(i % 50), 50 + static_cast<int>(now / 16 % 50),
                              static_cast<int>(i % 100) - 50, now);
        }
        player.update(now);
    }
    state.counters["live"] = static_cast<double>(player.stats().instances);
}
BENCHMARK(BM_SoundPlayerUpdate200)->Unit(benchmark::kMicrosecond);

} // namespace
