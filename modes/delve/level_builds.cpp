// Levels built ahead on workers, and the level change the host's map load
// runs: the build for the way the party came in taken and written as the
// level map. The run's new state is made aside and taken only once the map
// is written, so a failed change leaves the run as it was.
#include "modes/delve/delve_director.h"
#include "modes/delve/rules_pool.h"
#include "modes/mapgen/gen_vm.h"
#include "server/world/rounding_scope.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <memory>

namespace qor::server {

namespace {

bool sameStem(const std::filesystem::path& path, std::string_view name) {
    const std::string stem = path.stem().string();
    if (stem.size() != name.size())
        return false;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(stem[i]) != lower(name[i]))
            return false;
    }
    return true;
}

template <typename Future>
bool finished(const Future& f) {
    return !f.valid() || f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

void DelveDirector::buildAhead(int depth) {
    const std::vector<int> ways = integers(*rules_, rules_->ahead, {static_cast<double>(depth), fork_ ? 1.0 : 0.0});
    for (const int choice : ways) {
        if (builds_.count({depth, choice}))
            continue;
        DelvePlan planned = plan(depth, choice);
        builds_.emplace(std::make_pair(depth, choice), std::async(std::launch::async, &DelveDirector::buildLevel,
                                                                  things_, runSeed_, std::move(planned)));
    }
}

DelveDirector::Built DelveDirector::buildLevel(const qor::things::ThingDb* things, std::uint32_t runSeed,
                                               DelvePlan plan) {
    const RoundingScope nearest(false);
    Built built;
    for (std::uint32_t attempt = 0;; ++attempt) {
        DelveLevel level = levelFor(plan.act, plan.depth, attempt * 7919u + runSeed, plan.fork ? &*plan.fork : nullptr);
        if (plan.forcedObjective)
            setObjective(level, static_cast<DelveObjective>(*plan.forcedObjective));
        if (plan.forcedBotBoss && level.room == kRoomGuardian)
            setBotBoss(level, *plan.forcedBotBoss);
        std::vector<std::string>& monsters = level.params.monsters;
        if (!monsters.empty()) {
            BorrowedRules rules;
            const std::size_t length = monsters.size();
            const std::vector<int> more =
                integers(*rules, rules->more,
                         {static_cast<double>(plan.difficulty), static_cast<double>(runSeed),
                          static_cast<double>(plan.depth), static_cast<double>(attempt), static_cast<double>(length)});
            for (const int u : more) {
                const std::size_t at = std::min<std::size_t>(length, static_cast<std::size_t>(std::max(u, 1)));
                monsters.push_back(monsters[at - 1]);
            }
        }
        qor::mapgen::ArenaSpots spots;
        try {
            const qor::map::MapFile map = qor::mapgen::buildArena(*things, level.params, &spots);
            built.images = qor::mapgen::arenaMap(map, *things);
        } catch (const qor::modes::script::GenerationFailed&) {
            throw;
        } catch (const std::exception&) {
            if (attempt >= 8)
                throw;
            continue;
        }
        built.level = std::move(level);
        built.spots = std::move(spots);
        return built;
    }
}

void DelveDirector::retireBuilds() {
    for (auto& [key, future] : builds_)
        retiring_.push_back(std::move(future));
    builds_.clear();
    std::erase_if(retiring_, [](const std::future<Built>& f) { return finished(f); });
}

std::function<bool(bool)> DelveDirector::releaseBuilds() {
    auto held = std::make_shared<std::vector<std::future<Built>>>();
    for (auto& f : retiring_)
        held->push_back(std::move(f));
    for (auto& [key, future] : builds_)
        held->push_back(std::move(future));
    retiring_.clear();
    builds_.clear();
    std::erase_if(*held, [](const std::future<Built>& f) { return finished(f); });
    return [held](bool wait) {
        if (wait) {
            held->clear();
            return false;
        }
        std::erase_if(*held, [](const std::future<Built>& f) { return finished(f); });
        return !held->empty();
    };
}

int DelveDirector::countGateVotes(const World& world) const {
    if (gateIds_.empty())
        return gateTaken_ >= 0 ? gateTaken_ : 0;
    int left = 0, right = 0;
    for (const auto& [id, object] : world.objects) {
        if (!object.playerData || object.destroyed())
            continue;
        const std::uint32_t exit = object.playerData->exitMark;
        if (exit == 0)
            continue;
        left += exit == gateIds_[0];
        right += gateIds_.size() >= 2 && exit == gateIds_[1];
    }
    if (left != right)
        return right > left ? 1 : 0;
    return gateTaken_ >= 0 ? gateTaken_ : 0;
}

int DelveDirector::chooseWayIn(int depth, const World& world) {
    double way = 0;
    rules_->call(rules_->choiceInto,
                 {static_cast<double>(depth), static_cast<double>(act_.number), static_cast<double>(act_.path.size()),
                  fork_ ? 1.0 : 0.0, static_cast<double>(gateIds_.size())},
                 std::span<double>(&way, 1));
    const int choice = checkedInt32(way);
    return choice == -3 ? countGateVotes(world) : choice;
}

bool DelveDirector::prepareLevel(const std::filesystem::path& path, World& world) {
    if (!sameStem(path, options_.levelMap))
        return false;
    const int depth = (world.flags & 0x1000u) ? world.questLevel + 1 : 1;
    changingDepth_ = depth;
    double swift = 0;
    rules_->call(rules_->swift,
                 {state_ == InRun ? 1.0 : 0.0, static_cast<double>(level_.objective), objectiveStarted_ ? 1.0 : 0.0,
                  static_cast<double>(objectiveState_), static_cast<double>(levelFrame_),
                  static_cast<double>(swiftDeadline_), static_cast<double>(depth), static_cast<double>(depth_)},
                 std::span<double>(&swift, 1));
    const int choice = chooseWayIn(depth, world);
    const DelvePlan planned = plan(depth, choice);

    // Take the level: its build when one was made for this way in, else
    // the same level made here from the run state the plan gives.
    std::optional<Built> built;
    if (auto it = builds_.find({depth, choice}); it != builds_.end()) {
        std::future<Built> future = std::move(it->second);
        builds_.erase(it);
        try {
            built = future.get();
        } catch (const DelveRuleFailed&) {
            throw;
        } catch (const qor::modes::script::GenerationFailed&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    if (!built) {
        // The plan's own run state, as if adopted, for the same level again.
        const DelveAct savedAct = act_;
        const auto savedFork = fork_;
        const std::int32_t savedChoice = lastChoice_;
        act_ = planned.act;
        fork_ = planned.fork;
        lastChoice_ = planned.lastChoice;
        DelvePlan again;
        try {
            again = plan(depth, -2);
        } catch (...) {
            act_ = savedAct;
            fork_ = savedFork;
            lastChoice_ = savedChoice;
            throw;
        }
        act_ = savedAct;
        fork_ = savedFork;
        lastChoice_ = savedChoice;
        built = buildLevel(things_, runSeed_, std::move(again));
    }
    qor::mapgen::writeMap(options_.mapsFolder, options_.levelMap, built->images);

    // The map is written: the run moves on.
    swiftGold_ = checkedInt32(swift);
    runDeepest_ = std::max(runDeepest_, depth);
    depth_ = depth;
    deepest_ = std::max(deepest_, depth);
    if (planned.fresh)
        finishedActs_.clear();
    if (planned.finished)
        finishedActs_.emplace_back(*planned.finished, planned.finishedChoice);
    act_ = planned.act;
    fork_ = planned.fork;
    lastChoice_ = planned.lastChoice;
    retireBuilds();
    level_ = std::move(built->level);
    spots_ = std::move(built->spots);
    buildAhead(depth_ + 1);
    ++levelSerial_;
    // The new level's play starts from nothing.
    levelTold_ = false;
    guardianId_ = 0;
    guardianFell_ = gatesOpen_ = false;
    guardianKeeperArmed_ = altarWatched_ = shrineWatched_ = false;
    gateIds_.clear();
    gateSignIds_.clear();
    gateTaken_ = -1;
    watchLevel();
    if (planned.fresh)
        watchers_->clearArrivals(firstInPlayGroup_);
    watchers_->clearGroup(gateGroup_);
    watchers_->clearGroup(gateSignGroup_);
    airSet_ = false;
    gatesWatched_ = -1;
    healed_.clear();
    campfireWatched_ = false;
    return true;
}

} // namespace qor::server
