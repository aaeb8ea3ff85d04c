// A local host made from its settings: the map and the mode, the optional
// monster and sound-set tables, the message of the day, the game host's
// options, the solo character, the socket, the game host, the bridge and
// the host thread, which waits for the first pump.

#include "qorsdl/src/host/host_bridge.h"

#include "server/host/game_host.h"
#include "server/rules/shipped_seams.h"
#include "server/saves/player_sections.h"

#include "modes/registry/registry.h"
#include "modes/server/mod_log.h"
#include "modes/server/server_mode.h"

#include "qor/content/pack_registry.h"
#include "qor/content/table_patches.h"
#include "qor/core/files.h"
#include "qor/strings/text_conversion.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <random>
#include <stdexcept>

namespace qorsdl {

namespace {

// The file of that name in the folder, letter case ignored; empty when none.
std::filesystem::path findInFolder(const std::filesystem::path& folder, const char* name) {
    const std::filesystem::path found = qor::resolveIgnoringCase(folder / name);
    std::error_code ec;
    return std::filesystem::is_regular_file(found, ec) ? found : std::filesystem::path{};
}

// The most of a message of the day: what a client takes as one file
// transfer, its closing zero byte included.
constexpr std::uint64_t kMaxMessageOfTheDayBytes = (std::uint64_t{1} << 20) - 1;

// motd.txt's text; none (and a line naming the file) when it can't be read
// or is larger than a client takes.
std::optional<std::string> messageOfTheDay(const std::filesystem::path& file) {
    try {
        const std::vector<std::uint8_t> bytes = qor::readFile(file, kMaxMessageOfTheDayBytes);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        hostLog(std::string("no message of the day: ") + e.what());
        return std::nullopt;
    }
}

std::uint32_t stepMultiplierFor(int updateRate) {
    return updateRate < 30 ? 1u : static_cast<std::uint32_t>(std::min(updateRate / 30, 4));
}

// The next-extent counter of the character's file; 0 for an empty or
// unreadable one (a FIFO, or one far larger than a character file can be,
// refused unread: the host's own reading of it says why).
std::uint32_t characterExtent(const std::filesystem::path& file, bool solo) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = qor::readFile(file, qor::kMaxGameFileBytes);
    } catch (const std::exception&) {
        return 0;
    }
    if (bytes.empty())
        return 0;
    return qor::server::readNextExtent(bytes.data(), bytes.size(), solo);
}

} // namespace

LocalHost::LocalHost(const qor::things::ThingDb& things, const qor::things::ModifierDb* modifiers,
                     const qor::things::GameData& gameData, const qor::strings::StringTable* strings,
                     std::filesystem::path dataFolder, const HostSettings& settings) {
    // The world's shipped rules, before any world of this program is made.
    qor::server::installShippedSeamsOnce();

    std::filesystem::path mapPath = settings.map;
    std::error_code ec;
    if (!std::filesystem::exists(mapPath, ec))
        mapPath = dataFolder / "maps" / settings.map / (settings.map + ".map");
    // Only a mode with a server factory can be hosted.
    const qor::modes::ModeEntry* modeEntry = nullptr;
    if (!settings.mode.empty()) {
        modeEntry = qor::modes::registry().find(settings.mode);
        if (!modeEntry || !modeEntry->makeServer)
            throw std::runtime_error("no game mode " + settings.mode);
    }
    qor::server::GameHost::Options o;
    // The host's creatures and voices take the content packs' patches, as
    // the program's other tables do at start-up.
    if (const auto path = findInFolder(dataFolder, "monster.bin"); !path.empty()) {
        monsters_.emplace(
            qor::things::loadMonsterDb(path, settings.solo, qor::content::tablePatch(qor::content::kMonsterTable)));
        o.monsters = &*monsters_;
    }
    if (const auto path = findInFolder(dataFolder, "soundset.bin"); !path.empty()) {
        soundSets_.emplace(qor::things::loadSoundSetDb(path, qor::content::tablePatch(qor::content::kSoundSetTable)));
        o.soundSets = &*soundSets_;
    }
    o.gameName = settings.serverName;
    o.maxPlayers = static_cast<std::uint32_t>(std::max(settings.maxPlayers, 0));
    o.password = settings.joinPassword;
    o.gameFlags = (o.gameFlags & ~0x17F0u) | settings.gameFlags;
    for (std::size_t i = 0; i < 5; ++i) {
        o.defaultLessonLimits[i] = settings.lessonLimitsSet ? settings.lessonLimits[i] : settings.lessonLimit;
        o.defaultTimeLimits[i] = settings.timeLimitsSet ? settings.timeLimits[i] : settings.timeLimit;
    }
    if (settings.teamPlay)
        o.switches2 |= 4;
    o.modifiers = modifiers;
    o.gameData = &gameData;
    o.strings = strings;
    if (const auto path = findInFolder(dataFolder, "motd.txt"); !path.empty())
        o.messageOfTheDay = messageOfTheDay(path);
    o.motdSwitch = settings.sendMotd ? 1 : 0;
    o.mapCycleSwitch = settings.mapCycle ? 1 : 0;
    if (settings.itemRespawn)
        o.switches |= 2;
    if (settings.camperAlarm)
        o.switches |= 0x2000;
    o.lobbyListed = settings.lobbyListed;
    o.stepMultiplier = stepMultiplierFor(settings.updateRate);
    o.mapVotesSwitch = settings.mapVote;
    o.remoteEcho = settings.echoCommandOutput;
    o.solo = settings.solo;
    o.quest = settings.quest;
    // A quest hosted here keeps its players' characters: each one's save
    // goes back to him when he asks (as he quits) or is dismissed. A mode
    // whose runs keep nothing turns it off as it configures the host.
    o.characterSaving = settings.quest ? 1 : 0;
    // A quest shows its screens between stages unless a mode turns them off.
    o.questScreens = 1;
    o.roundTowardZero = settings.exactMaths ? 1 : 0;

    playerBase_ = settings.saveFolder.empty() ? dataFolder : settings.saveFolder;
    // The quest's host begins it with his own character.
    if (settings.quest && !settings.solo)
        o.characterFile = settings.characterFile;
    if (settings.solo) {
        o.saveFolder = playerBase_;
        if (!settings.characterFile.empty()) {
            o.characterFile = settings.characterFile;
        } else if (!settings.character.empty()) {
            // The name becomes a folder: nothing but a plain name may reach the path.
            if (!qor::isPlainFileName(settings.character))
                throw std::runtime_error("no save " + settings.character);
            o.characterFile = playerBase_ / "Save" / settings.character / "Player.plr";
        }
        if (!settings.character.empty())
            o.characterExtent = characterExtent(o.characterFile, true);
        // Only a plain folder name may name the save continued.
        if (!settings.continueSave.empty()) {
            if (!qor::isPlainFileName(settings.continueSave))
                throw std::runtime_error("no save " + settings.continueSave);
            o.soloSaveName = settings.continueSave;
        }
    }
    o.sysopPassword = qor::strings::toUtf16(settings.sysopPassword);
    o.mapsFolder = settings.mapsFolder.empty() ? dataFolder / "maps" : settings.mapsFolder;
    o.mapList = settings.mapList;
    if (!settings.questMaps.empty())
        o.questMaps = settings.questMaps;
    o.dataFolder = dataFolder;
    if (const auto path = findInFolder(dataFolder, "mapcycle.txt"); !path.empty())
        o.mapCycleFile = path;
    // The modes' own maps stay out of the host's map lists.
    o.claimsMapName = [](std::string_view name) { return qor::modes::registry().isModeMap(name); };
    // The packs that add object types: announced to joiners, who must have
    // the same ones; a refused joiner's line goes out with the packs' own
    // reports.
    const qor::content::PacksInUse packs = qor::content::packsInUse();
    o.packNames = packs.packNames;
    o.packsDigest = packs.digest;
    o.noticeSink = [](const std::string& line) { qor::content::report(line); };
    // Lines the game host prints outside its console reach the printed lines.
    o.logSink = [this](const std::string& line) { hostPrinted_.push_back(line); };

    if (modeEntry) {
        qor::modes::ServerContext context;
        context.things = &things;
        context.gameFolder = dataFolder;
        context.mapsFolder = o.mapsFolder;
        const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        context.seed = std::random_device{}() ^ static_cast<std::uint32_t>(now ^ (now >> 32));
        context.options = settings.modeOptions;
        context.slot = 0;
        context.webHub = settings.webHub;
        // A mode's lines come from its scripts: written on a thread of their
        // own, so that a slow reader of the output never holds the host's.
        // Each line is the mode's id and its text, so that the log says
        // which mode wrote it; the mode's own lines (its scripts' and the
        // host's about them, such as a script's errors) leave the id out.
        context.log = qor::modes::script::queuedModLog(
            [id = modeEntry->id](const std::string& line) { hostLog(id + ": " + line); });
        context.hostLog = [id = modeEntry->id](std::string_view line) { hostLog(id + ": " + std::string(line)); };
        const std::filesystem::path mods = hostModsFolder();
        if (!mods.empty())
            context.storeFolder = mods.parent_path() / "moddata";
        // A host that keeps the mods' stores keeps the built-in modes' records
        // beside them (the Tide's and the Delving's boards); the folder is
        // made here, as the records files are written into it without making
        // it. A folder that can't be made leaves them in memory. A mod (an
        // entry the mode lists mark as one) gets no records table here: its
        // scripts see qor.records as nil.
        if (!context.storeFolder.empty() && modeEntry->openRecords && !modeEntry->listFlag) {
            std::error_code made;
            std::filesystem::create_directories(context.storeFolder, made);
            context.records = modeEntry->openRecords(context.storeFolder);
        }
        std::unique_ptr<qor::modes::ServerMode> mode = modeEntry->makeServer(context);
        if (!mode)
            throw std::runtime_error("no game mode " + settings.mode);
        const std::filesystem::path first = mode->configure(o);
        if (!first.empty() && !settings.keepMap)
            mapPath = first;
        modeId_ = modeEntry->id;
        modeName_ = modeEntry->name.empty() ? modeEntry->id : modeEntry->name;
        beginRunPending_ = settings.beginRun;
        beginRunPlayers_ = std::max(settings.beginRunPlayers, 0);
        serverMode_ = mode.get();
        mode_ = std::move(mode);
    }
    if (settings.editSession) {
        // Its constructor's refusal (a stock map's name, a map that can't be
        // read) is the hosting error.
        qor::server::EditSessionDirector::Config session = *settings.editSession;
        session.strings = strings;
        editSession_ = std::make_unique<qor::server::EditSessionDirector>(things, std::move(session));
        mapPath = qor::server::setUpEditSession(*editSession_, o, settings.serverName);
    }
    mapPath = qor::resolveIgnoringCase(mapPath);
    if (!std::filesystem::is_regular_file(mapPath, ec))
        throw std::runtime_error("no map " + settings.map);

    socket_.emplace(qor::net::UdpSocket::openFrom(settings.port, settings.loopbackOnly));
    loopbackOnly_ = settings.loopbackOnly;
    portWord_ = static_cast<std::uint32_t>(settings.port) << 16 | socket_->localPort();
    if (mode_)
        mode_->boundPort(socket_->localPort());

    dataFolder_ = std::move(dataFolder);
    game_ = std::make_unique<qor::server::GameHost>(things, mapPath, std::move(o));
    if (settings.playersImmortal)
        game_->setPlayersImmortal(true);
    if (mode_)
        mode_->start(*game_);
    try {
        listMapsAtStart_ = !settings.solo && !settings.quest;
        bridge_ = std::make_unique<Bridge>(*this);
        publishStatus();

        std::lock_guard lock(startMutex_);
        thread_ = std::thread([this] { threadMain(); });
        hostThreadId_ = thread_.get_id();
    } catch (...) {
        // The game goes before the mode as the members unwind: a started
        // mode lets go of it first.
        if (mode_)
            mode_->stop(*game_);
        throw;
    }
}

} // namespace qorsdl
