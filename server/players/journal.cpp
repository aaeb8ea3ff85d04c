#include "server/players/journal.h"

#include "server/world/world.h"

#include "qor/net/game_messages.h"

#include <algorithm>

namespace qor::server {

namespace {
constexpr std::size_t longestName = 63;
}

std::vector<std::uint8_t> journalMessage(std::uint8_t operation, std::string_view name, std::uint16_t kind) {
    net::JournalMsg m{};
    m.operation = operation;
    net::setText(m.key, name, longestName);
    m.kind = kind;
    return net::encodeToBytes(m);
}

bool World::journalAdd(ServerObject& player, std::string_view name, std::uint16_t kind) {
    if (!player.playerData)
        return false;
    name = name.substr(0, std::min(name.find('\0'), longestName));
    auto& journal = player.playerData->journal;
    journal.insert(journal.begin(), JournalEntry{std::string(name), kind});
    queueMessage(journalMessage(1, name, kind), 1, player.id);
    return true;
}

void World::journalRemove(ServerObject& player, std::uint16_t kindMask) {
    if (!player.playerData)
        return;
    // Every player's client is told, as of an added entry: a client that is
    // not told keeps showing what the host removed.
    auto& journal = player.playerData->journal;
    for (auto it = journal.begin(); it != journal.end();) {
        if (!(it->kind & kindMask)) {
            ++it;
            continue;
        }
        queueMessage(journalMessage(2, it->name, 0), 1, player.id);
        it = journal.erase(it);
    }
}

} // namespace qor::server
