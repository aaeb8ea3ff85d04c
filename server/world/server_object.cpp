#include "server/world/server_object.h"

#include <algorithm>

namespace qor::server {

namespace {
constexpr std::uint32_t allClients = 0xFFFFFFFFu;
constexpr std::uint32_t seenByAll = object_class::PLAYER | object_class::IMMOBILE | object_class::CLIENT_PERSIST;
} // namespace

std::uint32_t ServerObject::mapLink() const noexcept {
    return recordLink;
}

std::uint16_t ServerObject::networkNumber() const noexcept {
    if (id > 0x7FFF)
        return 0;
    if (classes & (object_class::IMMOBILE | object_class::CLIENT_PERSIST))
        return linkId <= 0x7FFF ? static_cast<std::uint16_t>(0x8000 | linkId) : 0;
    return static_cast<std::uint16_t>(id);
}

std::uint32_t ServerObject::reportMask(std::uint32_t old) const noexcept {
    return (classes & seenByAll) ? allClients : (old | knownTo);
}

void ServerObject::markModifiersChanged() noexcept {
    modifiersDirty = reportMask(modifiersDirty);
    resendMask = -1;
}

void ServerObject::setColour(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    if (monsterData && index >= 0 && index < 6)
        monsterData->colours[static_cast<std::size_t>(index)] = {r, g, b};
    resendMask = -1;
    if (classes & seenByAll) {
        lookDirty = allClients;
    } else if ((classes & object_class::MONSTER) &&
               (subclasses & (monster_subclass::NPC | monster_subclass::FEMALE_NPC))) {
        lookDirty |= knownTo;
        lookChanged = 1;
    } else {
        lookDirty = knownTo;
        lookChanged = 0;
    }
}

void ServerObject::setStatusBits(std::uint32_t bits) noexcept {
    stateBits |= bits;
    if (bits != 0x1) {
        stateBitsDirty = reportMask(stateBitsDirty);
        resendMask = -1;
    }
}

void ServerObject::clearStatusBits(std::uint32_t bits) noexcept {
    // Bits none of which is set change nothing, and tell the clients nothing.
    if ((stateBits & bits) == 0)
        return;
    stateBits &= ~bits;
    if (bits != 0x1) {
        stateBitsDirty = reportMask(stateBitsDirty);
        resendMask = -1;
    }
}

int ServerObject::mana() const noexcept {
    if (playerData)
        return playerData->mana;
    return (classes & object_class::MONSTER) ? 1000 : 0;
}

void ServerObject::addMana(int amount) noexcept {
    if (!playerData)
        return;
    const int most = playerData->maxMana;
    playerData->mana = static_cast<std::uint16_t>(std::clamp(playerData->mana + amount, 0, most));
}

std::unique_ptr<MonsterData> copyMonsterData(const MonsterData& data) {
    return std::make_unique<MonsterData>(data);
}

} // namespace qor::server
