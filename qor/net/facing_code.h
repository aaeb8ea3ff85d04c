#pragma once

// The eight-way facing code that objects carry in bits 4 to 6 of their state
// byte in the update stream and in MSG_COMPLEX_OBJ: the direction system's
// own, named here for the host and the client, which both build streams.

#include "qor/core/directions.h"

namespace qor::net {

using qor::facingCode;

} // namespace qor::net
