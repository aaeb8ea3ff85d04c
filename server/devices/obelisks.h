#pragma once

// Mana obelisks feed the players near them and recharge their staffs.

#include <cstdint>

namespace qor::server {

class ServerObject;
struct Fight;

void obeliskUpdate(Fight& ctx, ServerObject& obelisk);
// Charge percent a wielded weapon gains per frame at an obelisk.
std::int32_t replenishRate(Fight& ctx, const ServerObject* weapon);

} // namespace qor::server
