#include "qor/audio/mixer.h"
#include "qor/audio/decoders.h"
#include "testdata/sound_files.h"

#include <gtest/gtest.h>

namespace qor::audio {
namespace {

using namespace qor::testdata;

PcmPtr makePcm(std::uint32_t rate, std::uint16_t channels, std::vector<std::int16_t> samples) {
    auto pcm = std::make_shared<Pcm>();
    pcm->sampleRate = rate;
    pcm->channels = channels;
    pcm->samples = std::move(samples);
    return pcm;
}

std::vector<std::int16_t> ramp(std::size_t n, std::int16_t step) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(static_cast<std::int16_t>(static_cast<int>(i) * step));
    }
    return out;
}

TEST(Mixer, ResamplesAtTheStepAndPans) {
    struct Case {
        float pan, left, right;
    };
    for (const Case c : {Case{0.5F, 1.0F, 1.0F}, Case{0.0F, 1.0F, 0.0F}, Case{0.25F, 1.0F, 0.5F}}) {
        Mixer mixer(48000);
        mixer.startVoice(0, makePcm(22050, 1, ramp(4000, 4)));
        mixer.setVoice(0, 0.5F, c.pan, 22050);
        std::vector<float> out(2 * 256);
        mixer.mix(out.data(), 256);
        for (std::size_t f : {10U, 100U, 255U}) {
            // A linear ramp survives Catmull-Rom exactly: the value at the source position.
            const double expected = 4.0 * (static_cast<double>(f) * 0.459375) / 32768.0 * 0.5;
            EXPECT_NEAR(out[2 * f], expected * c.left, 1e-6) << f << " pan " << c.pan;
            EXPECT_NEAR(out[2 * f + 1], expected * c.right, 1e-6) << f << " pan " << c.pan;
        }
    }
}

TEST(Mixer, RateZeroTakesThePcmRateAndSetVoiceRaisesToOneHertz) {
    Mixer mixer(48000);
    mixer.startVoice(0, makePcm(48000, 1, {100, 200}));
    mixer.setVoice(0, 1.0F, 0.5F, 0);
    // setVoice with 0 gives 1 Hz: the voice crawls and is still playing.
    std::vector<float> out(2 * 64);
    mixer.mix(out.data(), 64);
    EXPECT_TRUE(mixer.voiceStatus(0).active);

    mixer.startVoice(1, makePcm(48000, 1, {100, 200}));
    mixer.mix(out.data(), 64);
    EXPECT_FALSE(mixer.voiceStatus(1).active) << "rate 0 plays at 48000 Hz: two frames, then done";
}

TEST(Mixer, QueuedPcmTakesOverWithoutAGap) {
    Mixer mixer(8000);
    // One long ramp split in two: gapless play gives the same output as the whole.
    const auto whole = ramp(64, 50);
    mixer.startVoice(0, makePcm(8000, 1, std::vector<std::int16_t>(whole.begin(), whole.begin() + 20)));
    mixer.queueVoice(0, makePcm(8000, 1, std::vector<std::int16_t>(whole.begin() + 20, whole.end())));
    mixer.setVoice(0, 1.0F, 0.5F, 8000);
    EXPECT_EQ(mixer.voiceStatus(0).segments, 1U);
    Mixer reference(8000);
    reference.startVoice(0, makePcm(8000, 1, whole));
    reference.setVoice(0, 1.0F, 0.5F, 8000);
    std::vector<float> a(2 * 40), b(2 * 40);
    mixer.mix(a.data(), 40);
    reference.mix(b.data(), 40);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_FLOAT_EQ(a[i], b[i]) << i;
    }
    EXPECT_EQ(mixer.voiceStatus(0).segments, 2U);
    mixer.mix(a.data(), 40);
    EXPECT_FALSE(mixer.voiceStatus(0).active);
}

TEST(Mixer, Limiter) {
    EXPECT_NEAR(softLimit(1.0F), 0.952319F, 1e-6);
    EXPECT_EQ(softLimit(0.8F), 0.8F);
    EXPECT_NEAR(softLimit(-2.0F), -0.999998F, 2e-6);
    EXPECT_LE(std::fabs(softLimit(100.0F)), 1.0F);
}

TEST(Mixer, GainRampsOverOneBuffer) {
    Mixer mixer(8000);
    mixer.startVoice(0, makePcm(8000, 1, std::vector<std::int16_t>(1000, 16384)));
    mixer.setVoice(0, 1.0F, 0.5F, 8000);
    std::vector<float> out(2 * 100);
    mixer.mix(out.data(), 100);
    EXPECT_FLOAT_EQ(out[0], 0.5F) << "snap: the first buffer plays at the target";
    mixer.setVoice(0, 0.0F, 0.5F, 8000);
    mixer.mix(out.data(), 100);
    EXPECT_NEAR(out[0], 0.5F * 0.99F, 1e-6);
    EXPECT_NEAR(out[2 * 49], 0.5F * 0.5F, 1e-6);
    EXPECT_NEAR(out[2 * 99], 0.0F, 1e-6);
}

TEST(Mixer, StreamsPlayPauseReportAndFinish) {
    Mixer mixer(8000);
    mixer.startStream(0, makeDecoder(pcm16Wave(8000, 2, std::vector<std::int16_t>(2 * 5000, 8192))), false);
    mixer.setStreamGain(0, 1.0F);
    std::vector<float> out(2 * 1024);
    mixer.mix(out.data(), 1024);
    EXPECT_FLOAT_EQ(out[2 * 500], 0.25F);
    auto status = mixer.streamStatus(0);
    EXPECT_TRUE(status.active);
    EXPECT_FALSE(status.finished);
    EXPECT_EQ(status.frame, 1024U) << "the decoder read ahead; the frame heard lags it";
    mixer.setStreamPaused(0, true);
    mixer.mix(out.data(), 1024);
    EXPECT_EQ(out[0], 0.0F);
    EXPECT_EQ(mixer.streamStatus(0).frame, 1024U);
    mixer.setStreamPaused(0, false);
    for (int i = 0; i < 5 && !mixer.streamStatus(0).finished; ++i) {
        mixer.mix(out.data(), 1024);
    }
    EXPECT_TRUE(mixer.streamStatus(0).finished);
    EXPECT_EQ(mixer.streamStatus(0).frame, 5000U);
    mixer.stopStream(0);
    EXPECT_FALSE(mixer.streamStatus(0).active);
}

TEST(Mixer, IndexOutOfRangeThrows) {
    Mixer mixer(48000);
    EXPECT_THROW(mixer.startVoice(16, nullptr), std::out_of_range);
    EXPECT_THROW(mixer.stopStream(4), std::out_of_range);
    EXPECT_THROW(mixer.setStreamGain(4, 1), std::out_of_range);
    EXPECT_THROW(mixer.voiceStatus(99), std::out_of_range);
    mixer.startVoice(0, makePcm(8000, 1, {}));
    EXPECT_FALSE(mixer.voiceStatus(0).active);
    EXPECT_EQ(mixer.voiceStatus(0).segments, 0U);
}

} // namespace
} // namespace qor::audio
