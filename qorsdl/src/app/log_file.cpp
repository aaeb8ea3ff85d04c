#include "qorsdl/src/app/log_file.h"

#include <cstring>
#include <string>

namespace qorsdl {

LogState& logState() {
    static LogState state;
    return state;
}

void openLogFile(int argc, const char* const* argv) {
    LogState& s = logState();
    SDL_GetLogOutputFunction(&s.previousOutput, &s.previousData);
    std::filesystem::path path = kLogFileName;
    if (const char* base = SDL_GetBasePath())
        path = std::filesystem::path(base) / kLogFileName;
    if (argc > 2)
        for (int i = 1; i + 1 < argc; ++i)
            if (argv[i] && std::strcmp(argv[i], "--log") == 0)
                path = argv[i + 1] ? argv[i + 1] : "";
    s.written = 0;
    s.stream = std::ofstream(path, std::ios::out | std::ios::trunc);
    if (s.stream)
        s.stream.clear();
    else if (char* pref = SDL_GetPrefPath("zirivo", "qorsdl")) {
        path = std::filesystem::path(pref) / kLogFileName;
        SDL_free(pref);
        s.stream = std::ofstream(path, std::ios::out | std::ios::trunc);
    }
    if (s.stream) {
        s.path = path;
        SDL_SetLogOutputFunction(&logToFile, s.previousData);
    }
}

void SDLCALL logToFile(void* data, int category, SDL_LogPriority priority, const char* message) {
    LogState& s = logState();
    if (s.stream && s.written < kLogCap) {
        const std::size_t length = message ? std::strlen(message) : 0;
        s.written += length + 1;
        s.stream.write(message ? message : "", static_cast<std::streamsize>(length));
        s.stream.put('\n');
        if (s.written >= kLogCap)
            s.stream << kLogFullLine;
        s.stream.flush();
    }
    if (s.previousOutput)
        s.previousOutput(data, category, priority, message);
}

void closeLogFile() {
    LogState& s = logState();
    SDL_LogOutputFunction current = nullptr;
    void* data = nullptr;
    SDL_GetLogOutputFunction(&current, &data);
    if (current == &logToFile)
        SDL_SetLogOutputFunction(s.previousOutput, s.previousData);
    s.stream.close();
    s.stream.clear();
    s.previousOutput = nullptr;
    s.previousData = nullptr;
}

} // namespace qorsdl
