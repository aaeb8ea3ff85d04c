#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qor::modes {

// The client part of a game mode, owned by the protocol client it was made
// for. A mode client usually registers its message handler with that client
// when it is built.
class ClientMode {
public:
    virtual ~ClientMode() = default;
};

} // namespace qor::modes

namespace qor::client {

class HeadlessClient;

// Where a protocol client gets the client parts of the game modes: the modes
// hand one over, and every client made afterwards asks it. Without one a
// client has only the mode parts added to it.
class ModeClientSource {
public:
    virtual ~ModeClientSource() = default;

    struct Made {
        std::string id; // as the mode spells it
        std::unique_ptr<qor::modes::ClientMode> client;
    };

    // The ids of the modes whose client part comes with every new client, in order.
    virtual std::vector<std::string> madeAtStart() const = 0;
    // The client part of the mode with the id (letter case ignored); no id
    // when there is no such mode or it has no client part.
    virtual Made make(std::string_view id, HeadlessClient& client) const = 0;
};

inline std::atomic<const ModeClientSource*> g_modeClientSource{nullptr};

// The source must outlive every client made while it is set.
inline void setModeClientSource(const ModeClientSource* source) {
    g_modeClientSource.store(source, std::memory_order_release);
}
inline const ModeClientSource* modeClientSource() {
    return g_modeClientSource.load(std::memory_order_acquire);
}

} // namespace qor::client
