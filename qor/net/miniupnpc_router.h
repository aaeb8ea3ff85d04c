#pragma once

// The real router, through miniupnpc.

#include "qor/net/port_mapping_router.h"

#include <memory>
#include <string_view>

namespace qor::net {

std::shared_ptr<PortMappingRouter> makeMiniupnpcRouter();

// Whether an IPv4 address in dotted form is one that cannot be reached from
// the Internet (private, shared, loopback, link-local, benchmark); text that
// is not an address counts as such.
bool isPrivateIpv4(std::string_view address);

} // namespace qor::net
