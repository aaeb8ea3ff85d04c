// Putting edited images back into the content tool: a scan of a folder of
// 1,000 exported PNGs with their sidecars, the video.bag replacement built
// from a 1024 x 1024 PNG with its material mask, and the extraction of 1,000
// images of a bag of 17 segments (every other one compressed) with their
// sidecars.
#include "qorcontent/images/image_extraction.h"
#include "qorcontent/images/image_file_set.h"
#include "qorcontent/images/put_files.h"
#include "qorcontent/images/replacement_images.h"

#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

qor::video::DecodedImage sprite(int side, std::uint32_t seed) {
    qor::video::DecodedImage image;
    image.type = 3;
    image.width = image.height = side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const auto grey = static_cast<std::uint8_t>((x * 7 + y * 3 + seed) & 0xFF);
            const bool material = ((x / 16) + (y / 16)) % 3 == 0;
            image.pixels.insert(image.pixels.end(), {grey, static_cast<std::uint8_t>(material ? grey : 40), grey, 255});
            image.materials.push_back(material ? static_cast<std::uint8_t>(1 + (x + y) % 10) : 0);
        }
    return image;
}

void BM_ScanPutFolder1000(benchmark::State& state) {
    qor::testdata::TempFolder dir("qor-bench");
    for (int i = 0; i < 1000; ++i)
        videotools::exportBagImage(sprite(24, static_cast<std::uint32_t>(i)), i, "img" + std::to_string(i) + ".pcx",
                                   dir / "put" / std::to_string(i % 10));
    for (auto _ : state) {
        auto scan = videotools::scanPutFolder(dir / "put");
        if (scan.files.size() != 1000)
            state.SkipWithError("not every PNG found");
        benchmark::DoNotOptimize(scan);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScanPutFolder1000)->Unit(benchmark::kMillisecond);

void BM_BagReplacement1024(benchmark::State& state) {
    qor::testdata::TempFolder dir("qor-bench");
    const qor::video::DecodedImage slot = sprite(1024, 5);
    const auto exported = videotools::exportBagImage(slot, 7, "big", dir.path());
    const videotools::PutFile file = videotools::readPutFile(exported.png);
    for (auto _ : state) {
        std::vector<std::string> notes;
        auto image = videotools::bagReplacement(file, slot, notes);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 1024);
}
BENCHMARK(BM_BagReplacement1024)->Unit(benchmark::kMillisecond);

void BM_ExtractImages1000Of17Segments(benchmark::State& state) {
    qor::testdata::TempFolder dir("qor-bench");
    const auto bag = qor::testdata::syntheticImageBag(17, 59, 3);
    const auto files = qor::testdata::buildImageBag(bag.segments, true);
    videotools::ExtractRequest request;
    request.files.videoBag = dir.write("game/video.bag", files.bag);
    request.files.videoIdx = dir.write("game/video.idx", files.index);
    for (std::uint32_t n = 0; n < 1000; ++n)
        request.indices.push_back(n);
    request.bag = true;
    request.folder = dir / "out";
    for (auto _ : state) {
        auto result = videotools::extractImages(request, {}, nullptr);
        if (result.bagImages != 1000)
            state.SkipWithError("not every image extracted");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ExtractImages1000Of17Segments)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
