#include "qorsdl/src/app/private_test.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/mode_screens/mods_folder.h"

#include <fmt/format.h>

#include <algorithm>

namespace qorsdl {
namespace {

// A shot named map.png becomes map_private.png beside it.
std::string privateShotPath(const std::string& shot) {
    const std::filesystem::path p(shot);
    std::filesystem::path name = p.stem();
    name += "_private";
    name += p.extension();
    return (p.parent_path() / name).string();
}

// Whether the child has ended, with its exit code.
bool childEnded(SDL_Process* process, int& code) {
    code = 0;
    return SDL_WaitProcess(process, false, &code);
}

} // namespace

std::string privateTestModeWord(std::uint32_t modeFlags) {
    switch (modeFlags) {
        case 0x10:
            return "kotr";
        case 0x20:
            return "ctf";
        case 0x40:
            return "flagball";
        case 0x400:
            return "elimination";
        default:
            return "arena";
    }
}

std::vector<std::string> privateTestArguments(const PrivateTestProgram& program,
                                              const qor::mapedit::PlayTestRequest& r) {
    std::filesystem::path fileName = program.programPath.filename();
    if (fileName.empty())
        fileName = "qorcore";
    const std::filesystem::path executable = program.programFolder / fileName;
    std::vector<std::string> a = {
        executable.string(),
        "--host",
        r.mapPath.string(),
        "--host-port",
        "0",
        "--host-mode",
        privateTestModeWord(r.mode),
        "--private-test",
        "--map-cache",
        r.folder.string(),
        "--name",
        program.playerName,
        "--display",
        "windowed",
        "--no-movies",
        "--log",
        ((r.folder.empty() ? program.programFolder : r.folder) / "qorcore-private-test-log.txt").string(),
        "--game-dir",
        program.gameDir.string()};
    if (!program.screenshotPath.empty()) {
        a.push_back("--screenshot");
        a.push_back(privateShotPath(program.screenshotPath));
        a.push_back("--shot-after");
        a.push_back(fmt::format("{:f}", std::max(program.shotAfterSeconds, 6.0f)));
    }
    if (!r.mod.empty()) {
        a.push_back("--mods-dir");
        a.push_back(r.modFolder.empty() ? program.modsDir.string() : r.modFolder.parent_path().string());
        a.push_back("--host-mod");
        a.push_back(r.mod);
        if (!r.modChoosesMap)
            a.push_back("--host-map-over-mode");
    }
    if (r.fromPoint) {
        a.push_back("--start-at");
        a.push_back(fmt::format("{:.0f},{:.0f}", r.startPoint[0], r.startPoint[1]).substr(0, 47));
    }
    return a;
}

std::string launchPrivateTest(Editing& editing, const qor::mapedit::PlayTestRequest& r) {
    if (editing.privateTestProcess) {
        int code = 0;
        if (!childEnded(editing.privateTestProcess, code))
            return "a private test is running already (close its window first)";
        SDL_DestroyProcess(editing.privateTestProcess);
        editing.privateTestProcess = nullptr;
    }
    PrivateTestProgram program;
    if (const char* base = SDL_GetBasePath())
        program.programFolder = base;
    program.programPath = editing.process.programPath;
    program.gameDir = editing.process.gameDir;
    program.playerName = editing.process.playerSetup.name;
    program.screenshotPath = editing.process.screenshotPath;
    program.shotAfterSeconds = editing.process.shotAfterSeconds;
    program.modsDir = modsDir();
    const std::vector<std::string> words = privateTestArguments(program, r);
    std::vector<const char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    editing.privateTestProcess = SDL_CreateProcess(argv.data(), false);
    if (!editing.privateTestProcess)
        return "couldn't start " + words.front() + ": " + SDL_GetError();
    logLine(fmt::format("private test: {} in its own process ({})", r.mapPath.string(),
                        r.mod.empty() ? privateTestModeWord(r.mode) : r.mod));
    return {};
}

void checkPrivateTestEnd(Editing& editing) {
    if (!editing.privateTestProcess)
        return;
    int code = 0;
    if (!childEnded(editing.privateTestProcess, code))
        return;
    logLine(fmt::format("private test: ended ({})", code));
    SDL_DestroyProcess(editing.privateTestProcess);
    editing.privateTestProcess = nullptr;
}

} // namespace qorsdl
