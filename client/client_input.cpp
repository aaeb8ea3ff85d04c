#include "client/headless_client.h"

#include "qor/net/player_input.h"

#include <algorithm>
#include <exception>

namespace qor::client {

void HeadlessClient::send(std::vector<std::uint8_t> message) {
    if (messageTap)
        messageTap(true, message);
    if (!connection.queueUnreliable(message.data(), message.size()))
        note(ClientEvent::Log, "send buffer full; dropped a message");
    lastSendTime = now;
    sentSinceTick = true;
}

void HeadlessClient::sendReliable(std::vector<std::uint8_t> message) {
    if (messageTap)
        messageTap(true, message);
    if (message.size() > qor::net::ReliableChannel::kMaxPacketPayload) {
        note(ClientEvent::Log, "reliable send failed: reliable packet too big");
        return;
    }
    if (reliableWaitingBytes + message.size() > kReliableWaitingCap) {
        note(ClientEvent::Log, "reliable send failed: too much is waiting to be sent");
        return;
    }
    reliableWaitingBytes += message.size();
    reliableWaiting.push_back(std::move(message));
    feedReliable();
}

void HeadlessClient::feedReliable() {
    while (!reliableWaiting.empty()) {
        const std::vector<std::uint8_t>& next = reliableWaiting.front();
        const qor::net::ReliableChannel& channel = connection.channel;
        // Full: no unsent packet takes it and no new packet is allowed.
        const bool joins =
            !channel.packets.empty() && !channel.packets.back().sent &&
            channel.packets.back().bytes.size() - 2 + next.size() <= qor::net::ReliableChannel::kMaxPacketPayload;
        if (!joins && channel.packets.size() >= qor::net::ReliableChannel::kMaxPackets)
            return;
        try {
            connection.queueReliable(next.data(), next.size());
        } catch (const std::exception& e) {
            note(ClientEvent::Log, std::string("reliable send failed: ") + e.what());
        }
        reliableWaitingBytes -= next.size();
        reliableWaiting.pop_front();
    }
}

void HeadlessClient::setMoveInput(std::uint16_t value) {
    moveDirection = static_cast<std::uint8_t>(value);
    moving = static_cast<std::uint8_t>(value >> 8);
    autopilot = false;
}

void HeadlessClient::setCursor(int x, int y) {
    cursorX = std::clamp(x, 0, 65535);
    cursorY = std::clamp(y, 0, 65535);
    cursorSet = true;
}

std::optional<std::pair<std::int32_t, std::int32_t>> HeadlessClient::cursorPosition() const {
    if (!cursorSet)
        return std::nullopt;
    return std::pair{cursorX, cursorY};
}

void HeadlessClient::sendPlayerInput(const std::vector<std::pair<std::uint8_t, std::uint32_t>>& entries) {
    std::vector<qor::net::ControlEntry> controls;
    controls.reserve(entries.size());
    for (const auto& [code, value] : entries)
        controls.push_back({code, static_cast<std::int32_t>(value)});
    try {
        const std::vector<std::uint8_t> body = qor::net::encodePlayerInput(controls);
        std::vector<std::uint8_t> message{0x3F, static_cast<std::uint8_t>(body.size())};
        message.insert(message.end(), body.begin(), body.end());
        send(std::move(message));
    } catch (const std::exception& e) {
        note(ClientEvent::Log, std::string("player input not sent: ") + e.what());
    }
}

void HeadlessClient::sendMouse(int x, int y) {
    send({0xAC, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(y),
          static_cast<std::uint8_t>(y >> 8)});
}

void HeadlessClient::tick(std::uint32_t t) {
    now = t;
    if (state == ClientState::Downloading) {
        if (hostFrame % 30 != 0)
            send({0xBE});
        return;
    }
    if (state == ClientState::InGame) {
        bool attack = false;
        if (huntTarget)
            attack = huntStep(now);
        else if (autopilot)
            followPath(now);
        if (moving)
            facing = moveDirection;
        std::vector<std::pair<std::uint8_t, std::uint32_t>> entries;
        if (attack || actionOnce || actionHeld) {
            entries.emplace_back(6, 0);
            actionOnce = false;
        }
        if (jumpOnce) {
            entries.emplace_back(7, 0);
            jumpOnce = false;
        }
        if (moving)
            entries.emplace_back(2, 1);
        entries.emplace_back(1, facing);
        lastCode = facing;
        lastMoving = moving;
        sendPlayerInput(entries);
        if (const auto cursor = cursorPosition();
            cursor && (!lastMouseSent || cursor->first != lastMouseX || cursor->second != lastMouseY)) {
            sendMouse(cursor->first, cursor->second);
            lastMouseX = cursor->first;
            lastMouseY = cursor->second;
            lastMouseSent = true;
        }
        inputRecord.moving = moving;
        inputRecord.facing = facing;
        inputRecord.action = attack || actionHeld;
        if (lastMouseSent)
            inputRecord.cursor = std::pair{lastMouseX, lastMouseY};
        else
            inputRecord.cursor.reset();
        ++inputRecord.ticks;
    }
    if (state == ClientState::AwaitingMap || state == ClientState::InGame) {
        if (sentSinceTick) {
            sentSinceTick = false;
        } else if (now - lastSendTime > 249) {
            send({0xBE});
            sentSinceTick = false;
        }
    }
}

void HeadlessClient::pumpInput() {
    if (autopilot || huntTarget)
        return;
    const std::uint8_t code = moving ? moveDirection : facing;
    const auto cursor = cursorPosition();
    const bool mouseChanged = cursor && (!lastMouseSent || cursor->first != lastMouseX || cursor->second != lastMouseY);
    const auto sendCursor = [&] {
        sendMouse(cursor->first, cursor->second);
        lastMouseX = cursor->first;
        lastMouseY = cursor->second;
        lastMouseSent = true;
    };
    if (code == lastCode && moving == lastMoving) {
        if (mouseChanged) {
            sendCursor();
            lastInputTime = now;
        }
        return;
    }
    std::vector<std::pair<std::uint8_t, std::uint32_t>> entries;
    if (moving)
        entries.emplace_back(2, 1);
    entries.emplace_back(1, code);
    sendPlayerInput(entries);
    lastCode = code;
    lastMoving = moving;
    if (mouseChanged)
        sendCursor();
    lastInputTime = now;
}

} // namespace qor::client
