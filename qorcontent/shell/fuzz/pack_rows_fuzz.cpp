// A pack folder of random patch files opened over the fixture game: the
// Changes and Problems lists are collected and their rows' actions run in
// random order across frames, rows kept from earlier frames among them. No
// crash, a revert never adds a change (not when run again, its change gone),
// and an open or a problem's action never changes one.
//
// Input: up to six patch files separated by 0xFF bytes (thing.patch,
// strings.patch, gamedata.patch, monster.patch, soundset.patch,
// modifier.patch), then after one more 0xFF the actions, two bytes each.
#include "qorcontent/shell/shell.h"

#include "qorsdl/src/imgui_host/imgui_host.h"
#include "qorsdl/src/imgui_host/theme.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using videotools::gui::ChangeRow;
using videotools::gui::ProblemRow;
using videotools::gui::Shell;

constexpr const char* kFiles[] = {"thing.patch",   "strings.patch",  "gamedata.patch",
                                  "monster.patch", "soundset.patch", "modifier.patch"};
constexpr std::size_t kMaxActions = 32;
// Rows are collected again every so many actions; each time after a frame.
constexpr std::size_t kActionsAFrame = 16;

struct World {
    qor::testdata::TempFolder folder{"qor-pack-rows-fuzz"};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qorsdl::editor::ImGuiHost host;
    std::unique_ptr<Shell> shell;

    World() {
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
        if (!SDL_Init(SDL_INIT_VIDEO))
            std::abort();
        // The log lines of every input would cost more than the input.
        SDL_SetLogOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
        window = SDL_CreateWindow("fuzz", 640, 360, SDL_WINDOW_HIDDEN);
        renderer = window ? SDL_CreateRenderer(window, "software") : nullptr;
        if (!renderer)
            std::abort();
        host.init(window, renderer, "", qorsdl::editor::themeDark, false, 1.0f, true);
        qor::testdata::writeFixtureGame(folder / "game");
        videotools::gui::Settings settings;
        settings.gameDir = (folder / "game").string();
        settings.modsDir = (folder / "mods").string();
        shell = std::make_unique<Shell>(window, renderer, host, fs::path(), settings, true);
        shell->openGame();
    }
    void frame() {
        host.newFrame();
        shell->frame(1.0 / 60);
        SDL_RenderClear(renderer);
        host.render();
    }
    std::size_t count() const { return shell->workspace->pack.changeCount() + shell->session.imageEditCount(); }
};

World& world() {
    static World* w = new World();
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    Shell& shell = *w.shell;
    const fs::path content = w.folder / "mods" / "f" / "content";
    fs::remove_all(content.parent_path());
    fs::create_directories(content);

    std::size_t at = 0;
    for (const char* name : kFiles) {
        std::string text;
        while (at < size && data[at] != 0xFF)
            text.push_back(static_cast<char>(data[at++]));
        if (at < size)
            ++at;
        if (!text.empty())
            std::ofstream(content / name, std::ios::binary) << text;
    }
    shell.openContentPack("f");
    // A pending image edit too, so that image rows come and go.
    if (shell.session.bag && shell.session.bag->imageCount() > 0)
        shell.session.bag->inserts[0] = {1};

    std::vector<ChangeRow> rows;
    std::vector<ChangeRow> older;
    std::vector<ProblemRow> problems;
    for (std::size_t n = 0; n < kMaxActions && at + 1 < size; ++n, at += 2) {
        if (n % kActionsAFrame == 0) {
            w.frame();
            older = std::move(rows);
            rows.clear();
            problems.clear();
            shell.collectChanges(rows);
            shell.collectProblems(problems);
        }
        const std::uint8_t what = data[at];
        const std::uint8_t which = data[at + 1];
        const std::size_t before = w.count();
        if (what & 1) {
            if (!problems.empty()) {
                const ProblemRow& row = problems[which % problems.size()];
                if (row.action)
                    row.action();
            }
            if (w.count() != before)
                std::abort();
            continue;
        }
        const std::vector<ChangeRow>& list = (what & 2) && !older.empty() ? older : rows;
        if (list.empty())
            continue;
        const ChangeRow& row = list[which % list.size()];
        if (what & 4) {
            if (row.open)
                row.open();
            if (w.count() != before)
                std::abort();
        } else if (row.revert) {
            row.revert();
            const std::size_t after = w.count();
            if (after > before)
                std::abort();
            // Run again: its change is gone, or only a pack's own sound is
            // left as its removal mark; nothing comes back.
            row.revert();
            if (w.count() > after)
                std::abort();
        }
    }
    // Whatever was open goes before the next input.
    shell.session.question.reset();
    shell.session.problemOpen = false;
    shell.openContentPack({});
    shell.session.revert({0});
    return 0;
}
