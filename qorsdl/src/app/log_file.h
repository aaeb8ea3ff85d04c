#pragma once

// The log of one run, "qorcore-log.txt": every line SDL's log gets, also
// written to the file, capped at 4 MiB a run (the output before it, a terminal
// or a file the output goes to, likewise). Scripts' lines (a mod's log, a UI
// script's print) may fill all but the last MiB: the program's own lines
// keep room a script's can't take. A file another running qorcore still
// writes is left to it: this run's log is then a file of its own beside it,
// named with the process id ("qorcore-log-1234.txt").
//
// The copy for standard error never holds the thread that logs: a thread of
// its own writes it, so a reader that never reads (a paused pager, a stopped
// terminal, a launcher that never drains the pipe) costs the output the
// lines it can't take, counted there once it reads again, and nothing else.

#include "qor/core/line_queue.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qorsdl {

inline constexpr std::uint64_t kLogCap = 4194304;
inline constexpr const char* kLogFileName = "qorcore-log.txt";
inline constexpr const char* kLogFullLine = "(the log is full: 4 MB this run)\n";
inline constexpr const char* kConsoleFullLine = "(the output is full: 4 MB this run; the rest is not shown)";
// The end of the cap only the program's own lines may fill.
inline constexpr std::uint64_t kOwnLinesRoom = 1048576;
inline constexpr std::uint64_t kScriptLogCap = kLogCap - kOwnLinesRoom;
inline constexpr const char* kScriptsFullLine =
    "(the scripts' part of the log is full: 3 MB this run; the program's own lines go on)";
// Said once in the file, the first time the output drops a line.
inline constexpr const char* kOutputBehindLine =
    "(the output isn't being read: the lines it can't take are left out there and counted; this file has them all)";

struct LogState {
    std::ofstream stream;
    std::uint64_t written = 0;
    // Bytes passed on to the output installed before, capped as the file is.
    std::uint64_t shown = 0;
    // Whether the scripts' part of the file and of the output is full (the
    // line that says so is written once to each).
    bool scriptsFull = false;
    bool scriptsShownFull = false;
    SDL_LogOutputFunction previousOutput = nullptr;
    void* previousData = nullptr;
    // The copy for SDL's own output (standard error), written by a thread of
    // its own; none when the output before is another (a test's), which is
    // called as it is.
    std::unique_ptr<qor::LineQueue> output;
    bool outputBehindTold = false;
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
// and installs logToFile. Never fails; without a file the lines still reach
// SDL's output, through the same queue.
// When the first choice can't be written, the run's first line says why
// and where the log went instead.
void openLogFile(int argc, const char* const* argv);
// The same with the program's folder and the per-user folder given.
void openLogFile(const std::filesystem::path& programFolder, const std::filesystem::path& userFolder, int argc,
                 const char* const* argv);

// SDL's output function: the file, then the output installed before. A line
// logged while a qor::ScriptLogLines lives on its thread is a script's.
void SDLCALL logToFile(void* data, int category, SDL_LogPriority priority, const char* message);

// The line SDL's own output writes for a message: its priority's prefix
// (the program keeps SDL's) and the text.
std::string outputLine(SDL_LogPriority priority, const char* message);

// Takes the output function out again and closes the file (tests start the
// program more than once in one process). What the output's queue holds is
// given a little while to be written.
void closeLogFile();

// The name of a process's own log beside a taken one: "qorcore-log.txt" and
// 1234 give "qorcore-log-1234.txt".
std::filesystem::path ownLogPath(const std::filesystem::path& taken, long long processId);

// Where the player finds this run's log, for the texts that send them
// there: the file's full path, or "qorcore-log.txt" when no file is open.
std::string logFileShown();

} // namespace qorsdl
