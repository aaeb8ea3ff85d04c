#include "qorsdl/src/app/host_save.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/cinematics/cinematics.h"
#include "qorsdl/src/console/console.h"

#include "qor/player/host_sections.h"
#include "qor/player/identity_sections.h"
#include "qor/player/kept_character_files.h"
#include "qor/player/player_file.h"
#include "qor/strings/text_conversion.h"

#include <SDL3/SDL_timer.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

namespace qorsdl {
namespace {

// The game flags' quest bit.
constexpr std::uint32_t kQuestGame = 0x1000;

// A file of its own for a new character in the folder of characters, named
// after him with a number as the menus number a new one; empty when none
// could be made. It is made empty at once, so that no other character's
// file is ever taken.
std::filesystem::path newCharacterFile(const std::filesystem::path& folder, const std::u16string& name) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // His name as he chose it, of the letters and digits a file name may
    // hold anywhere.
    std::string prefix;
    for (const char16_t unit : name)
        if (prefix.size() < 16 && unit < 0x80 && std::isalnum(static_cast<unsigned char>(unit)))
            prefix += static_cast<char>(unit);
    if (prefix.empty())
        prefix = "Quester";
    for (int n = 0; n < 100; ++n) {
        const std::filesystem::path candidate = folder / fmt::format("{}{:02}.plr", prefix, n);
        if (std::FILE* f = std::fopen(candidate.c_str(), "wbx")) {
            std::fclose(f);
            return candidate;
        }
    }
    return {};
}

// A save this short is no whole character unless the character it saves
// was as short when his game began: a new quest character, kept from his
// first save, plays his next quest from that short file.
constexpr std::size_t kShortestCharacter = 700;

bool cameWithShortCharacter(const LiveGame& game) {
    const std::vector<std::uint8_t>& sent = game.session->client.characterFile;
    if (sent.empty())
        return false;
    try {
        return qor::player::decipherPlayerFile(sent.data(), sent.size()).size() < kShortestCharacter;
    } catch (const std::exception&) {
        return false;
    }
}

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void keepHostSave(LiveGame& game, std::span<const std::uint8_t> bytes) {
    // A quest guest who came without a character file has one made for him
    // below; any other game without one keeps nothing.
    const bool quest = game.session && (game.session->client.world.gameFlags & kQuestGame) != 0;
    if (!game.session || (game.characterFile.empty() && !quest)) {
        logLine("save: no character file to keep the host's save in");
        return;
    }
    // What a remote host sends is checked before it may replace the file.
    std::optional<qor::player::Attrib> character;
    try {
        const qor::player::PlayerFile sent = qor::player::parsePlayerFile(bytes.data(), bytes.size());
        // An empty one would wipe the character out.
        if (sent.sections.empty())
            throw std::invalid_argument("no sections");
        if (const auto* section = sent.find(qor::player::attribSection))
            character = qor::player::readAttrib(section->data.data(), section->data.size());
    } catch (const std::exception& e) {
        logLine(fmt::format("save: the host's save isn't a character file ({})", e.what()));
        // The player hears of it too: he would quit believing his character kept.
        game.systemMessage(
            game.characterFile.empty()
                ? fmt::format("Your character was not saved: the host sent no character ({}).", e.what())
                : fmt::format("Your character was not saved: the host sent no character ({}). {} stays as "
                              "it was.",
                              e.what(), game.characterFile.filename().string()));
        return;
    }
    // The new character's file goes where the menus make one, named after
    // the name he plays under, and every later save of the game goes there.
    bool madeNew = false;
    if (game.characterFile.empty()) {
        const std::filesystem::path folder =
            (game.process.saveRoot.empty() ? game.process.gameDir : game.process.saveRoot) / "Save";
        const std::u16string name = character ? character->name : std::u16string();
        const std::filesystem::path made = newCharacterFile(folder, name);
        if (made.empty()) {
            logLine(fmt::format("save: no new character file could be made in {}", folder.string()));
            game.systemMessage(
                fmt::format("Your character was not saved: no file could be made for him in {}.", folder.string()));
            return;
        }
        game.characterFile = made;
        madeNew = true;
        logLine(fmt::format("save: a new character file for the quest's character: {}", made.string()));
    }
    const std::string path = game.characterFile.string();
    int result = qor::player::characterNotWritten;
    try {
        // A new character's save is short (little carried, nothing written
        // in his journal): his first replaces nothing, and a later one only
        // the file his game began from, as short; both are kept whole.
        const bool shortIsWhole = madeNew || (quest && cameWithShortCharacter(game));
        result = qor::player::writeCharacterFile(game.process.saveRoot / "Save", game.characterFile, bytes.data(),
                                                 bytes.size(), game.localHost != nullptr || shortIsWhole);
    } catch (const std::exception& e) {
        logLine(fmt::format("save: {}: {}", path, e.what()));
    }
    if (result != qor::player::characterWritten && madeNew) {
        // The empty file made for him goes, and the next save tries anew.
        std::error_code ignored;
        std::filesystem::remove(game.characterFile, ignored);
        game.characterFile.clear();
    }
    if (result == qor::player::characterTooShort) {
        if (game.process.console)
            game.process.console->print(game.process.randomText("Zub.c:ZubApierror"), 12);
        game.systemMessage(game.process.randomText("Zub.c:Zubapierror"));
        // The stock words name no save: these say what happened.
        logLine(fmt::format("save: the host's save of {} bytes is too short for a character file; {} stays as it was",
                            bytes.size(), path));
        game.systemMessage(
            fmt::format("Your character was not saved: the host's save was too short to be one. {} "
                        "stays as it was.",
                        std::filesystem::path(path).filename().string()));
        return;
    }
    if (result != qor::player::characterWritten) {
        logLine(fmt::format("save: unable to open {}", path));
        return;
    }
    // The header added to the host's sections names the character they
    // hold: the next start reads its class and name from there, and a
    // header of no character (a game joined from the command line knows
    // none) made a kept wizard a nameless warrior.
    if (character) {
        qor::player::FileInfo info = game.characterInfo.value_or(qor::player::FileInfo{});
        info.name = character->name;
        info.characterClass = character->characterClass;
        info.colours = character->colours;
        info.clothes = character->clothes;
        game.characterInfo = info;
    }
    // A quest's save remembers the stage reached.
    const qor::client::World& world = game.session->client.world;
    const std::uint8_t stage = (world.gameFlags & kQuestGame)
                                   ? static_cast<std::uint8_t>(std::min<std::uint16_t>(world.highestQuestStage, 255))
                                   : std::uint8_t{0};
    if (!writeKeptSave(game, game.characterFile, stage, static_cast<std::uint16_t>(world.gameFlags & 0xFFFF))) {
        logLine(fmt::format("save: unable to save {}", path));
        return;
    }
    logLine(fmt::format("save: kept the host's save in {}", path));
    const std::string saved = game.process.randomText("CharacterSaved");
    if (game.process.console)
        game.process.console->print(saved, 12);
    game.systemMessage(saved);
    if (madeNew)
        game.systemMessage(fmt::format("Your new character {} is kept in {}: the character list offers him next time.",
                                       character ? qor::strings::toUtf8(character->name) : std::string("(no name)"),
                                       path));
    // Asked for by the quit: the client leaves now, and the player is given
    // time to read that his character is safe before the program goes on.
    if (game.session->client.saveRequested) {
        game.quitSaveKeptAt = std::max<std::uint64_t>(SDL_GetTicks(), 1);
        game.quitSaveSeen = false;
        logLine(fmt::format("quit: the save is kept; the game stays on screen {} s or until a key or a click",
                            kSavedNoticeMs / 1000));
    }
}

bool readingSavedNotice(std::uint64_t keptAt, bool seen, std::uint64_t now) {
    return keptAt != 0 && !seen && now >= keptAt && now - keptAt < kSavedNoticeMs;
}

bool writeKeptSave(LiveGame& game, const std::filesystem::path& file, std::uint8_t stage, std::uint16_t flags) {
    if (!game.cinematics || !game.session)
        return false;
    const qor::client::HeadlessClient& client = game.session->client;
    qor::server::ClientSaveInfo details;
    details.chapter = stage;
    details.level = client.world.level != 0 ? client.world.level
                    : game.characterInfo    ? game.characterInfo->level
                                            : std::uint8_t{1};
    // The save's kind, kept in the spell bars' record.
    details.creatureCommand = 4;
    const std::string& map = client.mapName;
    details.mapName = map.size() > 4 ? map.substr(0, map.size() - 4) : map;
    return game.cinematics->writePlayerSections(file, details, flags);
}

bool showsHostMap(const LiveGame& game) {
    if (!game.localHost || !game.session || !game.process.mapView)
        return false;
    if (game.session->client.mapsLoaded != game.shownMapSerial)
        return false;
    const auto hostMap = game.localHost->hostMapPath();
    return hostMap && sameName(std::filesystem::path(game.process.mapName).stem().string(), hostMap->stem().string());
}

bool mapRemembersWall(const LiveGame& game, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= 256 || y >= 256 || !showsHostMap(game))
        return false;
    return game.process.mapView->drawnWalls_.test(static_cast<std::size_t>((x << 8) | y));
}

bool mapRemembersObject(const LiveGame& game, std::uint16_t id) {
    if (!showsHostMap(game))
        return false;
    // What the player's minimap shows, from memory or by the server's
    // marks: an object merely in sight has not been found.
    return game.minimap && game.minimap->knows(game.session->client.world, id) != 0;
}

} // namespace qorsdl
