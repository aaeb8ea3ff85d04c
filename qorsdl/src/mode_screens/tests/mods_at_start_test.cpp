#include "qorsdl/src/mode_screens/mods_folder.h"

#include "qor/core/startup_globals.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qorsdl {
namespace {

std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}

void keepLine(void*, int, SDL_LogPriority, const char* message) {
    logged().emplace_back(message);
}

// The map-script host reports a damaged or stopped script through the
// process's script problem channel; nothing reaches the log unless the start-up
// connects that channel to it, as it does for the content packs.
TEST(ModsAtStart, ScriptProblemsReachTheLogOnceTheModsAreLoaded) {
    qor::testdata::TempFolder folder("qor-mods-at-start");
    setModsDir(folder.path());
    SDL_LogOutputFunction before = nullptr;
    void* beforeData = nullptr;
    SDL_GetLogOutputFunction(&before, &beforeData);
    SDL_SetLogOutputFunction(keepLine, nullptr);
    logged().clear();

    loadModsAtStart();
    const bool taken = qor::script::reportScriptProblem("script: map Test: the script is damaged and doesn't run");

    SDL_SetLogOutputFunction(before, beforeData);
    qor::script::setScriptProblemReceiver({});
    setModsDir({});
    EXPECT_TRUE(taken);
    EXPECT_NE(std::find(logged().begin(), logged().end(), "script: map Test: the script is damaged and doesn't run"),
              logged().end());
}

} // namespace
} // namespace qorsdl
