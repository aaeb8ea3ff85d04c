#include "qor/audio/sound_player.h"

#include "qor/audio/audio_bag.h"
#include "qor/audio/mixer.h"

#include <algorithm>

namespace qor::audio {
namespace {

constexpr std::int32_t kFull = 16384;
constexpr std::int32_t kCentre = 8192;
constexpr std::int32_t kVolumeSpeed = 1073741;
constexpr std::int32_t kPitchSpeed = 655;
constexpr std::uint64_t kCacheHigh = 64ULL << 20;
constexpr std::uint64_t kCacheLow = 32ULL << 20;

Fader volumeFader(std::uint64_t now) {
    return Fader::make(kFull, kVolumeSpeed, 1000, now);
}
Fader pitchFader(std::uint64_t now) {
    return Fader::make(100, kPitchSpeed, 1000, now);
}
Fader panFader(std::uint64_t now) {
    return Fader::make(kCentre, kVolumeSpeed, 1000, now);
}

void resetAtOnce(Fader& f, std::int32_t value, std::uint64_t now) {
    f.snapTo(value);
    f.lastStep = now;
    f.step(now);
}

} // namespace

SoundPlayer::SoundPlayer(const SoundEventTable& events, AudioBag& bag, Mixer& mixer, std::uint64_t now)
    : events_(&events), bag_(&bag), mixer_(&mixer), perSound_(kSoundNameCount) {
    for (auto& s : stages_) {
        s = {volumeFader(now), pitchFader(now), panFader(now)};
    }
    for (auto& s : slots_) {
        s.volume = volumeFader(now);
        s.pitch = pitchFader(now);
        s.pan = panFader(now);
    }
}

SoundPlayer::~SoundPlayer() = default;

std::uint32_t SoundPlayer::uniform(std::uint32_t a, std::uint32_t b) {
    return std::uniform_int_distribution<std::uint32_t>(a, b)(random_);
}

std::int32_t SoundPlayer::randomInt(std::int32_t a, std::int32_t b) {
    return a >= b ? a : std::uniform_int_distribution<std::int32_t>(a, b)(random_);
}

void SoundPlayer::setVolume(std::int32_t volume, std::uint64_t now) {
    stages_[0].volume.snapTo(std::clamp(volume, 0, kFull));
    stages_[0].pitch.step(now);
    stages_[0].pan.step(now);
}

std::int32_t SoundPlayer::range(std::uint32_t soundId) const {
    if (soundId >= kSoundNameCount || !events_->events[soundId].defined) {
        return 0;
    }
    return events_->events[soundId].range;
}

SoundInstance* SoundPlayer::createInstance(std::uint32_t soundId, std::uint64_t now) {
    if (!enabled_ || soundId >= kSoundNameCount || !events_->events[soundId].defined) {
        return nullptr;
    }
    if (instances_.size() >= kMaxInstances) {
        removeReleased();
        if (instances_.size() >= kMaxInstances) {
            return nullptr;
        }
    }
    auto inst = std::make_unique<SoundInstance>();
    inst->soundId = soundId;
    inst->event = &events_->events[soundId];
    inst->volume = volumeFader(now);
    inst->pitch = pitchFader(now);
    inst->pan = panFader(now);
    inst->handle = nextHandle_++;
    if (nextHandle_ == 0) {
        nextHandle_ = 1;
    }
    instances_.push_back(std::move(inst));
    return instances_.back().get();
}

void SoundPlayer::removeReleased() {
    std::erase_if(instances_, [](const std::unique_ptr<SoundInstance>& i) { return i->released; });
}

void SoundPlayer::setInstanceVolume(SoundInstance& inst, std::int32_t volume, bool smooth, std::uint64_t now) {
    const auto value =
        static_cast<std::int32_t>((std::int64_t{std::clamp(volume, 0, 100)} * inst.event->volume * 163) >> 14);
    if (smooth) {
        inst.volume.rampTo(value, now);
    } else {
        inst.volume.snapTo(value);
    }
}

void SoundPlayer::setInstancePan(SoundInstance& inst, std::int32_t pan, bool smooth, std::uint64_t now) {
    const std::int32_t value = std::clamp(pan, -50, 50) * kCentre / 50 + kCentre;
    if (smooth) {
        inst.pan.rampTo(value, now);
    } else {
        inst.pan.snapTargetTo(value);
    }
}

void SoundPlayer::play(std::uint32_t soundId, std::int32_t volume, std::uint64_t now) {
    if (SoundInstance* inst = createInstance(soundId, now)) {
        setInstanceVolume(*inst, volume, false, now);
        step(*inst, now);
    }
}

void SoundPlayer::playPanned(std::uint32_t soundId, std::int32_t volume, std::int32_t pan, std::uint64_t now) {
    if (SoundInstance* inst = createInstance(soundId, now)) {
        setInstanceVolume(*inst, volume, false, now);
        setInstancePan(*inst, pan, false, now);
        step(*inst, now);
    }
}

void SoundPlayer::playPannedPriority(std::uint32_t soundId, std::int32_t volume, std::int32_t pan, std::uint64_t now) {
    if (SoundInstance* inst = createInstance(soundId, now)) {
        setInstanceVolume(*inst, volume, false, now);
        setInstancePan(*inst, pan, false, now);
        inst->priorityBoost = 2;
        step(*inst, now);
    }
}

void SoundPlayer::step(SoundInstance& inst, std::uint64_t now) {
    if (!enabled_) {
        inst.state = SoundInstance::done;
    } else {
        while (inst.state == SoundInstance::waiting) {
            if (inst.wakeTime >= now) {
                return;
            }
            inst.state = inst.stateAfterWaiting;
        }
        if (inst.state == SoundInstance::ready || inst.state == SoundInstance::playing) {
            return;
        }
        if (inst.state == SoundInstance::created && startOnVoice(inst, now)) {
            return;
        }
    }
    if (!inst.released) {
        release(inst, now);
    }
}

std::int32_t SoundPlayer::chooseVoice() const {
    std::int32_t waiting = -1;
    std::int32_t started = -1;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const VoiceSlot& s = slots_[i];
        if (!s.taken && !s.started) {
            return static_cast<std::int32_t>(i);
        }
        if (s.taken && !s.started) {
            if (s.priority < 127 && (waiting < 0 || s.priority < slots_[static_cast<std::size_t>(waiting)].priority)) {
                waiting = static_cast<std::int32_t>(i);
            }
        } else if (s.started && s.priority <= 127) {
            if (started < 0) {
                started = static_cast<std::int32_t>(i);
            } else {
                const VoiceSlot& best = slots_[static_cast<std::size_t>(started)];
                if (s.priority < best.priority || (s.priority == best.priority && s.gainSent <= best.gainSent - 1638)) {
                    started = static_cast<std::int32_t>(i);
                }
            }
        }
    }
    if (waiting >= 0 && (started < 0 || slots_[static_cast<std::size_t>(started)].priority >=
                                            slots_[static_cast<std::size_t>(waiting)].priority)) {
        return waiting;
    }
    return started;
}

bool SoundPlayer::startOnVoice(SoundInstance& inst, std::uint64_t now) {
    const SoundEvent& ev = *inst.event;
    if (ev.samples.empty()) {
        return false;
    }
    inst.passCount = 0;
    const std::int32_t p = inst.priorityBoost + ev.priority;
    const std::int32_t chosen = chooseVoice();
    if (chosen < 0) {
        return false;
    }
    const auto i = static_cast<std::size_t>(chosen);
    VoiceSlot& s = slots_[i];
    if (s.taken) {
        if (s.priority > p) {
            return false;
        }
        if (s.started) {
            mixer_->stopVoice(i);
            resetVoice(i, now);
        }
    } else if (s.started) {
        if (p < s.priority) {
            return false;
        }
        mixer_->stopVoice(i);
        resetVoice(i, now);
    }
    if (s.instance != nullptr) {
        s.instance->state = SoundInstance::done;
        if (s.instance != &inst) {
            s.instance->voiceSlot = -1;
        }
    }
    s.priority = p;
    s.volume.snapTo(kFull);
    std::int32_t offset = ev.pitchLow;
    if (ev.pitchHigh > ev.pitchLow) {
        offset += static_cast<std::int32_t>(uniform(0, static_cast<std::uint32_t>(ev.pitchHigh - ev.pitchLow)));
    }
    s.pitch.snapTargetTo(100 + offset);
    s.volume.step(now);
    s.pitch.step(now);
    s.pan.step(now);
    s.instance = &inst;
    s.taken = true;
    inst.voiceSlot = chosen;
    inst.state = SoundInstance::ready;
    if ((ev.flags & SoundEvent::kFirstDelay) != 0) {
        std::uint32_t delay = ev.gapLow;
        if (ev.gapHigh > ev.gapLow) {
            delay += uniform(0, ev.gapHigh - ev.gapLow);
        }
        if (delay > 33) {
            inst.wakeTime = now + delay;
            inst.state = SoundInstance::waiting;
            inst.stateAfterWaiting = SoundInstance::ready;
        }
    }
    return true;
}

void SoundPlayer::loadVariant(SoundInstance& inst, std::size_t variant) {
    if (variant < inst.event->samples.size()) {
        if (PcmPtr pcm = sample(inst.event->samples[variant])) {
            inst.loaded.push_back(std::move(pcm));
        }
    }
}

std::int32_t SoundPlayer::nextVariantToLoad(SoundInstance& inst) {
    const auto n = static_cast<std::int32_t>(inst.event->samples.size());
    if (inst.loadDeck.empty()) {
        for (std::int32_t i = n - 1; i >= 0; --i) {
            inst.loadDeck.push_back(i);
        }
    }
    if (inst.loadDeck.empty()) {
        return -1;
    }
    std::size_t at = inst.loadDeck.size() - 1;
    if ((inst.event->flags & SoundEvent::kRandomOrder) != 0) {
        at = uniform(0, static_cast<std::uint32_t>(inst.loadDeck.size() - 1));
    }
    const std::int32_t v = inst.loadDeck[at];
    inst.loadDeck.erase(inst.loadDeck.begin() + static_cast<std::ptrdiff_t>(at));
    return v;
}

void SoundPlayer::loadVariants(SoundInstance& inst) {
    const SoundEvent& ev = *inst.event;
    const std::size_t n = ev.samples.size();
    if (!inst.loaded.empty()) {
        if (ev.gapLow <= 32) {
            return;
        }
        inst.loaded.clear();
    }
    if (n == 0) {
        return;
    }
    if ((ev.flags & SoundEvent::kVariants) != 0) {
        if (ev.gapLow > 32) {
            const std::int32_t v = nextVariantToLoad(inst);
            if (v >= 0) {
                loadVariant(inst, static_cast<std::size_t>(v));
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                loadVariant(inst, i);
            }
        }
    } else {
        std::size_t v = 0;
        if ((ev.flags & SoundEvent::kRandomOrder) != 0 && n > 1) {
            v = uniform(0, static_cast<std::uint32_t>(n - 1));
        }
        loadVariant(inst, v);
    }
}

PcmPtr SoundPlayer::refillDeck(SoundInstance& inst) {
    inst.playDeck.clear();
    for (std::size_t i = 0; i < inst.loaded.size(); ++i) {
        inst.playDeck.push_back(static_cast<std::int32_t>(i));
    }
    inst.current = -1;
    return nextPcm(inst);
}

PcmPtr SoundPlayer::nextPcm(SoundInstance& inst) {
    const SoundEvent& ev = *inst.event;
    if (inst.playDeck.empty()) {
        if ((ev.flags & SoundEvent::kRepeat) == 0 || inst.loaded.empty()) {
            return nullptr;
        }
        if (ev.repeatCount != 0) {
            ++inst.passCount;
            if (inst.passCount >= static_cast<std::uint32_t>(ev.repeatCount)) {
                return nullptr;
            }
        }
        return refillDeck(inst);
    }
    if ((ev.flags & SoundEvent::kRandomOrder) != 0) {
        const std::size_t at = uniform(0, static_cast<std::uint32_t>(inst.playDeck.size() - 1));
        inst.current = inst.playDeck[at];
        inst.playDeck.erase(inst.playDeck.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        inst.playDeck.pop_back();
        ++inst.current;
    }
    if (inst.current < 0 || static_cast<std::size_t>(inst.current) >= inst.loaded.size()) {
        return nullptr;
    }
    return inst.loaded[static_cast<std::size_t>(inst.current)];
}

bool SoundPlayer::startPending(SoundInstance& inst, std::uint64_t now) {
    if (inst.voiceSlot < 0) {
        return false;
    }
    const auto i = static_cast<std::size_t>(inst.voiceSlot);
    VoiceSlot& s = slots_[i];
    if (s.instance != &inst || s.started || !inst.pending) {
        return false;
    }
    PcmPtr pcm = std::move(inst.pending);
    inst.pending.reset();
    s.segmentsQueued = 0;
    s.rate = pcm->sampleRate;
    inst.state = SoundInstance::playing;
    inst.wasPlaying = true;
    applyVoice(i, now);
    mixer_->startVoice(i, std::move(pcm));
    s.started = true;
    queueNext(i);
    return true;
}

void SoundPlayer::queueNext(std::size_t i) {
    VoiceSlot& s = slots_[i];
    ++s.segmentsQueued;
    if (s.instance == nullptr) {
        return;
    }
    SoundInstance& owner = *s.instance;
    const SoundEvent& ev = *owner.event;
    PcmPtr next = nextPcm(owner);
    if (next) {
        s.nextRate = next->sampleRate;
    }
    if (ev.gapHigh <= 32) {
        mixer_->queueVoice(i, std::move(next));
        return;
    }
    mixer_->queueVoice(i, nullptr);
    if ((ev.flags & SoundEvent::kFirstDelay) != 0 && !next && owner.loadDeck.empty()) {
        return;
    }
    std::uint32_t gap = ev.gapLow;
    if (ev.gapHigh > ev.gapLow) {
        gap += uniform(0, ev.gapHigh - ev.gapLow);
    }
    if (gap > 32) {
        owner.delay = gap;
        owner.pending = std::move(next);
    } else {
        mixer_->queueVoice(i, std::move(next));
    }
}

SoundInstance* SoundPlayer::resetVoice(std::size_t i, std::uint64_t now) {
    VoiceSlot& s = slots_[i];
    s.started = false;
    resetAtOnce(s.volume, kFull, now);
    resetAtOnce(s.pitch, 100, now);
    resetAtOnce(s.pan, kCentre, now);
    SoundInstance* owner = s.instance;
    if (owner != nullptr) {
        owner->wasPlaying = false;
        if (owner->state != SoundInstance::done) {
            const std::uint32_t delay = owner->delay;
            owner->delay = 0;
            if (owner->pending || !owner->loadDeck.empty()) {
                if (delay != 0) {
                    owner->state = SoundInstance::waiting;
                    owner->wakeTime = now + delay;
                    owner->stateAfterWaiting = SoundInstance::ready;
                } else {
                    owner->state = SoundInstance::ready;
                }
            } else {
                owner->state = SoundInstance::done;
            }
        }
    }
    return owner;
}

void SoundPlayer::detachVoice(SoundInstance& inst, std::uint64_t now) {
    if (inst.voiceSlot >= 0) {
        const auto i = static_cast<std::size_t>(inst.voiceSlot);
        VoiceSlot& s = slots_[i];
        if (s.instance == &inst) {
            if (inst.wasPlaying && s.started) {
                mixer_->stopVoice(i);
                resetVoice(i, now);
            }
            inst.state = SoundInstance::done;
            s.taken = false;
            s.instance = nullptr;
        }
    }
}

void SoundPlayer::releaseIfLive(SoundInstance& inst, std::uint64_t now) {
    if (!inst.released) {
        release(inst, now);
    }
}

void SoundPlayer::stopSlot(std::size_t i, std::uint64_t now) {
    if (i >= slots_.size() || !slots_[i].started) {
        return;
    }
    mixer_->stopVoice(i);
    if (SoundInstance* owner = resetVoice(i, now)) {
        owner->state = SoundInstance::done;
    }
}

void SoundPlayer::release(SoundInstance& inst, std::uint64_t now) {
    detachVoice(inst, now);
    inst.voiceSlot = -1;
    inst.loaded.clear();
    inst.pending.reset();
    inst.state = SoundInstance::done;
    inst.handle = 0;
    inst.released = true;
}

void SoundPlayer::applyVoice(std::size_t i, std::uint64_t now) {
    VoiceSlot& s = slots_[i];
    s.volume.step(now);
    s.pitch.step(now);
    s.pan.step(now);
    std::int64_t g = s.volume.value();
    std::int64_t r = s.pitch.value();
    std::int64_t q = std::min<std::int64_t>(s.pan.value(), kFull);
    const auto addPan = [&q](std::int64_t pan) {
        if (pan != kCentre) {
            q = std::clamp<std::int64_t>(q + pan - kCentre, 0, kFull);
        }
    };
    if (s.instance != nullptr) {
        g = (g * s.instance->volume.value()) >> 14;
        r = s.instance->pitch.value() * r / 100;
        addPan(s.instance->pan.value());
    }
    for (const GainStage& stage : stages_) {
        r = stage.pitch.value() * r / 100;
        g = (stage.volume.value() * g) >> 14;
        addPan(stage.pan.value());
    }
    s.gainSent = static_cast<std::int32_t>(g);
    mixer_->setVoice(i, static_cast<float>(g) / 16384.0F, static_cast<float>(q) / 16384.0F,
                     static_cast<double>(s.rate) * static_cast<double>(r) / 100.0);
}

void SoundPlayer::rankInstance(SoundInstance& inst, std::uint64_t now) {
    SoundList& sl = perSound_[inst.soundId];
    const SoundEvent& ev = *inst.event;
    const std::int32_t v = inst.volume.value();
    const std::int32_t tolerance = ev.volume / 10;
    auto at = sl.list.end();
    for (auto it = sl.list.begin(); it != sl.list.end(); ++it) {
        const SoundInstance& o = **it;
        const std::int32_t ov = o.volume.value();
        if (std::abs(ov - v) < tolerance) {
            const bool front = (ev.flags & SoundEvent::kNewestWins) != 0 ? o.state != SoundInstance::created
                                                                         : o.state == SoundInstance::created;
            if (front) {
                at = it;
                break;
            }
        } else if (v > ov) {
            at = it;
            break;
        }
    }
    sl.list.insert(at, &inst);
    // A definition's limit is a signed byte: 0xFF reads as -1, which every
    // count exceeds and would silence the sound outright. Only a limit above
    // 0 limits.
    if (ev.instanceLimit > 0 && sl.list.size() > static_cast<std::size_t>(ev.instanceLimit)) {
        SoundInstance* last = sl.list.back();
        sl.list.pop_back();
        if (!last->released) {
            release(*last, now);
        }
    }
}

void SoundPlayer::update(std::uint64_t now) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].started) {
            continue;
        }
        const VoiceStatus status = mixer_->voiceStatus(i);
        while (slots_[i].segmentsQueued < status.segments) {
            slots_[i].rate = slots_[i].nextRate;
            queueNext(i);
        }
        if (!status.active) {
            resetVoice(i, now);
        }
    }
    stages_[0].volume.step(now);
    stages_[0].pitch.step(now);
    stages_[0].pan.step(now);

    ++frame_;
    for (const auto& inst : instances_) {
        SoundList& sl = perSound_[inst->soundId];
        if (sl.stamp < frame_) {
            sl.list.clear();
            sl.stamp = frame_;
        }
        inst->volume.step(now);
        inst->pitch.step(now);
        inst->pan.step(now);
        if (inst->state != SoundInstance::done) {
            rankInstance(*inst, now);
        }
    }
    for (const auto& inst : instances_) {
        step(*inst, now);
    }
    std::int64_t loudness = 0;
    for (const auto& inst : instances_) {
        const bool owns =
            inst->voiceSlot >= 0 && slots_[static_cast<std::size_t>(inst->voiceSlot)].instance == inst.get();
        if (!owns && !inst->released) {
            release(*inst, now);
        }
        if (!inst->released) {
            loudness += (std::int64_t{inst->event->volume} * 33) >> 14;
        }
    }
    removeReleased();

    const auto crowd = static_cast<std::int32_t>(loudness <= 100 ? kFull : 1638400 / loudness);
    stages_[2].volume.rampTo(crowd, now);
    stages_[2].volume.step(now);
    stages_[2].pitch.step(now);
    stages_[2].pan.step(now);

    for (std::size_t k = 0; k < instances_.size();) {
        SoundInstance& inst = *instances_[k];
        if (inst.state == SoundInstance::ready) {
            loadVariants(inst);
            inst.pending = refillDeck(inst);
            if (!inst.pending || !startPending(inst, now)) {
                if (!inst.released) {
                    release(inst, now);
                }
                instances_.erase(instances_.begin() + static_cast<std::ptrdiff_t>(k));
                continue;
            }
        }
        ++k;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].started) {
            applyVoice(i, now);
        }
    }
}

void SoundPlayer::updateLoop(LoopHandle& loop, std::uint32_t soundId, std::int32_t volume, std::int32_t pan,
                             std::uint64_t now) {
    if (loop.handle != 0) {
        SoundInstance* inst = nullptr;
        for (const auto& i : instances_) {
            if (i->handle == loop.handle) {
                inst = i.get();
                break;
            }
        }
        if (inst != nullptr && inst->soundId == loop.soundId) {
            if (soundId != loop.soundId) {
                if (!inst->released) {
                    release(*inst, now);
                }
            } else if (volume > 0) {
                setInstancePan(*inst, pan, true, now);
                setInstanceVolume(*inst, volume, true, now);
                return;
            } else {
                if (!inst->released) {
                    release(*inst, now);
                }
                loop = {};
                return;
            }
        }
    }
    loop = {};
    if (volume <= 0) {
        return;
    }
    if (SoundInstance* inst = createInstance(soundId, now)) {
        setInstanceVolume(*inst, volume, false, now);
        setInstancePan(*inst, pan, false, now);
        loop = {inst->handle, soundId};
    }
}

void SoundPlayer::stopLoop(LoopHandle& loop, std::uint64_t now) {
    if (loop.handle != 0) {
        for (const auto& i : instances_) {
            if (i->handle == loop.handle) {
                if (i->soundId == loop.soundId && !i->released) {
                    release(*i, now);
                }
                break;
            }
        }
    }
    loop = {};
}

void SoundPlayer::stopAll() {
    for (const auto& i : instances_) {
        if (!i->released) {
            release(*i, 0);
        }
    }
    instances_.clear();
}

SoundPlayer::Stats SoundPlayer::stats() const {
    Stats s;
    s.instances = instances_.size();
    for (const auto& slot : slots_) {
        s.slotsTaken += slot.taken ? 1 : 0;
        s.slotsStarted += slot.started ? 1 : 0;
    }
    s.crowdGain = stages_[2].volume.value();
    s.cachedSamples = cache_.size();
    return s;
}

SoundInstance* SoundPlayer::findInstance(const LoopHandle& loop) const {
    for (const auto& i : instances_) {
        if (!i->released && i->handle == loop.handle && i->soundId == loop.soundId) {
            return i.get();
        }
    }
    return nullptr;
}

PcmPtr SoundPlayer::sample(std::uint16_t entry) {
    if (const auto it = cache_.find(entry); it != cache_.end()) {
        return it->second;
    }
    PcmPtr pcm;
    try {
        pcm = bag_->sample(entry);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!pcm || pcm->channels == 0 || pcm->samples.size() < pcm->channels) {
        return nullptr;
    }
    if (cachedBytes_ > kCacheHigh) {
        for (auto it = cache_.begin(); it != cache_.end() && cachedBytes_ > kCacheLow;) {
            if (it->second.use_count() == 1) {
                cachedBytes_ -= it->second->samples.size() * 2;
                it = cache_.erase(it);
            } else {
                ++it;
            }
        }
    }
    cachedBytes_ += pcm->samples.size() * 2;
    cache_.emplace(entry, pcm);
    return pcm;
}

} // namespace qor::audio
