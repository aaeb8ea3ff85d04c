#include "qorsdl/src/app/log_file.h"
#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/app/user_folder.h"

#include "qor/core/log_origin.h"

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#define QOR_LOG_LOCKS 1
#endif

namespace qorsdl {
namespace {

long long processId() {
#ifdef QOR_LOG_LOCKS
    return static_cast<long long>(::getpid());
#else
    return 0;
#endif
}

void releaseLock(LogState& s) {
#ifdef QOR_LOG_LOCKS
    if (s.lockFd >= 0)
        ::close(s.lockFd);
#endif
    s.lockFd = -1;
}

enum class Claim { Ours, Taken, Failed };

// Marks the file as this process's with an advisory lock held for the run.
// A file that another process holds is "taken": truncating it would empty
// the log that process is still writing. A failure leaves its reason.
Claim claim(LogState& s, const std::filesystem::path& path, std::error_code& why) {
#ifdef QOR_LOG_LOCKS
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::error_code(errno, std::generic_category());
        return Claim::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        // A file system without locks keeps the plain behaviour.
        return busy ? Claim::Taken : Claim::Ours;
    }
    s.lockFd = fd;
#else
    (void)s;
    (void)path;
    (void)why;
#endif
    return Claim::Ours;
}

// Opens a fresh log at the path, or at a file of this process's own beside
// it when another process holds it. False when neither opens, with the
// reason in `why`.
bool openAt(LogState& s, std::filesystem::path path, std::error_code& why) {
    releaseLock(s);
    Claim c = claim(s, path, why);
    if (c == Claim::Taken) {
        s.taken = path;
        path = ownLogPath(path, processId());
        c = claim(s, path, why);
    }
    if (c != Claim::Ours)
        return false;
    s.stream = std::ofstream(path, std::ios::out | std::ios::trunc);
    if (!s.stream) {
        why = std::make_error_code(std::errc::io_error);
        releaseLock(s);
        return false;
    }
    s.stream.clear();
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    s.path = ec ? path : full.lexically_normal();
    return true;
}

// A line of the log's own in the file (counted as the lines are).
void fileLine(LogState& s, const char* line) {
    s.written += std::strlen(line) + 1;
    s.stream << line << '\n';
    s.stream.flush();
}

// SDL's own output writes standard error under SDL's log lock: the copy for
// it goes through a queue instead, whose thread alone waits for the reader.
void startOutput(LogState& s) {
    s.output.reset();
    if (s.previousOutput != SDL_GetDefaultLogOutputFunction())
        return;
    s.output = std::make_unique<qor::LineQueue>([](const std::string& line) { qor::writeLineTo(2, line); },
                                                [](std::uint64_t n) {
                                                    return "(" + std::to_string(n) +
                                                           " lines of the log left out here: the output wasn't read)";
                                                });
}

// One line to the output before.
void show(LogState& s, void* data, int category, SDL_LogPriority priority, const char* message) {
    // The queue stands in for SDL's default output alone: an output put in
    // its place since the log opened is called as it is.
    if (!s.output || s.previousOutput != SDL_GetDefaultLogOutputFunction()) {
        s.previousOutput(data, category, priority, message);
        return;
    }
    if (s.output->post(outputLine(priority, message)) || s.outputBehindTold)
        return;
    s.outputBehindTold = true;
    if (s.stream && s.written < kLogCap)
        fileLine(s, kOutputBehindLine);
}

} // namespace

LogState& logState() {
    static LogState state;
    return state;
}

std::filesystem::path ownLogPath(const std::filesystem::path& taken, long long id) {
    std::filesystem::path own = taken;
    own.replace_filename(taken.stem().string() + "-" + std::to_string(id) + taken.extension().string());
    return own;
}

std::string logFileShown() {
    const LogState& s = logState();
    return s.path.empty() ? std::string(kLogFileName) : s.path.string();
}

void openLogFile(int argc, const char* const* argv) {
    const char* base = SDL_GetBasePath();
    openLogFile(base ? std::filesystem::path(base) : std::filesystem::path(), userFolder(), argc, argv);
}

void openLogFile(const std::filesystem::path& programFolder, const std::filesystem::path& user, int argc,
                 const char* const* argv) {
    LogState& s = logState();
    SDL_GetLogOutputFunction(&s.previousOutput, &s.previousData);
    std::filesystem::path path = programFolder / kLogFileName;
    // Only a word read as the option counts: "--name --log" names a player.
    if (argc > 2)
        if (const auto given = optionValue(argc, argv, "--log"))
            path = *given;
    s.written = 0;
    s.shown = 0;
    s.scriptsFull = false;
    s.scriptsShownFull = false;
    s.outputBehindTold = false;
    s.path.clear();
    s.taken.clear();
    std::error_code why;
    bool open = !path.empty() && openAt(s, path, why);
    // Where the first choice can't be written (an installed copy's folder
    // often can't), the log goes to the per-user folder, and the first line
    // the user sees on the output says so.
    std::string moved;
    if (!open && !path.empty()) {
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        moved = fmt::format("{} can't be written ({})", folder.string(), why.message());
    }
    if (!open && !user.empty() && user / kLogFileName != path)
        open = openAt(s, user / kLogFileName, why);
    startOutput(s);
    // Installed also without a file: SDL's own output writes standard error
    // under its log lock, where a reader that never reads would hold every
    // thread that logs.
    SDL_SetLogOutputFunction(&logToFile, s.previousData);
    if (!open) {
        if (!moved.empty())
            SDL_Log("log: %s, nor the per-user folder %s: this run keeps no log file", moved.c_str(),
                    user.empty() ? "(none)" : user.string().c_str());
        return;
    }
    if (!moved.empty())
        SDL_Log("log: %s; this run's log is %s", moved.c_str(), s.path.string().c_str());
    if (!s.taken.empty())
        SDL_Log("log: %s is another qorcore's, still running; this one's log is %s", s.taken.string().c_str(),
                s.path.string().c_str());
}

std::string outputLine(SDL_LogPriority priority, const char* message) {
    // SDL's default prefixes; the program sets none of its own.
    const char* prefix = priority == SDL_LOG_PRIORITY_WARN                                             ? "WARNING: "
                         : priority == SDL_LOG_PRIORITY_ERROR || priority == SDL_LOG_PRIORITY_CRITICAL ? "ERROR: "
                                                                                                       : "";
    return std::string(prefix) + (message ? message : "");
}

void SDLCALL logToFile(void* data, int category, SDL_LogPriority priority, const char* message) {
    LogState& s = logState();
    const std::size_t length = message ? std::strlen(message) : 0;
    const bool script = qor::loggingScriptLines();
    if (s.stream && s.written < kLogCap) {
        if (script && s.written >= kScriptLogCap) {
            if (!s.scriptsFull)
                fileLine(s, kScriptsFullLine);
            s.scriptsFull = true;
        } else {
            fileLine(s, message ? message : "");
            if (s.written >= kLogCap) {
                s.stream << kLogFullLine;
                s.stream.flush();
            }
        }
    }
    // The output before (a terminal, or a file a dedicated host's output is
    // sent to) gets as much as the file: no more than its cap a run.
    if (s.previousOutput && s.shown < kLogCap) {
        if (script && s.shown >= kScriptLogCap) {
            if (!s.scriptsShownFull)
                show(s, data, category, priority, kScriptsFullLine);
            s.scriptsShownFull = true;
            return;
        }
        s.shown += length + 1;
        show(s, data, category, priority, message ? message : "");
        if (s.shown >= kLogCap)
            show(s, data, category, priority, kConsoleFullLine);
    }
}

void closeLogFile() {
    LogState& s = logState();
    SDL_LogOutputFunction current = nullptr;
    void* data = nullptr;
    SDL_GetLogOutputFunction(&current, &data);
    if (current == &logToFile)
        SDL_SetLogOutputFunction(s.previousOutput, s.previousData);
    if (s.output)
        s.output->written(std::chrono::milliseconds(500));
    s.output.reset();
    s.stream.close();
    s.stream.clear();
    releaseLock(s);
    s.previousOutput = nullptr;
    s.previousData = nullptr;
}

} // namespace qorsdl
