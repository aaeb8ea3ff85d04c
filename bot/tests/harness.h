#pragma once

// The scenario harness of the brain tests: a view built by hand, a body that
// records every call, and frames run as a table with a fixed seed.

#include "bot/bot_body.h"
#include "bot/player_brain.h"
#include "bot/world_view.h"
#include "qor/nav/nav_map.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor::bot::test {

struct Call {
    std::string op;
    int a = 0, b = 0;
};

class RecordingBody : public BotBody {
public:
    std::vector<Call> calls;

    void setMoveInput(int word) override { calls.push_back({"move", word}); }
    void setFacing(int direction) override { calls.push_back({"facing", direction}); }
    void setCursor(int x, int y) override { calls.push_back({"cursor", x, y}); }
    void setActionHeld(bool held) override { calls.push_back({"action", held}); }
    void pressRespawn() override { calls.push_back({"respawn"}); }
    void pressJump() override { calls.push_back({"jump"}); }
    void tryAbility(int ability) override { calls.push_back({"ability", ability}); }
    void trySpell(const std::uint32_t* spells, std::size_t count, std::uint8_t target) override {
        calls.push_back({"spell", count ? static_cast<int>(spells[0]) : 0, target});
    }
    void tryGet(int id) override { calls.push_back({"get", id}); }
    void tryUse(int id) override { calls.push_back({"use", id}); }
    void tryEquip(int id) override { calls.push_back({"equip", id}); }
    void sendText(std::string_view text, int flags) override { calls.push_back({"text:" + std::string(text), flags}); }
    void sendSocial() override { calls.push_back({"social"}); }
    void joinTeam(int team) override { calls.push_back({"team", team}); }
    void sendServerCommand() override { calls.push_back({"command"}); }

    int count(const std::string& op) const {
        int n = 0;
        for (const Call& c : calls)
            n += c.op == op;
        return n;
    }
    // The last move input of the calls, or -1.
    int lastMove() const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->op == "move")
                return it->a;
        }
        return -1;
    }
};

// A view of a bot in play at (x, y) on an open map of floor.
inline WorldView playingView(float x, float y, const NavMap* nav = nullptr) {
    WorldView v;
    v.frame = 1000;
    v.playing = true;
    v.selfId = 1;
    v.hasPosition = true;
    v.position[0] = x;
    v.position[1] = y;
    v.health = v.maxHealth = 100;
    v.navMap = nav;
    return v;
}

inline NavMap openNav() {
    NavMap nav;
    nav.setCellBits(0, 0, 0, true);
    return nav;
}

// Walks the view's position one frame along the move input, `speed` units.
inline void walk(WorldView& v, int move, float speed) {
    if (!(move & 0x100))
        return;
    auto [ux, uy] = unitVector(static_cast<std::uint8_t>(move & 0xFF));
    v.position[0] += ux * speed;
    v.position[1] += uy * speed;
}

// Direction byte of a move input, signed distance to another byte.
inline int turnBetween(int a, int b) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(a - b));
}

} // namespace qor::bot::test
