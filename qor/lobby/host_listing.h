#pragma once

#include "qor/lobby/listing_session.h"
#include "qor/lobby/lobby_connection.h"
#include "qor/lobby/lobby_settings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::lobby {

// Keeps the hosted game listed on the lobby while it runs: a connection and a
// login of its own, the game channel with the game's record as its topic, and
// a fresh attempt 30 s after anything goes wrong. Times are a 32-bit
// millisecond clock compared by signed difference, so they may wrap. Nothing
// here blocks.
class HostListing {
public:
    // An attempt that is not listed this long after it began ends as "timed out".
    static constexpr std::int32_t kRetryMs = 30000;

    HostListing(std::string nick, std::string password, std::int32_t now, std::uint32_t joinValue,
                LobbySettings settings = {});
    ~HostListing();
    HostListing(const HostListing&) = delete;
    HostListing& operator=(const HostListing&) = delete;

    // The game's current record; posted when the session is listed and the
    // text differs from what was posted last.
    void update(const std::uint8_t* bytes, std::size_t count);
    void poll(std::int32_t now);
    // Takes the game off the list and disconnects; only the first call acts.
    void close();

    bool listed() const;
    const std::string& status() const { return status_; }
    const ListingSession* session() const { return session_ ? &*session_ : nullptr; }
    std::size_t sendBufferSize() const { return sendBuffer_.size(); }

private:
    void connect(std::int32_t now);
    void flush();

    std::string nick_;
    std::string password_;
    std::uint32_t joinValue_ = 0;
    LobbySettings settings_;
    LobbyConnection connection_;
    std::optional<ListingSession> session_;
    std::vector<std::uint8_t> info_;
    std::string sendBuffer_;
    std::string status_;
    std::int32_t retryAt_ = 0;
    std::int32_t attemptAt_ = 0;
    bool closed_ = false;
    bool unsupported_ = false;
};

} // namespace qor::lobby
