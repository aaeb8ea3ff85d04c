#include "modes/tide/tide_mode.h"

#include "modes/common/mode_options.h"
#include "modes/records/tide_records.h"
#include "modes/tide/client/tide_client.h"
#include "modes/tide/messages/tide_messages.h"
#include "modes/tide/tide_director.h"
#include "modes/tide/tide_host.h"
#include "server/host/game_host.h"
#include "server/world/world.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qor::modes {

namespace {

// A fraction as strtod reads it (no number 0).
double fractionOf(std::string_view text) {
    const std::string copy(text);
    return std::strtod(copy.c_str(), nullptr);
}

// Minutes above the least as whole seconds, held to what the field can
// take; a value at or below the least (text that is no number, infinity,
// NaN) takes the low value.
std::uint32_t secondsOf(std::string_view text, double least, std::uint32_t low) {
    const double minutes = fractionOf(text);
    if (!std::isfinite(minutes) || !(minutes > least))
        return low;
    constexpr double most = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::uint32_t>(std::min(minutes * 60.0, most));
}

// A whole number as strtol reads it, held to the range on its full value
// (one past 64 bits reads as the nearer end).
std::uint32_t countOf(std::string_view text, long long low, long long high) {
    const std::string copy(text);
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    return static_cast<std::uint32_t>(std::clamp(value, low, high));
}

} // namespace

qor::server::TideDirector::Options tideOptions(const ServerContext& context, const std::filesystem::path& mapsFolder) {
    qor::server::TideDirector::Options o;
    o.folder = mapsFolder;
    o.arenaMap = "ZUD_1";
    o.lobbyMap = "ZUD_LOB";
    context.mapNames("ZUD_", o.arenaMap, o.lobbyMap);
    o.seed = seedOption(context, "seed", context.seed);
    if (const auto biome = context.optionValue("biome"))
        o.biome = std::string(*biome);
    o.dawnSeconds = 1200;
    if (const auto minutes = context.optionValue("minutes"))
        o.dawnSeconds = secondsOf(*minutes, 0.25, 15);
    o.guardianSeconds = 0;
    if (const auto boss = context.optionValue("boss"))
        o.guardianSeconds = secondsOf(*boss, 0.1, 6);
    o.dawnWins = false;
    o.advanceDelay = 8;
    o.graceSeconds = 5;
    o.perView = 60;
    if (const auto text = context.optionValue("perView"))
        o.perView = countOf(*text, 1, 1000);
    o.maxCreatures = 240;
    if (const auto text = context.optionValue("max"))
        o.maxCreatures = countOf(*text, 1, 4000);
    o.holdPerPlayer = 0;
    if (const auto text = context.optionValue("hold"))
        o.holdPerPlayer = countOf(*text, 0, 1000);
    o.arenaRadius = 50;
    o.shrineSeconds = 60;
    o.difficulty = 0;
    if (context.log)
        o.onFailure = [log = context.log](const std::string& line) { log(line); };
    o.scriptBudget = 0;
    o.webHub = context.webHub;
    return o;
}

TideMode::TideMode(const ServerContext& context) : context_(context) {}

TideMode::~TideMode() {
    director_.reset();
}

std::filesystem::path TideMode::configure(qor::server::GameHost::Options& options) {
    qor::server::TideDirector::Options o = tideOptions(context_, options.mapsFolder);
    records_ = std::dynamic_pointer_cast<qor::server::TideRecords>(context_.records);
    o.records = records_.get();
    director_.reset();
    director_.emplace(*context_.things, std::move(o));
    lockedBefore_ = false;
    std::function<void(const qor::server::TideDirector&)> generated;
    if (context_.log)
        generated = [log = context_.log](const qor::server::TideDirector& d) {
            log("arena generated (" + d.lastBiome + ")");
        };
    return qor::server::setUpTideHost(*director_, options, std::move(generated));
}

void TideMode::tick(qor::server::GameHost& host, std::uint32_t) {
    if (!director_)
        return;
    director_->tick(host);
    // A run begun outside the frame (the console, beginRun) changes the
    // lock too: every change is told once, whoever made it.
    const bool locked = director_->phase != 0;
    lockChanged_ |= locked != lockedBefore_;
    lockedBefore_ = locked;
}

void TideMode::stop(qor::server::GameHost& host) {
    if (director_)
        director_->stop(host);
}

void TideMode::startRun(qor::server::GameHost& host) {
    director_->startRun(host);
}

void TideMode::beginRun(qor::server::GameHost& host) {
    if (director_)
        startRun(host);
}

bool TideMode::inPlay() const {
    return director_ && director_->phase == 2 && !director_->runners.empty();
}

void registerMode_tide(Registry& registry) {
    ModeEntry e;
    e.id = "tide";
    e.name = "Zavede Zire";
    e.description = "Survive an endless tide of the undead.";
    e.order = 20;
    e.minPlayers = 1;
    e.maxPlayers = 16;
    e.stockClients = true;
    e.generatedLevels = true;
    e.options = {switchOption("seed", "Seed", ModeOption::Text, "--tide-seed"),
                 switchOption("biome", "Biome", ModeOption::Text, "--tide-biome"),
                 switchOption("minutes", "Night length (minutes)", ModeOption::Text, "--tide-minutes"),
                 switchOption("boss", "Guardian comes (minutes)", ModeOption::Text, "--tide-boss"),
                 switchOption("perView", "Creatures about a player", ModeOption::Text, "--tide-per-view"),
                 switchOption("max", "Creatures in all", ModeOption::Text, "--tide-max"),
                 switchOption("hold", "Creatures held about each (bench)", ModeOption::Text, "--tide-hold")};
    e.opcodes = {qor::modes::tide::kCode};
    e.ownsMapName = qor::server::generatedMapName;
    e.switchName = "--undead-tide";
    e.makeServer = [](const ServerContext& context) -> std::unique_ptr<ServerMode> {
        return std::make_unique<TideMode>(context);
    };
    e.makeClient = [](qor::client::HeadlessClient& client) -> std::unique_ptr<ClientMode> {
        return std::make_unique<qor::client::TideClient>(client);
    };
    e.removeGeneratedMaps = [](const std::filesystem::path& folder) {
        return static_cast<unsigned>(qor::server::TideDirector::removeOldTideMaps(folder));
    };
    e.openRecords = [](const std::filesystem::path& folder) -> std::shared_ptr<ModeRecords> {
        return std::make_shared<qor::server::TideRecords>(folder / "tide_records.txt");
    };
    registry.add(std::move(e));
}

} // namespace qor::modes
