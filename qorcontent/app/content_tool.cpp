#include "qorcontent/app/content_tool.h"

#include "qorcontent/app/command_line.h"
#include "qorcontent/app/screenshot.h"
#include "qorcontent/app/start_up.h"
#include "qorcontent/catalog/export_names.h"
#include "qorcontent/shell/shell.h"
#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/window_icon.h"

#include <SDL3/SDL.h>

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <system_error>

namespace videotools::gui {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "QoR Content Editor";

fs::path sdlPath(char* path) {
    if (!path)
        return {};
    fs::path out = path;
    SDL_free(path);
    return out;
}

fs::path prefFolder(const char* app) {
    fs::path folder = sdlPath(SDL_GetPrefPath("zirivo", app));
    if (folder.empty()) {
        std::error_code error;
        folder = fs::current_path(error);
    }
    return folder;
}

StartFolders startFolders() {
    StartFolders f;
    f.userFolder = prefFolder("qorcontent");
    f.olderFolder = prefFolder("vovavuva");
    if (const char* base = SDL_GetBasePath())
        f.programFolder = base;
    if (const char* documents = SDL_GetUserFolder(SDL_FOLDER_DOCUMENTS))
        f.documentsFolder = fs::path(documents) / "QoR Content Editor";
    return f;
}

void showError(const char* text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kTitle, text, nullptr);
}

// What runs between start-up and shutdown, owned so that an error on the
// way out still frees it in order: the shell, then the host, the renderer
// and the window.
struct Program {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qorsdl::editor::ImGuiHost host;
    std::unique_ptr<Shell> shell;

    ~Program() {
        shell.reset();
        host.shutdown();
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
    }
};

// The PNGs of --put with a slot each: a folder's, or the one file.
std::vector<InsertRequest> insertRequests(const fs::path& path, Session& session) {
    std::vector<PutFile> files;
    try {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            PutFolder folder = scanPutFolder(path);
            for (std::string& line : folder.skipped)
                session.log(std::move(line));
            files = std::move(folder.files);
        } else {
            files.push_back(readPutFile(path));
        }
    } catch (const std::exception& e) {
        session.log(fmt::format("--put {}: {}", path.string(), e.what()));
        return {};
    }
    std::vector<InsertRequest> requests;
    for (PutFile& file : files) {
        const std::optional<PutBackSlot> slot = putBackSlot(file);
        if (!slot)
            continue;
        requests.push_back({std::move(file), slot->target == PutBackTarget::Pack, slot->index});
    }
    return requests;
}

void applyRequests(Shell& shell, const CommandLine& c) {
    if (!c.selectSpec.empty()) {
        const SelectSpec spec = splitSelectSpec(c.selectSpec);
        shell.catalog.select(spec.category, spec.group, spec.name);
        shell.showWindow("Sprites");
    }
    if (!c.showName.empty() && !shell.showRecord(c.showName))
        shell.session.setStatus("--show: nothing called " + c.showName);
    if (!c.searchText.empty())
        shell.search(c.searchText);
    if (c.view == "images")
        shell.showWindow("Images");
    else if (c.view == "catalog" || c.view == "sprites")
        shell.showWindow("Sprites");
    else if (c.view == "record")
        shell.showWindow("Record");
    if (c.imageIndex >= 0)
        shell.images.select(c.imageIndex);
    if (c.hdView >= 0)
        shell.settings.compare = c.hdView;
    if (!c.putPath.empty())
        shell.session.queueInserts(insertRequests(c.putPath, shell.session));
    if (c.overlays)
        shell.catalog.showRegistration = shell.catalog.onionSkin = true;
    if (c.tint)
        shell.catalog.viewer.tint = true;
    if (c.fill)
        shell.catalog.viewer.fillFromBag = true;
    if (c.frame >= 0)
        shell.catalog.showFrame(c.frame);
}

// The frame loop; returns when the user quits or the screenshot is taken.
void runFrames(Program& p, const CommandLine& c) {
    const bool shot = c.screenshotRun();
    const SDL_WindowID windowId = SDL_GetWindowID(p.window);
    Uint64 t0 = SDL_GetTicksNS();
    for (int frameCount = 0;; ++frameCount) {
        bool quit = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            p.host.handleEvent(event);
            const bool asks = event.type == SDL_EVENT_QUIT ||
                              (event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED && event.window.windowID == windowId);
            if (asks && (shot || p.shell->mayQuit()))
                quit = true;
        }
        if (!quit)
            quit = p.shell->quitConfirmed;
        if (!shot && (SDL_GetWindowFlags(p.window) & SDL_WINDOW_MINIMIZED)) {
            SDL_Delay(10);
            if (quit)
                return;
            continue;
        }
        const Uint64 now = SDL_GetTicksNS();
        const double dt = static_cast<double>(now - t0) / 1e9;
        p.host.newFrame();
        p.shell->frame(dt);
        SDL_SetRenderDrawColor(p.renderer, 20, 20, 24, 255);
        SDL_RenderClear(p.renderer);
        p.host.render();
        if (shot && frameCount == c.waitFrames) {
            writeScreenshot(p.renderer, c.screenshotPath);
            SDL_RenderPresent(p.renderer);
            SDL_Delay(1);
            return;
        }
        SDL_RenderPresent(p.renderer);
        if (shot)
            SDL_Delay(1);
        t0 = now;
        if (quit)
            return;
    }
}

int run(const std::vector<std::string>& args, bool& screenshotRun) {
    // Whether this is a screenshot run decides what is read and written. An
    // option the tool doesn't know ends it before any window or folder.
    Settings scratch;
    const CommandLine first = parseCommandLine(args, scratch);
    if (!first.unknownOption.empty()) {
        std::fprintf(stderr, "qorcontent: unknown option %s\n", first.unknownOption.c_str());
        return kUnknownOptionStatus;
    }
    screenshotRun = first.screenshotRun();
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        showError(SDL_GetError());
        return 1;
    }
    const StartFolders folders = startFolders();
    const fs::path settingsFile = folders.userFolder / "settings.txt";
    Settings settings;
    loadSettings(settingsToRead(folders, screenshotRun), settings);
    const CommandLine c = parseCommandLine(args, settings);
    if (!c.themeName.empty())
        settings.theme = c.themeName;
    settleGameDir(c, settings, [&] { return findGameFolderOrEmpty(folders.programFolder); });
    const fs::path packFile = choosePackFile(c, settings, folders.programFolder);
    settleOutputFolders(settings, folders.documentsFolder);

    const SDL_DisplayID display = SDL_GetPrimaryDisplay();
    const float contentScale = display ? SDL_GetDisplayContentScale(display) : 1.0f;
    const auto [width, height] = windowSize(c, contentScale);

    Program p;
    p.window = SDL_CreateWindow(kTitle, width, height,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (p.window)
        p.renderer = SDL_CreateRenderer(p.window, nullptr);
    if (!p.window || !p.renderer) {
        showError(SDL_GetError());
        return 1;
    }
    SDL_SetRenderVSync(p.renderer, 1);
    qorsdl::setWindowIcon(p.window, [](const std::string& line) { SDL_Log("%s", line.c_str()); });
    SDL_SetWindowPosition(p.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    if (!screenshotRun) {
        if (c.width == 0)
            SDL_MaximizeWindow(p.window);
        SDL_ShowWindow(p.window);
    }
    const fs::path layoutFile = screenshotRun ? fs::path() : folders.userFolder / "layout.ini";
    p.host.init(p.window, p.renderer, layoutFile.string(), themeFromName(settings.theme),
                settings.floating && !screenshotRun, static_cast<float>(settings.uiScale) / 100.0f, screenshotRun);
    p.shell = std::make_unique<Shell>(p.window, p.renderer, p.host, screenshotRun ? fs::path() : settingsFile, settings,
                                      screenshotRun);
    p.shell->openGame();
    if (!packFile.empty())
        p.shell->openPack(packFile);
    applyRequests(*p.shell, c);
    runFrames(p, c);
    return 0;
}

} // namespace

int runContentTool(const std::vector<std::string>& args) {
    bool screenshotRun = false;
    int status = 1;
    try {
        status = run(args, screenshotRun);
    } catch (const std::exception& e) {
        SDL_Log("QoR Content Editor stopped: %s", e.what());
        if (!screenshotRun)
            showError(e.what());
        status = 1;
    } catch (...) {
        SDL_Log("QoR Content Editor stopped: unknown error");
        if (!screenshotRun)
            showError("unknown error");
        status = 1;
    }
    SDL_Quit();
    return status;
}

} // namespace videotools::gui
