#pragma once

// Objects a player's client is told about wherever they are (the monitored
// list), the mark every client shows on an object, and the camper alarm that
// marks players who stay in one place.

#include <cstdint>
#include <vector>

namespace qor::server {

class ServerObject;

// MSG_INTERESTING_ID: mark (1) or unmark (2) the object on a client.
std::vector<std::uint8_t> interestingIdMessage(const ServerObject& object, bool mark);

} // namespace qor::server
