#include "modes/mods/assets.h"
#include "modes/mods/package.h"

#include "qor/archive/png_writer.h"
#include "testdata/sound_files.h"
#include "testdata/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace qor::modes::script {
namespace {

using qor::testdata::TempFolder;

std::vector<std::uint8_t> png(int w, int h) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 0x7F);
    return qor::encodePng(w, h, pixels.data());
}

// A PNG header of any size, with nothing decodable after it.
std::vector<std::uint8_t> pngHeader(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> b = png(1, 1);
    for (int i = 0; i < 4; ++i) {
        b[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
        b[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    return b;
}

std::vector<std::uint8_t> wav16(std::uint32_t rate, std::uint16_t channels, std::vector<std::int16_t> samples) {
    return qor::testdata::pcm16Wave(rate, channels, samples);
}

std::vector<std::uint8_t> wav8(std::vector<std::uint8_t> data) {
    return qor::testdata::wave(1, 1, 8000, 1, 8, data);
}

// Both readers' verdicts, full and quick, for one folder.
struct Verdict {
    std::string full;
    std::string quick;
};

Verdict judge(const TempFolder& mod) {
    const ModAssetsResult r = loadModAssets(mod / "assets");
    return {r.error, checkModAssets(mod / "assets")};
}

TEST(ModAssets, WalkRulesGiveTheSameVerdictBothWays) {
    struct Case {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{{"Icon.png", png(1, 1)}}, "assets/Icon.png: a name is lowercase a-z, 0-9, _ and / (at most 64)"},
        {{{"icon.PNG", png(1, 1)}}, "assets/icon.PNG: an asset is a .png image or a .wav sound"},
        {{{"notes.txt", {1}}}, "assets/notes.txt: an asset is a .png image or a .wav sound"},
        {{{"1/2/3/4/5/6/7/8/x.png", png(1, 1)}}, ""},
        {{{"1/2/3/4/5/6/7/8/9/x.png", png(1, 1)}}, "assets/1/2/3/4/5/6/7/8/9: folders go 8 deep at most"},
        {{{".hidden.png", {}}, {".git/x", {}}, {"Thumbs.db", {}}, {"desktop.INI", {}}}, ""},
        {{{"wide.png", pngHeader(1025, 1)}}, "assets/wide.png: 1025 x 1: an image is at most 1024 x 1024"},
        {{{"zero.png", pngHeader(0, 4)}}, "assets/zero.png: 0 x 4: an image is at most 1024 x 1024"},
        {{{"empty.png", {}}}, "assets/empty.png: not a PNG"},
        {{{"empty.wav", {}}}, "assets/empty.wav: not a WAV"},
        {{{"fast.wav", wav16(48001, 1, {1, 2})}}, "assets/fast.wav: a sound is mono or stereo, up to 48000 Hz"},
        {{{"ok.wav", wav16(48000, 2, {1, 2, 3})}, {"a/b.png", png(3, 2)}}, ""},
        {{{"adpcm.wav", qor::testdata::wave(0x11, 1, 8000, 256, 4, std::vector<std::uint8_t>(256))}},
         "assets/adpcm.wav: a sound is PCM, 8 or 16 bit (not compressed)"},
        {{{"one.wav", wav8({0})}}, ""},
    };
    for (const Case& c : cases) {
        TempFolder mod("qor-mod-assets");
        for (const auto& [name, bytes] : c.files)
            mod.write("assets/" + name, bytes);
        const Verdict v = judge(mod);
        EXPECT_EQ(v.full, c.message) << c.files.front().first;
        EXPECT_EQ(v.quick, c.message) << c.files.front().first;
    }
}

TEST(ModAssets, TwoFilesOfOneNameAndTheAssetCount) {
    TempFolder mod("qor-mod-assets");
    mod.write("assets/a.png", png(1, 1));
    mod.write("assets/a.wav", wav16(8000, 1, {1}));
    const std::string full = loadModAssets(mod / "assets").error;
    EXPECT_TRUE(full == "assets/a.wav: \"a\" is another asset's name" ||
                full == "assets/a.png: \"a\" is another asset's name")
        << full;
    TempFolder many("qor-mod-assets");
    const std::vector<std::uint8_t> tiny = png(1, 1);
    for (int i = 0; i < 256; ++i)
        many.write("assets/i" + std::to_string(i) + ".png", tiny);
    EXPECT_EQ(loadModAssets(many / "assets").error, "");
    EXPECT_EQ(loadModAssets(many / "assets").assets->assets.size(), 256u);
    many.write("assets/last.png", tiny);
    EXPECT_NE(checkModAssets(many / "assets").find("more than 256 assets"), std::string::npos);
}

TEST(ModAssets, TheImageCapIsSixteenMegabytesDecoded) {
    TempFolder mod("qor-mod-assets");
    const std::vector<std::uint8_t> big = png(1024, 1024);
    for (const char* name : {"a", "b", "c", "d"})
        mod.write(std::string("assets/") + name + ".png", big);
    const ModAssetsResult r = loadModAssets(mod / "assets");
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.assets->imageBytes, 16777216u);
    EXPECT_EQ(checkModAssets(mod / "assets"), "");
    mod.write("assets/e.png", png(1, 1));
    const Verdict v = judge(mod);
    EXPECT_EQ(v.full, "assets/e.png: the images come to over 16 MB decoded");
    EXPECT_EQ(v.quick, v.full);
}

TEST(ModAssets, SoundsAreConvertedAndCut) {
    TempFolder mod("qor-mod-assets");
    mod.write("assets/stereo.wav", wav16(22050, 2, {10, -20, 30}));
    mod.write("assets/eight.wav", wav8({128, 0, 255}));
    const ModAssetsResult r = loadModAssets(mod / "assets");
    ASSERT_EQ(r.error, "");
    const ModAssets& set = *r.assets;
    ASSERT_EQ(set.assets.size(), 2u);
    EXPECT_EQ(set.assets[0].name, "eight");
    EXPECT_EQ(set.assets[0].samples, (std::vector<std::int16_t>{0, -32768, 32512}));
    EXPECT_EQ(set.assets[1].samples, (std::vector<std::int16_t>{10, -20}));
    EXPECT_EQ(set.soundBytes, 10u);
    EXPECT_EQ(set.find("stereo", ModAsset::Sound), 1);
    EXPECT_EQ(set.find("stereo", ModAsset::Image), -1);
    EXPECT_EQ(set.find("nosuch", ModAsset::Sound), -1);
    TempFolder half("qor-mod-assets");
    half.write("assets/half.wav", qor::testdata::wave(1, 1, 8000, 2, 16, {7}));
    EXPECT_EQ(loadModAssets(half / "assets").error, "assets/half.wav: a sound with no samples");
}

TEST(ModAssets, AnEmptySetHashesToTheOffsetBasisAndHashesAreStable) {
    TempFolder none("qor-mod-assets");
    const ModAssetsResult missing = loadModAssets(none / "assets");
    ASSERT_TRUE(missing.assets);
    EXPECT_EQ(missing.assets->contentHash, 0xcbf29ce484222325ull);
    EXPECT_EQ(checkModAssets(none / "assets"), "");
    TempFolder one("qor-mod-assets");
    TempFolder two("qor-mod-assets");
    one.write("assets/x/a.png", png(2, 2));
    one.write("assets/b.wav", wav16(8000, 1, {5}));
    two.write("assets/b.wav", wav16(8000, 1, {5}));
    two.write("assets/x/a.png", png(2, 2));
    const auto h1 = loadModAssets(one / "assets").assets->contentHash;
    EXPECT_EQ(h1, loadModAssets(two / "assets").assets->contentHash);
    EXPECT_NE(h1, 0xcbf29ce484222325ull);
}

TEST(ModAssets, HeaderOnlyProblemsPassTheQuickCheckAndFailTheLoader) {
    TempFolder mod("qor-mod-assets");
    std::vector<std::uint8_t> garbage = pngHeader(4, 4);
    garbage.resize(40, 0xAB);
    mod.write("assets/garbage.png", garbage);
    EXPECT_EQ(checkModAssets(mod / "assets"), "");
    EXPECT_EQ(loadModAssets(mod / "assets").error, "assets/garbage.png: a bad PNG (a chunk runs past the end)");
    // A chunk that claims more than the file holds is refused before decoding.
    TempFolder lying("qor-mod-assets");
    std::vector<std::uint8_t> claims = png(2, 2);
    claims[33] = 0x7F; // the IDAT chunk's length, first byte
    lying.write("assets/lying.png", claims);
    EXPECT_EQ(loadModAssets(lying / "assets").error, "assets/lying.png: a bad PNG (a chunk runs past the end)");
    // A whole file that fails to decode keeps the decoder's reason.
    TempFolder broken("qor-mod-assets");
    std::vector<std::uint8_t> bad = png(2, 2);
    for (std::size_t i = 41; i + 12 < bad.size(); ++i)
        bad[i] = 0xAB; // the compressed pixels, their length kept
    broken.write("assets/broken.png", bad);
    EXPECT_EQ(loadModAssets(broken / "assets").error.rfind("assets/broken.png: a bad PNG (", 0), 0u);
}

TEST(ModAssets, CheckAssetRules) {
    ModAsset a;
    a.name = "ok";
    a.kind = ModAsset::Image;
    a.width = 2;
    a.height = 1;
    a.pixels.resize(8);
    EXPECT_EQ(checkAsset(a), "");
    a.pixels.resize(7);
    EXPECT_EQ(checkAsset(a), "an image's pixels aren't its size");
    a.width = 1025;
    EXPECT_EQ(checkAsset(a), "an image is at most 1024 x 1024");
    a.kind = 3;
    EXPECT_EQ(checkAsset(a), "an asset is an image or a sound");
    ModAsset s;
    s.name = "s";
    s.kind = ModAsset::Sound;
    s.rate = 8000;
    s.channels = 2;
    s.samples = {1, 2, 3};
    EXPECT_EQ(checkAsset(s), "a sound has no samples, or a part of one");
    s.channels = 3;
    EXPECT_EQ(checkAsset(s), "a sound is mono or stereo, up to 48000 Hz");
    for (const char* bad : {"", "/a", "a/", "a//b", "A", "a.b", "a-b"})
        EXPECT_FALSE(isAssetName(bad)) << bad;
    EXPECT_TRUE(isAssetName("icons/fire_2"));
    EXPECT_FALSE(isAssetName(std::string(65, 'a')));
}

// The WAV header walk, with the chunk layouts the quick check must judge.
TEST(ModAssets, QuickWaveWalk) {
    using namespace qor::testdata;
    const auto fmt = [](std::uint16_t tag, std::uint16_t bits) { return fmtBody(tag, 1, 8000, 2, bits); };
    const auto riff = [](std::vector<std::uint8_t> chunks) { return qor::testdata::riff(chunks); };
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    std::vector<std::uint8_t> dataFirst, listFirst, extensible, wide, claims, seventeen;
    putChunk(dataFirst, "data", {1, 2});
    putChunk(dataFirst, "fmt ", fmt(1, 16));
    putChunk(listFirst, "LIST", {1, 2, 3});
    putChunk(listFirst, "fmt ", fmt(1, 16));
    putChunk(listFirst, "data", {1, 2});
    putChunk(extensible, "fmt ", fmt(0xFFFE, 16));
    putChunk(extensible, "data", {1, 2});
    putChunk(wide, "fmt ", fmt(1, 24));
    putChunk(wide, "data", {1, 2, 3});
    putChunk(claims, "fmt ", fmt(1, 16));
    putChunk(claims, "data", {1, 2, 3, 4});
    std::vector<std::uint8_t> claimsFile = riff(claims);
    claimsFile[claimsFile.size() - 8] = 0xFF; // the data size says far more than is there
    claimsFile[claimsFile.size() - 7] = 0xFF;
    claimsFile[claimsFile.size() - 6] = 0xFF;
    claimsFile[claimsFile.size() - 5] = 0xFF;
    std::vector<std::uint8_t> short17 = riff({});
    short17.resize(17, 0);
    const Case cases[] = {
        {riff(dataFirst), "a bad WAV (data before fmt)"},
        {riff(listFirst), ""},
        {riff(extensible), "a sound is PCM, 8 or 16 bit (not compressed)"},
        {riff(wide), "a bad WAV (unsupported PCM sample size 24)"},
        {claimsFile, ""},
        {short17, "a bad WAV (no fmt or data chunk)"},
    };
    for (const Case& c : cases) {
        TempFolder mod("qor-mod-wave");
        const auto path = mod.write("s.wav", c.bytes);
        std::ifstream in(path, std::ios::binary);
        std::uint64_t bytes = 0;
        EXPECT_EQ(walkWaveHeader(in, c.bytes.size(), bytes), c.message);
        if (c.bytes == claimsFile) {
            EXPECT_EQ(bytes, 4u); // only the bytes there are counted
        }
    }
}

TEST(ModPackage, ReadsInsideTheFolderOnly) {
    TempFolder outside("qor-mod-outside");
    outside.write("secret.txt", std::string_view("secret"));
    TempFolder mod("qor-mod-package");
    mod.write("server/main.luau", std::string_view("\xEF\xBB\xBFprint(1)"));
    mod.write("big.txt", std::string(kMaxModFile + 1, 'x'));
    mod.write("exact.txt", std::string(kMaxModFile, 'x'));
    std::filesystem::create_symlink(outside / "secret.txt", mod / "link.txt");
    std::filesystem::create_directory_symlink(outside.path(), mod / "out");
    ModPackage p;
    p.folder = mod.path();
    EXPECT_EQ(p.read("server/main.luau"), "print(1)");
    EXPECT_EQ(p.read("./server/main.luau"), "print(1)");
    EXPECT_FALSE(p.read("big.txt"));
    EXPECT_EQ(p.read("exact.txt")->size(), kMaxModFile);
    for (const char* refused : {"link.txt", "out/secret.txt", "../x", "/etc/passwd", "nosuch", "server"})
        EXPECT_FALSE(p.read(refused)) << refused;
    p.readOverride = [](std::string_view path) { return std::optional<std::string>("over:" + std::string(path)); };
    EXPECT_EQ(p.read("a.luau"), "over:a.luau");
    EXPECT_FALSE(p.read("../a.luau"));
}

TEST(ModAssets, LinksOutOfTheModReadAsMissing) {
    TempFolder outside("qor-mod-outside");
    outside.write("x.png", png(1, 1));
    TempFolder mod("qor-mod-assets");
    std::filesystem::create_directories(mod / "assets");
    std::filesystem::create_symlink(outside / "x.png", mod / "assets" / "x.png");
    const Verdict v = judge(mod);
    EXPECT_EQ(v.full, "assets/x.png: can't be read");
    EXPECT_EQ(v.quick, v.full);
}

} // namespace
} // namespace qor::modes::script
