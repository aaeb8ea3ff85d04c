#pragma once

// The log of one run, "qorcore-log.txt": every line SDL's log gets, also
// written to the file, capped at 4 MiB a run (the output before it, a terminal
// or a file the output goes to, likewise). A file another running qorcore
// still writes is left to it: this run's log is then a file of its own beside
// it, named with the process id ("qorcore-log-1234.txt").

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace qorsdl {

inline constexpr std::uint64_t kLogCap = 4194304;
inline constexpr const char* kLogFileName = "qorcore-log.txt";
inline constexpr const char* kLogFullLine = "(the log is full: 4 MB this run)\n";
inline constexpr const char* kConsoleFullLine = "(the output is full: 4 MB this run; the rest is not shown)";

struct LogState {
    std::ofstream stream;
    std::uint64_t written = 0;
    // Bytes passed on to the output installed before, capped as the file is.
    std::uint64_t shown = 0;
    SDL_LogOutputFunction previousOutput = nullptr;
    void* previousData = nullptr;
    // The file written, as a full path; empty without one.
    std::filesystem::path path;
    // The file the run would have written when another process held it.
    std::filesystem::path taken;
    // The descriptor whose lock marks the file as this process's (-1: none).
    int lockFd = -1;
};

// The process's one log.
LogState& logState();

// Opens the log (the program's folder, "--log", else the per-user folder)
// and installs logToFile. Never fails; without a file SDL's output stays.
// When the first choice can't be written, the run's first line says why
// and where the log went instead.
void openLogFile(int argc, const char* const* argv);
// The same with the program's folder and the per-user folder given.
void openLogFile(const std::filesystem::path& programFolder, const std::filesystem::path& userFolder, int argc,
                 const char* const* argv);

// SDL's output function: the file, then the output installed before.
void SDLCALL logToFile(void* data, int category, SDL_LogPriority priority, const char* message);

// Takes the output function out again and closes the file (tests start the
// program more than once in one process).
void closeLogFile();

// The name of a process's own log beside a taken one: "qorcore-log.txt" and
// 1234 give "qorcore-log-1234.txt".
std::filesystem::path ownLogPath(const std::filesystem::path& taken, long long processId);

// Where the player finds this run's log, for the texts that send them
// there: the file's full path, or "qorcore-log.txt" when no file is open.
std::string logFileShown();

} // namespace qorsdl
