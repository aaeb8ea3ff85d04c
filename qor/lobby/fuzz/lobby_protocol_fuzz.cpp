// The lobby protocol over arbitrary server bytes: whatever arrives, the state
// stays inside its bounds and no line it queues can carry a line break.

#include "qor/lobby/lobby_limits.h"
#include "qor/lobby/lobby_protocol.h"

#include <cstdlib>
#include <string_view>

namespace {

void checkLine(std::string_view line) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::lobby;
    LobbyProtocol protocol("Ann", "WaIMMsbf");
    // The first byte picks how the input is cut into reads, so that lines
    // split across reads are covered too.
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 64;
    for (std::size_t at = 0; at < size; at += step) {
        protocol.receive(data + at, std::min(step, size - at));
        if (protocol.state() == LobbyProtocol::State::LoggedIn && at % 7 == 0) {
            protocol.join("Lob_37_0");
            protocol.list(at % 2 ? 37 : -99999);
            protocol.say("hello");
        }
        if (protocol.bufferedBytes() > kMaxServerLine + 1 || protocol.users().size() > kMaxUsers ||
            protocol.pendingUserCount() > kMaxUsers || protocol.motdSize() > kMaxMotd)
            std::abort();
        for (const auto& line : protocol.takeOutgoing())
            checkLine(line);
    }
    for (const auto& event : protocol.takeEvents()) {
        if (event.games.size() > kMaxGameRows || event.channels.size() > kMaxChannelRows ||
            event.users.size() > kMaxUsers)
            std::abort();
    }
    return 0;
}
