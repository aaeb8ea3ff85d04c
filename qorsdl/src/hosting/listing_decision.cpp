#include "qorsdl/src/hosting/listing_decision.h"

namespace qorsdl {

namespace {
constexpr const char* kNotLoggedIn =
    "you aren't logged in to ZIRV (Online > Network), and ZIRV lists a game under its host's login";
constexpr std::uint16_t kLanGamePort = 18590;
constexpr const char* kSkipped = "you chose Skip Login, and ZIRV lists a game under its host's login";
} // namespace

ListingDecision decideListing(const OnlineLogin* menus, bool lobbyAllowed, bool wanted) {
    ListingDecision decision;
    if (menus && menus->localNetworkPath) {
        if (wanted) {
            decision.verdict = 1;
            decision.reason = kNotLoggedIn;
        }
        return decision;
    }
    if (!wanted)
        return decision;
    if (!lobbyAllowed) {
        decision.verdict = 1;
        decision.reason = "ZIRV is off here (--no-zirv)";
    } else if (menus && menus->name && !menus->name->empty()) {
        decision.verdict = 0;
        decision.login = *menus->name;
    } else {
        decision.verdict = 1;
        decision.reason = menus && menus->skippedLogin ? kSkipped : kNotLoggedIn;
    }
    return decision;
}

std::string listingText(const ListingDecision& decision, const std::string& label, std::uint16_t port,
                        bool loopbackOnly) {
    const std::string portText = "UDP port " + std::to_string(port);
    // A host on the loopback address answers no LAN game list: only this
    // computer reaches it.
    const std::string local =
        "only this computer can join it (127.0.0.1, " + portText + "), so LAN game lists won't find it";
    std::string text;
    switch (decision.verdict) {
        case 0:
            if (loopbackOnly)
                return label + ": posting to ZIRV as " + decision.login + "'s_game; " + local;
            text = label + ": posting to ZIRV as " + decision.login + "'s_game, and answering LAN game lists (" +
                   portText + ")";
            break;
        case 1:
            if (loopbackOnly)
                return label + ": not posted to ZIRV: " + decision.reason + "; " + local;
            text = label + ": LAN only (" + portText + "), not posted to ZIRV: " + decision.reason;
            break;
        case 2:
            return label + ": not listed (a local run, " + portText + ")";
        default:
            return {};
    }
    if (port != kLanGamePort)
        text += "; port 18590 was taken, so LAN game lists (which ask on 18590) won't find it: join by address";
    return text;
}

std::optional<std::string> portInUseNotice(std::uint16_t requested, std::uint16_t bound) {
    if (requested == 0 || requested == bound)
        return std::nullopt;
    return "Port " + std::to_string(requested) +
           " is in use on this computer (another game or server): this game is on port " + std::to_string(bound) + ".";
}

std::optional<std::string> ListingWatch::listedChange(bool listedNow) {
    if (listedNow == listed_)
        return std::nullopt;
    listed_ = listedNow;
    return listedNow ? "ZIRV: the game is listed (its channel made, its record posted)"
                     : "ZIRV: the game is off the list (connecting again)";
}

std::optional<std::string> ListingWatch::errorChange(const std::string& error) {
    if (error == lastError_)
        return std::nullopt;
    lastError_ = error;
    if (error.empty())
        return std::nullopt;
    return "ZIRV: the game couldn't be posted: " + error + " (trying again every 30 s)";
}

} // namespace qorsdl
