#include "qor/video/image_bag.h"

#include "qor/core/format_error.h"
#include "qor/video/sprite_decoder.h"
#include "testdata/byte_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace {

using namespace qor::testdata;
using qor::video::ImageBag;

struct OpenBag {
    TempFolder folder{"qor-image-bag"};
    std::unique_ptr<ImageBag> bag;
    explicit OpenBag(const BagFiles& files) {
        folder.write("video.bag", files.bag);
        folder.write("video.idx", files.index);
        bag = std::make_unique<ImageBag>(folder / "video.bag", folder / "video.idx");
    }
};

void expectDecodesTo(ImageBag& bag, int entry, const DrawnImage& want) {
    auto img = qor::video::decodeSprite(bag.image(static_cast<std::size_t>(entry)), bag.entries[entry].type);
    EXPECT_EQ(img.type, want.type);
    EXPECT_EQ(img.width, want.width);
    EXPECT_EQ(img.height, want.height);
    EXPECT_EQ(img.offsetX, want.offsetX);
    EXPECT_EQ(img.offsetY, want.offsetY);
    EXPECT_EQ(img.headerByte, want.headerByte);
    EXPECT_TRUE(img.pixels == want.rgba) << "entry " << entry;
    EXPECT_TRUE(img.materials == want.materials) << "entry " << entry;
    EXPECT_TRUE(img.edgeMask == want.edgeMask) << "entry " << entry;
    EXPECT_EQ(img.trailing, 0u);
}

TEST(ImageBag, SyntheticBagOpensAndEveryImageDecodesUnderBothMagics) {
    for (bool packed : {true, false}) {
        SyntheticBag synthetic = syntheticImageBag(6, 7, packed ? 3 : 4);
        if (!packed)
            for (auto& s : synthetic.segments)
                s.compressed = false;
        OpenBag open(buildImageBag(synthetic.segments, packed, 0x11111111u, 0x22222222u));
        ImageBag& bag = *open.bag;
        EXPECT_EQ(bag.storedLengths, packed);
        EXPECT_EQ(bag.headerWordA, 0x11111111u);
        EXPECT_EQ(bag.headerWordB, 0x22222222u);
        EXPECT_EQ(bag.imageCount, 42u);
        ASSERT_EQ(bag.segments.size(), 6u);
        ASSERT_EQ(bag.entries.size(), 42u);
        for (std::size_t s = 0; s < bag.segments.size(); ++s) {
            EXPECT_EQ(bag.segments[s].firstEntry, s * 7);
            EXPECT_EQ(bag.segments[s].storedLength != bag.segments[s].unpackedLength, packed && s % 2 == 1);
            EXPECT_EQ(bag.segment(s).size(), bag.segments[s].unpackedLength);
        }
        for (int i = 0; i < 42; ++i) {
            // Letter case and extension do not matter.
            std::string upper = "IMG" + std::to_string(i) + ".PNG";
            ASSERT_EQ(bag.find(upper), i);
            ASSERT_EQ(bag.find("img" + std::to_string(i)), i);
            EXPECT_EQ(
                bag.entries[static_cast<std::size_t>(i)].secondWord,
                synthetic.segments[static_cast<std::size_t>(i / 7)].images[static_cast<std::size_t>(i % 7)].secondWord);
            expectDecodesTo(bag, i, synthetic.images[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(bag.find("img42"), -1);
    }
}

TEST(ImageBag, SingleImageEmptySegmentsAndPaddedNames) {
    DrawnImage floor = drawFloorTile(9);
    DrawnImage sprite = drawRunLengthSprite(5, 12, 8, 2);
    std::vector<BagSegment> segments(4);
    segments[0].images.push_back({std::string("wall.pcx") + std::string(8, '\0'), 0, floor.record, 7});
    // An empty segment between others moves nothing.
    segments[2].images.push_back({"Wall.bmp", 5, sprite.record, 0}); // same stem: the first wins
    segments[2].singleImage = true;
    segments[2].compressed = true;
    segments[3].images.push_back({".png", 5, sprite.record, 0});
    OpenBag open(buildImageBag(segments, true));
    ImageBag& bag = *open.bag;
    ASSERT_EQ(bag.entries.size(), 3u);
    EXPECT_EQ(bag.entries[0].name, "wall.pcx");
    EXPECT_EQ(bag.entries[0].rawName.size(), 16u);
    EXPECT_EQ(bag.segments[1].entryCount, 0u);
    EXPECT_EQ(bag.segments[1].firstEntry, 1u);
    EXPECT_TRUE(bag.segments[2].singleImage);
    EXPECT_EQ(bag.segments[2].entryCount, 1u);
    EXPECT_EQ(bag.segments[2].offset, bag.segments[0].storedLength);
    EXPECT_EQ(bag.find("WALL.PNG"), 0);
    EXPECT_EQ(bag.find("wall"), 0);
    EXPECT_EQ(bag.find(""), 2);
    EXPECT_EQ(bag.find(".bmp"), 2);
    expectDecodesTo(bag, 0, floor);
    expectDecodesTo(bag, 1, sprite);
    EXPECT_THROW(bag.image(3), std::out_of_range);
    EXPECT_THROW(bag.segment(4), std::out_of_range);
}

// The index of two stored segments: the first with images of 4 and 6 bytes.
BagFiles smallBag() {
    std::vector<BagSegment> segments(2);
    segments[0].images.push_back({"a", 0, Bytes(4, 1), 0});
    segments[0].images.push_back({"b", 0, Bytes(6, 2), 0});
    segments[1].images.push_back({"c", 0, Bytes(5, 3), 0});
    return buildImageBag(segments, false);
}

void setU32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(ImageBag, MalformedIndexFailsWithTextAndOffset) {
    // Offsets: header 0-23; segment 0 record at 24 (count at 32), images at
    // 36 ("a", 11 bytes) and 47; segment 1 at 58, its count at 66.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"magic one above the packed one", [](Bytes& b) { setU32(b, 0, 0xFAEDBCECu); },
         "video.idx: not a video index at offset 4"},
        {"size field one byte off", [](Bytes& b) { setU32(b, 4, static_cast<std::uint32_t>(b.size() + 1)); },
         "video.idx: index size doesn't match its header at offset 8"},
        {"count of -2", [](Bytes& b) { setU32(b, 66, 0xFFFFFFFEu); }, "video.idx: negative image count at offset 70"},
        {"one byte after the last record",
         [](Bytes& b) {
             b.push_back(0);
             setU32(b, 4, static_cast<std::uint32_t>(b.size()));
         },
         "video.idx: 1 unread trailing bytes at offset 81"},
        {"truncated record",
         [](Bytes& b) {
             b.pop_back();
             setU32(b, 4, static_cast<std::uint32_t>(b.size()));
         },
         "video.idx: unexpected end of data (need 4 bytes, have 3) at offset 77"},
        {"segment count lying high", [](Bytes& b) { setU32(b, 8, 0x7FFFFFFFu); },
         "video.idx: unexpected end of data (need 4 bytes, have 0) at offset 81"},
    };
    for (const Case& c : cases) {
        BagFiles files = smallBag();
        ASSERT_EQ(files.index.size(), 81u);
        c.damage(files.index);
        EXPECT_EQ(errorOf([&] { qor::video::parseImageBagIndex(files.index); }), c.error) << c.what;
        // The file-based constructor gives the same.
        TempFolder folder;
        folder.write("video.bag", files.bag);
        folder.write("video.idx", files.index);
        EXPECT_EQ(errorOf([&] { ImageBag(folder / "video.bag", folder / "video.idx"); }), c.error) << c.what;
    }
}

TEST(ImageBag, SegmentAndImageBoundsFailAloneAndTheBagStaysUsable) {
    BagFiles files = smallBag();
    // The last segment ends exactly at the end of the bag: it reads.
    {
        OpenBag open(files);
        EXPECT_EQ(open.bag->image(2), Bytes(5, 3));
    }
    // One byte short: that segment fails, the other still reads.
    files.bag.pop_back();
    {
        OpenBag open(files);
        EXPECT_EQ(errorOf([&] { open.bag->image(2); }), "video.bag: segment runs past the end of the file");
        EXPECT_EQ(errorOf([&] { open.bag->storedSegment(1); }), "video.bag: segment runs past the end of the file");
        EXPECT_EQ(open.bag->image(1), Bytes(6, 2));
        // The error says where: the file, the segment, its offset in the bag.
        try {
            open.bag->segment(1);
            FAIL() << "read";
        } catch (const qor::FormatError& e) {
            EXPECT_EQ(e.offset(), std::optional<std::uint64_t>(10));
            ASSERT_NE(e.find(qor::FormatContext::Kind::file), nullptr);
            EXPECT_EQ(e.find(qor::FormatContext::Kind::file)->name, (open.folder / "video.bag").string());
            ASSERT_NE(e.find(qor::FormatContext::Kind::record), nullptr);
            EXPECT_EQ(e.find(qor::FormatContext::Kind::record)->index, std::optional<std::uint64_t>(1));
        }
    }
    // An image whose end lies one byte past its segment names itself.
    files = smallBag();
    setU32(files.index, 47 + 1 + 1 + 1, 7); // b's length: 6 -> 7
    {
        OpenBag open(files);
        EXPECT_EQ(errorOf([&] { open.bag->image(1); }), "video.bag: image b runs past its segment");
        EXPECT_EQ(open.bag->image(0), Bytes(4, 1));
    }
    // A damaged compressed segment gives the codec's error for it alone.
    std::vector<BagSegment> segments(2);
    segments[0].images.push_back({"x", 0, Bytes(300, 7), 0});
    segments[0].compressed = true;
    segments[1].images.push_back({"y", 0, Bytes(3, 8), 0});
    files = buildImageBag(segments, true);
    setU32(files.index, 28, 400); // unpacked length 300 -> 400
    {
        OpenBag open(files);
        EXPECT_EQ(errorOf([&] { open.bag->segment(0); }).rfind("qxz: ", 0), 0u);
        EXPECT_EQ(open.bag->image(1), Bytes(3, 8));
    }
}

TEST(ImageBag, MissingFilesThrowSystemErrors) {
    TempFolder folder;
    BagFiles files = smallBag();
    folder.write("video.idx", files.index);
    try {
        ImageBag bag(folder / "video.bag", folder / "video.idx");
        FAIL() << "opened a missing bag";
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot open " + (folder / "video.bag").string(), 0), 0u) << e.what();
    }
    // The bag's name is matched without regard to letter case.
    folder.write("VIDEO.BAG", files.bag);
    EXPECT_NO_THROW(ImageBag(folder / "video.bag", folder / "video.idx"));
    EXPECT_THROW(ImageBag(folder / "VIDEO.BAG", folder / "none.idx"), std::system_error);
}

TEST(ImageBag, ABagOrIndexThatNeverEndsIsRefusedAtOnceNamingIt) {
    // A FIFO no one writes would hold the opening for ever.
    TempFolder folder;
    BagFiles files = smallBag();
    ASSERT_EQ(::mkfifo((folder / "video.bag").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "fifo.idx").c_str(), 0600), 0);
    folder.write("video.idx", files.index);
    folder.write("real.bag", files.bag);
    for (const auto& [bag, index] :
         {std::pair{folder / "video.bag", folder / "video.idx"}, std::pair{folder / "real.bag", folder / "fifo.idx"}}) {
        const std::filesystem::path& named = bag.filename() == "video.bag" ? bag : index;
        try {
            ImageBag opened(bag, index);
            ADD_FAILURE() << "opened " << named;
        } catch (const std::system_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("cannot open " + named.string() + " (not a regular file)", 0), 0u)
                << e.what();
        }
    }
}

} // namespace
