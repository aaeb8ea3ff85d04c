#pragma once

// What the world asks the local front end: whether it is busy in a way that
// must hold a save, the pause or the player. A dedicated host has none; the
// base answers "not busy" to every question.

namespace qor::server {

class HostClient {
public:
    virtual ~HostClient() = default;
    // A save must wait (a dialog or a transition is on screen).
    virtual bool saveMustWait() { return false; }
    // The front end holds the pause (a menu is open).
    virtual bool holdsPause() { return false; }
    // The player must not leave the map or be released yet.
    virtual bool playerMustStay() { return false; }
};

} // namespace qor::server
