#pragma once

// A lobby server for the tests, on the loopback address: it accepts
// connections, collects the lines each peer sends, and, when told to, answers
// the way the service does (the login's greeting, the game channel's echo,
// topics kept per channel and the game list built from them). It runs on the
// test's own thread: `pump` does one round of accepting, reading and answering.

#include "qor/lobby/lobby_settings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qor::lobby::testing {

inline constexpr std::uint32_t kLoopback = 0x7F000001;

class FakeLobbyServer {
public:
    struct Peer {
        int fd = -1;
        std::string nick;
        std::string received; // bytes after the last LF
        std::vector<std::string> lines;
        std::size_t answered = 0; // lines the automatic answers have looked at
        bool closedByPeer = false;
    };

    // Greets a finished login with a message of the day and 376.
    bool greet = true;
    // Echoes JOIN and JOINGAME as joins of the sender, and answers TOPIC, LIST and QUIT.
    bool answer = true;
    // Stops reading from peers (their bytes pile up in the socket).
    bool reading = true;

    FakeLobbyServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(kLoopback);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::fcntl(listener_, F_SETFL, ::fcntl(listener_, F_GETFL, 0) | O_NONBLOCK);
    }
    ~FakeLobbyServer() {
        for (Peer& peer : peers_)
            if (peer.fd >= 0)
                ::close(peer.fd);
        ::close(listener_);
    }
    FakeLobbyServer(const FakeLobbyServer&) = delete;
    FakeLobbyServer& operator=(const FakeLobbyServer&) = delete;

    net::Endpoint endpoint() const { return {kLoopback, port_}; }

    LobbySettings settings() const {
        LobbySettings settings;
        settings.hostName = "lobby.test";
        settings.endpoint = endpoint();
        return settings;
    }

    std::vector<Peer>& peers() { return peers_; }
    Peer& peer(std::size_t i) { return peers_.at(i); }
    std::map<std::string, std::string>& topics() { return topics_; }

    void pump() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                break;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
            Peer peer;
            peer.fd = fd;
            peers_.push_back(std::move(peer));
        }
        for (std::size_t i = 0; i < peers_.size(); ++i) {
            Peer& peer = peers_[i];
            if (peer.fd < 0 || !reading)
                continue;
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::recv(peer.fd, buffer, sizeof buffer, 0);
                if (got == 0)
                    peer.closedByPeer = true;
                if (got <= 0)
                    break;
                peer.received.append(buffer, static_cast<std::size_t>(got));
            }
            std::size_t end;
            while ((end = peer.received.find('\n')) != std::string::npos) {
                std::string line = peer.received.substr(0, end);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                peer.lines.push_back(std::move(line));
                peer.received.erase(0, end + 1);
            }
            while (peer.answered < peer.lines.size())
                autoAnswer(i, peer.lines[peer.answered++]);
        }
    }

    void send(std::size_t i, std::string_view bytes) {
        Peer& peer = peers_.at(i);
        std::size_t at = 0;
        while (at < bytes.size() && peer.fd >= 0) {
            const ssize_t sent = ::send(peer.fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent > 0)
                at += static_cast<std::size_t>(sent);
            else if (errno == EAGAIN || errno == EWOULDBLOCK)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                break;
        }
    }

    void close(std::size_t i) {
        Peer& peer = peers_.at(i);
        if (peer.fd >= 0)
            ::close(peer.fd);
        peer.fd = -1;
    }

    // Every line any peer sent, in order of peers.
    std::vector<std::string> allLines() const {
        std::vector<std::string> all;
        for (const Peer& peer : peers_)
            all.insert(all.end(), peer.lines.begin(), peer.lines.end());
        return all;
    }

private:
    static std::string word(std::string_view line, std::size_t index) {
        std::size_t start = 0;
        for (std::size_t n = 0;; ++n) {
            const std::size_t space = line.find(' ', start);
            if (n == index)
                return std::string(line.substr(start, space == std::string_view::npos ? line.npos : space - start));
            if (space == std::string_view::npos)
                return {};
            start = space + 1;
        }
    }

    void autoAnswer(std::size_t i, const std::string& line) {
        Peer& peer = peers_[i];
        const std::string command = word(line, 0);
        if (command == "NICK")
            peer.nick = word(line, 1);
        if (command == "USER" && greet)
            send(i, ":lobby.test 375 " + peer.nick + " :- lobby.test message of the day\r\n:lobby.test 372 " +
                        peer.nick + " :- welcome\r\n:lobby.test 376 " + peer.nick + " :End of /MOTD command.\r\n");
        if (!answer)
            return;
        const std::string from = ":" + peer.nick + "!user@host ";
        if (command == "JOIN") {
            send(i, from + "JOIN :" + word(line, 1) + "\r\n");
        } else if (command == "JOINGAME") {
            send(i, from + "JOINGAME " + word(line, 1) + "\r\n");
        } else if (command == "TOPIC") {
            const std::size_t colon = line.find(" :");
            topics_[word(line, 1)] = colon == std::string::npos ? std::string() : line.substr(colon + 2);
        } else if (command == "LIST") {
            std::string reply;
            for (const auto& [channel, topic] : topics_)
                reply += ":lobby.test 326 " + peer.nick + " " + channel + " 1 32 37 3 1 " + std::to_string(kLoopback) +
                         " :" + topic + "\r\n";
            reply += ":lobby.test 323 " + peer.nick + " :End of /LIST\r\n";
            send(i, reply);
        } else if (command == "QUIT") {
            close(i);
        }
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<Peer> peers_;
    std::map<std::string, std::string> topics_;
};

// Runs `step` until it returns true, for at most three seconds of real time.
template <class Step>
bool within(Step&& step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        if (step())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace qor::lobby::testing
