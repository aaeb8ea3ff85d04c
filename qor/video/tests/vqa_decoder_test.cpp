#include "qor/video/vqa_decoder.h"
#include "qor/video/tests/vqa_decoder_test_access.h"
#include "qor/video/vqa_audio_decoder.h"
#include "testdata/byte_builder.h"
#include "testdata/vqa_movie_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace qor::testdata;
using qor::video::MovieBytes;
using qor::video::VqaDecoder;
using qor::video::VqaDecoderTestAccess;
using qor::video::VqaHeader;
using Pixels = std::vector<std::uint16_t>;

MovieBytes share(Bytes bytes) {
    return std::make_shared<const Bytes>(std::move(bytes));
}

Pixels pixelsOf(const VqaDecoder& d) {
    return Pixels(d.pixels().begin(), d.pixels().end());
}

// A codebook whose entry e is all colour e + 1.
VqaCodebook flat(std::uint8_t blockHeight, std::size_t count) {
    VqaCodebook book;
    book.blockHeight = blockHeight;
    for (std::size_t e = 0; e < count; ++e) {
        book.entries.emplace_back(std::size_t{blockHeight} * 4, static_cast<std::uint16_t>(e + 1));
    }
    return book;
}

TEST(VqaHeader, FieldsSitAtTheirOffsets) {
    ByteBuilder h;
    h.u16(2).u16(0x0001).u16(120).u16(640).u16(480).u8(4).u8(2).u8(15).u8(8).u16(0).u16(1000);
    h.u16(0x1111).u16(0x2222).u16(0x3333).u16(22050).u8(2).u8(16).u32(0xDEADBEEF).u8(4).u8(0x77).u32(65536);
    h.u32(0xCAFEF00D);
    ASSERT_EQ(h.size(), 42U);
    const VqaHeader v = qor::video::decodeVqaHeader(h.b.data());
    EXPECT_EQ(v.version, 2);
    EXPECT_EQ(v.flags, 1);
    EXPECT_EQ(v.frameCount, 120);
    EXPECT_EQ(v.width, 640);
    EXPECT_EQ(v.height, 480);
    EXPECT_EQ(v.blockWidth, 4);
    EXPECT_EQ(v.blockHeight, 2);
    EXPECT_EQ(v.frameRate, 15);
    EXPECT_EQ(v.codebookParts, 8);
    EXPECT_EQ(v.maxBlocks, 1000);
    EXPECT_EQ(v.unknown20, 0x2222);
    EXPECT_EQ(v.sampleRate, 22050);
    EXPECT_EQ(v.channels, 2);
    EXPECT_EQ(v.bits, 16);
    EXPECT_EQ(v.colourMode, 4);
    EXPECT_EQ(v.maxCodebookSize, 65536U);
    // The fixture writer walks the same list: what it writes reads back.
    Bytes again = encodeVqaHeader(v);
    EXPECT_EQ(qor::video::decodeVqaHeader(again.data()).maxCodebookSize, 65536U);
}

TEST(VqaHeader, ReadFromTheFirstBytesOfAMovie) {
    VqaHeader h = hiColorHeader(320, 200, 2, 90, 500);
    h.sampleRate = 11025;
    Bytes movie = vqaMovie(h, {}, {vqaChunk("VQFR", Bytes(2000, 0))});
    movie.resize(256);
    const VqaHeader got = qor::video::readVqaHeader(movie.data(), movie.size());
    EXPECT_EQ(got.width, 320);
    EXPECT_EQ(got.frameCount, 90);
    EXPECT_EQ(got.sampleRate, 11025);

    const Bytes noHeader = vqaFile({vqaChunk("FINF", Bytes(4, 0))});
    EXPECT_EQ(errorOf([&] { qor::video::readVqaHeader(noHeader.data(), noHeader.size()); }), "VQA: no VQHD");
    EXPECT_EQ(errorOf([&] { qor::video::readVqaHeader(movie.data(), 11); }), "not a VQA file");
}

TEST(VqaDecoder, RefusesBadMoviesWithTheirTexts) {
    const VqaHeader good = hiColorHeader(16, 8, 2, 1, 16);
    auto with = [&](auto change) {
        VqaHeader h = good;
        change(h);
        return vqaMovie(h, {}, {});
    };
    Bytes wrongForm = vqaMovie(good, {}, {});
    wrongForm[11] = 'B';
    Bytes cutFinf = vqaMovie(good, {}, {});
    cutFinf.pop_back();
    Bytes shortHeader = vqaFile({vqaChunk("VQHD", Bytes(40, 0)), vqaChunk("FINF", {})});
    struct Case {
        const char* what;
        Bytes movie;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"11 bytes", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 3, 'W', 'V', 'Q'}, "not a VQA file"},
        {"another form", wrongForm, "not a VQA file"},
        {"VQHD of 40 bytes", shortHeader, "VQA: VQHD isn't 0x2A bytes"},
        {"FINF without VQHD", vqaFile({vqaChunk("FINF", {})}), "VQA: no VQHD"},
        {"VQHD without FINF", vqaFile({vqaChunk("VQHD", encodeVqaHeader(good))}), "VQA: no FINF before the frames"},
        {"FINF cut short", cutFinf, "VQA: no FINF before the frames"},
        {"colour mode 0", with([](VqaHeader& h) { h.colourMode = 0; }), "VQA: not a HiColor movie (colour mode 0)"},
        {"block height 3", with([](VqaHeader& h) { h.blockHeight = 3; }), "VQA: unsupported block size"},
        {"block width 2", with([](VqaHeader& h) { h.blockWidth = 2; }), "VQA: unsupported block size"},
        {"width 642", with([](VqaHeader& h) { h.width = 642; }), "VQA: unsupported block size"},
        {"width 0", with([](VqaHeader& h) { h.width = 0; }), "VQA: unsupported block size"},
        {"height 7", with([](VqaHeader& h) { h.height = 7; }), "VQA: unsupported block size"},
        {"4100 x 8", with([](VqaHeader& h) { h.width = 4100; }), "VQA: 4100 x 8 is too big for a movie"},
        {"codebook over its buffer", with([](VqaHeader& h) { h.maxCodebookSize = 16 * 2 * 8 + 9; }),
         "VQA: codebook larger than its buffer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { VqaDecoder d(share(c.movie)); }), c.error);
    }
    // The limits themselves pass: colour mode 1, a full codebook buffer, 4096 wide.
    EXPECT_EQ(errorOf([&] {
                  VqaDecoder d(share(with([](VqaHeader& h) {
                      h.colourMode = 1;
                      h.maxCodebookSize = 16 * 2 * 8 + 8;
                      h.width = 4096;
                  })));
              }),
              "(no error)");
}

// A movie through every kind of chunk: whole, packed and part codebooks,
// plain and packed vectors, key and loose chunks, sound and odd-length chunks.
TEST(VqaDecoder, DecodesTheFramesTheWriterDrew) {
    VqaHeader h = hiColorHeader(16, 10, 2, 7, 300);
    VqaCodebook a = VqaCodebook::gradients(2, 40, 0x0100);
    a.entries[5][1] = 0x8000;
    a.entries[5][6] = 0x8000;
    VqaCodebook b = VqaCodebook::gradients(2, 300, 0x2000);
    b.entries[260][0] = 0x8000;
    b.entries[260][7] = 0x8000;
    const VqaCodebook c = VqaCodebook::gradients(2, 50, 0x4000);
    const Bytes packedB = packLcw(b.bytes());
    const Bytes packedC = packLcw(c.bytes(), true);
    const auto half = static_cast<std::ptrdiff_t>(packedC.size() / 2);
    const Bytes cFirst(packedC.begin(), packedC.begin() + half);
    const Bytes cSecond(packedC.begin() + half, packedC.end());

    std::vector<Pixels> expect;
    // 0: codebook A, drawn with it at once; rows of runs, a list, repeats,
    // a skip over the black start, a keyed entry and a command 7.
    VqaVectorWriter v0(h, a, {});
    v0.run(1, 4).list(2, {3, 4}).one(6).repeat(7, 4).skip(1).one(8).one(9).one(10);
    v0.oneKeyed(5).run(11, 2).nothing(0x1ABC).one(12);
    expect.push_back(v0.picture());
    // 1: packed codebook B arrives; this frame is still drawn with A.
    VqaVectorWriter v1(h, a, expect.back());
    v1.repeatKeyed(5, 6).skip(2).run(20, 8);
    expect.push_back(v1.picture());
    // 2: B, with entries above 255; first half of C's parts.
    VqaVectorWriter v2(h, b, expect.back());
    v2.one(299).oneKeyed(260).repeat(256, 3).repeatKeyed(260, 2).list(9, {10, 11, 12, 13, 14, 15}).one(1000 % 300);
    v2.nothing().skip(1);
    expect.push_back(v2.picture());
    // 3: C completes; vector data of a kind that does not draw.
    expect.push_back(expect.back());
    // 4: loose chunks, drawn with C; the vector data ends odd.
    VqaVectorWriter v4(h, c, expect.back());
    v4.run(49, 16).repeat(3, 0);
    expect.push_back(v4.picture());
    // 5: a key frame behind an odd chunk of no interest.
    VqaVectorWriter v5(h, c, expect.back());
    v5.skip(4).list(1, {2, 3, 4, 5, 6, 7}).skip(1).repeat(8, 4);
    expect.push_back(v5.picture());
    // 6: vector data that does not draw, packed.
    expect.push_back(expect.back());
    ASSERT_EQ(v4.bytes().size() % 2, 1U);

    const Bytes movie = vqaMovie(
        h, {loopIndex(1, 0, {0}), codebookIndex({{0, 123}, {4, static_cast<std::uint32_t>(packedC.size())}})},
        {
            vqaChunk("VQFR", {vqaChunk("CBF0", a.bytes()), vqaChunk("VPTR", v0.bytes())}),
            vqaChunk("SND0", Bytes(6, 1)),
            vqaChunk("VQFR",
                     {vqaChunk("CBFZ", packedB), vqaChunk("CPL0", Bytes(9, 0)), vqaChunk("VPRZ", packLcw(v1.bytes()))}),
            vqaChunk("SN2J", Bytes(6, 0)),
            vqaChunk("SND2", Bytes(3, 0x11)),
            vqaChunk("VQFR", {vqaChunk("CBP0", cFirst), vqaChunk("VPTR", v2.bytes())}),
            vqaChunk("VQFR", {vqaChunk("CBPZ", cSecond), vqaChunk("VPTK", v0.bytes())}),
            vqaChunk("CPL0", Bytes(3, 0)),
            vqaChunk("SND0", Bytes(5, 2)),
            vqaChunk("VPTR", v4.bytes()),
            vqaChunk("ZZZZ", Bytes(3, 0xFF)),
            vqaChunk("VQFK", {vqaChunk("CPLZ", Bytes(1, 0)), vqaChunk("VPTR", v5.bytes())}),
            vqaChunk("VQFR", {vqaChunk("VPKZ", packLcw(v0.bytes()))}),
            vqaChunk("VQFR", {vqaChunk("VPTR", v0.bytes())}),
        });

    const MovieBytes bytes = share(movie);
    VqaDecoder d(bytes);
    EXPECT_EQ(d.frameCount(), 7);
    EXPECT_EQ(d.width(), 16);
    EXPECT_EQ(d.height(), 10);
    EXPECT_EQ(d.frameRate(), 15);
    EXPECT_EQ(d.frame(), -1);
    EXPECT_FALSE(d.loopsOn());
    EXPECT_EQ(VqaDecoderTestAccess::loopFrames(d), std::vector<std::uint16_t>{0});
    ASSERT_EQ(VqaDecoderTestAccess::codebookSizes(d).size(), 2U);
    EXPECT_EQ(VqaDecoderTestAccess::codebookSizes(d)[1].frame, 4);
    for (std::size_t f = 0; f < expect.size(); ++f) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(d.decodeFrame());
        EXPECT_EQ(d.frame(), static_cast<std::int32_t>(f));
        EXPECT_EQ(pixelsOf(d), expect[f]);
    }
    // The header's frame count ends the movie though a frame chunk follows.
    EXPECT_FALSE(d.decodeFrame());
    EXPECT_EQ(d.frame(), 6);
    EXPECT_FALSE(d.failed());

    // The sound over the same bytes: 3 samples, the ADPCM chunk's 6, 2 more.
    qor::video::VqaAudioDecoder sound(bytes);
    std::vector<std::int16_t> samples(20);
    ASSERT_EQ(sound.read(samples.data(), 20), 11U);
    qor::video::VqaAudioDecoder adpcm(share(vqaMovie(h, {}, {vqaChunk("SND2", Bytes(3, 0x11))})));
    std::vector<std::int16_t> middle(6);
    ASSERT_EQ(adpcm.read(middle.data(), 6), 6U);
    EXPECT_EQ(std::vector<std::int16_t>(samples.begin(), samples.begin() + 3), std::vector<std::int16_t>(3, 0x0101));
    EXPECT_EQ(std::vector<std::int16_t>(samples.begin() + 3, samples.begin() + 9), middle);
    EXPECT_EQ(std::vector<std::int16_t>(samples.begin() + 9, samples.begin() + 11),
              std::vector<std::int16_t>(2, 0x0202));
}

// Frame f of a movie 8 x 2 drawn with entry 0 of whatever codebook is in use.
std::vector<std::uint16_t> colourPerFrame(const Bytes& movie) {
    VqaDecoder d(share(movie));
    std::vector<std::uint16_t> colours;
    while (d.decodeFrame()) {
        colours.push_back(d.pixels()[0]);
    }
    return colours;
}

TEST(VqaDecoder, CodebookOfEightPartsDrawsFromTheFrameAfter) {
    VqaHeader h = hiColorHeader(8, 2, 2, 11, 4);
    h.codebookParts = 8;
    const Bytes x = flat(2, 1).bytes();     // colour 1
    const Bytes y = flat(2, 2).bytes();     // entry 0 colour 1, entry 1 colour 2: 32 bytes
    Bytes shifted(y.begin() + 16, y.end()); // entry 0 is colour 2
    shifted.insert(shifted.end(), 16, 0);
    VqaVectorWriter draw(h, flat(2, 1), {});
    draw.run(0, 2);
    std::vector<Bytes> frames{vqaChunk("VQFR", {vqaChunk("CBF0", x), vqaChunk("VPTR", draw.bytes())})};
    for (int part = 0; part < 8; ++part) {
        const Bytes slice(shifted.begin() + part * 4, shifted.begin() + part * 4 + 4);
        frames.push_back(vqaChunk("VQFR", {vqaChunk("CBP0", slice), vqaChunk("VPTR", draw.bytes())}));
    }
    frames.push_back(vqaChunk("VQFR", {vqaChunk("VPTR", draw.bytes())}));
    frames.push_back(vqaChunk("VQFR", {vqaChunk("VPTR", draw.bytes())}));
    EXPECT_EQ(colourPerFrame(vqaMovie(h, {}, frames)), (std::vector<std::uint16_t>{1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}));
}

TEST(VqaDecoder, PartsSizedByTheCodebookIndex) {
    VqaHeader h = hiColorHeader(8, 2, 2, 4, 4);
    VqaVectorWriter draw(h, flat(2, 1), {});
    draw.run(0, 2);
    const Bytes y(16, 0x05); // colour 0x0505
    auto frame = [&](std::vector<Bytes> parts) {
        Bytes data;
        for (const Bytes& p : parts) {
            data.insert(data.end(), p.begin(), p.end());
        }
        const Bytes v = vqaChunk("VPTR", draw.bytes());
        data.insert(data.end(), v.begin(), v.end());
        return vqaChunk("VQFR", data);
    };
    const Bytes first = frame({vqaChunk("CBF0", flat(2, 1).bytes())});
    const Bytes part = vqaChunk("CBP0", Bytes(y.begin(), y.begin() + 8));
    // The index says the codebook after frame 1 has 16 bytes: two parts make it.
    const auto index = codebookIndex({{1, 99}, {2, 16}});
    EXPECT_EQ(colourPerFrame(vqaMovie(h, {index}, {first, frame({part}), frame({part}), frame({})})),
              (std::vector<std::uint16_t>{1, 1, 1, 0x0505}));
    // A part that overshoots the size fails the movie.
    const Bytes big = vqaChunk("CBP0", Bytes(12, 0x05));
    EXPECT_EQ(colourPerFrame(vqaMovie(h, {index}, {first, frame({part}), frame({big}), frame({})})),
              (std::vector<std::uint16_t>{1, 1}));
}

TEST(VqaDecoder, LoopFramesDrawWithTheCodebookTheyComplete) {
    auto movie = [](std::uint16_t loopFlags, bool inLoopChunk) {
        VqaHeader h = hiColorHeader(8, 2, 2, 6, 4);
        VqaVectorWriter draw(h, flat(2, 1), {});
        draw.run(0, 2);
        const Bytes vectors = vqaChunk("VPTR", draw.bytes());
        auto book = [](std::uint8_t colour) { return vqaChunk("CBF0", Bytes(16, colour)); };
        std::vector<Bytes> frames{
            vqaChunk("VQFR", {book(1), vectors}),
            vqaChunk("VQFR", {book(2), vectors}),
            vqaChunk("VQFR", {vectors}),
        };
        if (inLoopChunk) {
            frames.push_back(vqaChunk("VQFL", {book(3)}));
            frames.push_back(vqaChunk("VQFR", {vectors}));
        } else {
            frames.push_back(vqaChunk("VQFR", {book(3), vectors}));
        }
        frames.push_back(vqaChunk("VQFR", {vectors}));
        frames.push_back(vqaChunk("VQFR", {vectors}));
        return vqaMovie(h, {loopIndex(2, loopFlags, {3, 5})}, frames);
    };
    const std::uint16_t one = 0x0101, two = 0x0202, three = 0x0303;
    // Loops off: a codebook takes effect with the frame after.
    EXPECT_EQ(colourPerFrame(movie(0, false)), (std::vector<std::uint16_t>{one, one, two, two, three, three}));
    // Loops on: frame 3 is drawn with its own codebook, from a loop chunk or not;
    // frame 5, a loop frame with no codebook, with the last completed one.
    EXPECT_EQ(colourPerFrame(movie(1, false)), (std::vector<std::uint16_t>{one, one, two, three, three, three}));
    EXPECT_EQ(colourPerFrame(movie(2, true)), (std::vector<std::uint16_t>{one, one, two, three, three, three}));
}

TEST(VqaDecoder, AnUnknownSubChunkEndsTheMovieForGood) {
    VqaHeader h = hiColorHeader(8, 2, 2, 4, 4);
    VqaVectorWriter draw(h, flat(2, 1), {});
    draw.run(0, 2);
    const Bytes good = vqaChunk("VQFR", {vqaChunk("CBF0", flat(2, 1).bytes()), vqaChunk("VPTR", draw.bytes())});
    VqaDecoder d(share(vqaMovie(h, {}, {good, vqaChunk("VQFR", {vqaChunk("XXXX", Bytes(2, 0))}), good, good})));
    EXPECT_TRUE(d.decodeFrame());
    EXPECT_FALSE(d.decodeFrame());
    EXPECT_TRUE(d.failed());
    EXPECT_FALSE(d.decodeFrame());
    EXPECT_EQ(d.frame(), 0);
}

TEST(VqaDecoder, RunningOutOfDataEndsWithoutFailing) {
    VqaHeader h = hiColorHeader(8, 2, 2, 4, 4);
    VqaVectorWriter draw(h, flat(2, 1), {});
    draw.run(0, 2);
    Bytes movie = vqaMovie(h, {},
                           {vqaChunk("VQFR", {vqaChunk("CBF0", flat(2, 1).bytes()), vqaChunk("VPTR", draw.bytes())}),
                            vqaChunk("VQFR", {vqaChunk("VPTR", draw.bytes())})});
    movie.pop_back(); // the second frame's chunk no longer lies wholly inside the data
    VqaDecoder d(share(movie));
    EXPECT_TRUE(d.decodeFrame());
    EXPECT_FALSE(d.decodeFrame());
    EXPECT_FALSE(d.decodeFrame());
    EXPECT_FALSE(d.failed());
    EXPECT_EQ(d.frame(), 0);
}

// Vector data the writer does not make: over-long skips, entries beyond the
// codebook, counts beyond the data.
TEST(VqaDecoder, VectorEdgesStayInsideTheFrame) {
    VqaHeader h = hiColorHeader(8, 4, 2, 1, 8);
    const VqaCodebook book = flat(2, 3); // entries 0..2: colours 1..3
    auto decode = [&](const Bytes& vectors) {
        VqaDecoder d(
            share(vqaMovie(h, {}, {vqaChunk("VQFR", {vqaChunk("CBF0", book.bytes()), vqaChunk("VPTR", vectors)})})));
        EXPECT_TRUE(d.decodeFrame());
        return pixelsOf(d);
    };
    // A skip of 3 from the row's start passes its end (2 blocks): no wrap, the
    // block lands 4 pixels into the next row and the next block after it.
    Pixels expect(32, 0);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c) {
            expect[static_cast<std::size_t>(12 + r * 8 + c)] = 1;
            expect[static_cast<std::size_t>(16 + r * 8 + c)] = 2;
        }
    }
    EXPECT_EQ(decode({0x03, 0x00, 0x00, 0x60, 0x01, 0x60}), expect);
    // Entry 3 and above lie beyond the codebook's bytes, inside its buffer:
    // black; entry 0x1FFF lies beyond the buffer: black too.
    Pixels black(32, 0);
    std::fill(black.begin() + 4, black.begin() + 8, 2);
    std::fill(black.begin() + 12, black.begin() + 16, 2);
    EXPECT_EQ(decode({0x03, 0x60, 0x01, 0x60, 0xFF, 0x7F}), black);
    // Command 5 whose count byte is missing draws nothing; command 2 whose
    // list runs past the data draws entry 0 for the missing bytes.
    EXPECT_EQ(decode({0x01, 0xA0}), Pixels(32, 0));
    Pixels listed(32, 0);
    for (int r = 0; r < 2; ++r) {
        std::fill_n(listed.begin() + r * 8, 4, 3);
        std::fill_n(listed.begin() + r * 8 + 4, 4, 2);
        std::fill_n(listed.begin() + 16 + r * 8, 4, 1);
    }
    EXPECT_EQ(decode({0x02, 0x40, 0x01}), listed);
}

TEST(VqaDecoder, FrameToRgba) {
    VqaHeader h = hiColorHeader(8, 2, 2, 1, 2);
    VqaCodebook book;
    book.blockHeight = 2;
    book.entries = {{0x7FFF, 0x7C00, 0x03E0, 0x001F, 0, 0, 0, 0}, {0x4210, 0x0421, 0x2108, 0x1234, 0, 0, 0, 0}};
    VqaVectorWriter draw(h, book, {});
    draw.one(0).one(1);
    VqaDecoder d(
        share(vqaMovie(h, {}, {vqaChunk("VQFR", {vqaChunk("CBF0", book.bytes()), vqaChunk("VPTR", draw.bytes())})})));
    ASSERT_TRUE(d.decodeFrame());
    Bytes rgba(16 * 4 + 4, 0xEE);
    d.frameRgba(rgba.data(), 7 * 4 + 3); // room for seven pixels
    const Bytes expect = {255, 255, 255, 255, 255, 0,   0, 255, 0, 255, 0,  255, 0,  0,
                          255, 255, 132, 132, 132, 255, 8, 8,   8, 255, 66, 66,  66, 255};
    EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 28), expect);
    EXPECT_EQ(rgba[28], 0xEE);
}

} // namespace
