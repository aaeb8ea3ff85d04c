// The map-script builtins the party takes over: a campaign's scripts act on
// "the host" (GetHost), and in a party the same calls must act on every
// member. A takeover that lets the stock builtin run leaves the machine's
// stack exactly as the stock call alone would.

#include "modes/coop/coop_director.h"

#include "server/host/game_host.h"
#include "server/motion/wall_grid.h"
#include "server/script/world_script.h"
#include "server/world/world.h"

#include "qor/script/builtin_table.h"
#include "script/script_host.h"
#include "script/vm.h"

#include <algorithm>
#include <array>

namespace qor::coop {

using qor::server::ServerObject;

namespace {

constexpr float kMoveSpot = 50.0f;
// Journal kinds that belong to a chapter's quest: cleared for the guests
// when the next chapter starts.
constexpr std::uint16_t kChapterJournalKinds = 0xE;
// In kBuiltinNames.
constexpr std::size_t kFrozen = 0;
constexpr std::size_t kMoveObject = 1;
constexpr std::size_t kJournalEntry = 2;
constexpr std::size_t kHasItem = 5;
constexpr std::size_t kIsCaller = 7;
constexpr std::size_t kChangeGold = 12;
constexpr std::size_t kGetGold = 13;
constexpr std::size_t kPickup = 14;
constexpr std::size_t kStartupScreen = 8;
constexpr std::size_t kDeathScreen = 9;
constexpr std::size_t kTellStory = 10;

// The call's arguments, first argument first. A stack holding fewer than
// the builtin takes gives only what it holds: the stock call would read
// the missing ones from the bottom entry without popping, and pushing back
// only what was popped lets it do exactly that.
std::vector<std::int32_t> popArguments(qor::script::Vm& vm, std::size_t count) {
    const std::size_t held = std::min<std::size_t>(count, vm.sp);
    std::vector<std::int32_t> args(held);
    for (std::size_t i = held; i-- > 0;)
        args[i] = vm.pop();
    return args;
}

void pushArguments(qor::script::Vm& vm, const std::vector<std::int32_t>& args) {
    for (std::int32_t a : args)
        vm.push(a);
}

} // namespace

ServerObject* CoopDirector::scriptObject(qor::script::Vm& vm, std::int32_t argument) {
    qor::server::World& w = world();
    std::uint32_t id = 0;
    if (argument == -1)
        id = vm.caller;
    else if (argument == -2)
        id = vm.trigger;
    else if (const ServerObject* o = w.objectByScriptId(static_cast<std::uint32_t>(argument)))
        id = o->id;
    return id != 0 ? w.objectById(id) : nullptr;
}

ServerObject* CoopDirector::guestInTalk(qor::script::Vm& vm) {
    if (vm.caller == 0 || vm.trigger == 0)
        return nullptr;
    qor::server::World& w = world();
    ServerObject* caller = w.objectById(vm.caller);
    const ServerObject* npc = w.objectById(vm.trigger);
    if (!caller || !caller->playerData || isHostPlayer(caller) || !memberOf(caller))
        return nullptr;
    // A character with a dialog names both its start and its end function.
    constexpr std::uint32_t kNoFunction = 0xFFFFFFFF;
    if (!npc || !npc->monsterData || npc->monsterData->dialogStart == kNoFunction ||
        npc->monsterData->dialogEnd == kNoFunction)
        return nullptr;
    return caller;
}

std::optional<std::int32_t> CoopDirector::builtin(qor::server::ScriptHost&, std::uint32_t number,
                                                  qor::server::ScriptVmState* state) {
    if (!host_ || !state || party_.size() < 2)
        return std::nullopt;
    const auto at = std::find(builtinIds_.begin(), builtinIds_.end(), static_cast<std::int32_t>(number));
    if (at == builtinIds_.end())
        return std::nullopt;
    const std::size_t which = static_cast<std::size_t>(at - builtinIds_.begin());
    if (which == kStartupScreen || which == kDeathScreen) {
        // The stock screen is the host's own; the party is shown it after.
        qor::script::Vm& vm = state->vm;
        const std::vector<std::int32_t> args = popArguments(vm, 1);
        pushArguments(vm, args);
        const std::int32_t status = state->host.gameBuiltin(number, vm);
        const std::int32_t chapter = args.empty() ? vm.stack[0] : args[0];
        if (which == kStartupScreen)
            for (ServerObject* unit : partyObjects())
                if (!isHostPlayer(unit) && unit->playerData) {
                    // The chapter's quest entries go; the world tells each
                    // player's own client of every entry it removes.
                    world().journalRemove(*unit, kChapterJournalKinds);
                    takeKeys(*unit);
                }
        chapterScreen(static_cast<std::uint8_t>(chapter - 1), which == kStartupScreen);
        return status;
    }
    if (which == kTellStory) {
        qor::script::Vm& vm = state->vm;
        const std::vector<std::int32_t> args = popArguments(vm, 2);
        pushArguments(vm, args);
        const std::size_t queued = world().clientMessages.size();
        const std::int32_t status = state->host.gameBuiltin(number, vm);
        ServerObject* caller = vm.caller != 0 ? world().objectById(vm.caller) : nullptr;
        if (caller && memberOf(caller)) {
            const std::string text = args.size() == 2 ? vm.string(static_cast<std::uint32_t>(args[1])) : std::string();
            relayTalk(*caller, text);
            if (isHostPlayer(caller))
                mirrorDialog(*caller, queued);
        }
        return status;
    }
    // The party-wide group: a call aimed at the host's own player is made
    // for the whole party.
    static constexpr std::array<std::size_t, 8> kGroup{0, 1, 2, 3, 4, 5, 6, 11};
    const bool group = std::find(kGroup.begin(), kGroup.end(), which) != kGroup.end();
    qor::script::Vm& vm = state->vm;
    if (which == kChangeGold) {
        const std::size_t arity = qor::script::builtinStackEffect(number).arguments;
        std::vector<std::int32_t> args = popArguments(vm, arity);
        if (args.size() == 2 && arity == 2 && args[1] <= 0) {
            // A character's dialog that asks "the host" for gold is paid by
            // the guest talking to it.
            if (isHostPlayer(scriptObject(vm, args[0])))
                if (const ServerObject* guest = guestInTalk(vm))
                    args[0] = static_cast<std::int32_t>(guest->scriptId);
            pushArguments(vm, args);
            return std::nullopt;
        }
        if (args.size() != arity || !isHostPlayer(scriptObject(vm, args[0]))) {
            pushArguments(vm, args);
            return std::nullopt;
        }
        return forEachMember(*state, number, which, args, false);
    }
    if (which == kGetGold || which == kPickup)
        return purseOrPickup(*state, number, which);
    if (which == kIsCaller) {
        // A guest who set off what only the host may is told so.
        const std::vector<std::int32_t> args = popArguments(vm, 1);
        pushArguments(vm, args);
        const std::int32_t status = state->host.gameBuiltin(number, vm);
        const std::int32_t answer = vm.pop();
        vm.push(answer);
        ServerObject* caller = vm.caller != 0 ? world().objectById(vm.caller) : nullptr;
        if (answer == 0 && args.size() == 1 && isHostPlayer(scriptObject(vm, args[0])) && caller &&
            caller->playerData && !isHostPlayer(caller))
            noticeHostOnly(*caller, vm.trigger);
        return status;
    }
    if (!group)
        return std::nullopt;
    const std::size_t arity = qor::script::builtinStackEffect(number).arguments;
    std::vector<std::int32_t> args = popArguments(vm, arity);
    // A short stack is left to the stock builtin: its missing arguments
    // read the bottom entry, which no longer names the first argument.
    if (args.size() != arity || !isHostPlayer(scriptObject(vm, args[0]))) {
        pushArguments(vm, args);
        return std::nullopt;
    }
    if (which == kMoveObject)
        return moveParty(*state, number, args);
    return forEachMember(*state, number, which, args, which == kHasItem);
}

std::optional<std::int32_t> CoopDirector::purseOrPickup(qor::server::ScriptVmState& state, std::uint32_t number,
                                                        std::size_t which) {
    qor::script::Vm& vm = state.vm;
    const ServerObject* guest = guestInTalk(vm);
    const std::size_t arity = qor::script::builtinStackEffect(number).arguments;
    std::vector<std::int32_t> args = popArguments(vm, arity);
    if (args.empty() || !isHostPlayer(scriptObject(vm, args[0]))) {
        pushArguments(vm, args);
        return std::nullopt;
    }
    // A character's dialog that deals with "the host" deals with the guest
    // who is talking to it.
    if (guest)
        args[0] = static_cast<std::int32_t>(guest->scriptId);
    std::optional<RewardCopy> reward;
    std::optional<PickupCopy> pickup;
    ServerObject* taker = nullptr;
    if (which == kPickup && args.size() == 2) {
        taker = scriptObject(vm, args[0]);
        const ServerObject* item = scriptObject(vm, args[1]);
        if (taker && taker->playerData && item) {
            if (isRewardItem(*item))
                reward = rewardCopyOf(*item);
            else if (isSharedPickup(*item))
                pickup = pickupCopyOf(*item);
        }
    }
    pushArguments(vm, args);
    inScriptPickup_ = reward.has_value();
    const std::int32_t status = state.host.gameBuiltin(number, vm);
    inScriptPickup_ = false;
    if (reward) {
        shareScriptReward(*taker, *reward);
    } else if (pickup) {
        const std::int32_t taken = vm.pop();
        vm.push(taken);
        if (taken != 0)
            shareScriptPickup(*taker, *pickup);
    }
    return status;
}

std::int32_t CoopDirector::forEachMember(qor::server::ScriptVmState& state, std::uint32_t number, std::size_t which,
                                         std::vector<std::int32_t>& args, bool anyRule) {
    qor::script::Vm& vm = state.vm;
    qor::server::World& w = world();
    const qor::script::StackEffect effect = qor::script::builtinStackEffect(number);
    ServerObject* hostUnit = scriptObject(vm, args[0]);
    if (which == kJournalEntry && args.size() == 3) {
        pushArguments(vm, args);
        const std::int32_t status = state.host.gameBuiltin(number, vm);
        const std::string name = vm.string(static_cast<std::uint32_t>(args[1]));
        const auto type = static_cast<std::uint16_t>(args[2]);
        for (ServerObject* unit : partyObjects()) {
            if (unit == hostUnit)
                continue;
            w.journalAdd(*unit, name, type);
            if (type & 0xB)
                w.playSoundNamed("JournalEntryAdd", *unit, 2, unit->id);
        }
        return status;
    }
    std::int32_t status = 0;
    bool any = false, first = true;
    std::int32_t firstValue = 0;
    for (ServerObject* unit : partyObjects()) {
        // A freeze leaves the dead guests be; a release frees everyone.
        const bool freezing = args.size() >= 2 && args[1] != 0;
        if (which == kFrozen && freezing && unit != hostUnit && (unit->flags & qor::server::object_flag::DEAD))
            continue;
        std::vector<std::int32_t> call = args;
        call[0] = static_cast<std::int32_t>(unit->scriptId);
        pushArguments(vm, call);
        const std::int32_t s = state.host.gameBuiltin(number, vm);
        status = first ? s : std::max(status, s);
        if (effect.results != 0) {
            const std::int32_t value = vm.pop();
            any = any || value != 0;
            if (first)
                firstValue = value;
        }
        first = false;
    }
    if (effect.results != 0)
        vm.push(anyRule ? (any ? 1 : 0) : firstValue);
    return status;
}

std::int32_t CoopDirector::moveParty(qor::server::ScriptVmState& state, std::uint32_t number,
                                     std::vector<std::int32_t>& args) {
    pushArguments(state.vm, args);
    const std::int32_t status = state.host.gameBuiltin(number, state.vm);
    const ServerObject* hostUnit = scriptObject(state.vm, args[0]);
    if (!hostUnit)
        return status;
    qor::server::World& w = world();
    for (ServerObject* unit : partyObjects()) {
        if (unit == hostUnit || (unit->flags & qor::server::object_flag::DEAD))
            continue;
        const qor::server::RayPoint spot = w.clearPointNear(rng_, hostUnit->x, hostUnit->y, kMoveSpot);
        w.teleportObject(*unit, w.frame, spot.x, spot.y);
    }
    partyMoved_ = true;
    partyMovedAt_ = w.stepCount;
    log("the party moved with the host");
    return status;
}

} // namespace qor::coop
