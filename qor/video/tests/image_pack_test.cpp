#include "qor/video/image_pack.h"
#include "qor/video/image_pack_writer.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/video/bc7_decoder.h"
#include "qor/video/plane_filter.h"
#include "qor/video/sprite_decoder.h"
#include "testdata/byte_builder.h"
#include "testdata/image_bag_builder.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <system_error>

namespace {

using namespace qor::video;
using qor::testdata::errorOf;
using qor::testdata::TempFolder;
using Bytes = std::vector<std::uint8_t>;

PackImage smoothImage(std::string name, int width, int height, bool extraPlanes) {
    PackImage img;
    img.name = std::move(name);
    img.type = 3;
    img.headerByte = 0x5A;
    img.sourceWidth = width / 2;
    img.sourceHeight = height / 2;
    img.offsetX = -7;
    img.offsetY = 11;
    img.width = width;
    img.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int v : {x * 3 + y, x + y * 2, x * y, 255 - x})
                img.pixels.push_back(static_cast<std::uint8_t>(v));
    if (extraPlanes) {
        img.materials.assign(static_cast<std::size_t>(width * height), 0);
        img.materials[3] = 4;
        img.edgeMask.assign(static_cast<std::size_t>(width * height), 2);
    }
    return img;
}

PackImage noiseImage(std::string name, int width, int height) {
    PackImage img = smoothImage(std::move(name), width, height, false);
    std::mt19937 rng(5);
    for (auto& b : img.pixels)
        b = static_cast<std::uint8_t>(rng());
    return img;
}

PackImage bc7Image(std::string name, int width, int height, int levels) {
    PackImage img;
    img.name = std::move(name);
    img.type = 2;
    img.width = img.sourceWidth = width;
    img.height = img.sourceHeight = height;
    std::mt19937 rng(9);
    for (const Bc7Level& level : bc7LevelLayout(width, height, levels)) {
        Bytes blocks(level.size);
        for (std::size_t b = 0; b < blocks.size(); ++b)
            blocks[b] = static_cast<std::uint8_t>(b % 16 == 0 ? 0x40 : rng()); // mode 6
        img.bc7Levels.push_back(std::move(blocks));
    }
    img.materials.assign(static_cast<std::size_t>(width * height), 1);
    return img;
}

void expectSameImage(const PackImage& got, const PackImage& want, bool keepBc7) {
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.headerByte, want.headerByte);
    EXPECT_EQ(got.sourceWidth, want.sourceWidth);
    EXPECT_EQ(got.sourceHeight, want.sourceHeight);
    EXPECT_EQ(got.offsetX, want.offsetX);
    EXPECT_EQ(got.offsetY, want.offsetY);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_TRUE(got.materials == want.materials) << want.name;
    EXPECT_TRUE(got.edgeMask == want.edgeMask) << want.name;
    EXPECT_TRUE(got.bc7Levels == want.bc7Levels) << want.name;
    if (want.bc7Levels.empty()) {
        EXPECT_TRUE(got.pixels == want.pixels) << want.name;
    } else if (keepBc7) {
        EXPECT_TRUE(got.pixels.empty());
    } else {
        auto level0 = bc7LevelLayout(want.width, want.height, 1)[0];
        EXPECT_TRUE(got.pixels == decodeBc7Level(want.bc7Levels[0].data(), want.bc7Levels[0].size(), level0));
    }
}

// The writer's temporary file: the one file of the pack's folder that is
// not the pack.
std::filesystem::path temporaryBeside(const std::filesystem::path& pack) {
    for (const auto& entry : std::filesystem::directory_iterator(pack.parent_path()))
        if (entry.path() != pack)
            return entry.path();
    return {};
}

TEST(ImagePack, WrittenPackReadsBackExactly) {
    TempFolder folder("qor-image-pack");
    const auto path = folder / "video_hd.qxp";
    const PackImage smooth = smoothImage("floor.png", 40, 30, true);
    const PackImage plain = smoothImage("plain.png", 9, 7, false);
    const PackImage noise = noiseImage("noise.png", 32, 32);
    const PackImage tiny(qor::video::decodeSprite(qor::testdata::drawFloorTile(3).record, 0), "stock.pcx");
    const PackImage empty = [] {
        PackImage e;
        e.name = "empty";
        return e;
    }();
    const PackImage bc7 = bc7Image("wall.png", 13, 7, 3);
    {
        ImagePackWriter writer(path, 10, 0xC0FFEE, 0x12345678);
        writer.addImage(0, smooth, 3);                                 // filter tried
        writer.writeEncoded(1, encodeImage(plain, 3, false));          // codec 1
        writer.addImage(2, noise, 3);                                  // codec 0: does not shrink
        writer.addImage(3, tiny, 0);                                   // codec 0: level 0
        writer.addImage(5, empty, 5);                                  // 0 x 0, no planes
        writer.addImage(6, bc7, 0);                                    // BC7 at level 0: compressed at 1
        writer.addImage(8, plain, 1);                                  // written twice...
        writer.addImage(8, smoothImage("second.png", 5, 5, false), 1); // ...the second counts
        const std::filesystem::path temporary = temporaryBeside(path);
        EXPECT_FALSE(temporary.empty());
        EXPECT_FALSE(std::filesystem::exists(path));
        writer.finish();
        writer.finish(); // a second call does nothing
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
    ImagePack pack(path);
    EXPECT_EQ(pack.version(), 3u);
    EXPECT_EQ(pack.carriedValue(), 0xC0FFEEu);
    EXPECT_EQ(pack.sourceCrc(), 0x12345678u);
    ASSERT_EQ(pack.entries().size(), 10u);
    const auto& e = pack.entries();
    EXPECT_EQ(e[1].codec, kCodecZstd);
    EXPECT_EQ(e[2].codec, kCodecStored);
    EXPECT_EQ(e[2].storedSize, e[2].rawSize);
    EXPECT_EQ(e[3].codec, kCodecStored);
    EXPECT_EQ(e[5].codec, kCodecStored);
    EXPECT_EQ(e[5].rawSize, 0u);
    EXPECT_EQ(e[5].storedSize, 0u);
    EXPECT_EQ(e[6].codec, kCodecBc7);
    EXPECT_EQ(e[6].levelCount, 3);
    EXPECT_EQ(e[6].rawSize, 128u + 32u + 16u + 13u * 7u); // levels of 13 x 7, 7 x 4 and 4 x 2
    EXPECT_EQ(e[0].planes, 7);
    EXPECT_EQ(e[1].planes, 1);
    for (std::size_t i : {4u, 7u, 9u}) {
        EXPECT_FALSE(pack.entries()[i].present());
        EXPECT_FALSE(pack.read(i, true).has_value());
        EXPECT_TRUE(pack.slotBytes(i).empty());
    }
    // The filter wins exactly when its planes compress to fewer bytes.
    {
        Bytes payload(40 * 30 * 4), filtered;
        for (std::size_t i = 0; i < 1200; ++i)
            for (std::size_t c = 0; c < 4; ++c)
                payload[c * 1200 + i] = smooth.pixels[i * 4 + c];
        payload.insert(payload.end(), smooth.materials.begin(), smooth.materials.end());
        payload.insert(payload.end(), smooth.edgeMask.begin(), smooth.edgeMask.end());
        filtered = payload;
        for (std::size_t c = 0; c < 4; ++c)
            filterPlane(filtered.data() + c * 1200, 40, 30);
        bool filterWins = compressZstd(filtered.data(), filtered.size(), 3).size() <
                          compressZstd(payload.data(), payload.size(), 3).size();
        EXPECT_TRUE(filterWins); // a smooth image
        EXPECT_EQ(e[0].codec, filterWins ? kCodecZstdFiltered : kCodecZstd);
    }
    const std::pair<std::size_t, const PackImage*> written[] = {{0, &smooth}, {1, &plain}, {2, &noise},
                                                                {3, &tiny},   {5, &empty}, {6, &bc7}};
    for (bool verify : {false, true})
        for (bool keepBc7 : {false, true})
            for (auto [slot, want] : written) {
                auto got = pack.read(slot, verify, keepBc7);
                ASSERT_TRUE(got.has_value()) << slot;
                expectSameImage(*got, *want, keepBc7);
            }
    auto second = pack.read(8, true);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->name, "second.png");
    EXPECT_EQ(second->width, 5);
    // The first bytes and name of slot 8 stay in the file, unreferenced.
    Bytes file = qor::readFile(path);
    std::string text(file.begin(), file.end());
    EXPECT_NE(text.find("plain.pngsecond.png"), std::string::npos);
    EXPECT_EQ(pack.find("plain"), 1);
    EXPECT_EQ(pack.find("second"), 8);
    EXPECT_EQ(pack.find("Floor.PNG"), 0);
    EXPECT_EQ(pack.find("floor.bmp"), 0);
    EXPECT_EQ(pack.find("nothing"), -1);
    EXPECT_EQ(pack.name(3), "stock.pcx");
    EXPECT_THROW(pack.name(10), std::out_of_range);
    EXPECT_THROW(pack.read(10), std::out_of_range);
    // High definition: larger than the stock image it replaces.
    EXPECT_FALSE(pack.read(3)->sourceWidth < pack.read(3)->width);
    EXPECT_TRUE(pack.read(0)->sourceWidth < pack.read(0)->width);
}

TEST(ImagePack, EmptyPacksAndNameKeys) {
    TempFolder folder;
    {
        ImagePackWriter writer(folder / "none.qxp", 0, 0, 0);
        writer.finish();
    }
    ImagePack none(folder / "none.qxp");
    EXPECT_EQ(none.entries().size(), 0u);
    EXPECT_EQ(none.find("anything"), -1);
    {
        ImagePackWriter writer(folder / "empty.qxp", 5, 1, 2);
        writer.finish();
    }
    EXPECT_EQ(std::filesystem::file_size(folder / "empty.qxp"), 64u + 5u * 64u);
    ImagePack empty(folder / "empty.qxp");
    EXPECT_EQ(empty.version(), 2u);
    for (const PackEntry& e : empty.entries())
        EXPECT_FALSE(e.present());

    ImagePackWriter writer(folder / "names.qxp", 4, 0, 0);
    for (auto [slot, name] : {std::pair{0u, "a.b.c"}, {1u, ".png"}, {2u, "A.B.x"}, {3u, "plain"}}) {
        PackImage img;
        img.name = name;
        writer.addImage(slot, img, 1);
    }
    writer.finish();
    ImagePack names(folder / "names.qxp");
    EXPECT_EQ(names.version(), 2u);
    EXPECT_EQ(names.find("a.b.c"), 0);
    EXPECT_EQ(names.find("a.b"), -1);    // its key is "a"
    EXPECT_EQ(names.find("A.B.png"), 0); // the lower slot of two keys
    EXPECT_EQ(names.find(""), 1);
    EXPECT_EQ(names.find(".bmp"), 1);
    EXPECT_EQ(names.find("PLAIN.tga"), 3);
}

// Slot i's 64 entry bytes in the file.
std::size_t entryAt(const Bytes& file, std::size_t slot) {
    std::uint64_t indexOffset = 0;
    for (int i = 7; i >= 0; --i)
        indexOffset = (indexOffset << 8) | file[16 + static_cast<std::size_t>(i)];
    return indexOffset + slot * 64;
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A good pack of three slots: 0 codec 1, 1 codec 3 (one level, 8 x 4), 2 codec 0.
Bytes goodPack(const TempFolder& folder) {
    ImagePackWriter writer(folder / "good.qxp", 4, 0, 0);
    writer.addImage(0, smoothImage("one", 8, 8, false), 3);
    writer.addImage(1, bc7Image("two", 8, 4, 1), 1);
    writer.addImage(2, smoothImage("three", 4, 4, false), 0);
    writer.finish();
    return qor::readFile(folder / "good.qxp");
}

TEST(ImagePack, MalformedPacksFailWithTheirTexts) {
    TempFolder folder;
    const Bytes good = goodPack(folder);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"magic", [](Bytes& b) { b[0] = 'X'; }, "<path> is not an image pack"},
        {"version 4", [](Bytes& b) { put32(b, 8, 4); }, "image pack version 4 (this reads 3)"},
        {"version 0", [](Bytes& b) { put32(b, 8, 0); }, "image pack version 0 (this reads 3)"},
        {"index past the end", [](Bytes& b) { put32(b, 12, 5); },
         "image pack: index or names past the end of the file"},
        {"names past the end", [](Bytes& b) { put32(b, 32, 0x7FFFFFFF); },
         "image pack: index or names past the end of the file"},
        {"short header", [](Bytes& b) { b.resize(40); }, "image pack: read past the end of the file"},
        {"name beyond the blob", [](Bytes& b) { put32(b, entryAt(b, 2) + 20, 1000); }, "image pack: bad index entry 2"},
        {"BC7 without levels", [](Bytes& b) { b[entryAt(b, 1) + 56] = 0; }, "image pack: bad index entry 1"},
        {"width above 16384", [](Bytes& b) { put32(b, entryAt(b, 0) + 44, 16385); }, "image pack: bad index entry 0"},
        {"raw size off by one",
         [](Bytes& b) {
             std::size_t at = entryAt(b, 2) + 12;
             put32(b, at, b[at] + 1u);
         },
         "image pack: bad index entry 2"},
        // 16384 x 16384 in one BC7 level is a 256 MiB payload but 1 GiB of RGBA.
        {"BC7 of 1 GiB RGBA",
         [](Bytes& b) {
             std::size_t at = entryAt(b, 1);
             put32(b, at + 44, 16384);
             put32(b, at + 48, 16384);
             b[at + 52] = 1; // no materials
             put32(b, at + 12, 0x10000000);
         },
         "image pack: bad index entry 1"},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        auto path = folder.write("bad.qxp", bytes);
        std::string want = c.error;
        if (want.rfind("<path>", 0) == 0)
            want = path.string() + want.substr(6);
        EXPECT_EQ(errorOf([&] { ImagePack pack(path); }), want) << c.what;
        EXPECT_EQ(errorOf([&] { ImagePack pack(bytes, path.string()); }), want) << c.what;
    }
    // An empty slot is not checked, whatever its other fields hold.
    Bytes nonsense = good;
    for (std::size_t i = 0; i < 64; ++i)
        if (i < 54 || i > 55)
            nonsense[entryAt(nonsense, 3) + i] = 0xEE;
    EXPECT_NO_THROW(ImagePack(nonsense, "nonsense"));
    EXPECT_THROW(ImagePack(folder / "missing.qxp"), std::system_error);
}

TEST(ImagePack, BadSlotsFailAloneAndThePackStaysUsable) {
    TempFolder folder;
    const Bytes good = goodPack(folder);
    auto open = [](Bytes bytes) { return std::make_unique<ImagePack>(std::move(bytes), "pack"); };

    // A stored byte changed: only verify notices.
    Bytes flipped = good;
    auto pack = open(good);
    std::uint64_t data2 = pack->entries()[2].dataOffset;
    flipped[data2 + 5] ^= 1;
    auto damaged = open(flipped);
    EXPECT_NO_THROW(damaged->read(2, false));
    EXPECT_EQ(errorOf([&] { damaged->read(2, true); }), "image pack: slot 2 fails its CRC");
    EXPECT_TRUE(damaged->read(0, true).has_value());
    try {
        damaged->read(2, true);
    } catch (const qor::FormatError& e) {
        EXPECT_EQ(e.offset(), std::optional<std::uint64_t>(data2));
        ASSERT_NE(e.find(qor::FormatContext::Kind::record), nullptr);
        EXPECT_EQ(e.find(qor::FormatContext::Kind::record)->index, std::optional<std::uint64_t>(2));
        ASSERT_NE(e.find(qor::FormatContext::Kind::file), nullptr);
        EXPECT_EQ(e.find(qor::FormatContext::Kind::file)->name, "pack");
    }

    // Slot data past the end of the file.
    Bytes moved = good;
    put32(moved, entryAt(moved, 0), static_cast<std::uint32_t>(moved.size() - 3));
    auto past = open(moved);
    EXPECT_EQ(errorOf([&] { past->read(0); }), "image pack: slot 0 runs past the end of the file");
    EXPECT_TRUE(past->read(1).has_value());

    // A zstd frame that does not give its raw size.
    Bytes broken = good;
    broken[pack->entries()[0].dataOffset + 6] ^= 0xFF; // inside the frame header's content size
    EXPECT_EQ(errorOf([&] { open(broken)->read(0); }), "image pack: slot 0 doesn't decompress");

    // Unknown codec, and stored bytes of the wrong size.
    Bytes codec = good;
    codec[entryAt(codec, 2) + 53] = 9;
    EXPECT_EQ(errorOf([&] { open(codec)->read(2); }), "image pack: unknown codec 9");
    Bytes shortStored = good;
    put32(shortStored, entryAt(shortStored, 2) + 8, pack->entries()[2].storedSize - 1);
    EXPECT_EQ(errorOf([&] { open(shortStored)->read(2); }), "image pack: slot 2 has the wrong size");
    // Codec 1 bytes that are no zstd frame.
    Bytes notZstd = good;
    notZstd[entryAt(notZstd, 2) + 53] = 1;
    EXPECT_EQ(errorOf([&] { open(notZstd)->read(2); }), "image pack: slot 2 doesn't decompress");
}

TEST(ImagePack, PresentEntryWithoutColourPlanes) {
    // Materials and edge mask only: the planes start at the payload's first byte.
    TempFolder folder;
    PackEntry e;
    e.width = 3;
    e.height = 2;
    e.planes = kPlaneMaterials | kPlaneEdgeMask;
    e.codec = kCodecStored;
    e.rawSize = 12;
    e.storedSize = 12;
    const Bytes stored = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    {
        ImagePackWriter writer(folder / "p.qxp", 1, 0, 0);
        writer.writeSlot(0, e, "planes", stored);
        writer.finish();
    }
    ImagePack pack(folder / "p.qxp");
    auto img = pack.read(0);
    ASSERT_TRUE(img.has_value());
    EXPECT_TRUE(img->pixels.empty());
    EXPECT_EQ(img->materials, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(img->edgeMask, (Bytes{7, 8, 9, 10, 11, 12}));
}

TEST(ImagePackWriter, RefusalsChangeNothing) {
    TempFolder folder;
    ImagePackWriter writer(folder / "w.qxp", 3, 0, 0);
    PackImage img = smoothImage("x", 4, 4, false);
    struct Case {
        const char* what;
        std::function<void(PackImage&)> change;
        std::string error;
    };
    const std::vector<Case> encodeCases = {
        {"negative width", [](PackImage& i) { i.width = -1; }, "image pack: negative size for x"},
        {"negative source", [](PackImage& i) { i.sourceHeight = -1; }, "image pack: negative size for x"},
        {"short pixels", [](PackImage& i) { i.pixels.pop_back(); }, "image pack: planes don't match the size of x"},
        {"materials", [](PackImage& i) { i.materials.assign(3, 0); }, "image pack: planes don't match the size of x"},
        {"name", [](PackImage& i) { i.name.assign(65536, 'n'); }, "image pack: name too long"},
        {"wider than 16384",
         [](PackImage& i) {
             i.width = 16385;
             i.height = 1;
             i.pixels.assign(16385 * 4, 0);
         },
         "image pack: image too large: x"},
        {"payload above 256 MiB",
         [](PackImage& i) {
             i.width = 16384;
             i.height = 4097;
             i.pixels.clear();
             i.bc7Levels.assign(1, Bytes(1));
         },
         "image pack: image too large: x"},
        {"BC7 decoding to 1 GiB",
         [](PackImage& i) {
             i.width = i.height = 16384;
             i.bc7Levels.assign(1, Bytes(1));
         },
         "image pack: image too large: x"},
        {"too many levels", [](PackImage& i) { i.bc7Levels.assign(256, Bytes(16)); },
         "image pack: too many BC7 levels for x"},
        {"level size",
         [](PackImage& i) {
             i.bc7Levels = {Bytes(16), Bytes(15)};
         },
         "image pack: BC7 level 1 doesn't match the size of x"},
    };
    for (const Case& c : encodeCases) {
        PackImage bad = img;
        c.change(bad);
        EXPECT_EQ(errorOf([&] { encodeImage(bad, 1, true); }), c.error) << c.what;
        EXPECT_EQ(errorOf([&] { writer.addImage(0, bad, 1); }), c.error) << c.what;
    }
    EncodedImage good = encodeImage(img, 1, true);
    EXPECT_EQ(errorOf([&] { writer.writeEncoded(3, good); }), "image pack: slot 3 past the end");
    EncodedImage mismatched = good;
    mismatched.stored.pop_back();
    EXPECT_EQ(errorOf([&] { writer.writeEncoded(1, mismatched); }), "image pack: slot 1 doesn't match its entry");
    EncodedImage huge = good;
    huge.entry.width = 20000;
    EXPECT_EQ(errorOf([&] { writer.writeEncoded(1, huge); }), "image pack: image too large: x");
    writer.writeEncoded(2, good);
    writer.finish();
    EXPECT_EQ(errorOf([&] { writer.writeEncoded(1, good); }), "image pack: writing after finish()");
    ImagePack pack(folder / "w.qxp");
    EXPECT_FALSE(pack.entries()[0].present());
    EXPECT_FALSE(pack.entries()[1].present());
    EXPECT_EQ(pack.read(2, true)->pixels, img.pixels);
    EXPECT_EQ(pack.entries()[2].dataOffset, 64u); // the refusals wrote nothing
}

TEST(ImagePackWriter, AFailedOrAbandonedWriteLeavesTheOldPackIntact) {
    TempFolder folder;
    const auto path = folder / "video_hd.qxp";
    const Bytes old = goodPack(folder);
    std::filesystem::rename(folder / "good.qxp", path);
    auto onlyThePack = [&] {
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            (void)entry;
            ++files;
        }
        return files == 1;
    };
    {
        ImagePackWriter abandoned(path, 2, 0, 0);
        abandoned.addImage(0, smoothImage("new", 4, 4, false), 1);
        EXPECT_EQ(qor::readFile(path), old);
    }
    EXPECT_EQ(qor::readFile(path), old);
    EXPECT_TRUE(onlyThePack());
    {
        ImagePackWriter failing(path, 2, 0, 0);
        failing.addImage(0, smoothImage("new", 4, 4, false), 1);
        ASSERT_TRUE(std::filesystem::remove(temporaryBeside(path))); // the rename in finish() now fails
        try {
            failing.finish();
            FAIL() << "finished";
        } catch (const std::system_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("writing " + path.string(), 0), 0u) << e.what();
        }
        EXPECT_FALSE(failing.finished());
    }
    EXPECT_EQ(qor::readFile(path), old);
    EXPECT_TRUE(onlyThePack());
    try {
        ImagePackWriter nowhere(folder / "no" / "such" / "pack.qxp", 1, 0, 0);
        FAIL() << "created";
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cannot create " + (folder / "no" / "such" / "pack.qxp").string(), 0),
                  0u);
    }
    // A finished write replaces the pack.
    {
        ImagePackWriter writer(path, 1, 0, 0);
        writer.addImage(0, smoothImage("new", 4, 4, false), 1);
        writer.finish();
    }
    EXPECT_EQ(ImagePack(path).find("new"), 0);
    EXPECT_TRUE(onlyThePack());
}

} // namespace
