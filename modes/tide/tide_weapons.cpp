// The auto-weapons' bridges to the script: the ready timers ask the rule
// shoot when a weapon is ready and the rule shape for a ring's or a summons'
// form; the weapons step fires every runner in play and ends the orbits of
// those who no longer orbit.

#include "modes/tide/tide_director.h"

#include "modes/common/checked_number.h"
#include "modes/tide/tide_rules.h"

#include "server/host/game_host.h"
#include "server/world/server_object.h"
#include "server/world/world.h"

#include <algorithm>
#include <stdexcept>

namespace qor::server {

namespace {

using qor::modes::checkedNumber;

constexpr std::uint8_t kMostTest = 7;
// A shot whose rule failed is tried again this much later.
constexpr std::uint32_t kFailedShotWait = 30;

std::uint8_t testNumber(double v) {
    const auto n = checkedNumber<std::uint32_t>(v);
    if (n > kMostTest)
        throw std::runtime_error("the Tide's rule shoot: no such wait");
    return static_cast<std::uint8_t>(n);
}

} // namespace

void TideDirector::setUpReadyTimers() {
    readyTimers.things = &things;
    readyTimers.fire = [this](const ReadyTimers::Shot& s) {
        try {
            return shot(s);
        } catch (const std::exception& e) {
            // Reported here so the frame's later steps still run; the weapon
            // waits a second before it is tried again.
            reportFailure("its frame", e);
            ReadyTimers::Wait wait;
            wait.next = static_cast<std::int32_t>(weaponsFrame + kFailedShotWait);
            return wait;
        }
    };
    readyTimers.askShape = [this](std::uint32_t kind, std::int32_t level, std::int32_t multishot) {
        const double args[3] = {static_cast<double>(kind), static_cast<double>(level), static_cast<double>(multishot)};
        double out[4] = {};
        rule(Rule::shape, args, out);
        ReadyTimers::Shape form;
        form.count = checkedNumber<std::int32_t>(out[0]);
        form.radius = static_cast<float>(out[1]);
        form.turn = static_cast<float>(out[2]);
        form.want = checkedNumber<std::int32_t>(out[3]);
        return form;
    };
}

ReadyTimers::Wait TideDirector::shot(const ReadyTimers::Shot& s) {
    if (s.runner >= weaponsList.size())
        throw std::runtime_error("the Tide's rule shoot: no holder in the weapons step");
    const Holder& holder = weaponsList[static_cast<std::size_t>(s.runner)];
    const ServerObject& unit = *holder.unit;
    const Runner& r = *holder.runner;
    const double args[14] = {
        static_cast<double>(weaponsFrame),  static_cast<double>(guardianId),    static_cast<double>(unit.id),
        static_cast<double>(unit.x),        static_cast<double>(unit.y),        static_cast<double>(unit.shapeRadius),
        static_cast<double>(r.hiddenUntil), static_cast<double>(r.passives[4]), static_cast<double>(r.passives[0]),
        static_cast<double>(s.kind),        static_cast<double>(s.level),       static_cast<double>(s.readyAt),
        static_cast<double>(s.have),        static_cast<double>(s.total)};
    double out[11] = {};
    {
        HandGuard hand(*this, attachedHost, holder.unit, holder.runner, weaponsFrame);
        rule(Rule::shoot, args, out);
    }
    ReadyTimers::Wait wait;
    wait.next = static_cast<std::int32_t>(checkedNumber<std::uint32_t>(out[0]));
    wait.test = testNumber(out[1]);
    wait.range = static_cast<float>(out[2]);
    wait.tested = static_cast<std::int32_t>(checkedNumber<std::uint16_t>(out[3]));
    wait.reach = static_cast<float>(out[4]);
    wait.key = static_cast<std::int32_t>(checkedNumber<std::uint32_t>(out[5]));
    wait.least = static_cast<std::int32_t>(checkedNumber<std::uint32_t>(out[6]));
    wait.enchant = checkedNumber<std::int32_t>(out[7]) - 1;
    wait.enchant2 = checkedNumber<std::int32_t>(out[8]) - 1;
    wait.also = testNumber(out[9]);
    wait.alsoRetry = static_cast<std::int32_t>(checkedNumber<std::uint32_t>(out[10]));
    wait.retry = static_cast<std::int32_t>(static_cast<std::uint32_t>(wait.next) - weaponsFrame);
    return wait;
}

void TideDirector::weaponsStep(GameHost& host, const std::vector<Holder>& inPlay) {
    World& world = host.world();
    weaponsList = inPlay;
    weaponsFrame = world.frame;
    struct Clear {
        std::vector<Holder>& list;
        ~Clear() { list.clear(); }
    } clear{weaponsList};
    for (std::size_t i = 0; i < inPlay.size(); ++i) {
        Runner& r = *inPlay[i].runner;
        readyTimers.run(host, weaponsFrame, i, inPlay[i].unit->id, r.passives[4], r.weapons, guardianId);
    }
    for (auto it = readyTimers.rings.begin(); it != readyTimers.rings.end();) {
        const std::uint32_t unit = it->first;
        bool keep = false;
        for (const Holder& h : inPlay) {
            if (h.unit->id != unit || !unitInPlay(*h.unit))
                continue;
            for (const Weapon& w : h.runner->weapons)
                if (w.kind < readyTimers.ways.size() && readyTimers.ways[w.kind].way == ReadyTimers::Orbit)
                    keep = true;
        }
        if (keep) {
            ++it;
            continue;
        }
        ReadyTimers::releaseRing(world, it->second);
        it = readyTimers.rings.erase(it);
    }
}

} // namespace qor::server
