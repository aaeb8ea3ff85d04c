#pragma once

#include <cstdint>

namespace qor::detail {

// The published initial values of Blowfish's expanded key.
extern const std::uint32_t kBlowfishInitP[18];
extern const std::uint32_t kBlowfishInitS[4 * 256];

} // namespace qor::detail
