// Who may join a hosted game: the join password, the allow and ban lists,
// the ping and class limits and the player limit, as the server options
// window reads and changes them, and the transport's admission record the
// join handshake applies them from.

#include "server/host/game_host.h"

#include "server/world/player_data.h"
#include "server/world/world.h"

#include "qor/strings/text_conversion.h"

#include <algorithm>

namespace qor::server {

namespace {

constexpr std::size_t kPasswordBytes = 9;
constexpr std::int32_t kPlayerCap = 32;

std::optional<std::uint16_t> pingLimit(const std::optional<std::int32_t>& ms) {
    if (!ms)
        return std::nullopt;
    return static_cast<std::uint16_t>(*ms);
}

} // namespace

GameHost::AccessSettings GameHost::accessSettings() const {
    AccessSettings a = access;
    a.playerLimit = static_cast<std::int32_t>(options.maxPlayers);
    a.sysopPassword = qor::strings::toUtf8(options.sysopPassword);
    return a;
}

void GameHost::setAccessSettings(const AccessSettings& a) {
    access.allowListOnly = a.allowListOnly;
    access.passwordRequired = a.passwordRequired;
    access.password = cutUtf8(a.password, kPasswordBytes);
    access.minPing = a.minPing;
    access.maxPing = a.maxPing;
    access.listedFlag = a.listedFlag;
    access.refusedClasses = a.refusedClasses & 0x7;
    access.allowList = a.allowList;

    const std::int32_t cap = options.solo && options.coopPlayers > 0 ? options.coopPlayers + 1 : kPlayerCap;
    const std::int32_t limit = a.playerLimit < 1 ? 1 : std::min(a.playerLimit, cap);
    if (static_cast<std::uint32_t>(limit) != options.maxPlayers) {
        options.maxPlayers = static_cast<std::uint32_t>(limit);
        listingChanged = true;
    }
    options.sysopPassword = sysopPasswordUnits(qor::strings::toUtf16(a.sysopPassword));
    accessChanged();
}

void GameHost::accessChanged() {
    transport.allowListOnly = access.allowListOnly != 0;
    transport.allowList.clear();
    for (const std::string& name : access.allowList)
        transport.allowList.push_back(qor::strings::toUtf16(name));
    transport.banList.clear();
    for (const Ban& ban : banList) {
        qor::net::HostTransport::BanEntry entry;
        entry.name = ban.name;
        // The transport counts 0 as "for good"; a running ban keeps its end.
        entry.expiry = ban.expiry == -1 ? 0 : ban.expiry;
        transport.banList.push_back(std::move(entry));
    }
    transport.classMask = access.refusedClasses & 0x7;
    // The password box decides, as the listing and the server information
    // say: a password typed and then unticked asks nobody.
    const bool asked = access.passwordRequired != 0;
    transport.widePassword = asked ? qor::strings::toUtf16(access.password) : std::u16string();
    transport.widePasswordSet = asked;
    const std::optional<std::uint16_t> minPing = pingLimit(access.minPing), maxPing = pingLimit(access.maxPing);
    transport.minPingOn = minPing.has_value();
    transport.minPing = minPing.value_or(0);
    transport.maxPingOn = maxPing.has_value();
    transport.maxPing = maxPing.value_or(0);
    std::int32_t limit = static_cast<std::int32_t>(options.maxPlayers);
    if (options.solo)
        limit = std::min(std::max(limit, 1), options.coopPlayers + 1);
    transport.setMaxPeers(limit);
    refreshServerInfo();
}

std::vector<GameHost::BanEntry> GameHost::banListView() const {
    std::vector<BanEntry> rows;
    rows.reserve(banList.size());
    for (const Ban& ban : banList)
        rows.push_back({qor::strings::toUtf8(ban.name), ban.expiry != -1});
    return rows;
}

void GameHost::addAccessEntry(std::string_view name, bool toAllowList) {
    if (name.empty())
        return;
    if (toAllowList) {
        access.allowList.emplace_back(name);
        accessChanged();
    } else {
        banName(qor::strings::toUtf16(name));
    }
}

void GameHost::removeAccessEntry(std::uint64_t index, bool fromAllowList) {
    if (fromAllowList) {
        if (index < access.allowList.size())
            access.allowList.erase(access.allowList.begin() + static_cast<std::ptrdiff_t>(index));
    } else if (index < banList.size()) {
        banList.erase(banList.begin() + static_cast<std::ptrdiff_t>(index));
    }
    accessChanged();
}

bool GameHost::removeFromGame(HostedPlayer& player) {
    World& w = world();
    if (w.flags & world_flag::Quest) {
        ServerObject* unit = w.objectById(player.objectId);
        if (unit && unit->playerData) {
            Fight ctx = fight();
            dismissPlayer(ctx, *unit);
            dropPendingPlayers();
        }
        return false;
    }
    disconnectClient(player.peer, 4);
    return true;
}

void GameHost::kickPlayers(const std::vector<std::string>& names, bool ban, std::uint32_t keptPlayer) {
    for (const std::string& name : names) {
        HostedPlayer* player = findPlayerByName(name);
        if (!player || (keptPlayer != 0 && player->objectId == keptPlayer))
            continue;
        if (ban) {
            // The name as the player joined with it, as the transport compares it.
            const std::u16string banned = qor::net::textOf(player->accepted.playerName).substr(0, 25);
            auto it = std::find_if(banList.begin(), banList.end(), [&](const Ban& b) { return b.name == banned; });
            if (it != banList.end())
                it->expiry = -1;
            else
                banList.push_back({banned, -1});
        }
        removeFromGame(*player);
    }
    accessChanged();
}

} // namespace qor::server
