// The thumbnails' disk cache: the key from the game files, the spans of a
// thumbnail, reading back what was written, and every way a file is refused.

#include "qorsdl/src/editor/thumbnails/tests/thumbs_fixture.h"
#include "qorsdl/src/editor/thumbnails/thing_thumbnails.h"

#include "qor/content/pack_registry.h"
#include "qor/tables/modifier_db.h"
#include "testdata/wait_for.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qorsdl::editor {
namespace {

namespace fs = std::filesystem;
using testing::ThumbsFixture;
using Start = ThingThumbnails::Start;

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Thumbnail solid(std::uint8_t alpha) {
    Thumbnail t(kThumbBytes, 0);
    for (std::size_t i = 0; i < t.size(); i += 4) {
        t[i] = 7;
        t[i + 3] = alpha;
    }
    return t;
}

std::string spansOf(const Thumbnail& t) {
    std::ostringstream out;
    writeThumbnailSpans(out, t);
    return out.str();
}

std::string u32(std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

std::string header(std::uint32_t count) {
    std::ostringstream out;
    writeThumbnailCacheHeader(out, count);
    return out.str();
}

TEST(ThumbnailSpans, StoreOnlyPixelsThatArentTransparent) {
    EXPECT_EQ(spansOf({}), u32(0));
    // Fully transparent: the single span (4096, 0).
    EXPECT_EQ(spansOf(Thumbnail(kThumbBytes, 0)), u32(1) + std::string("\x00\x10\x00\x00", 4));
    // Everything opaque: one span without a skip, and no trailing one.
    const std::string all = spansOf(solid(255));
    EXPECT_EQ(all.size(), 4u + 4u + kThumbBytes);
    EXPECT_EQ(all.substr(0, 8), u32(1) + std::string("\x00\x00\x00\x10", 4));
    // One opaque pixel in the middle: skip to it, then the rest skipped.
    Thumbnail one(kThumbBytes, 0);
    one[(2000 * 4) + 3] = 9;
    EXPECT_EQ(spansOf(one).size(), 4u + 4u + 4u + 4u);

    // What is written reads back the same, a pixel of alpha 0 as zeros.
    Thumbnail ragged = solid(200);
    for (std::size_t p = 0; p < 4096; p += 3)
        ragged[p * 4 + 3] = 0;
    std::stringstream file;
    writeThumbnailCacheHeader(file, 3);
    const std::pair<std::uint32_t, Thumbnail> entries[] = {{0, ragged}, {1, {}}, {2, Thumbnail(kThumbBytes, 0)}};
    for (const auto& [type, t] : entries) {
        file << u32(type) << u32(0);
        writeThumbnailSpans(file, t);
    }
    std::map<std::uint64_t, CachedThumb> read;
    ASSERT_TRUE(readThumbnailCache(file, 3, {}, read));
    ASSERT_EQ(read.size(), 3u);
    Thumbnail expected = ragged;
    for (std::size_t p = 0; p < 4096; p += 3)
        expected[p * 4] = 0;
    EXPECT_EQ(read[0].pixels, expected);
    EXPECT_TRUE(read[1].pixels.empty());
    EXPECT_EQ(read[2].pixels, Thumbnail(kThumbBytes, 0));
}

TEST(ThumbnailCacheReader, RefusesAWholeFileForAnyFault) {
    const std::string entry = u32(1) + u32(0) + u32(1) + std::string("\x00\x00\x01\x00", 4) + "abcd";
    const std::string good = header(1) + entry;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another magic", "QXTX" + good.substr(4)},
        {"another version", "QXTH" + u32(1) + good.substr(8)},
        {"another size", good.substr(0, 8) + u32(32) + good.substr(12)},
        {"ends in the header", good.substr(0, 14)},
        {"more entries than there are", header(2) + entry},
        {"ends in a span's pixels", good.substr(0, good.size() - 1)},
        {"spans past the 4,096 pixels", header(1) + u32(1) + u32(0) + u32(2) + std::string("\xff\x0f\x01\x00", 4) +
                                            "abcd" + std::string("\x00\x00\x01\x00", 4) + "efgh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.bytes);
        std::map<std::uint64_t, CachedThumb> read{{9, {}}};
        EXPECT_FALSE(readThumbnailCache(in, 20, {}, read));
        EXPECT_EQ(read.size(), 1u); // untouched
    }
    std::istringstream in(good);
    std::map<std::uint64_t, CachedThumb> read;
    ASSERT_TRUE(readThumbnailCache(in, 20, {}, read));
    EXPECT_EQ(read.at(1).pixels[3], 'd');
}

TEST(ThumbnailCacheReader, DropsStaleLooksAndTypesBeyondTheDatabase) {
    std::stringstream file;
    writeThumbnailCacheHeader(file, 4);
    for (const auto& [type, hash] : {std::pair{1u, 0u}, {2u, 5u}, {30u, 0u}, {3u, 0u}}) {
        file << u32(type) << u32(hash);
        writeThumbnailSpans(file, solid(255));
    }
    std::map<std::uint64_t, CachedThumb> read;
    ASSERT_TRUE(readThumbnailCache(
        file, 20, [](std::uint64_t t) { return t == 3 ? 6u : 0u; }, read));
    EXPECT_EQ(read.size(), 1u);
    EXPECT_TRUE(read.count(1));
}

class CacheFiles : public ::testing::Test {
protected:
    ThumbsFixture f;
    fs::path cache = f.folder / "user";

    std::unique_ptr<ThingThumbnails> make(Start start = Start::Later, fs::path hd = {}, fs::path where = {}) {
        return std::make_unique<ThingThumbnails>(f.things, where.empty() ? f.game : where, std::move(hd), cache,
                                                 nullptr, ThingThumbnails::Looks{}, start);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(cache / "thumbs", ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Runs a worker to the end of its drawing and lets it go.
    void drawAll(fs::path hd = {}) {
        auto t = make(Start::Now, std::move(hd));
        ASSERT_TRUE(qor::testdata::waitFor([&] { return t->pending() == 0; }));
    }
};

TEST_F(CacheFiles, TheKeyFollowsTheGameFilesButNotTheirFolder) {
    const std::uint64_t base = make()->cacheKey();
    EXPECT_EQ(make()->cacheKey(), base);
    EXPECT_EQ(make()->cachePath().filename().string().size(), std::string("thumbs-0123456789abcdef.bin").size());
    EXPECT_EQ(make()->cachePath().parent_path(), cache / "thumbs");

    // The same files, with their times, in another folder.
    const fs::path moved = f.folder / "elsewhere";
    fs::create_directories(moved);
    for (const char* name : {"thing.bin", "video.idx", "video.bag"}) {
        fs::copy_file(f.game / name, moved / name);
        fs::last_write_time(moved / name, fs::last_write_time(f.game / name));
    }
    EXPECT_EQ(make(Start::Later, {}, moved)->cacheKey(), base);

    // An HD pack, and a change to it.
    const std::uint64_t withPack = make(Start::Later, f.hdPack)->cacheKey();
    EXPECT_NE(withPack, base);
    fs::last_write_time(f.hdPack, fs::last_write_time(f.hdPack) + std::chrono::seconds(5));
    EXPECT_NE(make(Start::Later, f.hdPack)->cacheKey(), withPack);

    // A content pack counts only with a thing.patch, found in any case.
    const fs::path plainPack = f.folder / "mods" / "plain";
    const fs::path thingPack = f.folder / "mods" / "things";
    fs::create_directories(plainPack);
    f.folder.write("mods/things/Thing.Patch", std::string_view("patch"));
    auto pack = [](const char* name, const fs::path& folder) {
        qor::content::Pack p;
        p.name = name;
        p.folder = folder;
        return p;
    };
    qor::content::installPacks({pack("plain", plainPack)});
    EXPECT_EQ(make()->cacheKey(), base);
    qor::content::installPacks({pack("plain", plainPack), pack("things", thingPack)});
    EXPECT_NE(make()->cacheKey(), base);
    qor::content::installPacks({});

    // thing.bin and video.idx: another size, another time.
    f.folder.write("game/thing.bin", std::string_view("stand-in, longer"));
    const std::uint64_t afterThings = make()->cacheKey();
    EXPECT_NE(afterThings, base);
    fs::last_write_time(f.game / "video.idx", fs::last_write_time(f.game / "video.idx") + std::chrono::seconds(5));
    EXPECT_NE(make()->cacheKey(), afterThings);
}

TEST_F(CacheFiles, ALaterRunTakesWhatTheFirstDrewAndARunDrawingNothingLeavesTheFile) {
    drawAll();
    ASSERT_EQ(files().size(), 1u);
    const fs::path file = make()->cachePath();
    ASSERT_EQ(files()[0], file.filename().string());
    const std::string written = bytesOf(file);
    // The six types with an image, in the order of their keys.
    EXPECT_EQ(written.substr(0, 16), header(6));
    const auto stamp = fs::last_write_time(file);

    // Everything the file holds is known before anything is drawn.
    auto later = make(Start::Later);
    later->loadCache();
    EXPECT_TRUE(later->queued().empty());
    ASSERT_TRUE(later->result(testing::kPlain));
    EXPECT_EQ(testing::opaqueBox(*later->result(testing::kPlain)), (testing::Box{12, 22, 40, 20}));
    later.reset();
    drawAll();
    EXPECT_EQ(bytesOf(file), written);
    EXPECT_EQ(fs::last_write_time(file), stamp);
}

TEST_F(CacheFiles, ANewKeysFileReplacesTheOldOneAndLeftoversGo) {
    drawAll();
    const std::string old = files().at(0);
    f.folder.write("user/thumbs/thumbs-left.bin.tmp", std::string_view("x"));
    f.folder.write("user/thumbs/other.txt", std::string_view("x"));
    f.folder.write("game/thing.bin", std::string_view("another thing.bin"));
    drawAll();
    const auto now = files();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], "other.txt");
    EXPECT_NE(now[1], old);
    EXPECT_EQ(now[1], make()->cachePath().filename().string());
}

TEST_F(CacheFiles, AStaleLookIsDrawnAgainAloneAndNoneIsRemembered) {
    drawAll();
    // Rewrite the file: Plain with a look hash it hasn't, IconOnly as none.
    const fs::path file = make()->cachePath();
    std::ostringstream out;
    writeThumbnailCacheHeader(out, 3);
    out << u32(testing::kPlain) << u32(77);
    writeThumbnailSpans(out, solid(255));
    out << u32(testing::kIconOnly) << u32(0) << u32(0);
    out << u32(testing::kDrawWins) << u32(0);
    writeThumbnailSpans(out, solid(255));
    std::ofstream(file, std::ios::binary) << out.str();

    auto t = make(Start::Later);
    t->loadCache();
    const auto queue = t->queued();
    EXPECT_NE(std::find(queue.begin(), queue.end(), testing::kPlain), queue.end());
    EXPECT_EQ(std::find(queue.begin(), queue.end(), testing::kDrawWins), queue.end());
    EXPECT_EQ(t->result(testing::kDrawWins), solid(255));
    EXPECT_EQ(t->result(testing::kIconOnly), Thumbnail{});
    EXPECT_FALSE(t->result(testing::kPlain));
}

TEST_F(CacheFiles, DamagedFilesAreIgnoredAndAnEmptyCacheFolderKeepsNone) {
    drawAll();
    const fs::path file = make()->cachePath();
    const std::string good = bytesOf(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << good.substr(0, good.size() - 3);
    auto t = make(Start::Later);
    t->loadCache();
    EXPECT_FALSE(t->result(testing::kPlain));
    EXPECT_FALSE(t->queued().empty());
}

TEST_F(CacheFiles, AnEmptyCacheFolderReadsAndWritesNothing) {
    // Not even a "thumbs" folder where the program runs.
    const bool before = fs::exists("thumbs");
    {
        ThingThumbnails none(f.things, f.game, {}, {}, nullptr, {}, Start::Now);
        ASSERT_TRUE(qor::testdata::waitFor([&] { return none.pending() == 0; }));
        ASSERT_TRUE(qor::testdata::waitFor([&] { return none.result(testing::kFallback).has_value(); }));
        EXPECT_TRUE(none.result(testing::kPlain));
        EXPECT_TRUE(none.cachePath().is_relative());
    }
    EXPECT_EQ(fs::exists("thumbs"), before);
    EXPECT_FALSE(fs::exists(cache));
}

} // namespace
} // namespace qorsdl::editor
