#include "qor/net/miniupnpc_router.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <string>

namespace qor::net {

namespace {

class MiniupnpcRouter final : public PortMappingRouter {
public:
    std::optional<RouterLookup> discover(int delayMs) override {
        int error = 0;
        UPNPDev* devices = upnpDiscover(delayMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        if (devices == nullptr)
            return std::nullopt;
        UPNPUrls urls{};
        IGDdatas data{};
        std::array<char, 64> lan{};
        const int found = UPNP_GetValidIGD(devices, &urls, &data, lan.data(), static_cast<int>(lan.size()));
        freeUPNPDevlist(devices);
        RouterLookup out;
        if (found != 0) {
            out.lanAddress = lan.data();
            out.controlUrl = urls.controlURL != nullptr ? urls.controlURL : "";
            out.serviceType = data.first.servicetype;
        }
        if (found == 1) {
            // This miniupnpc tells nothing of the outside address: ask for it
            // and find a router behind another NAT ourselves.
            std::array<char, 64> wan{};
            if (UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, wan.data()) == UPNPCOMMAND_SUCCESS) {
                out.wanAddress = wan.data();
                out.igd = isPrivateIpv4(out.wanAddress) ? 2 : 1;
            } else {
                out.igd = 3;
            }
        } else if (found != 0) {
            out.igd = found + 1; // not connected, or not a gateway
        }
        FreeUPNPUrls(&urls);
        return out;
    }

    int addPortMapping(const RouterLookup& router, std::string_view port, std::string_view internalClient,
                       std::string_view description, std::string_view protocol, std::string_view lease) override {
        const std::string p(port), client(internalClient), desc(description), proto(protocol), duration(lease);
        return UPNP_AddPortMapping(router.controlUrl.c_str(), router.serviceType.c_str(), p.c_str(), p.c_str(),
                                   client.c_str(), desc.c_str(), proto.c_str(), nullptr, duration.c_str());
    }

    int deletePortMapping(std::string_view controlUrl, std::string_view serviceType, std::string_view port,
                          std::string_view protocol) override {
        const std::string url(controlUrl), service(serviceType), p(port), proto(protocol);
        return UPNP_DeletePortMapping(url.c_str(), service.c_str(), p.c_str(), proto.c_str(), nullptr);
    }

    std::string errorText(int code) override {
        const char* text = strupnperror(code);
        return text != nullptr ? text : "";
    }
};

bool parseIpv4(std::string_view text, std::uint32_t& address) {
    address = 0;
    for (int part = 0; part < 4; ++part) {
        unsigned value = 0;
        const char* end = text.data() + text.size();
        auto [next, ec] = std::from_chars(text.data(), end, value);
        if (ec != std::errc() || next == text.data() || value > 255)
            return false;
        address = (address << 8) | value;
        text.remove_prefix(static_cast<std::size_t>(next - text.data()));
        if (part < 3) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

} // namespace

std::shared_ptr<PortMappingRouter> makeMiniupnpcRouter() {
    return std::make_shared<MiniupnpcRouter>();
}

bool isPrivateIpv4(std::string_view text) {
    std::uint32_t a = 0;
    if (!parseIpv4(text, a))
        return true;
    struct Block {
        std::uint32_t base;
        int bits;
    };
    static constexpr std::array<Block, 9> kBlocks = {{
        {0x00000000u, 8},  // "this" network
        {0x0A000000u, 8},  // private
        {0x64400000u, 10}, // shared (carrier-grade NAT)
        {0x7F000000u, 8},  // loopback
        {0xA9FE0000u, 16}, // link-local
        {0xAC100000u, 12}, // private
        {0xC0A80000u, 16}, // private
        {0xC6120000u, 15}, // benchmarking
        {0xE0000000u, 3},  // multicast and reserved
    }};
    for (const Block& b : kBlocks) {
        const std::uint32_t mask = ~0u << (32 - b.bits);
        if ((a & mask) == b.base)
            return true;
    }
    return false;
}

} // namespace qor::net
