#include "qor/video/image_bag.h"

#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace qor::testdata;
using qor::things::ImageRef;
using qor::video::ImageBag;

ImageRef numbered(int index) {
    ImageRef ref;
    ref.index = index;
    return ref;
}

ImageRef named(std::string name) {
    ImageRef ref;
    ref.name = std::move(name);
    return ref;
}

// Six stored segments of two floor tiles each, "t<segment>a" and "t<segment>b".
struct SegmentedBag {
    TempFolder folder{"qor-decoded"};
    std::vector<DrawnImage> images;
    BagFiles files;
    std::unique_ptr<ImageBag> bag;

    SegmentedBag() {
        std::vector<BagSegment> segments(6);
        for (std::size_t s = 0; s < segments.size(); ++s)
            for (char which : {'a', 'b'}) {
                images.push_back(drawFloorTile(static_cast<std::uint32_t>(10 * s + (which == 'a' ? 1 : 2))));
                segments[s].images.push_back({"t" + std::to_string(s) + which, 0, images.back().record, 0});
            }
        files = buildImageBag(segments, false);
        open();
    }
    void open() {
        folder.write("video.bag", files.bag);
        folder.write("video.idx", files.index);
        bag = std::make_unique<ImageBag>(folder / "video.bag", folder / "video.idx");
    }
    // Overwrites segment s's bytes in the open bag file (the bag reads through
    // the same file) with a filler byte.
    void spoilOnDisk(std::size_t s, char filler) const {
        std::fstream f(folder / "video.bag", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(bag->segments[s].offset));
        const std::string bytes(bag->segments[s].storedLength, filler);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    bool decodesAsDrawn(int index) {
        const auto* image = bag->decoded(numbered(index));
        return image && image->pixels == images[static_cast<std::size_t>(index)].rgba;
    }
};

TEST(DecodedImages, FourSegmentsStayUnpackedAndAFifthDropsTheLeastRecentlyUsed) {
    SegmentedBag b;
    for (int s = 0; s < 5; ++s)
        ASSERT_TRUE(b.decodesAsDrawn(2 * s)) << s;
    // Segments 4, 3, 2 and 1 are kept; 0 went when 4 came.
    b.spoilOnDisk(0, '\x55');
    b.spoilOnDisk(1, '\x55');
    EXPECT_TRUE(b.decodesAsDrawn(3)) << "segment 1 is read from memory";
    EXPECT_FALSE(b.decodesAsDrawn(1)) << "segment 0 is read anew";
    // An image handed out stays where it is for the bag's lifetime.
    const auto* first = b.bag->decoded(numbered(0));
    for (int i = 0; i < 12; ++i)
        b.bag->decoded(numbered(i));
    EXPECT_EQ(b.bag->decoded(numbered(0)), first);
    EXPECT_TRUE(first->pixels == b.images[0].rgba);
}

TEST(DecodedImages, NamesAndIndexesAndAFailureDecidedOnce) {
    SegmentedBag b;
    EXPECT_EQ(b.bag->decoded(named("T2B.pcx")), b.bag->decoded(numbered(5)));
    EXPECT_NE(b.bag->decoded(numbered(5)), nullptr);
    EXPECT_EQ(b.bag->decoded(named("nothing")), nullptr);
    EXPECT_EQ(b.bag->decoded(named("nothing")), nullptr);
    EXPECT_EQ(b.bag->decoded(numbered(12)), nullptr);
    EXPECT_EQ(b.bag->decoded(numbered(-1)), nullptr) << "no index and no name";
}

TEST(DecodedImages, AnImageThatFailsIsTriedOnce) {
    // Segment 0: a tile and a full image too wide to decode; four more
    // segments to push segment 0 out of memory.
    auto wide = [](std::uint32_t width) {
        Bytes record = spriteHeader(width, 1);
        record.resize(record.size() + 2, 0);
        return record;
    };
    std::vector<BagSegment> segments(5);
    const DrawnImage tile = drawFloorTile(7);
    segments[0].images.push_back({"tile", 0, tile.record, 0});
    segments[0].images.push_back({"wide", 2, wide(2000), 0});
    for (std::size_t s = 1; s < segments.size(); ++s)
        segments[s].images.push_back({"t" + std::to_string(s), 0, tile.record, 0});
    TempFolder folder;
    folder.write("video.bag", buildImageBag(segments, false).bag);
    folder.write("video.idx", buildImageBag(segments, false).index);
    ImageBag bag(folder / "video.bag", folder / "video.idx");
    EXPECT_EQ(bag.decoded(numbered(1)), nullptr);
    {
        // Mended in place: one pixel wide.
        std::fstream f(folder / "video.bag", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(bag.entries[1].offset));
        const Bytes mended = wide(1);
        f.write(reinterpret_cast<const char*>(mended.data()), static_cast<std::streamsize>(mended.size()));
    }
    for (int i = 2; i < 6; ++i)
        ASSERT_NE(bag.decoded(numbered(i)), nullptr) << i;
    EXPECT_EQ(bag.decoded(numbered(1)), nullptr) << "decided once";
    ImageBag fresh(folder / "video.bag", folder / "video.idx");
    ASSERT_NE(fresh.decoded(numbered(1)), nullptr) << "the mended file decodes";
    EXPECT_EQ(fresh.decoded(numbered(1))->width, 1);
}

void setU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(DecodedImages, AnImageRunningPastItsSegmentGivesNull) {
    // Two images in one stored segment; the index is 24 bytes of header, 12
    // of segment record, then per image: name length, name, type, length, word.
    std::vector<BagSegment> segments(1);
    const DrawnImage tile = drawFloorTile(3);
    segments[0].images.push_back({"a", 0, tile.record, 0});
    segments[0].images.push_back({"b", 0, tile.record, 0});
    for (std::uint32_t length : {static_cast<std::uint32_t>(tile.record.size() + 1), 0xFFFFFFFFu}) {
        BagFiles files = buildImageBag(segments, false);
        // b's length: one byte too many, or so many that a 32-bit sum wraps.
        setU32(files.index, 24 + 12 + 11 + 3, length);
        TempFolder folder;
        folder.write("video.bag", files.bag);
        folder.write("video.idx", files.index);
        ImageBag bag(folder / "video.bag", folder / "video.idx");
        EXPECT_EQ(bag.decoded(numbered(1)), nullptr) << length;
        ASSERT_NE(bag.decoded(numbered(0)), nullptr);
        EXPECT_TRUE(bag.decoded(numbered(0))->pixels == tile.rgba);
    }
}

} // namespace
