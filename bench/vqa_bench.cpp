// Movies: frames a second through a synthetic 640 x 480 HiColor movie whose
// codebooks and vector data are LCW-packed, each frame converted to RGBA as
// the player shows it (movies play at 15 frames a second); and LCW unpacking
// alone in MB/s.
#include "qor/video/lcw.h"
#include "qor/video/vqa_decoder.h"
#include "testdata/vqa_movie_builder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace qor::testdata;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kWidth = 640;
constexpr std::uint16_t kHeight = 480;
constexpr std::uint8_t kBlockHeight = 2;
constexpr std::uint16_t kFrames = 60;
constexpr std::uint16_t kEntries = 4000;

// Colours that change smoothly from entry to entry with a little noise, as a
// trained codebook has.
VqaCodebook codebook(std::mt19937& rng) {
    VqaCodebook book;
    book.blockHeight = kBlockHeight;
    const unsigned shift = rng() % 64;
    for (std::size_t e = 0; e < kEntries; ++e) {
        std::vector<std::uint16_t> entry(std::size_t{kBlockHeight} * 4);
        const auto base = static_cast<unsigned>(e * 9 + shift);
        for (std::size_t i = 0; i < entry.size(); ++i) {
            entry[i] = static_cast<std::uint16_t>((base + (rng() % 4 == 0 ? 0x421U : 0U)) & 0x7FFFU);
        }
        book.entries.push_back(std::move(entry));
    }
    return book;
}

// One frame of a slowly moving scene: the entry of a block follows its place
// and the frame, with some noise; mostly single blocks, with runs, lists,
// repeats and skips over what did not change.
VqaVectorWriter frame(const qor::video::VqaHeader& h, const VqaCodebook& book, std::vector<std::uint16_t> previous,
                      std::uint16_t f, std::mt19937& rng) {
    VqaVectorWriter w(h, book, std::move(previous));
    const std::size_t perRow = kWidth / 4;
    for (std::size_t row = 0; row < kHeight / kBlockHeight; ++row) {
        std::size_t col = 0;
        auto scene = [&](std::size_t c) {
            const std::size_t e = (row / 3) * 37 + (c / 4) * 11 + f / 3;
            return static_cast<std::uint16_t>((rng() % 8 == 0 ? e + rng() % 50 : e) % kEntries);
        };
        while (col < perRow) {
            const std::size_t left = perRow - col;
            const unsigned kind = rng() % 10;
            if (kind < 2 && left >= 7) {
                std::vector<std::uint8_t> more(6);
                for (std::size_t k = 0; k < more.size(); ++k)
                    more[k] = static_cast<std::uint8_t>(scene(col + 1 + k));
                w.list(static_cast<std::uint8_t>(scene(col)), more);
                col += 7;
            } else if (kind < 3 && left >= 4) {
                w.run(static_cast<std::uint8_t>(scene(col)), 4);
                col += 4;
            } else if (kind < 5) {
                const auto n = static_cast<std::uint8_t>(1 + rng() % std::min<std::size_t>(left, 8));
                w.skip(n);
                col += n;
            } else if (kind < 6 && left >= 3) {
                w.repeat(scene(col), 3);
                col += 3;
            } else {
                w.one(scene(col));
                col += 1;
            }
        }
    }
    return w;
}

struct Movie {
    std::shared_ptr<const Bytes> bytes;
    // Packed streams for the LCW figure: a frame's vector data, a codebook.
    Bytes packed[2];
    std::size_t unpacked[2] = {0, 0};
};

const Movie& movie() {
    static const Movie m = [] {
        std::mt19937 rng(5);
        qor::video::VqaHeader h = hiColorHeader(kWidth, kHeight, kBlockHeight, kFrames, kEntries);
        std::vector<Bytes> chunks;
        std::vector<std::uint16_t> picture;
        VqaCodebook book = codebook(rng);
        Movie out;
        for (std::uint16_t f = 0; f < kFrames; ++f) {
            VqaVectorWriter w = frame(h, book, picture, f, rng);
            picture = w.picture();
            const Bytes vectors = packLcw(w.bytes());
            if (f == 1) {
                out.packed[0] = vectors;
                out.unpacked[0] = w.bytes().size();
                out.packed[1] = packLcw(book.bytes());
                out.unpacked[1] = book.bytes().size();
            }
            if (f % 15 == 0) {
                // A new codebook every second, packed; it draws from the next frame.
                book = codebook(rng);
                chunks.push_back(
                    vqaChunk("VQFR", {vqaChunk("CBFZ", packLcw(book.bytes())), vqaChunk("VPRZ", vectors)}));
            } else {
                chunks.push_back(vqaChunk("VQFR", {vqaChunk("VPRZ", vectors)}));
            }
        }
        out.bytes = std::make_shared<const Bytes>(vqaMovie(h, {}, chunks));
        return out;
    }();
    return m;
}

void BM_VqaFramesWithRgba(benchmark::State& state) {
    const Movie& m = movie();
    Bytes rgba(std::size_t{kWidth} * kHeight * 4);
    std::int64_t frames = 0;
    for (auto _ : state) {
        qor::video::VqaDecoder decoder(m.bytes);
        while (decoder.decodeFrame()) {
            decoder.frameRgba(rgba.data(), rgba.size());
            benchmark::DoNotOptimize(rgba.data());
            ++frames;
        }
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VqaFramesWithRgba)->Unit(benchmark::kMillisecond);

void BM_UnpackLcw(benchmark::State& state) {
    const Movie& m = movie();
    const Bytes& packed = m.packed[state.range(0)];
    Bytes out(m.unpacked[state.range(0)]);
    if (qor::video::unpackLcw(packed.data(), packed.size(), out.data(), out.size()) != out.size()) {
        state.SkipWithError("the packed vector data does not unpack whole");
        return;
    }
    for (auto _ : state) {
        const std::size_t n = qor::video::unpackLcw(packed.data(), packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
    state.counters["packed"] = static_cast<double>(packed.size());
    state.counters["unpacked"] = static_cast<double>(out.size());
}
// Arg: 0 a frame's vector data, 1 a codebook.
BENCHMARK(BM_UnpackLcw)->Arg(0)->Arg(1);

} // namespace
