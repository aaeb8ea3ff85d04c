#include "qorcontent/images/image_extraction.h"

#include "qorcontent/images/image_sidecar.h"
#include "qorcontent/images/index_list.h"
#include "qorcontent/images/png_file.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include "qor/video/sprite_decoder.h"
#include "qor/video/sprite_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using qor::testdata::TempFolder;
using videotools::ExtractRequest;
using videotools::ExtractResult;
using Calls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

std::string refusal(std::string_view text, std::uint64_t count = 250) {
    try {
        videotools::parseIndexList(text, count);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(parsed)";
}

std::vector<std::uint32_t> span(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t n = first; n <= last; ++n)
        out.push_back(n);
    return out;
}

TEST(IndexList, ListsRangesAndTheirLimits) {
    const struct {
        const char* text;
        std::vector<std::uint32_t> indices;
    } cases[] = {
        {"100-200,305", span(100, 200)},
        {"#5, 3 , 3", {3, 5}},
        {"7-3", {}},
        {"12,", {12}},
        {"", {}},
        {" , ,", {}},
        {"240-300", span(240, 249)},
        {"249", {249}},
        {"250", {}},
        {"5-5,1-3,2-6", span(1, 6)},
        {"#0-#2", {0, 1, 2}},
        {" 12 ", {12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videotools::parseIndexList(c.text, 250), c.indices) << c.text;
    EXPECT_EQ(videotools::parseIndexList("0-5", 0), std::vector<std::uint32_t>{});
    EXPECT_EQ(videotools::parseIndexList("0-2147483647", 3), span(0, 2));
}

TEST(IndexList, RefusalsSayWhatWasNotAnIndex) {
    const std::pair<const char*, const char*> lists[] = {
        {"-5", "not an index: "},
        {"x", "not an index: x"},
        {"#", "not an index: "},
        {"1 2", "not an index: 1 2"},
        {"2147483648", "not an index: 2147483648"},
        {"3,4,x5", "not an index: x5"},
        {"1-x", "not an index: x"},
        {"-0-1", "not an index: "},
        {"+1", "not an index: +1"},
    };
    for (const auto& [text, message] : lists)
        EXPECT_EQ(refusal(text), message) << text;
    const std::pair<const char*, std::int32_t> indices[] = {
        {"12", 12}, {" 12 ", 12}, {"#12", 12}, {"-0", 0}, {"#-0", 0}, {"2147483647", 2147483647}, {"007", 7},
    };
    for (const auto& [text, value] : indices)
        EXPECT_EQ(videotools::parseIndex(text), value) << text;
    try {
        videotools::parseIndex("-5");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "not an index: -5");
    }
    EXPECT_THROW(videotools::parseIndex(" # 3"), std::invalid_argument);
    EXPECT_THROW(videotools::parseIndex("99999999999999999999"), std::invalid_argument);
}

qor::video::DecodedImage sprite(int width, std::uint8_t shade) {
    qor::video::DecodedImage image;
    image.type = 3;
    image.width = width;
    image.height = 2;
    for (int i = 0; i < width * 2; ++i)
        image.pixels.insert(image.pixels.end(), {shade, 0, 0, 255});
    return image;
}

// A bag of count sprites, those listed broken (their decoder refuses them).
videotools::SourceFiles writeBag(const TempFolder& dir, int count, const std::vector<int>& broken = {}) {
    qor::testdata::BagSegment segment;
    for (int i = 0; i < count; ++i) {
        qor::testdata::BagImage image;
        image.rawName = "i" + std::to_string(i) + ".pcx";
        image.type = 3;
        const bool bad = std::find(broken.begin(), broken.end(), i) != broken.end();
        image.record = bad ? qor::testdata::spriteHeader(5000, 1)
                           : qor::video::encodeSprite(sprite(2 + i % 3, static_cast<std::uint8_t>(i)));
        segment.images.push_back(image);
    }
    const auto files = qor::testdata::buildImageBag({segment}, true);
    videotools::SourceFiles out;
    out.videoBag = dir.write("game/video.bag", files.bag);
    out.videoIdx = dir.write("game/video.idx", files.index);
    return out;
}

std::size_t filesIn(const fs::path& folder) {
    if (!fs::exists(folder))
        return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ExtractImages, ProgressEverySixteenAndAtTheEnd) {
    TempFolder dir;
    ExtractRequest request;
    request.files = writeBag(dir, 50);
    request.indices = span(0, 39);
    request.bag = true;
    request.folder = dir / "out";
    Calls calls;
    const ExtractResult result = videotools::extractImages(
        request, [&](std::uint64_t d, std::uint64_t t) { calls.emplace_back(d, t); }, nullptr);
    EXPECT_EQ(calls, (Calls{{0, 40}, {16, 40}, {32, 40}, {40, 40}}));
    EXPECT_EQ(result.bagImages, 40u);
    EXPECT_EQ(result.hdImages, 0u);
    EXPECT_EQ(filesIn(dir / "out"), 80u); // each a PNG and its sidecar
    // No progress callback, no cancel flag: the same work.
    EXPECT_EQ(videotools::extractImages(request, {}, nullptr).bagImages, 40u);
}

TEST(ExtractImages, ACancelledExtractionReportsThePositionsItDid) {
    TempFolder dir;
    ExtractRequest request;
    request.files = writeBag(dir, 40);
    request.indices = span(0, 39);
    request.bag = true;
    request.folder = dir / "out";
    std::atomic<bool> cancel{false};
    Calls calls;
    const ExtractResult result = videotools::extractImages(
        request,
        [&](std::uint64_t d, std::uint64_t t) {
            calls.emplace_back(d, t);
            if (d == 16)
                cancel = true; // set while image 16 is under way
        },
        &cancel);
    EXPECT_EQ(calls, (Calls{{0, 40}, {16, 40}, {17, 40}}));
    EXPECT_EQ(result.bagImages, 17u);
    cancel = true;
    calls.clear();
    EXPECT_EQ(videotools::extractImages(
                  request, [&](std::uint64_t d, std::uint64_t t) { calls.emplace_back(d, t); }, &cancel)
                  .bagImages,
              0u);
    EXPECT_EQ(calls, (Calls{{0, 40}}));
}

TEST(ExtractImages, FailuresAreCountedAndTheFirstTwentyKept) {
    TempFolder dir;
    std::vector<int> broken;
    for (int i = 5; i < 30; ++i)
        broken.push_back(i);
    ExtractRequest request;
    request.files = writeBag(dir, 35, broken);
    request.indices = span(0, 40); // 35 to 40: past the bag, skipped
    request.bag = true;
    request.folder = dir / "out";
    const ExtractResult result = videotools::extractImages(request, {}, nullptr);
    EXPECT_EQ(result.failed, 25u);
    EXPECT_EQ(result.bagImages, 10u);
    ASSERT_EQ(result.messages.size(), 20u);
    EXPECT_EQ(result.messages[0].rfind("#5: ", 0), 0u) << result.messages[0];
    EXPECT_EQ(result.messages[19].rfind("#24: ", 0), 0u) << result.messages[19];
}

TEST(ExtractImages, PendingEditsAreWhatIsExtracted) {
    TempFolder dir;
    ExtractRequest request;
    request.files = writeBag(dir, 4);
    // A pack of the four slots, HD images in 1, 2 and 3.
    std::vector<qor::testdata::HdSlot> slots;
    for (std::uint32_t s = 1; s < 4; ++s) {
        qor::testdata::DrawnImage drawn;
        const auto image = sprite(2, 10);
        drawn.type = image.type;
        drawn.width = image.width;
        drawn.height = image.height;
        drawn.rgba = image.pixels;
        slots.push_back({s, qor::testdata::scaledPackImage(drawn, 2, "hd" + std::to_string(s))});
    }
    request.packFile = dir / "game/hd.qxp";
    qor::testdata::writeHdPack(request.packFile, 4, slots, 0);
    // Pending: a new image in slot 1 of the bag, an HD removal in 2 and an
    // HD replacement in 0.
    const auto inserted = sprite(7, 200);
    request.bagInserts[1] = qor::video::encodeSprite(inserted);
    request.packEdits[2] = videotools::PendingImage{};
    auto replacement = std::make_shared<qor::video::PackImage>(sprite(6, 99), "swap");
    request.packEdits[0] = videotools::PendingImage{qor::video::encodeImage(*replacement, 0, false), replacement};
    request.indices = {0, 1, 2, 3};
    request.bag = request.hd = true;
    request.folder = dir / "out";
    ExtractResult result = videotools::extractImages(request, {}, nullptr);
    EXPECT_EQ(result.bagImages, 4u);
    EXPECT_EQ(result.hdImages, 3u); // 0 (pending), 1 and 3; 2 removed
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(videotools::content::decodePngFile(dir / "out/000001_i1.pcx.png").pixels,
              qor::video::decodeSprite(request.bagInserts[1], 3).pixels);
    EXPECT_EQ(videotools::content::decodePngFile(dir / "out/000001_i1.pcx.png").width, 7);
    EXPECT_EQ(videotools::content::decodePngFile(dir / "out/000000_swap.hd.png").pixels, replacement->pixels);
    EXPECT_TRUE(fs::exists(dir / "out/000001_hd1.hd.png"));
    EXPECT_FALSE(fs::exists(dir / "out/000002_hd2.hd.png"));
    EXPECT_FALSE(fs::exists(dir / "out/000002_hd2.hd.json"));

    // No pack file: only the pending HD images; no bag asked: none of it.
    request.packFile.clear();
    request.bag = false;
    request.folder = dir / "out2";
    result = videotools::extractImages(request, {}, nullptr);
    EXPECT_EQ(result.hdImages, 1u);
    EXPECT_EQ(result.bagImages, 0u);
    EXPECT_EQ(filesIn(dir / "out2"), 2u);
}

TEST(ExtractImages, ABagOrPackThatWontOpenStopsItBeforeAnythingIsWritten) {
    TempFolder dir;
    ExtractRequest request;
    request.files = writeBag(dir, 2);
    request.indices = {0, 1};
    request.bag = request.hd = true;
    request.folder = dir / "out";
    request.packFile = dir.write("game/hd.qxp", std::string("not a pack"));
    EXPECT_ANY_THROW(videotools::extractImages(request, {}, nullptr));
    request.packFile.clear();
    request.files.videoIdx = dir / "game/none.idx";
    EXPECT_THROW(videotools::extractImages(request, {}, nullptr), std::system_error);
    EXPECT_EQ(filesIn(dir / "out"), 0u);
}

} // namespace
