#pragma once

// The Delving mode's part of the protocol client: it takes the mode's
// messages from the host and keeps what the Delving screens draw (the run
// map, the bonus objective, the records board, the campfire's and the
// altar's offers), switches the client's item class checks when told, and
// sends the player's campfire and altar choices. It draws nothing; the
// screen reads its members and calls its two choices, on the thread that
// pumps the protocol client.

#include "client/mode_client.h"
#include "modes/delve/messages/delve_messages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qor::client {

class HeadlessClient;

class DelveClient : public qor::modes::ClientMode {
public:
    // The records board keeps at most as many rows as a records file holds;
    // rows a host sends past them are dropped.
    static constexpr std::size_t kMaxRecords = 100;

    // Registers the handler of code 0xF4 with the protocol client, replacing
    // any other. The handler outlives this object harmlessly: it holds only a
    // weak reference to alive and does nothing once it is gone.
    explicit DelveClient(HeadlessClient& client);
    ~DelveClient() override;
    DelveClient(const DelveClient&) = delete;
    DelveClient& operator=(const DelveClient&) = delete;

    // The spell or blessing, when the offer holds it: its choice is sent on
    // the reliable channel and the offer emptied. Otherwise nothing.
    void chooseSpell(std::uint8_t spell);
    void chooseBlessing(std::uint8_t blessing);

    HeadlessClient& client;
    std::shared_ptr<const int> alive;
    // The run map last received; empty outside a run.
    std::optional<qor::server::delvemap::RunMap> runMap;
    // Raised by every run map and every reset received.
    std::uint32_t mapVersion = 0;
    // Low byte the spell, high byte its level now.
    std::vector<std::uint16_t> campfireOffer;
    // Low byte the blessing (0 to 7), high byte how often the player holds it.
    std::vector<std::uint16_t> altarOffer;
    qor::server::delvemap::Objective objective;
    // Raised by every objective received.
    std::uint32_t objectiveVersion = 0;
    std::vector<qor::server::delvemap::RecordRow> records;

private:
    void onMessage(std::span<const std::uint8_t> message);
    void keepRows(std::vector<qor::server::delvemap::RecordRow> rows);
    static bool choose(std::vector<std::uint16_t>& offer, std::uint8_t choice);
};

} // namespace qor::client
