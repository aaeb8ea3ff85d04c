#include "qor/lobby/lobby_settings.h"

#include "qor/lobby/line_safety.h"
#include "qor/lobby/lobby_limits.h"

namespace qor::lobby {

std::optional<std::string> setLobbyServer(std::string_view text, LobbySettings& settings) {
    std::string_view host = text;
    std::uint16_t port = kLobbyPort;
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        const std::string_view digits = text.substr(colon + 1);
        std::uint32_t value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9' || value > 65535)
                return "the lobby server's port is not a number from 1 to 65535";
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (digits.empty() || value == 0 || value > 65535)
            return "the lobby server's port is not a number from 1 to 65535";
        port = static_cast<std::uint16_t>(value);
    }
    if (host.empty() && !text.empty())
        return "the lobby server's host name is empty";
    if (!isWordSafe(host) || host.find(':') != std::string_view::npos)
        return "the lobby server's host name holds a space, a colon or a line break";
    settings.hostName = std::string(host);
    settings.port = port;
    return std::nullopt;
}

std::vector<std::string> loginLines(std::string_view nick, std::string_view scrambledPassword,
                                    const LobbySettings& settings) {
    std::vector<std::string> lines;
    lines.reserve(5);
    lines.emplace_back("CVERS 11015 9472");
    lines.push_back("PASS " + settings.serverPassword);
    lines.push_back("NICK " + std::string(nick));
    lines.push_back("apgar " + std::string(scrambledPassword) + " 0");
    lines.push_back("USER UserName HostName " + settings.hostName + " :RealName");
    return lines;
}

std::optional<std::string> loginProblem(std::string_view nick, std::string_view password,
                                        const LobbySettings& settings) {
    if (!isNickSafe(nick) || nick.size() + 5 > kMaxCommandLine)
        return "the lobby nick cannot be sent: it is empty, too long, or holds a space, a comma or a line break";
    if (!isWordSafe(password) || password.size() + 8 > kMaxCommandLine)
        return "the lobby password cannot be sent: it is too long or holds a space or a line break";
    if (!isWordSafe(settings.serverPassword) || settings.serverPassword.size() + 5 > kMaxCommandLine)
        return "the lobby server password setting cannot be sent: it holds a space or a line break";
    if (!isWordSafe(settings.hostName) || settings.hostName.size() + 34 > kMaxCommandLine)
        return "the lobby host name setting cannot be sent: it holds a space or a line break";
    return std::nullopt;
}

} // namespace qor::lobby
