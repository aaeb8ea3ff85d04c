#include "qor/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qor::audio {
namespace {

constexpr float kScale = 1.0F / 32768.0F;

float catmullRom(float x0, float x1, float x2, float x3, float t) {
    return x1 + t * (0.5F * (x2 - x0) +
                     t * ((x0 - 2.5F * x1 + 2.0F * x2 - 0.5F * x3) + t * (1.5F * (x1 - x2) + 0.5F * (x3 - x0))));
}

// Frame j of a voice: before 0 reads frame 0, past the current PCM reads the
// queued one, past both reads silence.
float voiceSample(const Pcm& current, const Pcm* next, std::int64_t j, std::uint32_t channel) {
    if (j < 0) {
        j = 0;
    }
    const auto n = static_cast<std::int64_t>(current.frames());
    if (j < n) {
        const std::uint32_t c = std::min<std::uint32_t>(channel, current.channels - 1U);
        return current.samples[static_cast<std::size_t>(j) * current.channels + c];
    }
    if (next != nullptr && next->channels != 0 && j - n < static_cast<std::int64_t>(next->frames())) {
        const std::uint32_t c = (channel == 1 && current.channels == 2 && next->channels == 2) ? 1U : 0U;
        return next->samples[static_cast<std::size_t>(j - n) * next->channels + c];
    }
    return 0;
}

bool usable(const PcmPtr& pcm) {
    return pcm && pcm->channels != 0 && pcm->samples.size() >= pcm->channels;
}

} // namespace

float softLimit(float a) {
    const float m = std::fabs(a);
    if (m <= 0.8F) {
        return a;
    }
    const float bent = 0.8F + 0.2F * std::tanh((m - 0.8F) / 0.2F);
    return a < 0 ? -bent : bent;
}

Mixer::Mixer(std::uint32_t outputRate) : outputRate_(outputRate) {
    for (auto& s : streams_) {
        reset(s);
    }
}

Mixer::Voice& Mixer::voice(std::size_t i) {
    if (i >= kVoices) {
        throw std::out_of_range("mixer: voice " + std::to_string(i) + " out of range");
    }
    return voices_[i];
}

Mixer::Stream& Mixer::stream(std::size_t s) {
    if (s >= kStreams) {
        throw std::out_of_range("mixer: stream " + std::to_string(s) + " out of range");
    }
    return streams_[s];
}

void Mixer::reset(Stream& s) {
    s.decoder.reset();
    std::vector<std::int16_t>().swap(s.buffer);
    s.position = 0;
    s.paused = false;
    s.ended = false;
    s.finished = false;
    s.gain = 0;
    s.currentGain = 0;
    s.snap = true;
}

void Mixer::startVoice(std::size_t i, PcmPtr pcm) {
    std::lock_guard lock(mutex_);
    Voice& v = voice(i);
    v.current = std::move(pcm);
    v.next.reset();
    v.position = 0;
    v.snap = true;
    if (usable(v.current)) {
        v.active = true;
        v.segments = 1;
        if (v.rate <= 0) {
            v.rate = v.current->sampleRate;
        }
    } else {
        v.active = false;
        v.segments = 0;
    }
}

void Mixer::queueVoice(std::size_t i, PcmPtr pcm) {
    std::lock_guard lock(mutex_);
    voice(i).next = std::move(pcm);
}

void Mixer::stopVoice(std::size_t i) {
    std::lock_guard lock(mutex_);
    Voice& v = voice(i);
    v.active = false;
    v.current.reset();
    v.next.reset();
}

void Mixer::setVoice(std::size_t i, float gain, float pan, double rate) {
    std::lock_guard lock(mutex_);
    Voice& v = voice(i);
    v.gain = std::clamp(gain, 0.0F, 4.0F);
    v.pan = std::clamp(pan, 0.0F, 1.0F);
    v.rate = std::max(rate, 1.0);
}

VoiceStatus Mixer::voiceStatus(std::size_t i) {
    std::lock_guard lock(mutex_);
    const Voice& v = voice(i);
    return {v.active, v.segments};
}

void Mixer::startStream(std::size_t s, std::unique_ptr<AudioDecoder> decoder, bool paused) {
    std::lock_guard lock(mutex_);
    Stream& st = stream(s);
    reset(st);
    st.decoder = std::move(decoder);
    st.paused = paused;
    st.buffer.reserve(8192);
}

void Mixer::stopStream(std::size_t s) {
    std::lock_guard lock(mutex_);
    reset(stream(s));
}

void Mixer::setStreamPaused(std::size_t s, bool paused) {
    std::lock_guard lock(mutex_);
    stream(s).paused = paused;
}

void Mixer::setStreamGain(std::size_t s, float gain) {
    std::lock_guard lock(mutex_);
    stream(s).gain = std::clamp(gain, 0.0F, 4.0F);
}

StreamStatus Mixer::streamStatus(std::size_t s) {
    std::lock_guard lock(mutex_);
    const Stream& st = stream(s);
    if (!st.decoder) {
        return {};
    }
    const std::uint64_t ch = std::max<std::uint16_t>(st.decoder->channels(), 1);
    const double aheadF = static_cast<double>(st.buffer.size() / ch) - st.position;
    const std::uint64_t ahead = aheadF > 0 ? static_cast<std::uint64_t>(aheadF) : 0;
    const std::uint64_t pos = st.decoder->position();
    return {true, st.finished, pos - std::min(pos, ahead)};
}

void Mixer::setMasterGain(float gain) {
    std::lock_guard lock(mutex_);
    masterGain_ = std::clamp(gain, 0.0F, 4.0F);
}

void Mixer::mix(float* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    std::fill(out, out + 2 * frames, 0.0F);
    if (frames == 0) {
        return;
    }
    for (auto& v : voices_) {
        if (v.active) {
            mixVoice(v, out, frames);
        }
    }
    for (auto& s : streams_) {
        if (s.decoder && !s.paused && !s.finished) {
            if (fillStream(s, frames)) {
                mixStream(s, out, frames);
            } else {
                s.finished = s.ended;
            }
        }
    }
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        out[i] = softLimit(out[i] * masterGain_);
    }
}

// Positions never go below zero, so truncation is the floor. Frames whose
// four neighbours lie inside the current PCM read its samples in place; only
// the edges (the first frame, the last two, the queued PCM beyond) go through
// voiceSample.
void Mixer::mixVoice(Voice& v, float* out, std::size_t frames) {
    const float leftTarget = v.gain * std::min(1.0F, 2.0F * (1.0F - v.pan));
    const float rightTarget = v.gain * std::min(1.0F, 2.0F * v.pan);
    if (v.snap) {
        v.snap = false;
        v.leftReached = leftTarget;
        v.rightReached = rightTarget;
    }
    float left = v.leftReached;
    float right = v.rightReached;
    const float leftStep = (leftTarget - left) / static_cast<float>(frames);
    const float rightStep = (rightTarget - right) / static_cast<float>(frames);
    const double step = v.rate / outputRate_;
    double position = v.position;
    std::size_t f = 0;
    while (f < frames) {
        const Pcm& pcm = *v.current;
        const Pcm* next = v.next.get();
        const std::int16_t* samples = pcm.samples.data();
        const std::size_t ch = pcm.channels;
        const bool stereo = ch == 2;
        const auto count = static_cast<std::int64_t>(pcm.frames());
        const auto n = static_cast<double>(count);
        bool segmentEnded = false;
        for (; f < frames; ++f) {
            const auto k = static_cast<std::int64_t>(position);
            const auto t = static_cast<float>(position - static_cast<double>(k));
            float l;
            float r;
            if (k >= 1 && k + 2 < count) {
                const std::int16_t* s = samples + static_cast<std::size_t>(k - 1) * ch;
                l = catmullRom(s[0], s[ch], s[2 * ch], s[3 * ch], t) * kScale;
                r = stereo ? catmullRom(s[1], s[3], s[5], s[7], t) * kScale : l;
            } else {
                l = catmullRom(voiceSample(pcm, next, k - 1, 0), voiceSample(pcm, next, k, 0),
                               voiceSample(pcm, next, k + 1, 0), voiceSample(pcm, next, k + 2, 0), t) *
                    kScale;
                r = stereo ? catmullRom(voiceSample(pcm, next, k - 1, 1), voiceSample(pcm, next, k, 1),
                                        voiceSample(pcm, next, k + 1, 1), voiceSample(pcm, next, k + 2, 1), t) *
                                 kScale
                           : l;
            }
            left += leftStep;
            right += rightStep;
            out[2 * f] += l * left;
            out[2 * f + 1] += r * right;
            position += step;
            if (position >= n) {
                segmentEnded = true;
                ++f;
                break;
            }
        }
        if (!segmentEnded) {
            break;
        }
        if (usable(v.next)) {
            v.current = std::move(v.next);
            v.next.reset();
            position -= n;
            ++v.segments;
        } else {
            v.active = false;
            v.current.reset();
            v.next.reset();
            break;
        }
    }
    v.position = position;
    v.leftReached = leftTarget;
    v.rightReached = rightTarget;
}

bool Mixer::fillStream(Stream& s, std::size_t frames) {
    const std::uint16_t ch = s.decoder->channels();
    if (ch == 0 || ch > 2) {
        s.ended = true;
        return !s.buffer.empty();
    }
    const double ratio = static_cast<double>(s.decoder->sampleRate()) / outputRate_;
    const auto need = static_cast<std::uint64_t>(std::floor(ratio * static_cast<double>(frames) + s.position)) + 3;
    while (!s.ended && s.buffer.size() / ch < need) {
        const std::uint64_t got = s.decoder->read(scratch_.data(), 2048);
        if (got == 0) {
            s.ended = true;
        } else {
            const std::uint64_t n = std::min<std::uint64_t>(got, 2048);
            s.buffer.insert(s.buffer.end(), scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(n * ch));
        }
    }
    return !s.buffer.empty();
}

void Mixer::mixStream(Stream& s, float* out, std::size_t frames) {
    const std::uint16_t ch = s.decoder->channels();
    const auto n = static_cast<std::int64_t>(s.buffer.size() / ch);
    const double step = static_cast<double>(s.decoder->sampleRate()) / outputRate_;
    if (s.snap) {
        s.snap = false;
        s.currentGain = s.gain;
    }
    float gain = s.currentGain;
    const float gainStep = (s.gain - gain) / static_cast<float>(frames);
    const std::int16_t* samples = s.buffer.data();
    auto at = [&](std::int64_t j, std::uint32_t c) -> float {
        if (j < 0 || j >= n) {
            return 0.0F;
        }
        return samples[static_cast<std::size_t>(j) * ch + c];
    };
    // The position never goes below zero, so truncation is the floor; frames
    // with all four neighbours in the buffer read them in place.
    double position = s.position;
    for (std::size_t f = 0; f < frames; ++f) {
        const auto k = static_cast<std::int64_t>(position);
        if (k >= n) {
            if (s.ended) {
                s.finished = true;
            }
            break;
        }
        const auto t = static_cast<float>(position - static_cast<double>(k));
        float l;
        float r;
        if (k >= 1 && k + 2 < n) {
            const std::int16_t* p = samples + static_cast<std::size_t>(k - 1) * ch;
            l = catmullRom(p[0], p[ch], p[2 * ch], p[3 * ch], t) * kScale;
            r = ch == 2 ? catmullRom(p[1], p[3], p[5], p[7], t) * kScale : l;
        } else {
            l = catmullRom(at(k - 1, 0), at(k, 0), at(k + 1, 0), at(k + 2, 0), t) * kScale;
            r = ch == 2 ? catmullRom(at(k - 1, 1), at(k, 1), at(k + 1, 1), at(k + 2, 1), t) * kScale : l;
        }
        gain += gainStep;
        out[2 * f] += l * gain;
        out[2 * f + 1] += r * gain;
        position += step;
    }
    s.position = position;
    s.currentGain = s.gain;
    const auto k = static_cast<std::int64_t>(s.position);
    const std::int64_t d = std::min(n, std::max<std::int64_t>(k - 1, 0));
    s.buffer.erase(s.buffer.begin(), s.buffer.begin() + static_cast<std::ptrdiff_t>(d * ch));
    s.position -= static_cast<double>(d);
}

} // namespace qor::audio
