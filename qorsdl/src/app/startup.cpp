// SDL_AppInit: the whole start-up, in order.
#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/callbacks.h"
#include "qorsdl/src/app/data_loading.h"
#include "qorsdl/src/app/framebuffer_hand_over.h"
#include "qorsdl/src/app/host_start.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/map_vote_setup.h"
#include "qorsdl/src/app/start_failure.h"
#include "qorsdl/src/app/start_modes.h"
#include "qorsdl/src/app/user_folder.h"
#include "qorsdl/src/editor/core/map_editor.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"
#include "qorsdl/src/mode_screens/mods_folder.h"
#include "qorsdl/src/window_icon.h"

#include "mapedit/base/editor_settings.h"
#include "modes/loader/mode_loader.h"
#include "modes/registry/registry.h"

#include "qor/content/pack_registry.h"
#include "qor/core/game_folder.h"
#include "qor/core/program_log.h"
#include "qor/crypto/key_table_locator.h"

#include <fmt/format.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace qorsdl {
namespace {

constexpr const char* kBoxTitle = "QoR Core: loading failed";
constexpr const char* kStartTitle = "QoR Core: the game couldn't start";

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// At exit, each mode's quit hook in registry order.
void runModeQuitHooks() {
    for (const qor::modes::ModeEntry* entry : qor::modes::registry().list())
        if (entry->atQuit) {
            try {
                entry->atQuit();
            } catch (const std::exception& e) {
                logLine(fmt::format("game modes: {}: at quit: {}", entry->id, e.what()));
            }
        }
}

// The built-in modes and the mode screens, whose switches are options of the
// command line (a mod adds none). Before the log is open: a refusal is kept
// for it.
std::optional<std::string> registerBuiltIns() {
    std::optional<std::string> refused;
    try {
        qor::modes::registerBuiltinModes();
    } catch (const std::exception& e) {
        refused = fmt::format("game modes: a built-in mode refused: {}", e.what());
    }
    registerModeUisOnce();
    registerScriptModeUi(modeUis());
    return refused;
}

// Without --mods-dir, the mods folder the user chose in the editor's
// settings (those of --editor-user-dir when given), if any.
void modsDirFromSettings(int argc, char** argv) {
    if (optionValue(argc, argv, "--mods-dir"))
        return;
    const std::optional<std::string> user = optionValue(argc, argv, "--editor-user-dir");
    qor::mapedit::EditorSettings settings;
    settings.read(editor::settingsFileOf(user ? std::filesystem::path(*user) : std::filesystem::path()));
    setModsDirSetting(settings.modsFolder);
}

// What the built-ins' registration said, then the mods folder's mods and
// content packs, all before the application exists.
void registerModes(int argc, char** argv, const std::optional<std::string>& refused) {
    if (refused)
        logLine(*refused);
    std::string screens;
    for (const ModeUiEntry& entry : modeUis())
        screens += (screens.empty() ? "" : ", ") + entry.name;
    logLine("mode screens: " + (screens.empty() ? std::string("none") : screens));
    scanModsDir(argc, argv, optionWords(argc, argv));
    modsDirFromSettings(argc, argv);
    logLine(modsDirLine());
    loadModsAtStart();
    setHostModsFolder(modsDir());
    std::string ids;
    for (const qor::modes::ModeEntry* entry : qor::modes::registry().list())
        ids += (ids.empty() ? "" : ", ") + entry->id;
    logLine("game modes: " + (ids.empty() ? std::string("none") : ids));
    static bool hooked = false;
    if (!std::exchange(hooked, true))
        std::atexit(runModeQuitHooks);
}

// A failure of the data or the start mode: logged, shown (a screenshot run
// logs the box's text), and the start fails. The data's failures hint at
// the game folder; a start mode's text says itself what went wrong.
SDL_AppResult loadingFailed(Process& process, const std::exception& e, bool data, const std::string& whereFrom) {
    logLine(fmt::format("loading failed: {}", e.what()));
    const std::string text = data ? loadingFailureText(e.what(), process.gameDir.string(), whereFrom)
                                  : fmt::format("{}\n\nThe log has the details: {}", e.what(), logFileShown());
    showFailureBox(process, data ? kBoxTitle : kStartTitle, text);
    return SDL_APP_FAILURE;
}

SDL_AppResult startApp(void** appstate, int argc, char** argv) {
    const std::optional<std::string> refused = registerBuiltIns();
    // An option the program doesn't know ends it at once, before the log,
    // a window or a folder is made.
    if (const std::optional<std::string> unknown = unknownOption(argc, argv)) {
        std::fprintf(stderr, "qorcore: unknown option %s\n", unknown->c_str());
        return SDL_APP_FAILURE;
    }
#ifdef SIGPIPE
    // A reader of our output that goes away (a pager quit, a launcher
    // closed) costs the lines it would have read, not the game or the host.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    openLogFile(argc, argv);
    // The libraries' lines (the host's, the modes' and the generator's
    // failures, the editor's settings) go to this log from the start.
    qor::setProgramLog(logLine);
    registerModes(argc, argv, refused);

    auto* app = new App();
    *appstate = app;
    if (argc > 0 && argv[0])
        app->process.programPath = argv[0];

    LaunchOptions options = parseCommandLine(app->process, argc, argv, logLine);
    std::string whereFrom = "--game-dir";

    if (!options.gameDirGiven) {
        const char* base = SDL_GetBasePath();
        const auto found = qor::findGameData(base ? std::filesystem::path(base) : std::filesystem::path(),
                                             [](const std::string& line) { logLine(line); });
        if (found) {
            app->process.gameDir = found->folder;
            whereFrom = found->reason;
        } else {
            app->process.gameDir.clear();
        }
    }
    if (app->process.gameDir.empty()) {
        logLine("game folder: none found");
        logLine("loading failed: no folder with the game's data (thing.bin, gamedata.bin...) found");
        if (app->process.screenshotPath.empty() && options.mapPictureMap.empty())
            SDL_ShowSimpleMessageBox(
                SDL_MESSAGEBOX_ERROR, kBoxTitle,
                "Qor wasn't found.\n\nPut qorcore (with its files) in your Qor folder, the one "
                "with GAME.EXE and thing.bin, or pass --game-dir (or set QOR_DATA) to that folder.",
                nullptr);
        return SDL_APP_FAILURE;
    }
    logLine(fmt::format("game folder: {} ({})", app->process.gameDir.string(), whereFrom));

    {
        const std::filesystem::path cache = userFolder();
        qor::loadStockKeyTable(app->process.gameDir, cache, [](const std::string& line) { logLine(line); });
    }

    if (!options.mapPictureMap.empty())
        return mapPictureStart(app->process, options);

    app->process.saveRoot = app->process.gameDir;
    if (!options.saveDir.empty()) {
        const std::filesystem::path folder = options.saveDir;
        std::filesystem::path last = folder.filename();
        if (last.empty())
            last = folder.parent_path().filename();
        if (lowerCase(last.string()) == "save")
            app->process.saveRoot = (folder.filename().empty() ? folder.parent_path() : folder).parent_path();
        else
            app->process.saveRoot = folder;
    }

    bool fromDefault = false;
    std::optional<qor::config::Config> stock = qor::config::loadConfig(app->process.gameDir, &fromDefault);
    if (!stock) {
        logLine(
            fmt::format("neither qor.cfg nor default.cfg read in {}: no key bindings", app->process.gameDir.string()));
        stock.emplace();
    }
    if (fromDefault || !stock->get("VideoMode"))
        stock->set("VideoMode", "1024 576 16");
    if (options.videoMode)
        stock->set("VideoMode", fmt::format("{} {} 16", options.videoMode->first, options.videoMode->second));
    if (options.videoSize)
        stock->set("VideoSize", std::to_string(*options.videoSize));
    app->process.applyStockSettings(*stock);

    SDL_SetAppMetadata("QoR Core", programVersion, nullptr);
    if (options.dedicated) {
        try {
            return startDedicated(*app, options);
        } catch (const std::exception& e) {
            return loadingFailed(app->process, e, false, whereFrom);
        }
    }
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        logLine(fmt::format("SDL_Init failed: {}", SDL_GetError()));
        return SDL_APP_FAILURE;
    }
    SDL_WindowFlags flags = SDL_WINDOW_RESIZABLE;
    if (!app->process.screenshotPath.empty())
        flags |= SDL_WINDOW_HIDDEN;
    app->process.window = SDL_CreateWindow("QoR Core", options.windowWidth, options.windowHeight, flags);
    if (!app->process.window) {
        logLine(fmt::format("SDL_CreateWindow failed: {}", SDL_GetError()));
        return SDL_APP_FAILURE;
    }
    setWindowIcon(app->process.window, logLine);

    if (options.gpu) {
        if (!SDL_GetHint("SDL_GPU_DRIVER") && !options.gpuDriver.empty())
            SDL_SetHint("SDL_GPU_DRIVER", options.gpuDriver.c_str());
        app->process.renderer = SDL_CreateRenderer(app->process.window, "gpu");
        if (!app->process.renderer)
            logLine(fmt::format("gpu renderer: {}; using the default one", SDL_GetError()));
    }
    if (!app->process.renderer) {
        choosePlainFramebufferForSoftware();
        app->process.renderer = SDL_CreateRenderer(app->process.window, nullptr);
        if (!app->process.renderer) {
            logLine(fmt::format("SDL_CreateRenderer failed: {}", SDL_GetError()));
            return SDL_APP_FAILURE;
        }
    }
    logLine(fmt::format("renderer: {}", SDL_GetRendererName(app->process.renderer)));
    SDL_SetRenderVSync(app->process.renderer, 1);

    try {
        loadStartData(*app, options);
    } catch (const std::exception& e) {
        return loadingFailed(app->process, e, true, whereFrom);
    }
    try {
        return enterStartMode(*app, options);
    } catch (const std::exception& e) {
        return loadingFailed(app->process, e, false, whereFrom);
    }
}

} // namespace

SDL_AppResult appInit(void** appstate, int argc, char** argv) {
    // No exception may cross SDL's C callbacks: one that escapes start-up
    // ends it with failure.
    try {
        return startApp(appstate, argc, argv);
    } catch (const std::exception& e) {
        logLine(fmt::format("start-up: {}", e.what()));
        return SDL_APP_FAILURE;
    }
}

} // namespace qorsdl
