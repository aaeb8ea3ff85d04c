// The content tool's catalog: building it from a large thing database (opening
// a game folder waits for it), exporting a category of 1,000 frames from a
// bag of 17 segments, and writing the JSON text of a 10,000-frame manifest.
#include "qorcontent/catalog/animation_export.h"
#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/catalog/catalog_build.h"
#include "qorcontent/catalog/json_writer.h"

#include "qor/things/thing_db.h"
#include "qor/video/image_bag.h"
#include "testdata/draw_record_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kTypes = 20000;
constexpr int kFramesPerType = 10;

// 20,000 animated types of ten frames each, every other frame named, over a
// bag of 200,000 images.
const qor::things::ThingDb& bigDb() {
    static const qor::things::ThingDb db = [] {
        qor::things::ThingDb built;
        for (int t = 0; t < kTypes; ++t) {
            qor::things::ThingType type;
            type.name = "Type" + std::to_string(t);
            type.lines = {t % 3 ? "CLASS = MONSTER" : "WEIGHT = 3"};
            qor::things::DrawData data;
            qor::things::Animation animation =
                qor::testdata::animationOf("Loop", 1, kFramesPerType, t * kFramesPerType);
            for (int f = 0; f < kFramesPerType; f += 2)
                animation.frames[static_cast<std::size_t>(f)] =
                    qor::testdata::imageNamed("img" + std::to_string(t * kFramesPerType + f) + ".pcx");
            data.animations = {animation};
            type.draw = qor::testdata::encodeDrawRecord("AnimateDraw", data);
            built.types.push_back(std::move(type));
        }
        built.buildIndex();
        return built;
    }();
    return db;
}

const std::vector<qor::video::ImageBagEntry>& bigBag() {
    static const std::vector<qor::video::ImageBagEntry> entries = [] {
        std::vector<qor::video::ImageBagEntry> out(static_cast<std::size_t>(kTypes * kFramesPerType) + 5000);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i].name = "img" + std::to_string(i) + ".pcx";
        return out;
    }();
    return entries;
}

void BM_BuildCatalog(benchmark::State& state) {
    const auto& db = bigDb();
    const auto& bag = bigBag();
    for (auto _ : state) {
        const videotools::Catalog catalog = videotools::buildCatalog(db, bag);
        benchmark::DoNotOptimize(catalog.referencedImages);
    }
    state.counters["frames"] = kTypes * kFramesPerType;
}
BENCHMARK(BM_BuildCatalog)->Unit(benchmark::kMillisecond);

// Ten entries of 100 frames over the images of 17 segments, every other
// segment compressed.
void BM_ExportCategory(benchmark::State& state) {
    static const qor::testdata::TempFolder folder("qor-bench-catalog");
    static const bool written = [] {
        const auto synthetic = qor::testdata::syntheticImageBag(17, 60, 3);
        const auto files = qor::testdata::buildImageBag(synthetic.segments, true);
        folder.write("video.bag", files.bag);
        folder.write("video.idx", files.index);
        return true;
    }();
    (void)written;
    const videotools::SourceFiles files = videotools::sourceFilesIn(folder.path());
    videotools::Category category{"Other bag images", {}};
    for (int e = 0; e < 10; ++e) {
        videotools::CatalogEntry entry;
        entry.name = "group" + std::to_string(e);
        videotools::Sequence sequence;
        sequence.name = "images";
        videotools::Track track;
        for (int f = 0; f < 100; ++f)
            track.frames.push_back(e * 100 + f);
        sequence.tracks.push_back(std::move(track));
        entry.sequences.push_back(std::move(sequence));
        category.entries.push_back(std::move(entry));
    }
    for (auto _ : state) {
        videotools::CachedImageBag bag(files);
        videotools::ExportContext context{&bag, files, nullptr};
        benchmark::DoNotOptimize(context.exportCategory(category, folder / "out"));
    }
    state.counters["frames"] = 1000;
}
BENCHMARK(BM_ExportCategory)->Unit(benchmark::kMillisecond);

// The frame records of a 10,000-frame manifest, as the export writes them.
void BM_JsonManifest(benchmark::State& state) {
    for (auto _ : state) {
        videotools::JsonWriter json;
        json.open('{');
        json.field("format", "vovavuva-export");
        json.key("frames");
        json.open('[');
        for (int i = 0; i < 10000; ++i) {
            json.open('{');
            json.field("track", "SW");
            json.field("frame", i);
            json.field("bagIndex", 5000 + i);
            json.field("file", "SW_" + std::to_string(i) + ".png");
            json.field("bagName", "monster\xC3\xA9_walk" + std::to_string(i) + ".pcx");
            json.field("imageType", 3);
            json.field("width", 64);
            json.field("height", 80);
            json.field("offsetX", -32);
            json.field("offsetY", -70);
            json.field("headerByte", 0);
            json.close('}');
        }
        json.close(']');
        json.close('}');
        benchmark::DoNotOptimize(json.out.data());
    }
}
BENCHMARK(BM_JsonManifest)->Unit(benchmark::kMillisecond);

} // namespace
