#include "qorcontent/catalog/animation_export.h"
#include "qorcontent/catalog/cached_image_bag.h"
#include "qorcontent/catalog/catalog_build.h"
#include "qorcontent/catalog/export_file.h"
#include "qorcontent/catalog/export_progress.h"
#include "qorcontent/catalog/png_encoding.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"
#include "testdata/fixture_game.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <nlohmann/json.hpp>

using namespace videotools;
namespace fs = std::filesystem;
using qor::testdata::TempFolder;

namespace {

struct Decoded {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;
};

Decoded readPng(const std::vector<std::uint8_t>& bytes, int channels) {
    Decoded d;
    stbi_uc* p =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &d.width, &d.height, &d.channels, channels);
    if (!p)
        throw std::runtime_error("not a PNG");
    d.pixels.assign(p, p + static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) *
                               static_cast<std::size_t>(channels));
    stbi_image_free(p);
    return d;
}

nlohmann::json readJson(const fs::path& path) {
    const auto bytes = qor::readFile(path);
    return nlohmann::json::parse(bytes.begin(), bytes.end());
}

Sequence imagesOf(std::string name, std::vector<std::int32_t> frames, std::string trackName = "") {
    Sequence s;
    s.name = std::move(name);
    s.tracks.push_back(Track{std::move(trackName), std::move(frames), {}});
    return s;
}

// A bag of one segment: a sprite with material pixels, a tile edge, a full
// image without material, and an image of no pixels.
SourceFiles writeSmallBag(const TempFolder& folder) {
    using namespace qor::testdata;
    BagSegment segment;
    segment.images.push_back({"sprite.pcx", 3, drawClassedImage(6, 4, 0x1234, 200, 3).record, 0});
    segment.images.push_back({"edge.pcx", 1, drawTileEdge(2).record, 0});
    segment.images.push_back({"full.pcx", 2, drawFullImage(2, 5, 3, 1).record, 0});
    segment.images.push_back({"none.pcx", 2, spriteHeader(0, 3), 0});
    const auto files = buildImageBag({segment}, false);
    folder.write("video.bag", files.bag);
    folder.write("video.idx", files.index);
    return sourceFilesIn(folder.path());
}

} // namespace

TEST(PngEncoding, SizesRoundTripAndMaskGreys) {
    const std::uint8_t rgba[4] = {1, 2, 3, 4};
    EXPECT_FALSE(encodePng(1, 1, 4, rgba, 4).empty());
    for (const auto& [w, h, n] :
         std::vector<std::tuple<int, int, std::size_t>>{{1, 1, 3}, {0, 1, 0}, {1, 0, 0}, {-1, -1, 4}})
        try {
            encodePng(w, h, 4, rgba, n);
            ADD_FAILURE() << w << "x" << h;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "encodePng: pixel buffer doesn't match the size");
        }
    for (int channels = 1; channels <= 4; ++channels) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(7 * 5 * channels));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
        const auto back = readPng(encodePng(7, 5, channels, pixels.data(), pixels.size()), channels);
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.pixels, pixels);
    }
    TempFolder folder;
    writeMaskPng(folder / "m.png", 3, 2, {0, 1, 2, 7, 8, 200});
    EXPECT_EQ(readPng(qor::readFile(folder / "m.png"), 1).pixels,
              (std::vector<std::uint8_t>{0, 32, 64, 224, 255, 255}));
    EXPECT_THROW(writeMaskPng(folder / "n.png", 3, 3, {0, 1}), std::invalid_argument);
    EXPECT_FALSE(fs::exists(folder / "n.png"));
}

TEST(CachedImageBag, ChecksNumbersAndKeepsSixteenSegments) {
    TempFolder folder;
    const auto synthetic = qor::testdata::syntheticImageBag(17, 3);
    const auto files = qor::testdata::buildImageBag(synthetic.segments, true);
    folder.write("video.bag", files.bag);
    folder.write("video.idx", files.index);
    CachedImageBag bag(sourceFilesIn(folder.path()));
    ASSERT_EQ(bag.imageCount(), 51u);
    for (const std::int64_t bad : {std::int64_t{-1}, std::int64_t{51}})
        try {
            bag.decode(bad);
            ADD_FAILURE();
        } catch (const qor::FormatError& e) {
            EXPECT_EQ(std::string(e.what()), "no image #" + std::to_string(bad) + " in video.bag");
        }
    EXPECT_EQ(bag.segmentReads(), 0u);
    const auto first = bag.decode(0);
    EXPECT_EQ(first.pixels, synthetic.images[0].rgba);
    bag.decode(1);
    EXPECT_EQ(bag.segmentReads(), 1u);
    for (std::int64_t s = 1; s < 17; ++s)
        bag.imageBytes(s * 3);
    EXPECT_EQ(bag.segmentReads(), 17u);
    bag.decode(2); // segment 0 fell out
    EXPECT_EQ(bag.segmentReads(), 18u);
    EXPECT_EQ(bag.imageBytes(1), synthetic.segments[0].images[1].record); // the same segment twice: once
    EXPECT_EQ(bag.segmentReads(), 18u);
    bag.imageBytes(16 * 3); // still among the sixteen
    EXPECT_EQ(bag.segmentReads(), 18u);
    bag.imageBytes(1 * 3); // pushed out by segment 0
    EXPECT_EQ(bag.segmentReads(), 19u);
}

TEST(AnimationExport, FortyFramesOverSeventeenSegmentsReadEachOnce) {
    TempFolder folder;
    const auto synthetic = qor::testdata::syntheticImageBag(17, 3);
    const auto files = qor::testdata::buildImageBag(synthetic.segments, true);
    folder.write("video.bag", files.bag);
    folder.write("video.idx", files.index);
    CachedImageBag bag(sourceFilesIn(folder.path()));
    std::vector<std::int32_t> frames;
    for (int i = 0; i < 40; ++i)
        frames.push_back(i + 5);
    Category category{"Other bag images", {}};
    CatalogEntry entry;
    entry.name = "img";
    entry.sequences = {imagesOf("images", frames)};
    ExportContext context{&bag, sourceFilesIn(folder.path()), nullptr};
    context.exportEntry(category, entry, folder / "out");
    EXPECT_EQ(bag.segmentReads(), 14u); // images 5 to 44: segments 1 to 14
    const auto manifest = readJson(folder / "out/Other bag images/img/images/animation.json");
    EXPECT_EQ(manifest["frames"].size(), 40u);
}

TEST(AnimationExport, FixtureGameEffects) {
    TempFolder folder;
    qor::testdata::writeFixtureGame(folder.path());
    const SourceFiles files = sourceFilesIn(folder.path());
    CachedImageBag bag(files);
    const Catalog catalog = buildCatalog(qor::testdata::fixtureThingDb(), bag.entries());
    ASSERT_EQ(catalog.categories.size(), 17u);
    const Category* found = nullptr;
    const auto* bear = findEntry(catalog.categories, "Bear", &found);
    ASSERT_NE(bear, nullptr);
    EXPECT_EQ(found->name, "Monsters");
    EXPECT_EQ(bear->preview, 16);
    EXPECT_NE(findEntry(catalog.categories, "Players/NewPlayer"), nullptr);
    EXPECT_NE(findEntry(catalog.categories, "Armor/StreetShirt"), nullptr);
    EXPECT_NE(findEntry(catalog.categories, "Floors/Flagstone"), nullptr);
    EXPECT_NE(findEntry(catalog.categories, "Floors/Grass"), nullptr);
    const auto* wall = findEntry(catalog.categories, "Walls/StoneWall");
    ASSERT_NE(wall, nullptr);
    ASSERT_GE(wall->sequences.size(), 2u);
    EXPECT_EQ(wall->sequences[0].name, "dir_00");
    EXPECT_EQ(wall->sequences[1].name, "dir_01");
    const auto* boom = findEntry(catalog.categories, "Effects & misc/FireBoom", &found);
    ASSERT_NE(boom, nullptr);
    ASSERT_EQ(boom->sequences.size(), 1u);
    const Sequence& animation = boom->sequences[0];
    EXPECT_EQ(animation.name, "animation");
    EXPECT_EQ(animation.kind, "OneShot");
    EXPECT_EQ(animation.frameDelay, 3);
    ASSERT_EQ(animation.frameCount(), 4u);

    ExportProgress progress;
    ExportContext context{&bag, files, &progress};
    const auto written = context.exportCategory(*found, folder / "out");
    EXPECT_EQ(written, found->frameCount());
    EXPECT_EQ(progress.failed.load(), 0u);
    const fs::path dir = folder / "out/Effects & misc/FireBoom/animation";
    for (int i = 0; i < 4; ++i) {
        const auto image = qor::video::decodeSprite(
            bag.imageBytes(animation.tracks[0].frames[static_cast<std::size_t>(i)]),
            bag.entry(static_cast<std::size_t>(animation.tracks[0].frames[static_cast<std::size_t>(i)])).type);
        const auto png = readPng(qor::readFile(dir / ("0" + std::to_string(i) + ".png")), 4);
        EXPECT_EQ(png.width, image.width);
        EXPECT_EQ(png.pixels, image.pixels);
    }
    const auto manifest = readJson(dir / "animation.json");
    EXPECT_EQ(manifest["format"], "vovavuva-export");
    EXPECT_EQ(manifest["animation"]["gameFramesPerFrame"], 4);
    EXPECT_EQ(manifest["animation"]["trackKind"], "none");
    EXPECT_EQ(manifest["source"]["videoBag"], files.videoBag.generic_string());
    EXPECT_EQ(manifest["frames"][2]["file"], "02.png");
    EXPECT_FALSE(manifest.contains("incomplete"));
    const auto entry = readJson(folder / "out/Effects & misc/FireBoom/entry.json");
    EXPECT_EQ(entry["entry"]["drawType"], "AnimateDraw");
    EXPECT_EQ(entry["animations"][0]["folder"], "animation");
    EXPECT_EQ(entry["icon"], boom->preview);
}

TEST(AnimationExport, FrameRecords) {
    TempFolder folder;
    const SourceFiles files = writeSmallBag(folder);
    CachedImageBag bag(files);
    Category category{"C", {}};
    CatalogEntry entry;
    entry.name = "E";
    Sequence s = imagesOf("all", {0, 1, 2, 3, -1, 4}, "SW");
    s.tracks[0].offsets = {{5, -6}};
    s.tracks.push_back(Track{"empty", {}, {}});
    entry.sequences = {s};
    ExportProgress progress;
    ExportContext context{&bag, files, &progress};
    EXPECT_EQ(context.exportEntry(category, entry, folder / "out"), 3u);
    EXPECT_EQ(progress.done.load(), 6u);
    EXPECT_EQ(progress.failed.load(), 2u);
    EXPECT_EQ(progress.empty.load(), 1u);
    EXPECT_EQ(progress.currentText(), "E/all");

    const fs::path dir = folder / "out/C/E/all";
    const auto frames = readJson(dir / "animation.json")["frames"];
    ASSERT_EQ(frames.size(), 6u);
    const auto& sprite = frames[0];
    EXPECT_EQ(sprite["track"], "SW");
    EXPECT_EQ(sprite["drawOffset"], (nlohmann::json{5, -6}));
    EXPECT_EQ(sprite["file"], "SW_00.png");
    EXPECT_EQ(sprite["bagName"], "sprite.pcx");
    EXPECT_EQ(sprite["imageType"], 3);
    EXPECT_EQ(sprite["materialMask"], "masks/SW_00.png");
    EXPECT_EQ(sprite["materialSlots"], (nlohmann::json{2}));
    EXPECT_FALSE(sprite.contains("edgeMask"));
    EXPECT_TRUE(fs::exists(dir / "masks/SW_00.png"));

    const auto& edge = frames[1];
    EXPECT_FALSE(frames[1].contains("drawOffset"));
    EXPECT_EQ(edge["edgeMask"], "masks/SW_01.edge.png");
    EXPECT_TRUE(fs::exists(dir / "masks/SW_01.edge.png"));

    EXPECT_FALSE(frames[2].contains("materialMask")); // no material pixels
    EXPECT_FALSE(frames[2].contains("edgeMask"));

    const auto& none = frames[3];
    EXPECT_TRUE(none["file"].is_null());
    EXPECT_EQ(none["empty"], true);
    EXPECT_EQ(none["width"], 0);
    EXPECT_EQ(none["bagName"], "none.pcx");
    EXPECT_FALSE(none.contains("error"));

    EXPECT_EQ(frames[4]["bagIndex"], -1);
    EXPECT_TRUE(frames[4]["file"].is_null());
    EXPECT_EQ(frames[4]["error"], "image reference didn't resolve to a video.bag image");
    EXPECT_EQ(frames[5]["error"], "no image #4 in video.bag");
    EXPECT_FALSE(frames[5].contains("bagName"));
    EXPECT_FALSE(fs::exists(dir / "SW_03.png"));
    EXPECT_FALSE(fs::exists(dir / "SW_04.png"));

    const auto manifest = readJson(folder / "out/C/E/entry.json");
    EXPECT_EQ(manifest["animations"][0]["tracks"][1], (nlohmann::json{{"name", "empty"}, {"frames", 0}}));
}

TEST(AnimationExport, MaskFailureKeepsTheWrittenFrame) {
    TempFolder folder;
    const SourceFiles files = writeSmallBag(folder);
    CachedImageBag bag(files);
    Category category{"C", {}};
    CatalogEntry entry;
    entry.name = "E";
    const Sequence s = imagesOf("s", {0});
    folder.write("out/C/E/s/masks", std::string_view("a file where the folder goes"));
    ExportProgress progress;
    ExportContext context{&bag, files, &progress};
    EXPECT_EQ(context.exportTrack(category, entry, s, folder / "out"), 1u);
    EXPECT_EQ(progress.failed.load(), 1u);
    const auto frame = readJson(folder / "out/C/E/s/animation.json")["frames"][0];
    EXPECT_EQ(frame["file"], "00.png");
    EXPECT_TRUE(frame.contains("error"));
    EXPECT_FALSE(frame.contains("materialMask"));
    EXPECT_TRUE(fs::exists(folder / "out/C/E/s/00.png"));
}

TEST(AnimationExport, NamesThatMeetGetNumberedFolders) {
    TempFolder folder;
    const SourceFiles files = writeSmallBag(folder);
    CachedImageBag bag(files);
    Category category{"C", {}};
    CatalogEntry first;
    first.name = "Ogre";
    first.sequences = {imagesOf("a:b", {0}), imagesOf("A_B", {2}), imagesOf("a?b", {1})};
    CatalogEntry second = first;
    second.name = "OGRE";
    category.entries = {first, second};
    ExportContext context{&bag, files, nullptr};
    EXPECT_EQ(context.exportCategory(category, folder / "out"), 6u);
    for (const char* entryFolder : {"Ogre", "OGRE (2)"}) {
        const fs::path dir = folder / "out/C" / entryFolder;
        const auto manifest = readJson(dir / "entry.json");
        EXPECT_EQ(manifest["animations"][0]["folder"], "a_b");
        EXPECT_EQ(manifest["animations"][1]["folder"], "A_B (2)");
        EXPECT_EQ(manifest["animations"][2]["folder"], "a_b (3)");
        EXPECT_EQ(readJson(dir / "a_b/animation.json")["frames"][0]["bagIndex"], 0);
        EXPECT_EQ(readJson(dir / "A_B (2)/animation.json")["frames"][0]["bagIndex"], 2);
        EXPECT_EQ(readJson(dir / "a_b (3)/animation.json")["frames"][0]["bagIndex"], 1);
    }
}

TEST(AnimationExport, CancelAndEmptyEntries) {
    TempFolder folder;
    const SourceFiles files = writeSmallBag(folder);
    CachedImageBag bag(files);
    Category category{"C", {}};
    CatalogEntry entry;
    entry.name = "E";
    entry.sequences = {imagesOf("one", {0, 2}), imagesOf("two", {2})};
    ExportProgress progress;
    progress.cancel = true;
    ExportContext context{&bag, files, &progress};
    EXPECT_EQ(context.exportTrack(category, entry, entry.sequences[0], folder / "out"), 0u);
    const auto manifest = readJson(folder / "out/C/E/one/animation.json");
    EXPECT_EQ(manifest["incomplete"], true);
    EXPECT_TRUE(manifest["frames"].empty());

    EXPECT_EQ(context.exportEntry(category, entry, folder / "cancelled"), 0u);
    const auto listed = readJson(folder / "cancelled/C/E/entry.json");
    EXPECT_EQ(listed["animations"].size(), 2u);
    EXPECT_FALSE(fs::exists(folder / "cancelled/C/E/two"));

    category.entries = {entry};
    EXPECT_EQ(context.exportCategory(category, folder / "none"), 0u);
    EXPECT_FALSE(fs::exists(folder / "none"));

    CatalogEntry bare;
    bare.name = "Bare";
    bare.preview = -1;
    ExportContext quiet{&bag, files, nullptr};
    EXPECT_EQ(quiet.exportEntry(category, bare, folder / "out"), 0u);
    const auto empty = readJson(folder / "out/C/Bare/entry.json");
    EXPECT_TRUE(empty["animations"].empty());
    EXPECT_EQ(empty["icon"], -1);
    Sequence trackless;
    trackless.name = "nothing";
    EXPECT_EQ(quiet.exportTrack(category, bare, trackless, folder / "out"), 0u);
    EXPECT_TRUE(readJson(folder / "out/C/Bare/nothing/animation.json")["frames"].empty());
}

TEST(AnimationExport, FileErrorsNameTheOperationAndPath) {
    TempFolder folder;
    writeExportFile(folder / "f.bin", "abc", 3);
    writeExportFile(folder / "f.bin", "x", 1); // truncated, not appended
    EXPECT_EQ(qor::readFile(folder / "f.bin"), (std::vector<std::uint8_t>{'x'}));
    try {
        writeExportFile(folder / "missing/f.bin", "abc", 3);
        ADD_FAILURE();
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot create " + (folder / "missing/f.bin").string(), 0), 0u);
    }
    // A manifest that can't be written ends the export with the error.
    const SourceFiles files = writeSmallBag(folder);
    CachedImageBag bag(files);
    Category category{"C", {}};
    CatalogEntry entry;
    entry.name = "E";
    fs::create_directories(folder / "out/C/E/s/animation.json");
    ExportContext context{&bag, files, nullptr};
    EXPECT_THROW(context.exportTrack(category, entry, imagesOf("s", {0}), folder / "out"), std::system_error);
}

TEST(CachedImageBag, RecordsPastTheirSegmentAndEmptyRecords) {
    using namespace qor::testdata;
    TempFolder folder;
    BagSegment segment;
    segment.images.push_back({"a.pcx", 2, drawFullImage(2, 3, 3, 1).record, 0});
    segment.images.push_back({"zero.pcx", 2, {}, 0});
    segment.images.push_back({"b.pcx", 2, drawFullImage(2, 3, 3, 2).record, 0});
    auto files = buildImageBag({segment}, false);
    // b's stored length, the index's last eight bytes but four, made too long.
    files.index[files.index.size() - 8] = static_cast<std::uint8_t>(files.index[files.index.size() - 8] + 100);
    folder.write("video.bag", files.bag);
    folder.write("video.idx", files.index);
    CachedImageBag bag(sourceFilesIn(folder.path()));
    ASSERT_EQ(bag.imageCount(), 3u);
    try {
        bag.decode(2);
        ADD_FAILURE();
    } catch (const qor::FormatError& e) {
        EXPECT_STREQ(e.what(), "video.bag: image b.pcx runs past its segment");
    }
    EXPECT_TRUE(bag.imageBytes(1).empty());
    EXPECT_EQ(bag.imageBytes(0), segment.images[0].record);
    EXPECT_EQ(bag.segmentReads(), 1u);
}
