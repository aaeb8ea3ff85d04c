#include "modes/delve/delve_mode.h"

#include "modes/delve/client/delve_client.h"
#include "modes/delve/delve_host.h"
#include "modes/delve_data/delve_data.h"
#include "modes/records/delve_records.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include <fmt/format.h>

#include <mutex>
#include <vector>

namespace qor::modes {

namespace {

using Released = std::function<bool(bool)>;

struct ReleasedWork {
    std::mutex mutex;
    std::vector<Released> list;
};

ReleasedWork& releasedWork() {
    static ReleasedWork work;
    return work;
}

bool sameLetter(char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

} // namespace

bool isDelveMapName(std::string_view name) {
    if (name.size() <= 4)
        return false;
    constexpr std::string_view prefix = "DEL_";
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!sameLetter(name[i], prefix[i]))
            return false;
    return true;
}

unsigned removeDelveMaps(const std::filesystem::path& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> found;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (isDelveMapName(it->path().filename().string()))
            found.push_back(it->path());
    unsigned removed = 0;
    for (const auto& path : found)
        if (qor::server::removeMapFolder(path))
            ++removed;
    return removed;
}

qor::server::DelveDirector::Options delveOptions(const ServerContext& context) {
    qor::server::DelveDirector::Options o;
    o.mapsFolder = context.mapsFolder;
    context.mapNames("DEL_", o.levelMap, o.lobbyMap);
    o.seed = seedOption(context, "seed", context.seed);
    o.webHub = context.webHub;
    if (const auto biome = context.optionValue("biome"))
        o.biome = std::string(*biome);
    return o;
}

void finishReleasedWork() {
    std::vector<Released> taken;
    {
        std::lock_guard lock(releasedWork().mutex);
        taken.swap(releasedWork().list);
    }
    for (Released& wait : taken)
        wait(true);
}

std::size_t releasedWorkCount() {
    std::lock_guard lock(releasedWork().mutex);
    return releasedWork().list.size();
}

DelveMode::DelveMode(const ServerContext& context) : context_(context) {
    qor::server::DelveDirector::Options o = delveOptions(context_);
    records_ = std::dynamic_pointer_cast<qor::server::DelveRecords>(context_.records);
    o.records = records_.get();
    director_.emplace(*context_.things, std::move(o));
}

DelveMode::~DelveMode() {
    director_.reset();
}

std::filesystem::path DelveMode::configure(qor::server::GameHost::Options& options) {
    const bool conjurersOnly = toggleOn(context_, "conjurers");
    std::function<void(const qor::server::DelveDirector&)> report;
    if (context_.log)
        report = [log = context_.log](const qor::server::DelveDirector& d) {
            const qor::server::DelveData& data = qor::server::delveData();
            const std::uint8_t room = d.level().room;
            const std::string roomName = room < data.roomNames.size() ? data.roomNames[room] : std::string("?");
            std::string line = fmt::format("depth {} generated: act {}, {}, {} (deepest {})", d.depth(), d.act().number,
                                           d.act().biome, roomName, d.deepest());
            if (line.size() > 199)
                line.resize(199);
            log(line);
        };
    return qor::server::setUpDelveHost(*director_, options, conjurersOnly, std::move(report));
}

void DelveMode::tick(qor::server::GameHost& host, std::uint32_t) {
    lockChanged_ |= director_->tick(host);
}

void DelveMode::stop(qor::server::GameHost& host) {
    director_->stop(host);
}

void DelveMode::teardown() {
    std::lock_guard lock(releasedWork().mutex);
    auto& list = releasedWork().list;
    std::erase_if(list, [](Released& poll) { return !poll(false); });
    Released mine = director_->releaseBuilds();
    if (mine && mine(false))
        list.push_back(std::move(mine));
}

void DelveMode::beginRun(qor::server::GameHost& host) {
    benchLevel_ = toggleOn(context_, "benchlevel");
    if (!benchLevel_)
        return;
    qor::server::World& world = host.world();
    const qor::server::ServerObject* portal = nullptr;
    // Every object in id order: a map's own objects count too.
    for (const auto& [id, object] : world.objects)
        if (object.typeAtom && object.typeAtom->name == "GauntletExitA") {
            portal = &object;
            break;
        }
    for (const auto& [peer, player] : host.clients) {
        qor::server::ServerObject* unit = world.objectById(player.objectId);
        if (!unit)
            continue;
        if (portal)
            world.teleportObject(*unit, world.frame, portal->x + 18, portal->y + 18);
        break;
    }
}

void registerMode_delve(Registry& registry) {
    ModeEntry e;
    e.id = "delve";
    e.name = "Vadov";
    e.description = "Endless generated levels to fight through.";
    e.order = 10;
    e.minPlayers = 1;
    e.maxPlayers = 16;
    e.stockClients = true;
    e.generatedLevels = true;
    e.options = {switchOption("seed", "Seed", ModeOption::Text, "--delve-seed"),
                 switchOption("biome", "Biome", ModeOption::Text, "--delve-biome"),
                 switchOption("conjurers", "Conjurers only", ModeOption::Toggle, "--delve-conjurers"),
                 switchOption("slot", "Pool slot", ModeOption::Text, "--delve-slot"),
                 switchOption("benchlevel", "Bench a level", ModeOption::Toggle, "--delve-bench-level")};
    e.opcodes = {qor::server::delvemap::kCode};
    e.ownsMapName = isDelveMapName;
    e.switchName = "--delve";
    e.makeServer = [](const ServerContext& context) -> std::unique_ptr<ServerMode> {
        return std::make_unique<DelveMode>(context);
    };
    e.makeClient = [](qor::client::HeadlessClient& client) -> std::unique_ptr<ClientMode> {
        return std::make_unique<qor::client::DelveClient>(client);
    };
    e.removeGeneratedMaps = removeDelveMaps;
    e.atQuit = finishReleasedWork;
    e.openRecords = [](const std::filesystem::path& folder) -> std::shared_ptr<ModeRecords> {
        return std::make_shared<qor::server::DelveRecords>(folder / "delve_records.txt");
    };
    registry.add(std::move(e));
}

} // namespace qor::modes
