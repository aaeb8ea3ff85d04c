// What a hosted game is, as the server options window reads and changes it:
// its name, mode, map, limits and rules, and the window's own state, which
// travels to the other players' windows in the 58-byte settings block.

#include "server/host/game_host.h"
#include "server/host/game_rules.h"
#include "server/host/teams.h"

#include "server/world/world.h"

#include "qor/core/ascii_case.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <cstring>

namespace qor::server {

namespace {

constexpr std::size_t kGameNameBytes = 15;
constexpr std::size_t kBlockMapChars = 8;
constexpr std::size_t kSysopPasswordUnits = 10;
constexpr std::uint16_t kKeptModeBits = 0xE80F;

void putU16(std::array<std::uint8_t, 58>& block, std::size_t at, std::uint16_t value) {
    block[at] = static_cast<std::uint8_t>(value);
    block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::array<std::uint8_t, 58>& block, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        block[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void putGameName(std::array<std::uint8_t, 58>& block, std::string_view utf8) {
    std::string name = asciiText(utf8);
    name = name.substr(0, name.find('\0')).substr(0, kGameNameBytes);
    std::fill(block.begin() + 9, block.begin() + 24, 0);
    std::memcpy(&block[9], name.data(), name.size());
}

// The map name field: the first characters of an ASCII text and a zero.
void putMapName(std::array<std::uint8_t, 58>& block, std::string_view ascii) {
    const std::size_t n = std::min(ascii.size(), kBlockMapChars);
    std::memcpy(&block[0], ascii.data(), n);
    block[n] = 0;
}

std::uint32_t clampTo(std::int32_t value, std::int32_t high) {
    return static_cast<std::uint32_t>(std::clamp(value, 0, high));
}

} // namespace

std::string asciiText(std::string_view utf8) {
    const std::u16string units = qor::strings::toUtf16(utf8);
    std::string out;
    out.reserve(units.size());
    for (char16_t u : units)
        out.push_back(u > 127 ? '?' : static_cast<char>(u));
    return out;
}

std::string cutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return std::string(text);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

std::u16string sysopPasswordUnits(std::u16string password) {
    if (password.size() > kSysopPasswordUnits) {
        const char16_t last = password[kSysopPasswordUnits - 1];
        password.resize(last >= 0xD800 && last < 0xDC00 ? kSysopPasswordUnits - 1 : kSysopPasswordUnits);
    }
    return password;
}

void fillSettingsBlock(std::array<std::uint8_t, 58>& block, const SettingsWindow& window) {
    putGameName(block, window.gameName);
    putU16(block, 52, window.modeWord);
    for (std::size_t i = 0; i < 5; ++i)
        putU32(block, 24 + 4 * i, window.spells[i]);
    putU32(block, 44, window.weapons);
    putU32(block, 48, window.armor);
    if (window.lessonLimit)
        putU16(block, 54, *window.lessonLimit);
    if (window.timeLimit)
        block[56] = static_cast<std::uint8_t>(*window.timeLimit);
    block[57] = window.flagByte;
    std::string field;
    if (window.mapText) {
        const std::string text = asciiText(*window.mapText);
        const std::size_t begin = std::min(text.find_first_not_of('\t'), text.size());
        field = text.substr(begin, text.find('\t', begin) - begin);
    }
    if (field.empty())
        block[0] = 0;
    else
        putMapName(block, field);
}

GameHost::ServerSettings GameHost::serverSettings() const {
    const World& w = world();
    ServerSettings s;
    s.gameName = options.gameName;
    s.modeFlags = w.flags & world_flag::ModeMask;
    s.mapName = mapPath.stem().string();
    const ModeLimits limits = currentLimits(w.flags);
    s.lessonLimit = limits.lessons;
    s.timeLimit = limits.minutes;
    s.teamCount = static_cast<std::int32_t>(teamCount(w));
    return s;
}

void GameHost::setGameName(std::string_view name) {
    // Never half a character: the listing and the block show whole ones.
    std::string cut = cutUtf8(name, kGameNameBytes);
    if (cut.empty() || qor::equalsIgnoringCase(cut, options.gameName))
        return;
    options.gameName = std::move(cut);
    listingChanged = true;
}

void GameHost::applyServerSettings(const ServerSettings& s) {
    World& w = world();
    settingsBlock = settingsBlockCopy;
    settingsBlock[57] = 0;
    if (((s.modeFlags & (world_flag::CaptureTheFlag | world_flag::Flagball)) || s.teamPlay) &&
        !(options.lockedSwitches & 0x4))
        makeDefaultTeams(w);
    setGameName(s.gameName);
    if (s.modeFlags != 0) {
        const std::uint32_t i = modeIndex(s.modeFlags);
        w.scoreLimits[i] = static_cast<std::uint16_t>(clampTo(s.lessonLimit, 0xFFFF));
        w.timeLimits[i] = static_cast<std::uint8_t>(clampTo(s.timeLimit, 0xFF));
        w.modeWord = s.modeFlags;
    }
    listingChanged = true;

    const std::string current = mapPath.stem().string();
    // The current map by its own spelling: its folder is found on any file system.
    const bool sameMap = s.mapName.empty() || qor::equalsIgnoringCase(s.mapName, current);
    const std::string map = sameMap ? current : s.mapName;
    if (s.rules && !(s.modeFlags & world_flag::ChatMap)) {
        const std::uint32_t modes = s.modeFlags != 0 ? s.modeFlags : w.flags;
        // The map's own lines that are not switches survive the rewrite.
        const RuleSet before =
            loadRules(mapsFolder(), map, std::nullopt, kUserRules | kMapRules, modes, sim_.things, true, false);
        RuleSet saved = *s.rules;
        saved.otherLines = before.otherLines;
        writeRulesFile(mapsFolder(), map, "user.rul", saved, modes, sim_.things, w.internetGame != 0);
    }
    if (!sameMap)
        requestMapChange(map);
    else if (s.rules)
        applyActiveRules();
}

void GameHost::applySettingsEdit(const SettingsEdit& e) {
    const World& w = world();
    if (e.window)
        fillSettingsBlock(settingsBlockCopy, *e.window);
    if (e.gameName) {
        putGameName(settingsBlockCopy, *e.gameName);
        setGameName(*e.gameName);
    }
    if (e.lessonLimit) {
        guiSettingsDirty = true;
        putU16(settingsBlockCopy, 54, static_cast<std::uint16_t>(clampTo(*e.lessonLimit, 0xFFFF)));
    }
    if (e.timeLimit) {
        guiSettingsDirty = true;
        settingsBlockCopy[56] = static_cast<std::uint8_t>(clampTo(*e.timeLimit, 0xFF));
    }
    if (e.mode) {
        const auto word = static_cast<std::uint16_t>(settingsBlockCopy[52] | settingsBlockCopy[53] << 8);
        const auto mode = static_cast<std::uint16_t>((word & kKeptModeBits) | *e.mode);
        putU16(settingsBlockCopy, 52, mode);
        // The stored limits of the new mode win over an edited limit.
        const std::uint32_t i = modeIndex(mode);
        putU16(settingsBlockCopy, 54, w.scoreLimits[i]);
        settingsBlockCopy[56] = w.timeLimits[i];
        guiSettingsDirty = true;
    }
    if (e.mapName) {
        putMapName(settingsBlockCopy, asciiText(*e.mapName));
        guiSettingsDirty = true;
    }
    if (e.rules) {
        for (std::size_t i = 0; i < 5; ++i)
            putU32(settingsBlockCopy, 24 + 4 * i, e.rules->spells[i]);
        putU32(settingsBlockCopy, 44, e.rules->weapons);
        putU32(settingsBlockCopy, 48, e.rules->armor);
    }
    if (e.markChanged)
        guiSettingsDirty = true;
}

void GameHost::setPendingWindow(const SettingsWindow& window) {
    pendingWindow = window;
    guiSettingsDirty = true;
    buildGameSettings(false);
    settingsBlockCopy = settingsBlock;
}

void GameHost::updatePendingWindow(const SettingsWindow& window) {
    std::array<std::uint8_t, 58> before{}, after{};
    if (pendingWindow)
        fillSettingsBlock(before, *pendingWindow);
    fillSettingsBlock(after, window);
    if (!pendingWindow || before != after)
        guiSettingsDirty = true;
    pendingWindow = window;
}

std::array<std::uint8_t, 58> GameHost::guiSettingsBlock() const {
    if (!pendingWindow)
        return settingsBlockCopy;
    std::array<std::uint8_t, 58> block{};
    fillSettingsBlock(block, *pendingWindow);
    return block;
}

void GameHost::commitWindow(const SettingsWindow& window) {
    fillSettingsBlock(settingsBlockCopy, window);
    settingsBlock = settingsBlockCopy;
}

ModeLimits GameHost::currentLimits(std::uint32_t modeFlags) const {
    const std::uint32_t i = modeIndex(modeFlags);
    return {world().scoreLimits[i], world().timeLimits[i]};
}

ModeLimits GameHost::defaultLimits(std::uint32_t modeFlags) const {
    const std::uint32_t i = modeIndex(modeFlags);
    return {options.defaultLessonLimits[i], options.defaultTimeLimits[i]};
}

void GameHost::changeMap(std::string name, std::optional<std::uint32_t> modeFlags) {
    if (modeFlags)
        world().modeWord = *modeFlags;
    requestMapChange(std::move(name));
}

} // namespace qor::server
