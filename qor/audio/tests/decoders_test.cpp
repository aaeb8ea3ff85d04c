#include "qor/audio/decoders.h"
#include "qor/audio/ima_adpcm.h"
#include "qor/audio/wave_format.h"
#include "qor/core/format_error.h"
#include "testdata/sound_files.h"

#include <gtest/gtest.h>
#include <mpg123.h>

namespace qor::audio {
namespace {

using namespace qor::testdata;

std::string errorOf(std::vector<std::uint8_t> bytes) {
    try {
        makeDecoder(std::move(bytes));
    } catch (const FormatError& e) {
        return e.what();
    }
    return "no error";
}

TEST(Decoders, RefusedFilesGiveExactTexts) {
    std::vector<std::uint8_t> dataOnly;
    putChunk(dataOnly, "data", {1, 2});
    std::vector<std::uint8_t> fmtOnly;
    putChunk(fmtOnly, "fmt ", fmtBody(1, 1, 22050, 2, 16));
    std::vector<std::uint8_t> shortFmt;
    putChunk(shortFmt, "fmt ", std::vector<std::uint8_t>(14));
    std::vector<std::uint8_t> riffNoWave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' ', 0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"format tag 2", wave(2, 1, 22050, 2, 16, {0, 0}), "WAVE: unsupported WAVE format 0x2 at offset 44"},
        {"format tag 0xabc", wave(0xABC, 1, 22050, 2, 16, {}), "WAVE: unsupported WAVE format 0xabc at offset 44"},
        {"data before fmt", riff(dataOnly), "WAVE: data before fmt at offset 20"},
        {"fmt only", riff(fmtOnly), "WAVE: no fmt or data chunk at offset 36"},
        {"short fmt", riff(shortFmt), "WAVE: short fmt chunk at offset 20"},
        {"12-bit PCM", wave(1, 1, 22050, 2, 12, {}), "WAVE: unsupported PCM sample size 12 at offset 44"},
        {"3 channels", wave(1, 3, 22050, 6, 16, {}), "WAVE: unsupported channel count or rate at offset 44"},
        {"rate 0", wave(1, 1, 0, 2, 16, {}), "WAVE: unsupported channel count or rate at offset 44"},
        {"rate 4 GHz", wave(1, 1, 4000000000U, 2, 16, {}), "WAVE: unsupported channel count or rate at offset 44"},
        {"rate 384001", wave(1, 1, 384001, 2, 16, {}), "WAVE: unsupported channel count or rate at offset 44"},
        {"ADPCM block 7 stereo", wave(0x11, 2, 22050, 7, 4, {}), "WAVE: bad IMA ADPCM block size at offset 44"},
        {"11 junk bytes", std::vector<std::uint8_t>(11, 0xFF), "not an MP3 stream"},
        {"RIFF without WAVE", riffNoWave, "not an MP3 stream"},
        {"empty", {}, "not an MP3 stream"},
        {"MP3 in WAVE, junk data", wave(0x55, 1, 22050, 1, 0, std::vector<std::uint8_t>(64, 0x55)),
         "not an MP3 stream"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(errorOf(c.bytes), c.text) << c.what;
    }
    // 384000 Hz itself is fine.
    EXPECT_EQ(makeDecoder(wave(1, 1, 384000, 2, 16, {0, 0}))->sampleRate(), 384000U);
}

TEST(Decoders, OddListChunkIsPaddedAndPartialFramesDropped) {
    std::vector<std::uint8_t> chunks;
    putChunk(chunks, "LIST", {'a', 'b', 'c'});
    putChunk(chunks, "fmt ", fmtBody(1, 2, 11025, 4, 16));
    putChunk(chunks, "data", {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6});
    auto format = parseWave(riff(chunks).data(), riff(chunks).size());
    ASSERT_TRUE(format);
    EXPECT_EQ(format->channels, 2U);
    EXPECT_EQ(format->dataLength, 11U);
    const Pcm pcm = decodeAll(riff(chunks));
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{1, 2, 3, 4}));
    EXPECT_EQ(pcm.sampleRate, 11025U);
}

TEST(Decoders, DataLongerThanFilePlaysWhatIsThere) {
    std::vector<std::uint8_t> chunks;
    putChunk(chunks, "fmt ", fmtBody(1, 1, 8000, 1, 8));
    putChunk(chunks, "data", {0, 128, 255, 0}, 1000);
    const Pcm pcm = decodeAll(riff(chunks));
    EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{-32768, 0, 32512, -32768}));
}

TEST(Decoders, PcmSeekBeyondEnd) {
    auto d = makeDecoder(pcm16Wave(8000, 1, {1, 2, 3}));
    d->seek(10);
    EXPECT_EQ(d->position(), 3U);
    std::int16_t out[4];
    EXPECT_EQ(d->read(out, 4), 0U);
    d->seek(1);
    EXPECT_EQ(d->read(out, 4), 2U);
    EXPECT_EQ(out[0], 2);
}

TEST(Decoders, ImaBlocks) {
    EXPECT_EQ(imaFramesPerBlock(1, 36), 65U);
    EXPECT_EQ(imaFramesPerBlock(2, 2048), 2041U);
    EXPECT_EQ(imaFramesPerBlock(2, 7), 0U);
    struct Case {
        std::uint32_t channels, size, block;
        std::size_t frames;
    };
    for (const Case c :
         {Case{1, 36, 36, 65}, Case{2, 2048, 2048, 2041}, Case{1, 36 + 5, 36, 66}, Case{1, 36 + 3, 36, 65}}) {
        std::vector<std::uint8_t> data(c.size, 0x17);
        std::vector<std::int16_t> samples = {42};
        decodeImaAdpcm(data.data(), data.size(), c.channels, c.block, samples);
        EXPECT_EQ(samples.size(), 1 + c.frames * c.channels) << c.size;
        EXPECT_EQ(samples[0], 42);
    }
    // A claimed block size far beyond the data decodes the data as one short block.
    std::vector<std::uint8_t> small(36, 0x17);
    std::vector<std::int16_t> fromHuge;
    decodeImaAdpcm(small.data(), small.size(), 1, 0xFFFFFFF0U, fromHuge);
    EXPECT_EQ(fromHuge.size(), 65U);
    std::vector<std::int16_t> none;
    try {
        decodeImaAdpcm(nullptr, 0, 2, 7, none);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "bad IMA ADPCM block size 7");
    }
}

TEST(Decoders, ImaStepIndexAbove88IsClamped) {
    // Predictor 0, step index 200, then nibble 7: diff = 32767/8 + 32767 + ... clamped.
    std::vector<std::uint8_t> a = {0, 0, 200, 0, 0x01, 0, 0, 0};
    std::vector<std::uint8_t> b = {0, 0, 88, 0, 0x01, 0, 0, 0};
    std::int16_t outA[9], outB[9];
    ASSERT_EQ(decodeImaBlock(a.data(), a.size(), 1, outA), 9U);
    ASSERT_EQ(decodeImaBlock(b.data(), b.size(), 1, outB), 9U);
    EXPECT_EQ(std::vector<std::int16_t>(outA, outA + 9), std::vector<std::int16_t>(outB, outB + 9));
    EXPECT_EQ(outA[1], 32767 / 8 + 32767 / 4);
}

TEST(Decoders, AdpcmSeekAfterEndRestarts) {
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 72 + 20; ++i) {
        data.push_back(static_cast<std::uint8_t>(i * 37));
    }
    auto bytes = wave(0x11, 1, 22050, 36, 4, data);
    const Pcm all = decodeAll(bytes);
    EXPECT_EQ(all.frames(), 65U + 65U + 33U);
    auto d = makeDecoder(bytes);
    std::vector<std::int16_t> out(400);
    EXPECT_EQ(d->read(out.data(), 400), all.frames());
    EXPECT_EQ(d->read(out.data(), 400), 0U);
    d->seek(0);
    EXPECT_EQ(d->position(), 0U);
    EXPECT_EQ(d->read(out.data(), 400), all.frames());
    EXPECT_TRUE(std::equal(all.samples.begin(), all.samples.end(), out.begin()));
    d->seek(70);
    EXPECT_EQ(d->position(), 70U);
    EXPECT_EQ(d->read(out.data(), 3), 3U);
    EXPECT_EQ(out[0], all.samples[70]);
    d->seek(1000);
    EXPECT_EQ(d->read(out.data(), 3), 0U);
}

TEST(Decoders, NoFramesKeepsRateAndChannels) {
    const Pcm pcm = decodeAll(pcm16Wave(32000, 2, {}));
    EXPECT_EQ(pcm.sampleRate, 32000U);
    EXPECT_EQ(pcm.channels, 2U);
    EXPECT_TRUE(pcm.samples.empty());
}

TEST(Decoders, LameSineDecodesAtItsFrequency) {
    for (std::uint16_t channels : {1, 2}) {
        const auto mp3 = lameMp3(sine(440, 44100, 44100, channels), 44100, channels);
        const Pcm pcm = decodeAll(mp3);
        EXPECT_EQ(pcm.sampleRate, 44100U);
        EXPECT_EQ(pcm.channels, channels);
        EXPECT_GT(pcm.frames(), 40000U);
        EXPECT_NEAR(frequencyOf(pcm.samples, channels, 44100, 2000, 40000), 440.0, 5.0);
        // Inside a WAVE file too.
        const Pcm wrapped = decodeAll(wave(0x55, channels, 44100, 1, 0, mp3));
        EXPECT_EQ(wrapped.samples, pcm.samples);
    }
}

// libmpg123 itself, fed the whole stream: every frame's samples in order.
std::vector<std::int16_t> libraryDecode(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> out;
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (mpg123_open_feed(h) == MPG123_OK && mpg123_feed(h, bytes.data(), bytes.size()) == MPG123_OK) {
        for (;;) {
            off_t frame = 0;
            unsigned char* audio = nullptr;
            size_t size = 0;
            const int rc = mpg123_decode_frame(h, &frame, &audio, &size);
            if (rc == MPG123_NEW_FORMAT)
                continue;
            if (rc != MPG123_OK)
                break;
            const auto* samples = reinterpret_cast<const std::int16_t*>(audio);
            out.insert(out.end(), samples, samples + size / 2);
        }
    }
    mpg123_delete(h);
    return out;
}

// The stream check decodes the first frame; reading on from there gives the
// library's own samples, mono and stereo alike.
TEST(Decoders, Mp3GivesTheLibrarysOwnSamples) {
    for (std::uint32_t rate : {22050U, 44100U})
        for (std::uint16_t channels : {1, 2}) {
            const auto mp3 = lameMp3(sine(1000, rate, rate, channels), rate, channels);
            EXPECT_EQ(decodeAll(mp3).samples, libraryDecode(mp3)) << rate << " Hz, " << channels << " channels";
        }
}

TEST(Decoders, Mp3SeekEqualsReadingAndDropping) {
    const auto mp3 = lameMp3(sine(1000, 22050, 22050, 1), 22050, 1);
    const Pcm all = decodeAll(mp3);
    for (std::uint64_t n : {0ULL, 1ULL, 575ULL, 1152ULL, 5000ULL}) {
        auto d = makeDecoder(mp3);
        d->seek(n);
        EXPECT_EQ(d->position(), n);
        std::vector<std::int16_t> out(2000);
        ASSERT_EQ(d->read(out.data(), 2000), 2000U) << n;
        EXPECT_EQ(d->position(), n + 2000);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), all.samples.begin() + static_cast<std::ptrdiff_t>(n))) << n;
    }
}

} // namespace
} // namespace qor::audio
