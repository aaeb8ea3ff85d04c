#include "qor/video/vqa_audio_decoder.h"
#include "qor/audio/ima_adpcm.h"
#include "qor/audio/mixer.h"
#include "testdata/byte_builder.h"
#include "testdata/vqa_movie_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace qor::testdata;
using qor::video::VqaAudioDecoder;
using qor::video::VqaHeader;
using Samples = std::vector<std::int16_t>;

qor::video::MovieBytes share(Bytes bytes) {
    return std::make_shared<const Bytes>(std::move(bytes));
}

VqaHeader soundHeader(std::uint16_t rate, std::uint8_t channels) {
    VqaHeader h = hiColorHeader(8, 2, 2, 1, 4);
    h.flags = 1;
    h.sampleRate = rate;
    h.channels = channels;
    h.bits = 16;
    return h;
}

// IMA ADPCM written out step by step from the coder's definition, over the
// one pair of tables.
struct ReferenceIma {
    std::int32_t predictor = 0;
    std::int32_t index = 0;

    std::int16_t next(unsigned nibble) {
        const std::int32_t step = qor::audio::kImaSteps[static_cast<std::size_t>(index)];
        std::int32_t diff = step >> 3;
        if (nibble & 1U)
            diff += step >> 2;
        if (nibble & 2U)
            diff += step >> 1;
        if (nibble & 4U)
            diff += step;
        std::int64_t p = predictor;
        p += (nibble & 8U) ? -diff : diff;
        predictor = static_cast<std::int32_t>(std::clamp<std::int64_t>(p, -32768, 32767));
        index = std::clamp(index + qor::audio::kImaIndexAdjust[nibble & 7U], 0, 88);
        return static_cast<std::int16_t>(predictor);
    }
};

Samples readAll(VqaAudioDecoder& d) {
    Samples all;
    Samples block(64 * d.channels());
    while (const std::uint64_t n = d.read(block.data(), 64)) {
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n * d.channels()));
    }
    return all;
}

Samples soundOf(const VqaHeader& h, const std::vector<Bytes>& chunks) {
    VqaAudioDecoder d(share(vqaMovie(h, {}, chunks)));
    return readAll(d);
}

Bytes coderState(std::uint16_t indexTimes32, std::int32_t predictor) {
    ByteBuilder b;
    b.u16(indexTimes32).i32(predictor);
    return b.b;
}

TEST(VqaAudioDecoder, HeaderGivesRateChannelsAndWhetherThereIsSound) {
    struct Case {
        const char* what;
        std::uint16_t rate;
        std::uint8_t channels;
        std::uint16_t flags;
        std::uint8_t bits;
        std::uint32_t expectRate;
        std::uint16_t expectChannels;
        bool expectAudio;
    };
    const std::vector<Case> cases = {
        {"stereo 22050", 22050, 2, 1, 16, 22050, 2, true},   {"rate 0", 0, 1, 1, 16, 22050, 1, false},
        {"channel byte 4", 11025, 4, 1, 16, 11025, 1, true}, {"flag clear", 22050, 1, 0, 16, 22050, 1, false},
        {"8 bits", 22050, 1, 1, 8, 22050, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VqaHeader h = soundHeader(c.rate, c.channels);
        h.flags = c.flags;
        h.bits = c.bits;
        VqaAudioDecoder d(share(vqaMovie(h, {}, {})));
        EXPECT_EQ(d.sampleRate(), c.expectRate);
        EXPECT_EQ(d.channels(), c.expectChannels);
        EXPECT_EQ(d.hasAudio(), c.expectAudio);
    }
    EXPECT_EQ(errorOf([] { VqaAudioDecoder d(share(Bytes(11, 0))); }), "not a VQA file");
    EXPECT_EQ(errorOf([] {
                  VqaAudioDecoder d(share(vqaFile({vqaChunk("VQHD", Bytes(40, 0)), vqaChunk("FINF", {})})));
              }),
              "VQA: no VQHD");
}

TEST(VqaAudioDecoder, MonoAdpcmLowNibbleFirst) {
    const Samples got = soundOf(soundHeader(22050, 1), {vqaChunk("SND2", {0x37, 0x8F, 0x42})});
    ReferenceIma ref;
    Samples expect;
    for (std::uint8_t b : {0x37, 0x8F, 0x42}) {
        expect.push_back(ref.next(b & 15U));
        expect.push_back(ref.next(b >> 4));
    }
    ASSERT_EQ(got.size(), 6U);
    EXPECT_EQ(got, expect);
    // The first two worked by hand: nibble 7 at step 7 gives 7/8 + 7 + 3 + 1 = 11;
    // the index goes to 8 (step 16), nibble 3 adds 2 + 4 + 8.
    EXPECT_EQ(got[0], 11);
    EXPECT_EQ(got[1], 25);
}

TEST(VqaAudioDecoder, StereoAdpcmHalvesAndTheOddByteOver) {
    const Bytes chunk = {0x12, 0x34, 0x9A, 0xBC};
    ReferenceIma left, right;
    Samples expect;
    for (std::size_t i = 0; i < 2; ++i) {
        expect.push_back(left.next(chunk[i] & 15U));
        expect.push_back(right.next(chunk[2 + i] & 15U));
        expect.push_back(left.next(chunk[i] >> 4));
        expect.push_back(right.next(chunk[2 + i] >> 4));
    }
    EXPECT_EQ(soundOf(soundHeader(22050, 2), {vqaChunk("SND2", chunk)}), expect);
    // An odd chunk of 5 holds two halves of 2 bytes: 4 frames, whatever its
    // last byte; no left sample comes from the right half.
    for (std::uint8_t last : {0x00, 0x77, 0xFF}) {
        Bytes odd = chunk;
        odd.push_back(last);
        EXPECT_EQ(soundOf(soundHeader(22050, 2), {vqaChunk("SND2", odd)}), expect);
    }
    // A stereo chunk of one byte has no frame.
    EXPECT_TRUE(soundOf(soundHeader(22050, 2), {vqaChunk("SND2", {0x55})}).empty());
}

TEST(VqaAudioDecoder, CoderStateCarriesOverAndIsSetByStateChunks) {
    const VqaHeader mono = soundHeader(22050, 1);
    // Two chunks decode as one stream.
    EXPECT_EQ(soundOf(mono, {vqaChunk("SND2", {0x37, 0x8F}), vqaChunk("VQFR", Bytes(4, 0)), vqaChunk("SND2", {0x42})}),
              soundOf(mono, {vqaChunk("SND2", {0x37, 0x8F, 0x42})}));
    // 3000 >> 5 is 93: the index stops at 88 (step 32767); nibble 1 then adds
    // 4095 + 8191.
    const Samples high = soundOf(mono, {vqaChunk("SN2J", coderState(3000, 0)), vqaChunk("SND2", {0x01})});
    ASSERT_EQ(high.size(), 2U);
    EXPECT_EQ(high[0], 12286);
    ReferenceIma ref{0, 88};
    ref.next(1);
    EXPECT_EQ(high[1], ref.next(0));
    // A predictor far outside 16 bits clamps at the first sample.
    EXPECT_EQ(soundOf(mono, {vqaChunk("SN2J", coderState(0, 100000)), vqaChunk("SND2", {0x88})})[0], 32767);
    EXPECT_EQ(soundOf(mono, {vqaChunk("SN2J", coderState(0, -2147483647 - 1)), vqaChunk("SND2", {0x00})})[0], -32768);
    // State chunks of 5 or 13 bytes are not state chunks.
    const Samples plain = soundOf(mono, {vqaChunk("SND2", {0x01})});
    Bytes five = coderState(3000, 0);
    five.pop_back();
    Bytes thirteen = coderState(3000, 0);
    thirteen.resize(13, 0);
    EXPECT_EQ(soundOf(mono, {vqaChunk("SN2J", five), vqaChunk("SND2", {0x01})}), plain);
    EXPECT_EQ(soundOf(mono, {vqaChunk("SN2J", thirteen), vqaChunk("SND2", {0x01})}), plain);

    // Stereo: a 12-byte state sets both channels; mono takes the left half only.
    Bytes both = coderState(40 * 32, 1000);
    const Bytes rightState = coderState(10 * 32, -500);
    both.insert(both.end(), rightState.begin(), rightState.end());
    ReferenceIma l{1000, 40}, r{-500, 10};
    const Samples expect = {l.next(3), r.next(5), l.next(0xC), r.next(0xE)};
    EXPECT_EQ(soundOf(soundHeader(22050, 2), {vqaChunk("SN2J", both), vqaChunk("SND2", {0xC3, 0xE5})}), expect);
    ReferenceIma m{1000, 40};
    const Samples expectMono = {m.next(3), m.next(0xC)};
    EXPECT_EQ(soundOf(mono, {vqaChunk("SN2J", both), vqaChunk("SND2", {0xC3})}), expectMono);
}

TEST(VqaAudioDecoder, PcmChunks) {
    // Five bytes: two samples, the odd byte ignored.
    EXPECT_EQ(soundOf(soundHeader(22050, 1), {vqaChunk("SND0", {0x01, 0x02, 0xFF, 0xFF, 0x7F})}),
              (Samples{0x0201, -1}));
    // Stereo: a sample left over after whole frames is dropped; an empty
    // chunk does not end the sound.
    EXPECT_EQ(soundOf(soundHeader(22050, 2),
                      {vqaChunk("SND0", {1, 0, 2, 0, 3, 0}), vqaChunk("SND0", {}), vqaChunk("SND0", {4, 0, 5, 0})}),
              (Samples{1, 2, 4, 5}));
}

TEST(VqaAudioDecoder, ReadsToTheEndAndSeeks) {
    // 130 frames of stereo PCM in chunks of 7 frames, between picture chunks.
    const VqaHeader h = soundHeader(11025, 2);
    std::vector<Bytes> chunks;
    Samples all;
    for (int c = 0; c < 19; ++c) {
        Bytes data;
        const int frames = c == 18 ? 4 : 7;
        for (int f = 0; f < frames * 2; ++f) {
            const auto v = static_cast<std::int16_t>(all.size() * 3 - 200);
            all.push_back(v);
            data.push_back(static_cast<std::uint8_t>(v));
            data.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        }
        chunks.push_back(vqaChunk("VQFR", Bytes(6, 0)));
        chunks.push_back(vqaChunk("SND0", data));
    }
    ASSERT_EQ(all.size(), 260U);
    VqaAudioDecoder d(share(vqaMovie(h, {}, chunks)));
    Samples out(200 * 2, 0);
    EXPECT_EQ(d.read(out.data(), 100), 100U);
    EXPECT_EQ(Samples(out.begin(), out.begin() + 200), Samples(all.begin(), all.begin() + 200));
    EXPECT_EQ(d.position(), 100U);
    EXPECT_EQ(d.read(out.data(), 100), 30U);
    EXPECT_EQ(Samples(out.begin(), out.begin() + 60), Samples(all.begin() + 200, all.end()));
    EXPECT_EQ(d.read(out.data(), 100), 0U);
    EXPECT_EQ(d.position(), 130U);

    d.seek(0);
    EXPECT_EQ(d.position(), 0U);
    EXPECT_EQ(readAll(d), all);
    d.seek(45);
    EXPECT_EQ(d.position(), 45U);
    EXPECT_EQ(d.read(out.data(), 1), 1U);
    EXPECT_EQ(out[0], all[90]);
    d.seek(1000);
    EXPECT_EQ(d.position(), 130U);
    EXPECT_EQ(d.read(out.data(), 10), 0U);
}

TEST(VqaAudioDecoder, SeekToZeroReplaysAdpcmFromTheStart) {
    const VqaHeader h = soundHeader(22050, 1);
    VqaAudioDecoder d(share(vqaMovie(
        h, {},
        {vqaChunk("SND2", {0x77, 0x77}), vqaChunk("SN2J", coderState(640, -300)), vqaChunk("SND2", {0x19, 0x2A})})));
    const Samples first = readAll(d);
    ASSERT_EQ(first.size(), 8U);
    d.seek(0);
    EXPECT_EQ(readAll(d), first);
    d.seek(5);
    Samples rest(3);
    EXPECT_EQ(d.read(rest.data(), 10), 3U);
    EXPECT_EQ(rest, Samples(first.begin() + 5, first.end()));
}

TEST(VqaAudioDecoder, PlaysAsTheMixersMovieStream) {
    const VqaHeader h = soundHeader(22050, 1);
    std::vector<Bytes> chunks;
    for (int c = 0; c < 20; ++c) {
        chunks.push_back(vqaChunk("SND0", Bytes(2 * 1000, static_cast<std::uint8_t>(c))));
    }
    qor::audio::Mixer mixer(22050);
    mixer.startStream(2, std::make_unique<VqaAudioDecoder>(share(vqaMovie(h, {}, chunks))), false);
    mixer.setStreamGain(2, 1.0F);
    std::vector<float> out(2 * 1024);
    std::uint64_t last = 0;
    for (int i = 0; i < 5; ++i) {
        mixer.mix(out.data(), 1024);
        const qor::audio::StreamStatus s = mixer.streamStatus(2);
        EXPECT_TRUE(s.active);
        EXPECT_GT(s.frame, last);
        EXPECT_NEAR(static_cast<double>(s.frame), 1024.0 * (i + 1), 8.0);
        last = s.frame;
    }
}

} // namespace
