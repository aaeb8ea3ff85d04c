#include "modes/delve/delve_director.h"
#include "modes/delve/bot_boss.h"
#include "qor/core/program_log.h"

#include "modes/common/id_carry.h"
#include "modes/delve_data/delve_data.h"
#include "modes/mapgen/biomes.h"
#include "modes/mapgen/gen_vm.h"
#include "modes/records/delve_records.h"
#include "modes/script/data_text.h"
#include "server/host/game_host.h"
#include "server/world/rounding_scope.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace qor::server {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A number the script gave as a seed: cut toward zero, kept modulo 2^32
// (NaN and the infinities 0).
std::uint32_t seedFrom(double value) {
    if (!std::isfinite(value))
        return 0;
    double whole = std::fmod(std::trunc(value), 4294967296.0);
    if (whole < 0)
        whole += 4294967296.0;
    return static_cast<std::uint32_t>(whole);
}

std::uint8_t byteOrNone(std::int32_t value) {
    return value < 0 || value > 255 ? 255 : static_cast<std::uint8_t>(value);
}

} // namespace

delvemap::MapAct DelveAct::mapAct(std::int32_t gateOut) const {
    delvemap::MapAct out;
    out.biome = biome;
    for (std::size_t i = 0; i < rows.size(); ++i)
        out.rows[i] = rows[i];
    out.path = path;
    out.gateOut = byteOrNone(gateOut);
    return out;
}

std::string levelFailureLine(int depth, std::string_view reason) {
    return fmt::format("DELVE LEVEL FAILURE: depth {} not made ({}); the last map is loaded again", depth, reason);
}

DelveDirector::Hooks::~Hooks() = default;

void DelveDirector::Hooks::mapLoaded(Simulation&) {
    director_.lobbyWatched_ = false;
}

DelveDirector::DelveDirector(const qor::things::ThingDb& things, Options options)
    : things_(&things), options_(std::move(options)) {
    runSeed_ = options_.seed;
    difficulty_ = options_.difficulty;
    // A biome the generator doesn't know would fail every level later on.
    if (!options_.biome.empty() && !qor::mapgen::findBiome(options_.biome))
        throw std::invalid_argument("delve: no biome named " + options_.biome);
    rules_ = std::make_unique<DelveRules>(makeScript(
        things_, [this](qor::modes::script::ScriptedMode& mode) { addOwnerFunctions(mode); }, options_.findSource));
    (void)delveData();
}

DelveDirector::~DelveDirector() = default;

bool DelveDirector::tick(GameHost& host) {
    const bool wasOn = state_ != Lobby;
    try {
        return runFrame(host);
    } catch (const DelveRuleFailed&) {
        // The rule's own line is written where it failed.
        return (state_ != Lobby) != wasOn;
    } catch (const qor::modes::script::GenerationFailed& e) {
        qor::programLog(std::string("DELVE SCRIPT FAILURE: ") + e.what());
        return (state_ != Lobby) != wasOn;
    }
}

bool DelveDirector::runFrame(GameHost& host) {
    const RoundingScope rounding(host.options.roundTowardZero != 0);
    if (&host != startedHost_) {
        rules_->mode->start(host);
        startedHost_ = &host;
        lastFrame_ = 0xFFFFFFFFu;
    }
    if (&host != hookedHost_) {
        if (!hooks_)
            hooks_ = std::make_unique<Hooks>(*this);
        host.world().modeHooks = hooks_.get();
        host.simulation().modeHooks = hooks_.get();
        hookedHost_ = &host;
    }
    rules_->mode->tick(host, 0);
    const bool wasOn = state_ != Lobby;
    pumpBotBoss();
    World& world = host.world();
    const std::uint32_t frame = world.frame;
    const bool newFrame = frame != lastFrame_;
    lastFrame_ = frame;
    const std::string mapName = host.currentMapName();
    if (!mapNameKnown_ || mapName != mapName_) {
        mapNameKnown_ = true;
        mapName_ = mapName;
        const std::string stem = std::filesystem::path(mapName).stem().string();
        onLobbyMap_ = sameLetters(stem, options_.lobbyMap);
        onLevelMap_ = sameLetters(stem, options_.levelMap);
    }
    if (onLobbyMap_) {
        dismissBotBoss();
        if (state_ == InRun)
            endRun(host);
        if (state_ == Lobby) {
            if (builds_.find({1, -1}) == builds_.end()) {
                retireBuilds();
                buildAhead(1);
            }
            if (state_ == Lobby && newFrame) {
                watchLobby(host);
                lobbyHost_ = &host;
                lobbyFrame_ = frame;
                if (watchers_ && lobbyGroup_ >= 0 && state_ == Lobby)
                    watchers_->update(lobbyGroup_, host, frame);
            }
        }
        host.setGameName(gameName(0));
        if (newFrame) {
            tellPlayers(host);
            tellObjective(host);
        }
    } else if (onLevelMap_) {
        state_ = InRun;
        lobbyWatched_ = false;
        bool human = false;
        for (const auto& [peer, player] : host.clients)
            human = human || !isBotBoss(player.name);
        if (!human)
            host.requestMapChange(options_.lobbyMap + ".map");
        host.setGameName(gameName(depth_));
        if (newFrame) {
            playLevel(host);
            tellPlayers(host);
            tellObjective(host);
        }
    } else if (newFrame) {
        tellPlayers(host);
        tellObjective(host);
    }
    if (revokesPending_ && revokesFrame_ != frame) {
        revokesFrame_ = frame;
        double owed = 0;
        rules_->call(rules_->sendRevokes, {}, std::span<double>(&owed, 1));
        revokesPending_ = owed > 0;
    }
    if (!revokesPending_ && !firstSpellsOwed_.empty())
        grantFirstSpells(host);
    return (state_ != Lobby) != wasOn;
}

void DelveDirector::endRun(GameHost& host) {
    AccessSettings access = host.accessSettings();
    access.allowListOnly = savedAccessMode_;
    access.allowList = savedAccessList_;
    host.setAccessSettings(access);
    state_ = Lobby;
    if (watchers_)
        for (const std::int32_t zone : signZones_)
            watchers_->rearmZone(zone);
    lobbyWatched_ = false;
    fileRecord();
    unbless(host);
    ++objectiveStamp_;
    ++runIndex_;
    double seed = 0;
    rules_->call(rules_->runSeed, {static_cast<double>(options_.seed), static_cast<double>(runIndex_)},
                 std::span<double>(&seed, 1));
    runSeed_ = seedFrom(seed);
    retireBuilds();
}

void DelveDirector::stop(GameHost& host) {
    if (&host == hookedHost_) {
        if (host.world().modeHooks == hooks_.get()) {
            host.world().modeHooks = nullptr;
            host.simulation().modeHooks = nullptr;
        }
        hookedHost_ = nullptr;
    }
    if (&host == startedHost_) {
        rules_->mode->stop(host);
        startedHost_ = nullptr;
    }
}

const std::string& DelveDirector::gameName(int depth) {
    if (!gameNameCache_ || gameNameCache_->first != depth) {
        gameNameCache_.emplace(depth, gameNameFor(depth));
        ++gameNamesMade_;
    }
    return gameNameCache_->second;
}

std::string DelveDirector::gameNameFor(int depth) {
    const DelveData& data = delveData();
    if (depth <= 0)
        return data.listedLobby;
    return qor::modes::fillText(data.listedLevel, {{"depth", std::to_string(depth)}});
}

void DelveDirector::tellPlayers(GameHost& host) {
    const bool inRun = state_ == InRun && depth_ > 0;
    std::erase_if(runMapSent_, [&](const auto& entry) { return !host.clients.count(entry.first); });
    std::erase_if(recordsSent_, [&](const auto& entry) { return !host.clients.count(entry.first); });
    if (options_.records) {
        const std::uint64_t version = options_.records->version() + 1;
        std::optional<std::vector<std::vector<std::uint8_t>>> board;
        for (const auto& [peer, player] : host.clients) {
            if (!player.inGame)
                continue;
            const auto it = recordsSent_.find(peer);
            if (it != recordsSent_.end() && it->second == version)
                continue;
            if (!board) {
                std::vector<delvemap::RecordRow> rows;
                for (const DelveRecord& record : options_.records->top(delveData().boardSent)) {
                    delvemap::RecordRow row;
                    row.depth = static_cast<std::uint16_t>(std::clamp(record.depth, 0, 65535));
                    row.act = static_cast<std::uint8_t>(std::clamp(record.act, 0, 255));
                    row.date = record.date;
                    row.difficulty = record.difficulty;
                    for (const DelveRecord::Member& m : record.party)
                        row.party.push_back({m.name, m.playerClass});
                    rows.push_back(std::move(row));
                }
                board = delvemap::recordsMessages(rows, rows.size());
            }
            for (const auto& message : *board)
                host.sendExtensionMessage(peer, message);
            recordsSent_[peer] = version;
        }
    }
    if (inRun) {
        std::optional<std::vector<std::uint8_t>> map;
        for (const auto& [peer, player] : host.clients) {
            if (!player.inGame)
                continue;
            const auto it = runMapSent_.find(peer);
            if (it != runMapSent_.end() && it->second == levelSerial_)
                continue;
            if (!map) {
                delvemap::RunMap run;
                run.depth = static_cast<std::uint16_t>(std::clamp(depth_, 0, 65535));
                run.row = static_cast<std::uint8_t>((depth_ - 1) % 6);
                run.mystery = level_.mystery ? *level_.mystery : 255;
                for (const auto& [act, gate] : finishedActs_)
                    run.acts.push_back(act.mapAct(gate));
                run.current = act_.mapAct(-1);
                if (fork_)
                    run.fork.emplace((*fork_)[0].mapAct(-1), (*fork_)[1].mapAct(-1));
                map = delvemap::runMapMessage(run);
            }
            host.sendExtensionMessage(peer, *map);
            runMapSent_[peer] = levelSerial_;
        }
    } else {
        for (auto& [peer, serial] : runMapSent_)
            if (serial != 0) {
                host.sendExtensionMessage(peer, delvemap::resetMessage());
                serial = 0;
            }
    }
}

void DelveDirector::tellObjective(GameHost& host) {
    const bool toShow = state_ == InRun && level_.objective != DelveObjective::None && objectiveStarted_;
    // A player who left may come back under the same number: forget him.
    std::erase_if(objectiveSent_, [&](const auto& entry) { return !host.clients.count(entry.first); });
    std::optional<std::vector<std::uint8_t>> message;
    for (const auto& [peer, player] : host.clients) {
        if (!host.peerHasExtension(peer))
            continue;
        const auto it = objectiveSent_.find(peer);
        if (it == objectiveSent_.end() ? !toShow : it->second == objectiveStamp_)
            continue;
        if (!message) {
            delvemap::Objective bar;
            if (toShow) {
                bar.kind = static_cast<std::uint8_t>(level_.objective);
                bar.state = objectiveState_;
                bar.done = static_cast<std::uint16_t>(objectiveDone_ & 0xFFFFu);
                bar.total = static_cast<std::uint16_t>(objectiveTotal_ & 0xFFFFu);
                if (level_.objective == DelveObjective::Swift) {
                    bar.text = delveData().objSwiftShort;
                    if (objectiveState_ == 0)
                        bar.secondsLeft = static_cast<std::int16_t>(
                            swiftDeadline_ > levelFrame_
                                ? std::min<std::uint32_t>((swiftDeadline_ - levelFrame_) / 30, 32767)
                                : 0);
                } else {
                    bar.text = objectiveText_;
                }
            }
            message = delvemap::objectiveMessage(bar);
        }
        host.sendExtensionMessage(peer, *message);
        objectiveSent_[peer] = objectiveStamp_;
    }
}

void DelveDirector::remapIds(const KeyCarry* carry) {
    remapObjectIds(carry, signIds_, CarryRule::Keep);
    remapObjectIds(carry, gateIds_, CarryRule::Keep);
    remapObjectIds(carry, gateSignIds_, CarryRule::Keep);
    detail::remapIds(carry, healed_, CarryRule::Keep);
    detail::remapIds(carry, campfireOffers_, CarryRule::Keep);
    detail::remapIds(carry, blessingOffers_, CarryRule::Keep);
    detail::remapIds(carry, raisedHealth_, CarryRule::Keep);
}

namespace {

// A folder the mode may delete: a real folder holding nothing but files of
// its own map's name. A link is not followed.
bool onlyMapFiles(const std::filesystem::path& folder, std::error_code& ec) {
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)))
        return false;
    const std::string stem = folder.filename().string();
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            return false;
        if (!sameLetters(it->path().stem().string(), stem) &&
            !sameLetters(std::filesystem::path(it->path().stem()).stem().string(), stem))
            return false;
    }
    return !ec;
}

} // namespace

bool removeMapFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(folder, ec);
    if (ec)
        return false;
    if (std::filesystem::is_symlink(status))
        return std::filesystem::remove(folder, ec) && !ec;
    if (!onlyMapFiles(folder, ec))
        return false;
    return std::filesystem::remove_all(folder, ec) > 0 && !ec;
}

int DelveDirector::removeGeneratedMaps() {
    int removed = 0;
    for (const std::string* name : {&options_.levelMap, &options_.lobbyMap})
        if (removeMapFolder(options_.mapsFolder / *name))
            ++removed;
    return removed;
}

bool DelveDirector::prepareLevelGuarded(const std::filesystem::path& path, World& world) {
    // Every failure is told: the host then loads the last level again.
    try {
        return prepareLevel(path, world);
    } catch (const std::exception& e) {
        qor::programLog(levelFailureLine(changingDepth_, e.what()));
    }
    return false;
}

} // namespace qor::server
