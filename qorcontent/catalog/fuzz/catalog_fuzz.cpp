// A thing database (random bytes, or a sample database with some bytes
// changed) and random bag names over a small synthetic bag: the catalog is
// built, an entry looked up and exported into a folder of its own. No crash,
// the 17 categories in order, every frame -1 or within the bag, every
// direction sequence of eight tracks, and every file written under the root.

#include "qorcontent/catalog/animation_export.h"
#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/catalog/catalog_build.h"
#include "qorcontent/catalog/export_progress.h"

#include "qor/things/thing_db.h"
#include "testdata/draw_record_builder.h"
#include "testdata/fuzz_input.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"
#include "testdata/thing_db_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Setup {
    qor::testdata::TempFolder folder{"qor-fuzz-catalog"};
    std::vector<std::uint8_t> sample;
    videotools::SourceFiles files;

    Setup() {
        qor::testdata::ThingDbBuilder builder;
        builder.addSampleContent();
        builder.addTypePerDrawLayout(0);
        builder.addTypePerClass();
        sample = builder.plainBytes();
        const auto bag = qor::testdata::syntheticImageBag(3, 4, 7);
        const auto bytes = qor::testdata::buildImageBag(bag.segments, true);
        folder.write("video.bag", bytes.bag);
        folder.write("video.idx", bytes.index);
        files = videotools::sourceFilesIn(folder.path());
    }
};

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    static videotools::CachedImageBag bag(setup.files);

    qor::testdata::FuzzInput in{data, size};
    const auto mode = in.take<std::uint8_t>();
    auto entries = bag.entries();
    const std::size_t names = in.take<std::uint8_t>() % (entries.size() + 1);
    for (std::size_t i = 0; i < names; ++i) {
        const std::size_t length = std::min<std::size_t>(in.take<std::uint8_t>() % 16, in.size);
        entries[i].name.assign(reinterpret_cast<const char*>(in.data), length);
        in.data += length;
        in.size -= length;
    }
    const auto pick = in.take<std::uint16_t>();

    std::vector<std::uint8_t> thingBin;
    if (mode & 1) {
        thingBin = setup.sample;
        const std::size_t patches = in.take<std::uint8_t>() % 8;
        for (std::size_t i = 0; i < patches; ++i) {
            const auto at = in.take<std::uint16_t>();
            const auto value = in.take<std::uint8_t>();
            if (!thingBin.empty())
                thingBin[at % thingBin.size()] = value;
        }
    } else {
        thingBin.assign(in.data, in.data + in.size);
    }
    qor::things::ThingDb db;
    try {
        db = qor::things::ThingDb(thingBin.data(), thingBin.size());
    } catch (const std::exception&) {
        return 0;
    }

    const videotools::Catalog catalog = videotools::buildCatalog(db, entries);
    check(catalog.categories.size() == videotools::kCategoryCount);
    std::vector<std::pair<const videotools::Category*, const videotools::CatalogEntry*>> all;
    for (std::size_t c = 0; c < catalog.categories.size(); ++c) {
        const auto& category = catalog.categories[c];
        check(category.name == videotools::kCategoryNames[c]);
        for (const auto& entry : category.entries) {
            all.emplace_back(&category, &entry);
            for (const auto& sequence : entry.sequences) {
                if (sequence.trackKind == videotools::TrackKind::Direction)
                    check(sequence.tracks.size() == 8);
                for (const auto& track : sequence.tracks)
                    for (const std::int32_t frame : track.frames)
                        check(frame == -1 || (frame >= 0 && static_cast<std::uint64_t>(frame) < catalog.bagImages));
            }
        }
    }
    if (all.empty())
        return 0;
    const auto& [category, entry] = all[pick % all.size()];
    const videotools::Category* found = nullptr;
    bool ambiguous = false;
    const auto* match =
        videotools::findEntry(catalog.categories, category->name + "/" + entry->name, &found, &ambiguous);
    check(ambiguous || match != nullptr);

    const fs::path root = setup.folder / "root";
    videotools::ExportProgress progress;
    videotools::ExportContext context{&bag, setup.files, &progress};
    try {
        context.exportEntry(*category, *entry, root);
    } catch (const std::exception&) {
        // A folder the file system refuses (a name too long) ends the export.
    }
    for (const auto& item : fs::directory_iterator(setup.folder.path())) {
        const auto name = item.path().filename();
        check(name == "root" || name == "video.bag" || name == "video.idx");
    }
    const fs::path canonicalRoot = fs::weakly_canonical(root);
    if (fs::exists(root))
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            const auto relative = fs::weakly_canonical(item.path()).lexically_relative(canonicalRoot);
            check(!relative.empty() && *relative.begin() != "..");
        }
    fs::remove_all(root);
    return 0;
}
