#pragma once

// What the port mapper needs of a UPnP router: discovery and the router's
// answers, behind a seam so that tests can stand in for a router.

#include <optional>
#include <string>
#include <string_view>

namespace qor::net {

struct RouterLookup {
    // 1: a connected Internet gateway; 2: a gateway whose outside address is
    // itself a private one (behind another NAT); 0: none; other: not connected.
    int igd = 0;
    std::string controlUrl;
    std::string serviceType;
    std::string lanAddress; // this machine's address towards the router
    std::string wanAddress; // the router's outside address
};

class PortMappingRouter {
public:
    virtual ~PortMappingRouter() = default;
    // None when no UPnP device answered within the delay.
    virtual std::optional<RouterLookup> discover(int delayMs) = 0;
    // 0 on success, else the router's error code.
    virtual int addPortMapping(const RouterLookup& router, std::string_view port, std::string_view internalClient,
                               std::string_view description, std::string_view protocol, std::string_view lease) = 0;
    virtual int deletePortMapping(std::string_view controlUrl, std::string_view serviceType, std::string_view port,
                                  std::string_view protocol) = 0;
    // A description of an error code; empty when there is none.
    virtual std::string errorText(int code) = 0;
};

} // namespace qor::net
