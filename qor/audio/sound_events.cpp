#include "qor/audio/sound_events.h"

#include "qor/audio/audio_bag.h"
#include "qor/things/thing_db.h"

namespace qor::audio {
namespace {

SoundEvent* eventNamed(SoundEventTable& table, const std::string& name) {
    const auto id = soundId(name);
    if (!id || *id == kNullSoundId) {
        return nullptr;
    }
    return &table.events[*id];
}

} // namespace

void SoundEvent::setSamples(const std::vector<std::string>& names, const AudioBag& bag,
                            std::vector<std::string>& missingNames) {
    samples.clear();
    for (const std::string& name : names) {
        if (samples.size() >= kMaxSamples) {
            break;
        }
        const auto [entry, found] = bag.find(name);
        if (found) {
            samples.push_back(static_cast<std::uint16_t>(entry));
        } else {
            missingNames.push_back(name);
        }
    }
}

void buildSoundEvents(SoundEventTable& table, const things::ThingDb& db, const AudioBag& bag) {
    table.events.fill(SoundEvent{});
    table.missing.clear();
    for (const auto& def : db.sounds) {
        SoundEvent* e = eventNamed(table, def.name);
        if (e == nullptr) {
            continue;
        }
        e->flags = 2;
        e->word = def.hearing;
        e->volume = def.volume * 163;
        if (def.range > 0) {
            e->range = def.range * 15;
        }
        e->instanceLimit = def.maxInstances;
        e->pitchLow = def.pitchLow;
        e->pitchHigh = def.pitchHigh;
        e->priority = def.priority;
        e->setSamples(def.samples, bag, table.missing);
        e->defined = true;
    }
    for (const auto& patch : db.soundOverrides) {
        SoundEvent* e = eventNamed(table, patch.name);
        if (e == nullptr) {
            continue;
        }
        if (patch.priority) {
            e->priority = *patch.priority;
        }
        if (patch.flags) {
            e->flags = *patch.flags;
        }
        if (patch.volume) {
            e->volume = *patch.volume * 163;
        }
        if (patch.maxInstances) {
            e->instanceLimit = *patch.maxInstances;
        }
        if (patch.loops) {
            e->repeatCount = *patch.loops;
        }
        if (patch.pitch) {
            // Stored as bytes; the pitch offsets are signed.
            e->pitchLow = static_cast<std::int8_t>(patch.pitch->first);
            e->pitchHigh = static_cast<std::int8_t>(patch.pitch->second);
        }
        if (patch.samples) {
            e->setSamples(*patch.samples, bag, table.missing);
        }
        if (patch.delay) {
            e->gapLow = patch.delay->first;
            e->gapHigh = patch.delay->second;
        }
        if (patch.range && *patch.range > 0) {
            e->range = *patch.range * 15;
        }
        if (patch.hearing) {
            e->word = *patch.hearing;
        }
        e->defined = true;
    }
}

} // namespace qor::audio
