#pragma once
// Plays sound events on the mixer's sixteen voices: instance caps and limits,
// voice stealing by priority and loudness, variants, pitch spread, repeats and
// gaps, gliding volume/pan/pitch, the crowd gain, and a sample cache.
// Deterministic: every random choice comes from one seeded generator.

#include "qor/audio/fader.h"
#include "qor/audio/pcm.h"
#include "qor/audio/sound_events.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace qor::audio {

class AudioBag;
class Mixer;

struct SoundInstance {
    enum State : std::uint8_t { created = 0, ready = 1, waiting = 2, playing = 3, done = 4 };

    std::uint32_t handle = 0;
    std::uint32_t soundId = 0;
    const SoundEvent* event = nullptr;
    std::uint8_t state = created;
    std::uint8_t stateAfterWaiting = ready;
    bool released = false;
    bool wasPlaying = false;
    std::int32_t voiceSlot = -1;
    std::int32_t priorityBoost = 0;
    Fader volume, pitch, pan;
    std::vector<PcmPtr> loaded;
    std::int32_t current = -1;
    std::vector<std::int32_t> playDeck;
    std::uint32_t passCount = 0;
    std::vector<std::int32_t> loadDeck;
    PcmPtr pending;
    std::uint32_t delay = 0;
    std::uint64_t wakeTime = 0;
};

// A looping instance held across frames; handle 0 means none.
struct LoopHandle {
    std::uint32_t handle = 0;
    std::uint32_t soundId = 0;

    std::uint64_t packed() const { return handle | (std::uint64_t{soundId} << 32); }
};

class SoundPlayer {
public:
    static constexpr std::size_t kMaxInstances = 200;
    static constexpr std::uint32_t kSeed = 0x516F72;

    struct GainStage {
        Fader volume, pitch, pan;
    };
    struct VoiceSlot {
        SoundInstance* instance = nullptr;
        bool taken = false;
        bool started = false;
        std::int32_t priority = 0;
        Fader volume, pitch, pan;
        std::int32_t gainSent = 0;
        std::uint32_t segmentsQueued = 0;
        std::uint32_t rate = 22050;
        std::uint32_t nextRate = 22050;
    };
    struct Stats {
        std::size_t instances = 0;
        std::size_t slotsTaken = 0;
        std::size_t slotsStarted = 0;
        std::uint16_t crowdGain = 0;
        std::size_t cachedSamples = 0;
    };

    SoundPlayer(const SoundEventTable& events, AudioBag& bag, Mixer& mixer, std::uint64_t now);
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;
    ~SoundPlayer();

    void setVolume(std::int32_t volume, std::uint64_t now);
    void setEnabled(bool on) { enabled_ = on; }
    std::int32_t range(std::uint32_t soundId) const;
    void play(std::uint32_t soundId, std::int32_t volume, std::uint64_t now);
    void playPanned(std::uint32_t soundId, std::int32_t volume, std::int32_t pan, std::uint64_t now);
    void playPannedPriority(std::uint32_t soundId, std::int32_t volume, std::int32_t pan, std::uint64_t now);
    void updateLoop(LoopHandle& loop, std::uint32_t soundId, std::int32_t volume, std::int32_t pan, std::uint64_t now);
    void stopLoop(LoopHandle& loop, std::uint64_t now);
    void stopAll();
    void update(std::uint64_t now);

    Stats stats() const;
    SoundInstance* findInstance(const LoopHandle& loop) const;
    std::int32_t randomInt(std::int32_t a, std::int32_t b);
    void releaseIfLive(SoundInstance& inst, std::uint64_t now);
    // The voice part of releasing alone: the instance lets go of its slot.
    void detachVoice(SoundInstance& inst, std::uint64_t now);
    // Stops a started slot's voice, resets the slot and ends its instance.
    void stopSlot(std::size_t slot, std::uint64_t now);

    const std::vector<std::unique_ptr<SoundInstance>>& instances() const { return instances_; }
    const VoiceSlot& slot(std::size_t i) const { return slots_[i]; }
    const GainStage& stage(std::size_t i) const { return stages_[i]; }
    // The sample cache: the bag entry's sound, or none when it cannot be had.
    PcmPtr sample(std::uint16_t entry);

private:
    struct SoundList {
        std::uint64_t stamp = 0;
        std::vector<SoundInstance*> list;
    };

    SoundInstance* createInstance(std::uint32_t soundId, std::uint64_t now);
    void setInstanceVolume(SoundInstance& inst, std::int32_t volume, bool smooth, std::uint64_t now);
    void setInstancePan(SoundInstance& inst, std::int32_t pan, bool smooth, std::uint64_t now);
    void step(SoundInstance& inst, std::uint64_t now);
    std::int32_t chooseVoice() const;
    bool startOnVoice(SoundInstance& inst, std::uint64_t now);
    void loadVariants(SoundInstance& inst);
    void loadVariant(SoundInstance& inst, std::size_t variant);
    std::int32_t nextVariantToLoad(SoundInstance& inst);
    PcmPtr refillDeck(SoundInstance& inst);
    PcmPtr nextPcm(SoundInstance& inst);
    bool startPending(SoundInstance& inst, std::uint64_t now);
    void queueNext(std::size_t slot);
    SoundInstance* resetVoice(std::size_t slot, std::uint64_t now);
    void release(SoundInstance& inst, std::uint64_t now);
    void applyVoice(std::size_t slot, std::uint64_t now);
    void rankInstance(SoundInstance& inst, std::uint64_t now);
    void removeReleased();
    std::uint32_t uniform(std::uint32_t a, std::uint32_t b);

    const SoundEventTable* events_;
    AudioBag* bag_;
    Mixer* mixer_;
    bool enabled_ = true;
    std::array<GainStage, 3> stages_;
    std::vector<std::unique_ptr<SoundInstance>> instances_;
    std::array<VoiceSlot, 16> slots_;
    std::vector<SoundList> perSound_;
    std::uint64_t frame_ = 0;
    std::uint32_t nextHandle_ = 1;
    std::map<std::uint16_t, PcmPtr> cache_;
    std::uint64_t cachedBytes_ = 0;
    std::mt19937 random_{kSeed};
};

} // namespace qor::audio
