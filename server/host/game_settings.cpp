// How the host describes its game: the 58-byte settings block the clients'
// settings windows show, the two game-settings messages every joining client
// gets, the server information discovery is answered with, the capability
// word.

#include "server/host/game_host.h"

#include "qor/net/message_codec.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cstring>

namespace qor::server {

namespace {

constexpr std::uint32_t kProtocolNumber = 66458;

std::string zeroTerminated(const std::uint8_t* bytes, std::size_t size) {
    const auto* end = std::find(bytes, bytes + size, std::uint8_t{0});
    return std::string(bytes, end);
}

// Never half a UTF-8 character.
std::string firstUpToZero(const std::string& text, std::size_t limit) {
    return cutUtf8(text.substr(0, text.find('\0')), limit);
}

} // namespace

void GameHost::buildGameSettings(bool allAllowed) {
    const World& w = world();
    std::uint16_t stored = static_cast<std::uint16_t>(settingsBlock[52] | settingsBlock[53] << 8);
    auto mode = static_cast<std::uint16_t>((w.flags & ~3u) | (options.settingsFlag ? 2u : 0u) | 1u);
    // Only a change above the low four bits replaces the stored word.
    if ((mode & 0xFFF0) != (stored & 0xFFF0)) {
        stored = mode;
        settingsBlock[52] = static_cast<std::uint8_t>(stored);
        settingsBlock[53] = static_cast<std::uint8_t>(stored >> 8);
    }
    const std::uint32_t index = modeIndexOf(stored);
    const std::uint16_t lessons = w.scoreLimits[index];
    settingsBlock[54] = static_cast<std::uint8_t>(lessons);
    settingsBlock[55] = static_cast<std::uint8_t>(lessons >> 8);
    settingsBlock[56] = w.timeLimits[index];

    const std::string name = firstUpToZero(options.gameName, 15);
    if (zeroTerminated(&settingsBlock[9], 15) != name) {
        std::fill(settingsBlock.begin() + 9, settingsBlock.begin() + 24, 0);
        std::memcpy(&settingsBlock[9], name.data(), name.size());
    }
    const std::string stem = mapPath.stem().string().substr(0, 8);
    if (zeroTerminated(&settingsBlock[0], 9) != stem) {
        std::fill(settingsBlock.begin(), settingsBlock.begin() + 9, 0);
        std::memcpy(&settingsBlock[0], stem.data(), stem.size());
    }

    std::fill(settingsBlock.begin() + 24, settingsBlock.begin() + 44, 0xFF);
    if (!allAllowed && w.thingDb) {
        for (std::uint32_t spell = 1; spell <= 136; ++spell)
            if (w.spellDisabled[spell])
                settingsBlock[24 + spell / 8] &= static_cast<std::uint8_t>(~(1u << (spell % 8)));
    }
    std::uint32_t weapons = 0xFFFFFFFF, armour = 0xFFFFFFFF;
    if (!allAllowed) {
        weapons = activeWeapons;
        armour = activeArmour;
    }
    for (int i = 0; i < 4; ++i) {
        settingsBlock[44 + i] = static_cast<std::uint8_t>(weapons >> (8 * i));
        settingsBlock[48 + i] = static_cast<std::uint8_t>(armour >> (8 * i));
    }
}

void GameHost::refreshSettings() {
    const World& w = world();
    if (listingChanged) {
        listingChanged = false;
        sendGameSettings(true);
    } else {
        if (!(w.flags & world_flag::Arena))
            return;
        if (guiSettingsDirty) {
            bool wait = false;
            for (const auto& [peer, c] : clients)
                if (!c.inGame && isLocalClient(c)) {
                    wait = true;
                    break;
                }
            if (!wait) {
                // What the hosting player's open window shows: its spell,
                // weapon and armour pages and its chat box included.
                const std::array<std::uint8_t, 58> block = guiSettingsBlock();
                if (block != guiSettingsCache) {
                    for (const auto& [peer, c] : clients)
                        if (!isLocalClient(c))
                            sendGuiSettings(peer, 1, block);
                    guiSettingsCache = block;
                }
                guiSettingsDirty = false;
            }
        }
    }
    if ((w.flags & world_flag::Arena) && w.frame >= nextSettingsRefresh) {
        buildGameSettings(false);
        nextSettingsRefresh = w.frame + 1800;
    }
}

void GameHost::sendGuiSettings(std::uint8_t peer, std::uint8_t subCode, const std::array<std::uint8_t, 58>& block) {
    qor::net::UpdateGuiGameSettings m;
    m.kind = subCode;
    std::copy(block.begin(), block.end(), m.settings.begin());
    const std::vector<std::uint8_t> bytes = qor::net::encodeToBytes(m);
    sendToPlayer(peer, bytes, false);
}

void GameHost::refreshServerInfo() {
    const World& w = world();
    const std::uint32_t listed = (options.listedMode ? *options.listedMode : w.flags) & world_flag::ModeMask;
    ServerInfoCache now;
    now.valid = true;
    now.playerLimit = static_cast<std::uint8_t>(options.solo ? options.coopPlayers + 1 : options.maxPlayers);
    now.mergedMode = (options.gameFlags & 0xE80F) | listed;
    if (access.passwordRequired)
        now.flagsByte |= 0x20;
    if (access.allowListOnly)
        now.flagsByte |= 0x10;
    now.flagsByte |= access.refusedClasses & 7;
    now.listedFlag = access.listedFlag;
    if (access.minPing)
        now.minPing = static_cast<std::uint16_t>(*access.minPing);
    if (access.maxPing)
        now.maxPing = static_cast<std::uint16_t>(*access.maxPing);
    // Nothing changed: the transport's information stays as it is.
    if (serverInfoCache.valid && serverInfoCache.playerLimit == now.playerLimit &&
        serverInfoCache.mergedMode == now.mergedMode && serverInfoCache.flagsByte == now.flagsByte &&
        serverInfoCache.listedFlag == now.listedFlag && serverInfoCache.minPing == now.minPing &&
        serverInfoCache.maxPing == now.maxPing && serverInfoCache.mapPath.native() == mapPath.native() &&
        serverInfoCache.gameName == options.gameName)
        return;
    now.mapPath = mapPath;
    now.gameName = options.gameName;
    serverInfoCache = std::move(now);

    qor::net::ServerInfo& info = transport.serverInfo;
    info.playerLimit = serverInfoCache.playerLimit;
    info.marker1 = info.marker2 = 0x0F;
    qor::net::setText(info.mapName, mapPath.stem().string().substr(0, 8), 8);
    info.access17 = static_cast<std::uint8_t>(serverInfoCache.listedFlag << 7);
    info.access18 = serverInfoCache.flagsByte;
    info.access19 = serverInfoCache.flagsByte & 0x10;
    info.gameFlags = serverInfoCache.mergedMode;
    info.minPing = serverInfoCache.minPing.value_or(0xFFFF);
    info.maxPing = serverInfoCache.maxPing.value_or(0xFFFF);
    const std::string name = firstUpToZero(options.gameName, 15);
    info.gameName.assign(name.begin(), name.end());
    info.gameName.push_back(0);
}

GameHost::ListingSummary GameHost::listingSummary() const {
    const World& w = world();
    ListingSummary s;
    s.name = firstUpToZero(options.gameName, 15);
    s.map = mapPath.stem().string();
    s.players = static_cast<std::uint32_t>(clients.size());
    s.maxPlayers = options.maxPlayers;
    // A listing mode shows its own kind of game, the real game's own bits kept.
    s.modes =
        static_cast<std::uint16_t>(options.listedMode ? (w.flags & 0xE00F) | (*options.listedMode & 0x17F0) : w.flags);
    s.access = access.allowListOnly ? 1 : access.passwordRequired ? 2 : 0;
    s.refusedClasses = access.refusedClasses & 7;
    s.minPing = access.minPing;
    s.maxPing = access.maxPing;
    s.questStage = static_cast<std::int32_t>(w.questStage);
    return s;
}

std::uint32_t GameHost::capabilities() const {
    std::uint32_t bits = 1 | options.capabilityBits;
    if (auto it = options.modeMessages.find(0xF6); it != options.modeMessages.end() && it->second)
        bits |= 8;
    if (options.systemClientNotice)
        bits |= 32;
    if (options.pickupAnyClass)
        bits |= 64;
    return bits;
}

qor::net::GameSettings GameHost::gameSettingsRecord(std::uint32_t frame, std::optional<std::uint32_t> modeFlags) const {
    const World& w = world();
    qor::net::GameSettings r;
    r.frame = frame;
    r.version = kProtocolNumber;
    r.gameFlags = (modeFlags ? *modeFlags : w.flags) & 0x7FFF0;
    r.value13 = options.switches;
    r.playerLimit = static_cast<std::uint8_t>(options.solo ? options.coopPlayers + 1 : options.maxPlayers);
    const std::uint32_t index = modeIndexOf(w.flags);
    r.lessonLimit = static_cast<std::uint8_t>(w.scoreLimits[index]);
    r.value19 = w.timeLimits[index];
    return r;
}

qor::net::GameSettings2 GameHost::gameSettings2Record() const {
    const World& w = world();
    qor::net::GameSettings2 r;
    qor::net::setText(r.gameName, firstUpToZero(options.gameName, 15), 15);
    r.settings.fill(0xFF);
    for (std::uint32_t spell = 0; spell < w.spellDisabled.size() && spell < 160; ++spell)
        if (w.spellDisabled[spell])
            r.settings[spell / 8] &= static_cast<std::uint8_t>(~(1u << (spell % 8)));
    r.value37 = activeWeapons;
    r.value41 = activeArmour;
    r.value45 = 0;
    return r;
}

} // namespace qor::server
