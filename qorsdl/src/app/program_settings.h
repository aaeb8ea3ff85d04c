#pragma once

// The program's own settings file, "qorcore.cfg" in the game folder: one
// "Key = value" line a setting, nineteen keys in a fixed order, then the
// settings kept beside them, each only while it is not its default.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qorsdl {

struct ProgramSettings {
    bool frameRate = true;
    bool bloom = true;
    bool perPixelLight = true;
    bool smoothEffects = true;
    bool hdSpellFx = false;
    std::int32_t smoothing = 2; // 0 none, 1 movement, 2 network, 3 lock30
    bool hdImages = false;
    bool hdPackAvailable = false; // capability, not stored
    std::int32_t gamma = 1;
    bool effectsAvailable = false; // capability, not stored
    bool mouseAccel = true;
    std::int32_t mouseSpeed = 100;
    std::int32_t mouseSpeed3D = 100;
    bool view3dOn = false; // capability, not stored
    bool killFeed = true;
    std::int32_t display = 0; // 0 windowed, 1 borderless, 2 fullscreen
    bool vsync = true;
    std::int32_t serverUpdateRate = 60;
    bool serverMapVote = true;
    bool exactMaths = true;
    std::int32_t pendingChanges = 0; // 0 shaded, 1 final, 2 hidden
    std::int32_t weatherEffects = 0;
    // The game's tooltips over things and the HUD.
    bool tips = true;
    // The options' three sound switches: sound effects, dialog and music.
    bool soundEffects = true;
    bool dialog = true;
    bool music = true;
    // The online lobby's server: a host name or "host:port"; empty sets none.
    // Written after the other keys, and only when set.
    std::string lobbyServer;
    // The site named under the Delving records as the full leaderboard's;
    // empty names none. Written only when set.
    std::string leaderboardSite;

    bool operator==(const ProgramSettings&) const = default;
};

inline constexpr std::string_view kProgramSettingsFile = "qorcore.cfg";
inline constexpr std::string_view kOldProgramSettingsFile = "qorsdl.cfg";

// The settings a text gives, over the defaults: unknown keys and lines
// without "=" skipped, numbers read leniently and clamped.
ProgramSettings parseProgramSettings(std::string_view text);
// The file's text: the nineteen stored keys in order, then each kept
// setting that differs from its default ("Tips", "SoundEffects", "Dialog",
// "Music", "LobbyServer", "LeaderboardSite").
std::string formatProgramSettings(const ProgramSettings& settings);

// Reads "qorcore.cfg" in the folder (copying "qorsdl.cfg" to it first when
// only that exists). Never fails: what can't be read gives the defaults.
ProgramSettings readProgramSettings(const std::filesystem::path& gameFolder,
                                    const std::function<void(const std::string&)>& log);

// Writes "qorcore.cfg" whole; false (and a logged line) when it failed.
bool writeProgramSettingsFile(const std::filesystem::path& gameFolder, const ProgramSettings& settings,
                              const std::function<void(const std::string&)>& log);

// Leading white space and a sign allowed, stops at the first non-digit, no
// digits read as 0; values beyond 32 bits saturate.
std::int64_t leadingInteger(std::string_view text);

} // namespace qorsdl
