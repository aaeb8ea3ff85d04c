#pragma once

// Private tests of the editor's map in a second copy of the program: its
// command line, starting it, and noticing once a frame, without waiting,
// that it has ended. The child's words go to it as they are, one argument
// each, never through a shell.

#include "mapedit/base/play_test_request.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qorsdl {

struct Editing;

// The "--host-mode" word of a request's mode bits.
std::string privateTestModeWord(std::uint32_t modeFlags);

// What the child's command line is made of besides the request.
struct PrivateTestProgram {
    std::filesystem::path programFolder; // empty when SDL can't tell
    std::filesystem::path programPath;   // the first word of our own command line
    std::filesystem::path gameDir;
    std::string playerName;
    std::string screenshotPath; // ours; empty: no timed shot
    float shotAfterSeconds = 0;
    std::filesystem::path modsDir; // ours
};

// The executable and its words, the executable first.
std::vector<std::string> privateTestArguments(const PrivateTestProgram& program,
                                              const qor::mapedit::PlayTestRequest& request);

// Starts the child; empty when it started, else the reason.
std::string launchPrivateTest(Editing& editing, const qor::mapedit::PlayTestRequest& request);
// An ended private test's child is logged with its exit code and let go;
// the frame's session check runs it first thing.
void checkPrivateTestEnd(Editing& editing);

} // namespace qorsdl
