#pragma once

// A standard chat server (Debian's ngircd) started for one test on a free
// loopback port: the test binds 127.0.0.1:0 and hands the listening socket to
// the server through its socket activation, so no port is guessed and nothing
// listens beyond loopback. The config, log and pid file live in a temporary
// folder of the test's own; every wait is bounded.

#include "qor/lobby/lobby_settings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace qor::lobby::testing {

class ChatServerProcess {
public:
    static constexpr const char* kServerName = "lobby.test";
    static constexpr const char* kMotd = "welcome to the test lobby";

    // The server's program, or empty when it is not installed.
    static std::string program() {
        for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
            const std::string path = std::string(dir) + "/ngircd";
            if (::access(path.c_str(), X_OK) == 0)
                return path;
        }
        return {};
    }

    // Whether a missing server must fail the test: in CI it is installed by setup.
    static bool required() {
        const char* ci = std::getenv("CI");
        return ci != nullptr && *ci != '\0' && std::string(ci) != "false" && std::string(ci) != "0";
    }

    // Starts the server with the service's password and lobby room; `error()`
    // says why when it did not come up.
    explicit ChatServerProcess(const LobbySettings& lobby = {}) {
        const std::string binary = program();
        if (binary.empty()) {
            error_ = "ngircd is not installed";
            return;
        }
        char pattern[] = "/tmp/qor-chat-server-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            error_ = "no temporary folder";
            return;
        }
        folder_ = pattern;
        // The server drops root for "nobody": its pid file must stay writable.
        ::chmod(folder_.c_str(), 0755);
        std::filesystem::create_directory(folder_ / "conf.d");
        const std::filesystem::path pid = folder_ / "ngircd.pid";
        std::ofstream(pid).flush();
        ::chmod(pid.c_str(), 0666);
        const std::filesystem::path conf = folder_ / "ngircd.conf";
        std::ofstream(conf) << "[Global]\nName = " << kServerName << "\nInfo = test lobby\nListen = 127.0.0.1\n"
                            << "Password = " << lobby.serverPassword << "\nMotdPhrase = " << kMotd
                            << "\nPidFile = " << pid.string() << "\n"
                            << "[Limits]\nMaxNickLength = 30\nMaxConnectionsIP = 0\nMaxPenaltyTime = 0\n"
                            << "[Options]\nPAM = no\nDNS = no\nIdent = no\nIncludeDir = "
                            << (folder_ / "conf.d").string() << "\n"
                            << "[Channel]\nName = #Lob_37_0\nModes = tnk " << lobby.channelKey << "\n";

        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x7F000001);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 64) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            error_ = "can't listen on loopback";
            if (listener >= 0)
                ::close(listener);
            return;
        }
        port_ = ntohs(address.sin_port);
        const std::string log = (folder_ / "ngircd.log").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // The socket goes where socket activation looks for it: fd 3.
            ::dup2(listener, 3);
            ::fcntl(3, F_SETFD, 0);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::setenv("LISTEN_FDS", "1", 1);
            ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
            const std::string confText = conf.string();
            ::execl(binary.c_str(), "ngircd", "-n", "-f", confText.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(listener);
        if (pid_ < 0) {
            error_ = "can't start ngircd";
            return;
        }
        // Up once it says so; connections made before that wait in the backlog.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (logText().find("ready.") != std::string::npos)
                return;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                error_ = "ngircd ended at start: " + logText();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        error_ = "ngircd did not come up within 5 s: " + logText();
    }

    ~ChatServerProcess() {
        stop();
        if (!folder_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(folder_, ec);
        }
    }
    ChatServerProcess(const ChatServerProcess&) = delete;
    ChatServerProcess& operator=(const ChatServerProcess&) = delete;

    bool running() const { return pid_ > 0 && error_.empty(); }
    const std::string& error() const { return error_; }
    std::uint16_t port() const { return port_; }

    // Lobby settings that reach this server.
    LobbySettings settings(LobbySettings base = {}) const {
        base.hostName = kServerName;
        base.endpoint = net::Endpoint{0x7F000001, port_};
        return base;
    }

    // Ends the server with SIGTERM, then SIGKILL if it has not gone within 3 s.
    void stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) != pid_) {
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pid_ = -1;
    }

    std::string logText() const {
        std::ifstream in(folder_ / "ngircd.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path folder_;
    std::uint16_t port_ = 0;
    pid_t pid_ = -1;
    std::string error_;
};

} // namespace qor::lobby::testing

// Starts the server for a test, skipping it where the server is not installed
// (failing instead in CI, where setup installs it).
#define QOR_START_CHAT_SERVER(var, ...)                                      \
    if (::qor::lobby::testing::ChatServerProcess::program().empty()) {       \
        if (::qor::lobby::testing::ChatServerProcess::required())            \
            FAIL() << "ngircd is not installed (scripts/setup installs it)"; \
        GTEST_SKIP() << "ngircd is not installed";                           \
    }                                                                        \
    ::qor::lobby::testing::ChatServerProcess var{__VA_ARGS__};               \
    ASSERT_TRUE(var.running()) << var.error()
