#pragma once

namespace qor::modes {

// The client part of a game mode, owned by the protocol client it was made
// for. A mode client usually registers its message handler with that client
// when it is built.
class ClientMode {
public:
    virtual ~ClientMode() = default;
};

} // namespace qor::modes
