#include "qorsdl/src/app/tests/app_test_support.h"

#include "qor/core/sanitizers.h"

#include <stb_image.h>

#include <fstream>
#include <sstream>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace qorsdl::test {

int runProgram(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment, const std::filesystem::path& folder,
               Network network) {
    const int child = startProgram(program, args, environment, folder, network);
    if (child < 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int startProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& environment, const std::filesystem::path& folder,
                 Network network, int output) {
    std::vector<std::string> words{program};
    // First, so that a test's last word still takes the value it meant to.
    if (network == Network::loopbackOnly && std::filesystem::path(program).filename() == "qorcore")
        words.insert(words.end(), kLoopbackWords.begin(), kLoopbackWords.end());
    words.insert(words.end(), args.begin(), args.end());
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        for (const auto& [name, value] : environment) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        if (output >= 0 && (::dup2(output, 1) < 0 || ::dup2(output, 2) < 0))
            ::_exit(126);
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return child < 0 ? -1 : static_cast<int>(child);
}

HostSettings loopbackHost(const std::string& map) {
    HostSettings s;
    s.map = map;
    s.port = 0;
    s.loopbackOnly = true;
    return s;
}

LaunchOptions loopbackLaunch(CommandLineValues& values) {
    values.loopback = true;
    LaunchOptions o;
    o.lan = false;
    o.zirv = false;
    o.hostSettings.emplace();
    o.hostSettings->port = 0;
    o.hostSettings->loopbackOnly = true;
    return o;
}

namespace {

// The programs a test starts run several times slower under the address
// sanitizer (and its test run starts many at once): a test waits that much
// longer for them, so that it fails on what they do rather than on the
// build they were made by.
int scaledLimit(int limitMs) {
    return qor::underAddressSanitizer ? 4 * limitMs : limitMs;
}

} // namespace

std::optional<int> waitProgram(int child, int limitMs) {
    limitMs = scaledLimit(limitMs);
    for (int waited = 0;; waited += 10) {
        int status = 0;
        const pid_t got = ::waitpid(child, &status, WNOHANG);
        if (got == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (got < 0)
            return -1;
        if (waited >= limitMs)
            return std::nullopt;
        ::usleep(10000);
    }
}

void killProgram(int child) {
    if (child <= 0 || waitProgram(child, 0))
        return;
    ::kill(child, SIGKILL);
    waitProgram(child, 5000);
}

std::string awaitLine(const std::filesystem::path& path, const std::string& prefix, int limitMs) {
    limitMs = scaledLimit(limitMs);
    for (int waited = 0; waited <= limitMs; waited += 20) {
        std::istringstream lines(readText(path));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(prefix, 0) == 0)
                return line;
        ::usleep(20000);
    }
    return {};
}

std::string awaitSessionAddress(const std::filesystem::path& log, const std::string& map) {
    const std::string line = awaitLine(log, "edit session: hosting ", 15000);
    const std::string prefix = "edit session: hosting " + map + " at ", suffix = " (unlisted)";
    if (line.rfind(prefix, 0) != 0 || !line.ends_with(suffix) || line.size() <= prefix.size() + suffix.size())
        return {};
    return line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t countLines(const std::string& log, const std::string& prefix) {
    std::size_t n = 0;
    for (std::size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
        n += at == 0 || log[at - 1] == '\n' ? 1 : 0;
    return n;
}

Picture readPng(const std::filesystem::path& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
    if (data) {
        p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
        stbi_image_free(data);
    }
    return p;
}

} // namespace qorsdl::test
