#pragma once

// What a brain acts through: the inputs and requests of one player. The
// client-backed body drives a protocol client; tests record the calls.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qor::client {
class HeadlessClient;
}

namespace qor::bot {

class BotBody {
public:
    virtual ~BotBody() = default;
    // 0 stands; 0x100 plus a direction byte walks.
    virtual void setMoveInput(int word) = 0;
    virtual void setFacing(int direction) = 0;
    virtual void setCursor(int x, int y) = 0;
    virtual void setActionHeld(bool held) = 0;
    virtual void pressRespawn() = 0;
    virtual void pressJump() = 0;
    virtual void tryAbility(int ability) = 0;
    virtual void trySpell(const std::uint32_t* spells, std::size_t count, std::uint8_t target) = 0;
    virtual void tryGet(int id) = 0;
    virtual void tryUse(int id) = 0;
    virtual void tryEquip(int id) = 0;
    virtual void sendText(std::string_view text, int flags) = 0;
    virtual void sendSocial() = 0;
    virtual void joinTeam(int team) = 0;
    virtual void sendServerCommand() = 0;
};

// Forwards every operation to a protocol client it does not own.
class ClientBody : public BotBody {
public:
    qor::client::HeadlessClient* client = nullptr;

    explicit ClientBody(qor::client::HeadlessClient* c = nullptr) : client(c) {}
    void setMoveInput(int word) override;
    void setFacing(int direction) override;
    void setCursor(int x, int y) override;
    void setActionHeld(bool held) override;
    void pressRespawn() override;
    void pressJump() override;
    void tryAbility(int ability) override;
    void trySpell(const std::uint32_t* spells, std::size_t count, std::uint8_t target) override;
    void tryGet(int id) override;
    void tryUse(int id) override;
    void tryEquip(int id) override;
    void sendText(std::string_view text, int flags) override;
    // Always gesture 2.
    void sendSocial() override;
    void joinTeam(int team) override;
    void sendServerCommand() override;
};

// Passes every operation on and notes, in a byte of its owner, whether the
// last move input asked to walk (bits 8 to 15 of the input).
class NotedBody : public BotBody {
public:
    BotBody* inner;
    std::uint8_t* note;

    NotedBody(BotBody* innerBody, std::uint8_t* moveNote) : inner(innerBody), note(moveNote) {}
    void setMoveInput(int word) override {
        inner->setMoveInput(word);
        *note = static_cast<std::uint8_t>((word >> 8) & 0xFF);
    }
    void setFacing(int direction) override { inner->setFacing(direction); }
    void setCursor(int x, int y) override { inner->setCursor(x, y); }
    void setActionHeld(bool held) override { inner->setActionHeld(held); }
    void pressRespawn() override { inner->pressRespawn(); }
    void pressJump() override { inner->pressJump(); }
    void tryAbility(int ability) override { inner->tryAbility(ability); }
    void trySpell(const std::uint32_t* spells, std::size_t count, std::uint8_t target) override {
        inner->trySpell(spells, count, target);
    }
    void tryGet(int id) override { inner->tryGet(id); }
    void tryUse(int id) override { inner->tryUse(id); }
    void tryEquip(int id) override { inner->tryEquip(id); }
    void sendText(std::string_view text, int flags) override { inner->sendText(text, flags); }
    void sendSocial() override { inner->sendSocial(); }
    void joinTeam(int team) override { inner->joinTeam(team); }
    void sendServerCommand() override { inner->sendServerCommand(); }
};

} // namespace qor::bot
