#pragma once

// The environment a benchmark of the whole application runs in: the user's
// data in its own folder, no window, no sound device, the software renderer.
// The offscreen window keeps its picture in memory: left to itself, where
// EGL is installed SDL hands the software renderer's picture to Mesa's GL
// each frame (at 1920 x 1080 more than half the live game's frame), which is
// the offscreen driver's cost, not the program's.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

inline void setQuietAppEnvironment(const std::filesystem::path& userFolder) {
    const std::pair<const char*, std::string> values[] = {{"XDG_DATA_HOME", userFolder.string()},
                                                          {"SDL_VIDEO_DRIVER", "offscreen"},
                                                          {"SDL_AUDIO_DRIVER", "dummy"},
                                                          {"SDL_RENDER_DRIVER", "software"},
                                                          {"SDL_FRAMEBUFFER_ACCELERATION", "0"}};
    for (const auto& [name, value] : values)
        ::setenv(name, value.c_str(), 1);
}
