#pragma once

// What the movement smoothing and prediction read of the protocol client once
// a frame, gathered in one value so that both can be driven by a script as
// well as by a live client.

#include <cstdint>
#include <map>

namespace qor::bot {
class NavMap;
}
namespace qor::client {
class HeadlessClient;
struct Drawable;
} // namespace qor::client

namespace qorsdl {

struct ClientFrame {
    std::uint16_t localId = 0;
    bool inGame = false;
    // Counts every applied position update.
    std::uint32_t updateCounter = 0;
    std::uint32_t serverFrame = 0;
    double frameFraction = 0; // sub-step over sub-steps, 0 for a whole frame
    std::uint32_t updatesPerFrame = 1;
    // The local player's position as the client holds it.
    bool viewKnown = false;
    std::int32_t viewX = 0, viewY = 0;
    // The local player's record exists and marks it neither dead nor an
    // observer.
    bool playerInPlay = false;
    // The local player's object flags (prediction stops under 0x12000028).
    std::uint32_t playerFlags = 0;
    // Inputs sent so far and the last of them.
    std::uint32_t inputsSent = 0;
    std::uint8_t moving = 0;
    std::uint8_t direction = 0; // 256 a turn
    std::uint8_t hold = 0;
    bool targetValid = false;
    std::int32_t targetX = 0, targetY = 0;
    // The replica's objects by id; null for none.
    const std::map<std::uint16_t, qor::client::Drawable>* objects = nullptr;
    const qor::bot::NavMap* navMap = nullptr;

    const qor::client::Drawable* find(std::uint16_t id) const;
};

// The frame's view of a live client.
ClientFrame readClient(const qor::client::HeadlessClient& client);

} // namespace qorsdl
