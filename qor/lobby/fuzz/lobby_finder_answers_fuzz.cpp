// The game finder's answers from any sender: datagrams with the nonces of its
// pings and with nonces it never sent. One record per endpoint, pings bounded.

#include "qor/lobby/game_finder.h"

#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::lobby;
    GameFinder::Options options;
    options.useLobby = false;
    options.useLan = true;
    options.lanTarget = qor::net::Endpoint{0x7F000001, 9}; // the discard port: nobody answers
    options.servers = {"127.0.0.1:9", "127.0.0.1:7"};
    GameFinder finder(std::move(options));
    finder.refresh(0, nullptr);
    finder.poll(0);
    std::vector<std::uint32_t> nonces;
    for (const auto& [nonce, ping] : finder.pending())
        nonces.push_back(nonce);
    // Each datagram: a sender byte, a nonce choice byte, a length byte, then its bytes.
    std::size_t at = 0;
    std::uint32_t now = 1;
    while (at + 3 <= size) {
        const std::uint8_t sender = data[at], choice = data[at + 1];
        std::size_t length = data[at + 2];
        at += 3;
        length = std::min(length, size - at);
        std::vector<std::uint8_t> datagram(data + at, data + at + length);
        at += length;
        // Put a known nonce where both answers carry theirs.
        if (!nonces.empty() && (choice & 1)) {
            const std::uint32_t nonce = nonces[(choice >> 1) % nonces.size()];
            for (std::size_t offset : {std::size_t{9}, std::size_t{44}})
                if (datagram.size() >= offset + 4)
                    for (int b = 0; b < 4; ++b)
                        datagram[offset + b] = static_cast<std::uint8_t>(nonce >> (8 * b));
        }
        finder.onDatagram({0x0A000000u + sender, static_cast<std::uint16_t>(18590 + (choice >> 6))}, datagram, now);
        now += choice;
        if (choice & 0x80)
            finder.poll(now);
        for (std::size_t i = 0; i < finder.games().size(); ++i)
            for (std::size_t j = i + 1; j < finder.games().size(); ++j)
                if (finder.games()[i].endpoint == finder.games()[j].endpoint)
                    std::abort();
        if (finder.pending().size() > GameFinder::kMaxPingedEndpoints + 1 ||
            finder.games().size() > GameFinder::kMaxGames)
            std::abort();
    }
    return 0;
}
