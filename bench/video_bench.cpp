// Images: BC7 decoding, the sprite decoder beside memcpy of the same bytes, a
// whole synthetic image bag read and decoded image by image, edge weights,
// and reading slots of the HD image pack.
#include "qor/video/bc7_decoder.h"
#include "qor/video/edge_weights.h"
#include "qor/video/image_bag.h"
#include "qor/video/image_pack.h"
#include "qor/video/image_pack_writer.h"
#include "qor/video/sprite_decoder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace qor::video;
using namespace qor::testdata;

// Random blocks; mode < 0 spreads them evenly over the eight modes.
Bytes randomBlocks(std::size_t count, int mode, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes blocks(count * 16);
    for (std::size_t b = 0; b < count; ++b) {
        for (int i = 0; i < 16; ++i)
            blocks[b * 16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rng());
        const unsigned m = mode < 0 ? rng() % 8 : static_cast<unsigned>(mode);
        std::uint8_t& first = blocks[b * 16];
        first = static_cast<std::uint8_t>(((first >> (m + 1)) << (m + 1)) | (1u << m));
    }
    return blocks;
}

// Arg: the mode, or -1 for all modes mixed. Items are pixels.
void BM_DecodeBc7Level(benchmark::State& state) {
    const int side = 512;
    const Bc7Level level = bc7LevelLayout(side, side, 1)[0];
    const Bytes blocks = randomBlocks(level.size / 16, static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        Bytes pixels = decodeBc7Level(blocks.data(), blocks.size(), level);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * side * side);
    state.SetBytesProcessed(state.iterations() * side * side * 4);
}
BENCHMARK(BM_DecodeBc7Level)->Arg(-1)->DenseRange(0, 7);

// The records each sprite benchmark decodes, and the RGBA bytes they give.
struct Records {
    std::vector<DrawnImage> images;
    std::size_t rgbaBytes = 0;
};
Records recordsOf(int kind) {
    Records r;
    for (int i = 0; i < 32; ++i) {
        DrawnImage img = kind == 0   ? drawFloorTile(static_cast<std::uint32_t>(i))
                         : kind == 1 ? drawTileEdge(static_cast<std::uint32_t>(i))
                                     : drawRunLengthSprite(static_cast<std::uint8_t>(3 + i % 3), 96, 128,
                                                           static_cast<std::uint32_t>(i));
        r.rgbaBytes += img.rgba.size();
        r.images.push_back(std::move(img));
    }
    return r;
}

// Arg: 0 floor tiles, 1 tile edges, 2 run-length sprites. Bytes are RGBA out.
void BM_DecodeSprite(benchmark::State& state) {
    const Records records = recordsOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const DrawnImage& img : records.images) {
            DecodedImage out = decodeSprite(img.record, img.type);
            benchmark::DoNotOptimize(out.pixels.data());
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records.rgbaBytes));
}
BENCHMARK(BM_DecodeSprite)->Arg(0)->Arg(1)->Arg(2);

// memcpy of the same RGBA bytes as BM_DecodeSprite with the same argument,
// into fresh buffers as the decoder's output is.
void BM_MemcpySameBytes(benchmark::State& state) {
    const Records records = recordsOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const DrawnImage& img : records.images) {
            Bytes out(img.rgba.size());
            std::memcpy(out.data(), img.rgba.data(), img.rgba.size());
            benchmark::DoNotOptimize(out.data());
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * records.rgbaBytes));
}
BENCHMARK(BM_MemcpySameBytes)->Arg(0)->Arg(1)->Arg(2);

// A bag of 24 segments of 24 images (half of them compressed), on disk.
struct BagOnDisk {
    TempFolder folder{"qor-video-bench"};
    SyntheticBag synthetic = syntheticImageBag(24, 24, 3);
    std::unique_ptr<ImageBag> bag;
    std::size_t rgbaBytes = 0;
    BagOnDisk() {
        BagFiles files = buildImageBag(synthetic.segments, true);
        folder.write("video.bag", files.bag);
        folder.write("video.idx", files.index);
        bag = std::make_unique<ImageBag>(folder / "video.bag", folder / "video.idx");
        for (const DrawnImage& img : synthetic.images)
            rgbaBytes += img.rgba.size();
    }
};

// Every segment read and unpacked, every image of it decoded. Bytes are RGBA out.
void BM_ReadWholeBag(benchmark::State& state) {
    BagOnDisk disk;
    ImageBag& bag = *disk.bag;
    for (auto _ : state)
        for (std::size_t s = 0; s < bag.segments.size(); ++s) {
            const Bytes segment = bag.segment(s);
            const auto& seg = bag.segments[s];
            for (std::uint32_t e = seg.firstEntry; e < seg.firstEntry + seg.entryCount; ++e) {
                const auto& entry = bag.entries[e];
                DecodedImage img = decodeSprite(segment.data() + entry.offset, entry.length, entry.type);
                benchmark::DoNotOptimize(img.pixels.data());
            }
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * disk.rgbaBytes));
}
BENCHMARK(BM_ReadWholeBag);

void BM_MemcpyWholeBag(benchmark::State& state) {
    BagOnDisk disk;
    for (auto _ : state)
        for (const DrawnImage& img : disk.synthetic.images) {
            Bytes out(img.rgba.size());
            std::memcpy(out.data(), img.rgba.data(), img.rgba.size());
            benchmark::DoNotOptimize(out.data());
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * disk.rgbaBytes));
}
BENCHMARK(BM_MemcpyWholeBag);

// Arg: the scale. One 46 x 46 edge per iteration.
void BM_EdgeWeights(benchmark::State& state) {
    const DrawnImage edge = drawTileEdge(5);
    const DrawnImage floor = drawFloorTile(5);
    Bytes inside(46 * 46);
    for (std::size_t i = 0; i < inside.size(); ++i)
        inside[i] = floor.rgba[i * 4 + 3];
    for (auto _ : state) {
        EdgeWeights w = edgeWeights(edge.edgeMask, 46, static_cast<int>(state.range(0)), inside);
        benchmark::DoNotOptimize(w.mask1.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EdgeWeights)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// A pack of a 512 x 512 smooth image (the filter wins: codec 2) and a
// 512 x 512 BC7 image of random blocks with its levels (codec 3).
struct PackOnDisk {
    TempFolder folder{"qor-video-bench"};
    std::unique_ptr<ImagePack> pack;
    PackOnDisk() {
        const int side = 512;
        PackImage smooth;
        smooth.name = "smooth";
        smooth.width = smooth.height = side;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int v : {x, y, (x + y) / 2, 255})
                    smooth.pixels.push_back(static_cast<std::uint8_t>(v));
        PackImage bc7;
        bc7.name = "bc7";
        bc7.width = bc7.height = side;
        std::uint32_t seed = 1;
        for (const Bc7Level& level : bc7LevelLayout(side, side, 10))
            bc7.bc7Levels.push_back(randomBlocks(level.size / 16, -1, seed++));
        ImagePackWriter writer(folder / "video_hd.qxp", 2, 0, 0);
        writer.addImage(0, smooth, 3);
        writer.addImage(1, bc7, 3);
        writer.finish();
        pack = std::make_unique<ImagePack>(folder / "video_hd.qxp");
    }
};

// Arg: the slot (0 codec 2, 1 codec 3 decoded to RGBA). Bytes are RGBA out.
void BM_ReadPackSlot(benchmark::State& state) {
    PackOnDisk disk;
    const auto slot = static_cast<std::size_t>(state.range(0));
    state.SetLabel(disk.pack->entries()[slot].codec == 2 ? "codec 2" : "codec 3");
    for (auto _ : state) {
        auto img = disk.pack->read(slot, false, false);
        benchmark::DoNotOptimize(img->pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * 512 * 512 * 4);
}
BENCHMARK(BM_ReadPackSlot)->Arg(0)->Arg(1);

} // namespace
