#include "qor/audio/sound_names.h"
#include "qorsdl/src/audio.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

void Audio::queueCue(const Cue& cue, double clock) {
    if (static_cast<double>(cue.time) > clock + kMaxCueLead || cues_.size() >= kMaxQueuedCues) {
        return;
    }
    cues_.push_back(cue);
}

void Audio::cue(double clock) {
    while (!cues_.empty() && static_cast<double>(cues_.front().time) <= clock) {
        const Cue c = cues_.front();
        cues_.pop_front();
        if (log_) {
            SDL_Log("audio: cue %d %u %s vol %u pan %d", c.kind, c.id, std::string(qor::audio::soundName(c.id)).c_str(),
                    c.volume, c.pan);
        }
        const std::uint64_t now = SDL_GetTicks();
        switch (c.kind) {
            case 0:
                player_.playPanned(c.id, c.volume, c.pan, now);
                break;
            case 1:
                player_.playPannedPriority(c.id, c.volume, c.pan, now);
                break;
            case 2:
                player_.play(c.id, c.volume, now);
                break;
            case 3:
                music_.play(c.id, c.volume);
                break;
            case 4:
                music_.push();
                break;
            case 5:
                music_.pop();
                break;
            case 6:
                if (cueHandler) {
                    cueHandler(static_cast<std::uint8_t>(c.id & 0xFFU), c.time);
                }
                break;
            default:
                break;
        }
    }
}

void Audio::setListener(const Listener& listener) {
    listener_ = listener;
    for (auto& [key, loop] : loops_) {
        loop.heard = false;
    }
}

void Audio::objectSound(std::uint64_t key, std::int32_t sound, bool audible, float x, float y) {
    const std::int32_t range = player_.range(static_cast<std::uint32_t>(std::max(sound, 0)));
    std::int32_t volume = 0;
    std::int32_t pan = 0;
    if (range > 0 && audible) {
        const auto dx = static_cast<std::int64_t>(listener_.x - x);
        const auto dy = static_cast<std::int64_t>(listener_.y - y);
        const auto d = static_cast<std::int64_t>(std::sqrt(static_cast<double>(dx) * static_cast<double>(dx) +
                                                           static_cast<double>(dy) * static_cast<double>(dy) + 1.0));
        if (d < range) {
            volume = static_cast<std::int32_t>(std::min<std::int64_t>(100, (range - d) * 100 / range));
            float p = (x - listener_.panCentreX) * 50.0F;
            if (listener_.panHalfWidth > 1.0F) {
                p /= listener_.panHalfWidth;
            }
            pan = static_cast<std::int32_t>(std::clamp(p, -1.0e9F, 1.0e9F));
        }
    }
    Loop& loop = loops_[key];
    loop.heard = true;
    loop.sound = sound;
    loop.volume = volume;
    loop.pan = pan;
}

void Audio::loopSound(std::uint64_t key, std::int32_t sound, std::int32_t volume) {
    Loop& loop = loops_[key];
    loop.heard = true;
    loop.sound = sound;
    loop.volume = std::clamp(volume, 0, 100);
    loop.pan = 0;
}

void Audio::updateLoops() {
    const std::uint64_t now = SDL_GetTicks();
    for (auto it = loops_.begin(); it != loops_.end();) {
        if (!it->second.heard) {
            player_.stopLoop(it->second.handle, now);
            it = loops_.erase(it);
        } else {
            ++it;
        }
    }
    std::map<std::int32_t, std::vector<Loop*>> groups;
    for (auto& [key, loop] : loops_) {
        if (loop.volume < 1) {
            if (loop.handle.handle != 0) {
                player_.updateLoop(loop.handle, static_cast<std::uint32_t>(loop.sound), 0, loop.pan, now);
            }
            continue;
        }
        groups[loop.sound].push_back(&loop);
    }
    for (auto& [sound, group] : groups) {
        const auto rank = [](const Loop* l) { return l->volume + (l->handle.handle != 0 ? 15 : 0); };
        std::stable_sort(group.begin(), group.end(), [&](const Loop* a, const Loop* b) { return rank(a) > rank(b); });
        for (std::size_t i = 0; i < group.size(); ++i) {
            Loop& loop = *group[i];
            if (i < 3) {
                player_.updateLoop(loop.handle, static_cast<std::uint32_t>(sound), loop.volume, loop.pan, now);
            } else if (loop.handle.handle != 0) {
                player_.stopLoop(loop.handle, now);
            }
        }
    }
}

} // namespace qorsdl
