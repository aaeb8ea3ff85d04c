#include "qor/video/image_bag_writer.h"

#include "qor/core/crc32.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"
#include "qor/video/sprite_encoder.h"
#include "testdata/fixture_game.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace {

using namespace qor::testdata;
using qor::video::ImageBag;
using qor::video::ImageReplacements;
using qor::video::writeImageBag;
namespace fs = std::filesystem;

// A source pair in a folder of its own, open, and outputs beside it.
struct Source {
    TempFolder folder{"qor-bag-writer"};
    std::unique_ptr<ImageBag> bag;
    BagFiles files;
    explicit Source(BagFiles f) : files(std::move(f)) {
        folder.write("in/video.bag", files.bag);
        folder.write("in/video.idx", files.index);
        fs::create_directories(folder / "out");
        bag = std::make_unique<ImageBag>(folder / "in/video.bag", folder / "in/video.idx");
    }
    fs::path outBag() const { return folder / "out/video.bag"; }
    fs::path outIndex() const { return folder / "out/video.idx"; }
    qor::video::ImageBagSaveStats write(const ImageReplacements& r, const qor::video::ImageBagProgress& p = {}) {
        return writeImageBag(*bag, r, outBag(), outIndex(), p);
    }
    ImageBag reopen() const { return ImageBag(outBag(), outIndex()); }
    std::vector<fs::path> outFiles() const {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(folder / "out"))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

BagImage image(std::string name, Bytes record, std::uint8_t type = 3) {
    return {std::move(name), type, std::move(record), 0x55AA};
}

// A type-3 sprite record of width x 1 in one colour: 17 + 2 + 2w + 2 bytes.
Bytes sprite(int width, std::uint8_t shade = 200) {
    qor::video::DecodedImage img;
    img.type = 3;
    img.width = width;
    img.height = 1;
    for (int i = 0; i < width; ++i)
        img.pixels.insert(img.pixels.end(), {shade, 0, 0, 255});
    return qor::video::encodeSprite(img);
}

// Segments of five 29-byte sprites under a limit of 100 bytes.
std::vector<BagSegment> fiveOfFive(bool packed) {
    std::vector<BagSegment> segments(3);
    for (int s = 0; s < 3; ++s) {
        segments[static_cast<std::size_t>(s)].word = 10 + static_cast<std::uint32_t>(s);
        segments[static_cast<std::size_t>(s)].compressed = packed && s == 1;
        for (int i = 0; i < (s == 2 ? 1 : 5); ++i)
            segments[static_cast<std::size_t>(s)].images.push_back(
                image("s" + std::to_string(s) + "i" + std::to_string(i) + std::string(3, '\0'),
                      sprite(4, static_cast<std::uint8_t>(s * 5 + i))));
    }
    segments[2].singleImage = true;
    return segments;
}

TEST(ImageBagWriter, WithoutReplacementsThePairComesBackByteForByte) {
    for (bool packed : {false, true}) {
        BagFiles files = buildImageBag(fiveOfFive(packed), packed, 100, 0xC0FFEE);
        files.bag.insert(files.bag.end(), {1, 2, 3}); // not named by any segment: dropped
        Source src(files);
        auto stats = src.write({});
        files.bag.resize(files.bag.size() - 3);
        EXPECT_EQ(qor::readFile(src.outBag()), files.bag) << packed;
        EXPECT_EQ(qor::readFile(src.outIndex()), files.index) << packed;
        EXPECT_EQ(stats.segmentsCopied, 3u);
        EXPECT_EQ(stats.segmentsRebuilt, 0u);
        EXPECT_EQ(stats.segmentsWritten, 3u);
        EXPECT_EQ(stats.indexCrc, qor::crc32(files.index.data(), files.index.size()));
        EXPECT_EQ(src.outFiles(), (std::vector<fs::path>{"video.bag", "video.idx"}));
    }
}

// The segments of the written index: (word, image count, single).
std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>> layout(const ImageBag& bag) {
    std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>> out;
    for (const auto& s : bag.segments)
        out.emplace_back(s.word, s.entryCount, s.singleImage);
    return out;
}

TEST(ImageBagWriter, RebuiltSegmentsArePackedWithinTheLimit) {
    using Layout = std::vector<std::tuple<std::uint32_t, std::uint32_t, bool>>;
    struct Case {
        const char* what;
        ImageReplacements replacements;
        Layout want;
    };
    const std::vector<Case> cases = {
        {"the third of five too large",
         {{2, sprite(60)}},
         {{10, 2, false}, {0, 1, true}, {0, 2, false}, {11, 5, false}, {12, 1, true}}},
        // Three of the other four fill 87 bytes: the fourth goes on.
        {"the first too large keeps the word",
         {{0, sprite(60)}},
         {{10, 1, true}, {0, 3, false}, {0, 1, false}, {11, 5, false}, {12, 1, true}}},
        // 29 + 29 + 41 = 99 fits; the fourth passes the limit.
        {"grown past the limit", {{7, sprite(10)}}, {{10, 5, false}, {11, 3, false}, {0, 2, false}, {12, 1, true}}},
        {"a single image stays single", {{10, sprite(1)}}, {{10, 5, false}, {11, 5, false}, {12, 1, true}}},
    };
    for (bool packed : {false, true})
        for (const Case& c : cases) {
            Source src(buildImageBag(fiveOfFive(packed), packed, 100));
            auto stats = src.write(c.replacements);
            ImageBag out = src.reopen();
            EXPECT_EQ(layout(out), c.want) << c.what;
            EXPECT_EQ(stats.segmentsWritten, c.want.size()) << c.what;
            EXPECT_EQ(stats.segmentsRebuilt, 1u);
            EXPECT_EQ(stats.imagesReplaced, 1u);
            EXPECT_EQ(stats.segmentsCopied, 2u);
            ASSERT_EQ(out.entries.size(), 11u);
            for (std::size_t i = 0; i < 11; ++i) {
                // Every image keeps its number, name bytes, type and second word.
                EXPECT_EQ(out.entries[i].rawName, src.bag->entries[i].rawName);
                EXPECT_EQ(out.entries[i].type, 3);
                EXPECT_EQ(out.entries[i].secondWord, 0x55AAu);
                auto it = c.replacements.find(static_cast<std::uint32_t>(i));
                EXPECT_EQ(out.image(i), it != c.replacements.end() ? it->second : src.bag->image(i)) << c.what << i;
            }
            EXPECT_EQ(stats.indexCrc,
                      qor::crc32(qor::readFile(src.outIndex()).data(), qor::readFile(src.outIndex()).size()));
        }
}

TEST(ImageBagWriter, CompressionKeptOnlyWhereShorter) {
    // A segment of one long flat sprite compresses well; one of noise does not.
    std::vector<BagSegment> segments(2);
    segments[0].images = {image("flat", sprite(200)), image("x", sprite(1))};
    const Bytes noise = drawFullImage(2, 32, 32, 3).record;
    segments[1].images = {image("noise", drawFullImage(2, 32, 32, 4).record, 2)};
    for (bool packed : {false, true}) {
        Source src(buildImageBag(segments, packed, 100000));
        src.write({{1, sprite(2)}, {2, noise}});
        ImageBag out = src.reopen();
        ASSERT_EQ(out.segments.size(), 2u);
        EXPECT_EQ(out.segments[0].storedLength < out.segments[0].unpackedLength, packed);
        EXPECT_EQ(out.segments[1].storedLength, out.segments[1].unpackedLength);
        EXPECT_EQ(out.image(0), sprite(200));
        EXPECT_EQ(out.image(2), noise);
    }
}

TEST(ImageBagWriter, ProgressEverySixtyFourSegmentsAndAtTheEnd) {
    std::vector<BagSegment> segments(130);
    segments[5].images = {image("a", sprite(1))};
    Source src(buildImageBag(segments, true, 100));
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    src.write({{0, sprite(3)}}, [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); });
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 130}, {64, 130}, {128, 130}, {130, 130}}));
}

TEST(ImageBagWriter, RefusalsLeaveNoFiles) {
    struct Case {
        ImageReplacements replacements;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{11, sprite(1)}}, "video.bag has no image #11"},
        {{{0, sprite(1)}, {4, Bytes{1, 2, 3}}},
         "image #4: not a type 3 record (image: unexpected end of data (need 4 bytes, have 3) at offset 0)"},
    };
    for (const Case& c : cases) {
        Source src(buildImageBag(fiveOfFive(true), true, 100));
        try {
            src.write(c.replacements);
            ADD_FAILURE() << "accepted: " << c.error;
        } catch (const qor::FormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_TRUE(src.outFiles().empty());
    }

    // 65534 empty segments and one that splits in two: one too many.
    std::vector<BagSegment> many(65535);
    many[0].images = {image("a", sprite(1)), image("b", sprite(1))};
    Source src(buildImageBag(many, false, 40));
    fs::copy_file(src.folder / "in/video.idx", src.outIndex());
    try {
        src.write({{0, sprite(2)}});
        ADD_FAILURE() << "65536 segments accepted";
    } catch (const qor::FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "video.bag would have 65536 segments; the game takes at most 65535");
    }
    EXPECT_EQ(src.outFiles(), std::vector<fs::path>{"video.idx"});
    EXPECT_EQ(qor::readFile(src.outIndex()), src.files.index);
}

TEST(ImageBagWriter, AFailedRenameLeavesTheOldPair) {
    Source src(buildImageBag(fiveOfFive(true), true, 100));
    // An old pair in place, then a folder where the bag goes.
    const BagFiles old = buildImageBag({BagSegment{{image("old", sprite(1))}}}, true, 100);
    qor::writeFile(src.outIndex(), old.index.data(), old.index.size());
    fs::create_directories(src.outBag() / "in-the-way");
    EXPECT_THROW(src.write({{1, sprite(2)}}), std::system_error);
    EXPECT_EQ(qor::readFile(src.outIndex()), old.index);
    EXPECT_TRUE(fs::is_directory(src.outBag() / "in-the-way"));
    EXPECT_EQ(src.outFiles(), (std::vector<fs::path>{"video.bag", "video.idx"}));

    // Without an old index, the new one does not stay behind alone.
    fs::remove(src.outIndex());
    EXPECT_THROW(src.write({{1, sprite(2)}}), std::system_error);
    EXPECT_EQ(src.outFiles(), std::vector<fs::path>{"video.bag"});

    // With the way clear, the same write goes through and replaces the index.
    fs::remove_all(src.outBag());
    qor::writeFile(src.outBag(), old.bag.data(), old.bag.size());
    src.write({{1, sprite(2)}});
    EXPECT_EQ(src.reopen().image(1), sprite(2));
    EXPECT_EQ(src.outFiles(), (std::vector<fs::path>{"video.bag", "video.idx"}));
}

TEST(ImageBagWriter, TheFixtureGamesImagesReEncodedComeBackTheSame) {
    TempFolder folder("qor-bag-writer-fixture");
    writeFixtureGame(folder / "game");
    fs::create_directories(folder / "out");
    ImageBag source(folder / "game/video.bag", folder / "game/video.idx");
    ImageReplacements all;
    for (std::uint32_t i = 0; i < source.entries.size(); ++i)
        all[i] = qor::video::encodeSprite(qor::video::decodeSprite(source.image(i), source.entries[i].type));
    const auto stats = writeImageBag(source, all, folder / "out/video.bag", folder / "out/video.idx", {});
    EXPECT_EQ(stats.imagesReplaced, source.entries.size());
    ImageBag out(folder / "out/video.bag", folder / "out/video.idx");
    ASSERT_EQ(out.entries.size(), source.entries.size());
    for (std::size_t i = 0; i < out.entries.size(); ++i) {
        const auto want = qor::video::decodeSprite(source.image(i), source.entries[i].type);
        const auto got = qor::video::decodeSprite(out.image(i), out.entries[i].type);
        EXPECT_EQ(got.pixels, want.pixels) << out.entries[i].name;
        EXPECT_EQ(got.edgeMask, want.edgeMask) << out.entries[i].name;
        EXPECT_EQ(out.find(out.entries[i].name), source.find(source.entries[i].name));
    }
}

TEST(ImageBagWriter, PartPathAppendsToTheFileName) {
    EXPECT_EQ(qor::video::partPath("a/b/video.bag"), fs::path("a/b/video.bag.part"));
}

} // namespace
