#pragma once

// The one object that holds the front end of qorcore for the life of the
// process: its owners, each with the members it owns (the process, the
// live game, the front menus, the editor over the window), and the services
// that reach across them. SDL's four main callbacks reach everything
// through it; every part is a member that may be empty, and every user
// tests for it.

#include "qorsdl/src/app/editing.h"
#include "qorsdl/src/app/front_menus.h"
#include "qorsdl/src/app/live_game_state.h"
#include "qorsdl/src/app/process.h"
#include "qorsdl/src/app/save_front_end.h"

#include "qorsdl/src/gui/resources.h"

#include <SDL3/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorsdl {

// The program's version text.
inline constexpr const char* programVersion = "0.1.0";

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The process's parts, declared first so that they go last.
    Process process;
    // The front end the own host's bridge forwards to until the cinematics
    // take the host's calls: it writes and reads its half of solo saves.
    SaveFrontEnd frontEnd{*this};
    // The live game, the front menus and the editor over the window.
    LiveGame game{process};
    FrontMenus front{process};
    Editing editing{process, game};

    // openOptions opens the options window with the settings in use.
    void openOptions();
    // Empties what a game left in the application.
    void clearGameState();
    // Reason 0: the menus' pointer; 1 and 3 the game's (relative mode
    // re-armed), 2 and 4 the system's pointer shown.
    void setMouseMode(int reason);
    // The mouse settings in use applied to the window and the pointer.
    void applyMouseSettings();

    // Makes the shader set on the renderer and hands its material states to
    // the sprite cache; logs and leaves it empty on other renderers.
    void makeShaderSet();
    // The shader set's GPU objects and textures, before the renderer goes.
    void releaseShaderSet();
};

// A window of frame times: average, the 99th percentile (the sample at
// floor(99 n / 100) of the sorted times), the worst, and how many took more
// than 33.4 ms. Zeros for no samples.
struct FrameSummary {
    double average = 0;
    float p99 = 0;
    float worst = 0;
    int over33 = 0;
};
FrameSummary summariseFrames(std::vector<float> times);

// Services over the owners.
void applyProgramSettings(LiveGame& game, const ProgramSettings& s);
ProgramSettings currentProgramSettings(const Process& process);
// The effects' smooth-look resources from the shader set; an empty record
// (the stock look) without it.
EffectGpu effectResources(const Process& process);
// The map file of a name: a name with an extension is a path as it is, else
// game folder/maps/name/name.map.
std::filesystem::path mapPath(const std::filesystem::path& gameFolder, const std::string& name);
// What every window is built with: the process's tables, sprites, font and
// strings, and a sound callback that plays at volume 100 when there is sound.
gui::Resources guiResources(Process& process);
// A zoom from the outside: clamped to 0.125..16, NaN gives 1.
float clampZoom(float zoom);

// One log line through SDL's log (application category, information).
void logLine(const std::string& line);

} // namespace qorsdl
