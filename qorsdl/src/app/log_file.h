#pragma once

// The log of one run, "qorcore-log.txt": every line SDL's log gets, also
// written to the file, capped at 4 MiB a run.

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace qorsdl {

inline constexpr std::uint64_t kLogCap = 4194304;
inline constexpr const char* kLogFileName = "qorcore-log.txt";
inline constexpr const char* kLogFullLine = "(the log is full: 4 MB this run)\n";

struct LogState {
    std::ofstream stream;
    std::uint64_t written = 0;
    SDL_LogOutputFunction previousOutput = nullptr;
    void* previousData = nullptr;
    std::filesystem::path path;
};

// The process's one log.
LogState& logState();

// Opens the log (the program's folder, "--log", else the per-user folder)
// and installs logToFile. Never fails; without a file SDL's output stays.
void openLogFile(int argc, const char* const* argv);

// SDL's output function: the file, then the output installed before.
void SDLCALL logToFile(void* data, int category, SDL_LogPriority priority, const char* message);

// Takes the output function out again and closes the file (tests start the
// program more than once in one process).
void closeLogFile();

} // namespace qorsdl
