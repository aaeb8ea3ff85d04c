// The map check and saving over the full map (every tile pair floored, 5,000
// walls, 5,000 objects): the check, saving with the check, and the save
// without it (render, pack, the three files), which stays under 50 ms. And
// the quest picture list over 500 named images of a synthetic image bag.
#include "full_map.h"
#include "mapedit/check/map_checker.h"
#include "mapedit/check/save_map.h"
#include "mapedit/check/script_needs.h"
#include "mapedit/document/read_document.h"
#include "mapedit/document/write_document.h"
#include "mapedit/pictures/map_pictures.h"
#include "qor/map/map_writer.h"
#include "qor/video/image_bag.h"
#include "testdata/image_bag_builder.h"

#include <benchmark/benchmark.h>

namespace {

using qor::bench::fullMap;
using qor::bench::FullMap;

const qor::mapedit::MapDocument& fullDocument() {
    static const qor::mapedit::MapDocument doc = [] {
        const FullMap& m = fullMap();
        return qor::mapedit::loadDocument(m.path, m.things, m.keys);
    }();
    return doc;
}

void BM_MapCheck(benchmark::State& state) {
    const FullMap& m = fullMap();
    const auto& doc = fullDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::checkMap(doc, m.things));
}
BENCHMARK(BM_MapCheck)->Unit(benchmark::kMillisecond);

void BM_SaveMap(benchmark::State& state) {
    const FullMap& m = fullMap();
    const auto& doc = fullDocument();
    const qor::mapedit::Sidecar sidecar;
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::saveMap(doc, m.things, m.folder / "saved", "full1", sidecar, m.keys));
}
BENCHMARK(BM_SaveMap)->Unit(benchmark::kMillisecond);

// What saveMap does once the check has passed.
void BM_SaveMapWithoutCheck(benchmark::State& state) {
    const FullMap& m = fullMap();
    const auto& doc = fullDocument();
    for (auto _ : state) {
        qor::mapedit::Sidecar copy;
        qor::mapedit::noteScriptNeeds(copy, doc);
        const std::string text = qor::mapedit::writeSidecar(copy);
        benchmark::DoNotOptimize(qor::map::saveMapFiles(
            m.folder / "saved", "full2", qor::mapedit::encodeMapFile(doc, m.things, m.keys), "bench", text));
    }
}
BENCHMARK(BM_SaveMapWithoutCheck)->Unit(benchmark::kMillisecond);

// The part of the save without the check that touches no file.
void BM_SaveMapRenderAndPack(benchmark::State& state) {
    const FullMap& m = fullMap();
    const auto& doc = fullDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::encodeMapFile(doc, m.things, m.keys));
}
BENCHMARK(BM_SaveMapRenderAndPack)->Unit(benchmark::kMillisecond);

struct PictureBag {
    qor::testdata::TempFolder folder{"qor-picture-bench"};
    std::unique_ptr<qor::video::ImageBag> bag;
    qor::things::ThingDb things;
    qor::mapedit::MapPictures pictures;

    PictureBag() {
        const auto synthetic = qor::testdata::syntheticImageBag(10, 50);
        const auto files = qor::testdata::buildImageBag(synthetic.segments, true);
        folder.write("video.idx", files.index);
        folder.write("video.bag", files.bag);
        bag = std::make_unique<qor::video::ImageBag>(folder / "video.bag", folder / "video.idx");
        for (int i = 0; i < 500; ++i) {
            qor::things::ImageRecord r;
            r.name = "Picture" + std::to_string(i);
            r.image = qor::things::ImageRef{i % 2 ? i : -1, 0, i % 2 ? "" : "img" + std::to_string(i) + ".pcx"};
            things.images.push_back(std::move(r));
        }
        for (int i = 0; i < 200; ++i)
            pictures["map" + std::to_string(i)] = "Picture" + std::to_string(i * 2);
    }
};

void BM_PictureEntries(benchmark::State& state) {
    PictureBag b;
    std::size_t decoded = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::mapedit::pictureEntries(
            b.things, *b.bag, b.pictures, [&](std::size_t, const qor::video::DecodedImage&) { ++decoded; }));
    state.counters["decoded"] = static_cast<double>(decoded) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PictureEntries)->Unit(benchmark::kMillisecond);

} // namespace
