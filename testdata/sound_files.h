#pragma once
// Small sound files built in memory for the audio tests and benchmarks: WAVE
// files, sines, and MP3 streams made with LAME.

#include <lame/lame.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace qor::testdata {

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFFU);
    put16(out, v >> 16);
}
inline void putId(std::vector<std::uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(id[i]));
    }
}

inline void putChunk(std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& body,
                     std::uint32_t claimed = 0xFFFFFFFFU) {
    putId(out, id);
    put32(out, claimed == 0xFFFFFFFFU ? static_cast<std::uint32_t>(body.size()) : claimed);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) {
        out.push_back(0);
    }
}

inline std::vector<std::uint8_t> fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                         std::uint16_t blockAlign, std::uint16_t bits) {
    std::vector<std::uint8_t> b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, rate * blockAlign);
    put16(b, blockAlign);
    put16(b, bits);
    return b;
}

inline std::vector<std::uint8_t> riff(const std::vector<std::uint8_t>& chunks) {
    std::vector<std::uint8_t> out;
    putId(out, "RIFF");
    put32(out, static_cast<std::uint32_t>(chunks.size() + 4));
    putId(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// A WAVE file of one fmt chunk and one data chunk.
inline std::vector<std::uint8_t> wave(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                                      std::uint16_t blockAlign, std::uint16_t bits,
                                      const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> chunks;
    putChunk(chunks, "fmt ", fmtBody(tag, channels, rate, blockAlign, bits));
    putChunk(chunks, "data", data);
    return riff(chunks);
}

inline std::vector<std::uint8_t> pcm16Wave(std::uint32_t rate, std::uint16_t channels,
                                           const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> data;
    for (std::int16_t s : samples) {
        put16(data, static_cast<std::uint16_t>(s));
    }
    return wave(1, channels, rate, static_cast<std::uint16_t>(2 * channels), 16, data);
}

inline std::vector<std::int16_t> sine(double hz, std::uint32_t rate, std::uint32_t frames, std::uint16_t channels,
                                      double amplitude = 12000.0) {
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(frames) * channels);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto v =
            static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate)));
        for (std::uint16_t c = 0; c < channels; ++c) {
            out.push_back(v);
        }
    }
    return out;
}

// An MP3 stream of the interleaved samples, made with LAME.
inline std::vector<std::uint8_t> lameMp3(const std::vector<std::int16_t>& samples, std::uint32_t rate,
                                         std::uint16_t channels) {
    lame_global_flags* gf = lame_init();
    lame_set_in_samplerate(gf, static_cast<int>(rate));
    lame_set_out_samplerate(gf, static_cast<int>(rate));
    lame_set_num_channels(gf, channels);
    lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(gf, 128);
    lame_set_bWriteVbrTag(gf, 0);
    lame_set_quality(gf, 7);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        throw std::runtime_error("lame_init_params failed");
    }
    const int frames = static_cast<int>(samples.size() / channels);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(frames) * 5 / 4 + 7200 + 16384);
    int n = 0;
    if (channels == 1) {
        n = lame_encode_buffer(gf, const_cast<short*>(samples.data()), const_cast<short*>(samples.data()), frames,
                               out.data(), static_cast<int>(out.size()));
    } else {
        n = lame_encode_buffer_interleaved(gf, const_cast<short*>(samples.data()), frames, out.data(),
                                           static_cast<int>(out.size()));
    }
    if (n < 0) {
        lame_close(gf);
        throw std::runtime_error("lame_encode_buffer failed");
    }
    const int tail = lame_encode_flush(gf, out.data() + n, static_cast<int>(out.size()) - n);
    lame_close(gf);
    out.resize(static_cast<std::size_t>(n + std::max(tail, 0)));
    return out;
}

// Zero crossings per second of channel 0: twice the frequency of a sine.
inline double frequencyOf(const std::vector<std::int16_t>& samples, std::uint16_t channels, std::uint32_t rate,
                          std::size_t skip = 0, std::size_t end = 0) {
    std::size_t crossings = 0;
    std::size_t frames = end != 0 ? end : samples.size() / channels;
    for (std::size_t i = skip + 1; i < frames; ++i) {
        const bool a = samples[(i - 1) * channels] < 0;
        const bool b = samples[i * channels] < 0;
        crossings += a != b ? 1 : 0;
    }
    return static_cast<double>(crossings) / 2.0 / (static_cast<double>(frames - skip) / rate);
}

} // namespace qor::testdata
