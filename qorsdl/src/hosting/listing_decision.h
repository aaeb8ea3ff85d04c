#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Whether a hosted game goes on the online lobby's list, and what its
// listing's changes say in the log.
namespace qorsdl {

// The menus' online login as the listing decision reads it.
struct OnlineLogin {
    std::optional<std::string> name; // the saved login's name, when one is saved
    std::string password;
    bool skippedLogin = false;
    bool localNetworkPath = false; // the local-network path drops the saved login
};

struct ListingDecision {
    // 0 list the game, 1 not listed and `reason` says why, 2 no listing was asked for.
    std::uint8_t verdict = 2;
    std::string login;
    std::string reason;
};

// `menus` is null without the menus.
ListingDecision decideListing(const OnlineLogin* menus, bool lobbyAllowed, bool wanted);

// The one line that tells where a hosted game can be found, labelled
// ("hosting: posting to ZIRV as ann's_game, and answering LAN game lists
// (UDP port 18590)"); a game on another port than the LAN lists ask on
// says to join it by address; a host only this computer can reach says so
// in place of the LAN lists. Empty for an unknown verdict.
std::string listingText(const ListingDecision& decision, const std::string& label, std::uint16_t port,
                        bool loopbackOnly = false);

// "Port <requested> is in use on this computer ...", or none when the host
// is on the port it asked for or asked for none.
std::optional<std::string> portInUseNotice(std::uint16_t requested, std::uint16_t bound);

// Follows a listing frame by frame and gives the log lines of its changes:
// listed and off the list, and each new error text.
class ListingWatch {
public:
    std::optional<std::string> listedChange(bool listedNow);
    std::optional<std::string> errorChange(const std::string& error);
    bool listed() const { return listed_; }

private:
    bool listed_ = false;
    std::string lastError_;
};

} // namespace qorsdl
