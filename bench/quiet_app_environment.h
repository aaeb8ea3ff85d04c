#pragma once

// The environment a benchmark of the whole application runs in: the user's
// data in its own folder, no window, no sound device, the software renderer.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

inline void setQuietAppEnvironment(const std::filesystem::path& userFolder) {
    const std::pair<const char*, std::string> values[] = {{"XDG_DATA_HOME", userFolder.string()},
                                                          {"SDL_VIDEO_DRIVER", "offscreen"},
                                                          {"SDL_AUDIO_DRIVER", "dummy"},
                                                          {"SDL_RENDER_DRIVER", "software"}};
    for (const auto& [name, value] : values)
        ::setenv(name, value.c_str(), 1);
}
