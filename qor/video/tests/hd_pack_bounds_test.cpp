// An HD image pack's bounds: a header claiming more than a real pack could
// hold is refused before anything is set aside, and a slot past its scale
// or claiming more bytes than its payload takes is refused unread while the
// others read. The hostile packs are made by the test (sparse files, FIFOs).
#include "qor/video/image_pack.h"

#include "qor/core/format_error.h"
#include "testdata/hd_pack_builder.h"
#include "testdata/hostile_files.h"
#include "testdata/hostile_packs.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using namespace qor::video;
using qor::testdata::TempFolder;
namespace fs = std::filesystem;

std::string openingError(const fs::path& path) {
    try {
        ImagePack pack(path, hdPackBounds());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "opened";
}

std::string readingError(ImagePack& pack, std::size_t slot) {
    try {
        return pack.read(slot) ? "read" : "empty";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(HdPackBounds, AHeaderClaimingMoreThanARealPackIsRefusedBeforeAnythingIsSetAside) {
    TempFolder dir;
    qor::testdata::writeSparsePack(dir / "entries.qxp", 60'000'000, 0, 1);
    qor::testdata::writeSparsePack(dir / "names.qxp", 3000, 0xFFFF0000u, 1);
    qor::testdata::writeSparsePack(dir / "all_names.qxp", kHdPackMaxSlots, 0xFFFF0000u, 1);
    qor::testdata::makeFifo(dir / "fifo.qxp");
    const struct {
        const char* file;
        std::string error;
    } cases[] = {
        {"entries.qxp", "image pack: 60000000 entries, more than 1048576"},
        // As long as the stock names can be, and 32 MiB in all.
        {"names.qxp", "image pack: 4294901760 bytes of names, more than 765000"},
        {"all_names.qxp", "image pack: 4294901760 bytes of names, more than 33554432"},
        {"fifo.qxp", "cannot open " + (dir / "fifo.qxp").string() + " (not a regular file)"},
    };
    qor::testdata::resetPeakMemory();
    const std::uint64_t before = qor::testdata::peakMemoryBytes();
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) {
        const std::string error = openingError(dir / c.file);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.file << ": " << error;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(qor::testdata::peakMemoryBytes() - before, std::uint64_t{32} << 20);

    qor::testdata::writeSparsePack(dir / "full.qxp", 3000, 3000 * 255, 1);
    EXPECT_EQ(openingError(dir / "full.qxp"), "opened");
}

TEST(HdPackBounds, ASlotPastItsBoundsIsRefusedUnreadAndTheOthersRead) {
    TempFolder dir;
    const qor::testdata::DrawnImage stock = qor::testdata::drawSolidImage(6, 6, 0x7C00);
    qor::testdata::writeHdPack(dir / "video_hd.qxp", 4,
                               {{0, qor::testdata::scaledPackImage(stock, 4, "four.pcx")},
                                {1, qor::testdata::scaledPackImage(stock, 8, "eight.pcx")},
                                {2, qor::testdata::scaledPackImage(stock, 9, "nine.pcx")}},
                               0);
    {
        ImagePack pack(dir / "video_hd.qxp", hdPackBounds());
        EXPECT_EQ(readingError(pack, 0), "read");
        EXPECT_EQ(readingError(pack, 1), "read");
        EXPECT_EQ(readingError(pack, 2).rfind("image pack: slot 2 is 54 x 54 for a stock image of 6 x 6 (more than 8 "
                                              "times its size)",
                                              0),
                  0u)
            << readingError(pack, 2);
        EXPECT_EQ(readingError(pack, 3), "empty");
        // Without the bounds (the content tool's own writer checks) it reads.
        ImagePack unbounded(dir / "video_hd.qxp");
        EXPECT_EQ(readingError(unbounded, 2), "read");
    }

    // Slot 0 claims 3.75 GB of stored bytes in a sparse file: refused before
    // they are set aside.
    {
        std::fstream file(dir / "video_hd.qxp", std::ios::in | std::ios::out | std::ios::binary);
        std::uint8_t header[64] = {};
        file.read(reinterpret_cast<char*>(header), 64);
        std::uint64_t indexOffset = 0;
        for (int i = 7; i >= 0; --i)
            indexOffset = indexOffset << 8 | header[16 + i];
        const std::uint32_t claimed = 0xF0000000u;
        file.seekp(static_cast<std::streamoff>(indexOffset + 8));
        for (int i = 0; i < 4; ++i)
            file.put(static_cast<char>(claimed >> (8 * i)));
    }
    ASSERT_EQ(::truncate((dir / "video_hd.qxp").c_str(), 0x100000000ll), 0);
    ImagePack pack(dir / "video_hd.qxp", hdPackBounds());
    qor::testdata::resetPeakMemory();
    const std::uint64_t before = qor::testdata::peakMemoryBytes();
    EXPECT_EQ(readingError(pack, 0).rfind("image pack: slot 0 has the wrong size", 0), 0u) << readingError(pack, 0);
    EXPECT_THROW(pack.slotBytes(0), qor::FormatError);
    EXPECT_EQ(readingError(pack, 1), "read");
    EXPECT_LT(qor::testdata::peakMemoryBytes() - before, std::uint64_t{32} << 20);
}

TEST(HdPackBounds, HugeSlotsSharingOneFrameAreRefusedWithoutAnyDecoding) {
    TempFolder dir;
    // 3000 slots of 8192 x 8192, each "at its stock size", naming one frame.
    qor::testdata::writeSharedFramePack(dir / "video_hd.qxp", 3000, 3000, 8192, 1);
    qor::testdata::resetPeakMemory();
    const std::uint64_t before = qor::testdata::peakMemoryBytes();
    const auto start = std::chrono::steady_clock::now();
    ImagePack pack(dir / "video_hd.qxp", hdPackBounds());
    for (std::size_t slot = 0; slot < pack.entries().size(); ++slot)
        ASSERT_EQ(readingError(pack, slot)
                      .rfind("image pack: slot " + std::to_string(slot) +
                                 " is 8192 x 8192 for a stock image of 8192 x 8192 (more than "
                                 "1024 a side)",
                             0),
                  0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_LT(qor::testdata::peakMemoryBytes() - before, std::uint64_t{32} << 20);
}

} // namespace
