#include "qor/audio/sound_settings.h"

#include "qor/things/thing_db.h"

namespace qor::audio {
namespace {

SoundSetting* settingNamed(SoundSettingTable& table, const std::string& name) {
    const auto id = soundId(name);
    if (!id || *id >= table.size())
        return nullptr;
    return &table[*id];
}

std::int32_t sampleCount(std::size_t n) {
    // A thing.bin record holds at most a byte's worth of names; stay in range anyway.
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(n);
}

} // namespace

void buildSoundTable(SoundSettingTable& out, const things::ThingDb& things) {
    out.fill(SoundSetting{});
    for (const auto& def : things.sounds) {
        SoundSetting* s = settingNamed(out, def.name);
        if (s == nullptr)
            continue;
        if (def.range > 0)
            s->range = 15 * def.range;
        s->flags = 2;
        s->hearing = def.hearing;
        s->value2 = def.volume;
        s->limit = def.maxInstances;
        s->variants += sampleCount(def.samples.size());
    }
    for (const auto& patch : things.soundOverrides) {
        SoundSetting* s = settingNamed(out, patch.name);
        if (s == nullptr)
            continue;
        if (patch.flags)
            s->flags = *patch.flags;
        if (patch.volume)
            s->value2 = *patch.volume;
        if (patch.maxInstances)
            s->limit = *patch.maxInstances;
        if (patch.range)
            s->range = 15 * static_cast<std::int32_t>(*patch.range);
        if (patch.hearing)
            s->hearing = *patch.hearing;
        if (patch.samples)
            s->variants += sampleCount(patch.samples->size());
    }
}

} // namespace qor::audio
