#pragma once

// What the start-up and end-to-end tests share: a fixture game folder, the
// lines logged while a test runs, running a program as a child process, and
// hosts and command lines that keep to this machine.

#include "qorsdl/src/app/launch_options.h"
#include "qorsdl/src/host/host_settings.h"

#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl::test {

// A fixture game folder written in process.
struct FixtureFolder {
    qor::testdata::TempFolder folder{"qor-app"};
    FixtureFolder() { qor::testdata::writeFixtureGame(folder.path()); }
    const std::filesystem::path& path() const { return folder.path(); }
};

// Every log line while it lives (kept behind the program's own log output).
class LogLines {
public:
    LogLines() {
        SDL_GetLogOutputFunction(&previous_, &previousData_);
        SDL_SetLogOutputFunction(&LogLines::write, this);
    }
    ~LogLines() { SDL_SetLogOutputFunction(previous_, previousData_); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    bool hasPrefix(const std::string& prefix) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    std::vector<std::string> lines;

private:
    static void SDLCALL write(void* self, int, SDL_LogPriority, const char* message) {
        static_cast<LogLines*>(self)->lines.emplace_back(message);
    }
    SDL_LogOutputFunction previous_ = nullptr;
    void* previousData_ = nullptr;
};

// The words that keep a qorcore to this machine: its host answers on
// 127.0.0.1 only and maps no port nor lists itself, its menus and browser
// search neither the local network nor the lobby.
inline const std::vector<std::string> kLoopbackWords = {"--host-loopback", "--no-lan", "--no-zirv"};

// What a qorcore started by a test may reach.
enum class Network {
    // kLoopbackWords go before the test's own words.
    loopbackOnly,
    // The test's own words alone, for a test of what those words change.
    // Inside the suite's private network namespace a real interface has no
    // route: such a test fails there loudly rather than reaching a network.
    realInterfaces,
};

// Runs a program to its end in `folder` with extra environment variables
// (an empty value unsets one); its exit status, or -1 when it did not exit.
// A qorcore gets kLoopbackWords first unless `network` says otherwise, so a
// test that forgets them still hosts, joins and searches on loopback only.
int runProgram(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment = {}, const std::filesystem::path& folder = {},
               Network network = Network::loopbackOnly);

// The same without waiting: the child's process id (-1 when it can't start).
// The child takes SIGINT and SIGTERM as a terminal would give them. Its
// standard output and error go to `output` when that is a descriptor (a
// pipe's end), else to the test's own.
int startProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& environment = {}, const std::filesystem::path& folder = {},
                 Network network = Network::loopbackOnly, int output = -1);

// A game a test hosts in process: `map` on a free port of 127.0.0.1 only.
HostSettings loopbackHost(const std::string& map);
// Launch options for a game a test hosts in process through the start-up
// (startHosting), kept to this machine as kLoopbackWords keep a qorcore: the
// host on a free port of 127.0.0.1 only, no port mapping, no listing, no
// search of the local network or the lobby. Sets `values` as the command line
// would.
LaunchOptions loopbackLaunch(CommandLineValues& values);
// Waits at most `limitMs` for the child: its exit status, -1 when it ended
// otherwise, or none when it is still running.
std::optional<int> waitProgram(int child, int limitMs);
// Kills a child that is still running and reaps it.
void killProgram(int child);

std::string readText(const std::filesystem::path& path);
// How many lines of a log begin with `prefix`.
std::size_t countLines(const std::string& log, const std::string& prefix);

// A PNG file's pixels (empty when it can't be read).
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::array<std::uint8_t, 3> at(int x, int y) const {
        const auto* p =
            rgba.data() +
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
        return {p[0], p[1], p[2]};
    }
};
Picture readPng(const std::filesystem::path& path);

// Reads the file until a line starting with `prefix` appears, for at most
// `limitMs`: the line, or empty.
std::string awaitLine(const std::filesystem::path& path, const std::string& prefix, int limitMs);

// Waits (15 s at most) for an unlisted edit session host's log to say it
// hosts the map `map` ("edit session: hosting MAP at ADDRESS (unlisted)"):
// the address, or empty when no such line came.
std::string awaitSessionAddress(const std::filesystem::path& log, const std::string& map = "ed_estat");

} // namespace qorsdl::test
