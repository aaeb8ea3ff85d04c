#pragma once

// Maps written by the map builder, a thing database for them, and a
// simulation whose map script is a recording stand-in: for the map load,
// the end of frame, the pause and the map change tests.

#include "server/rules/seam_overrides.h"
#include "server/world/script_host.h"
#include "server/world/simulation.h"

#include "testdata/map_builder.h"
#include "testdata/thing_db_builder.h"

#include "qor/map/xfer_fixtures.h"
#include "qor/things/thing_db.h"

#include <functional>
#include <string>
#include <vector>

namespace qor::server::test {

inline qor::things::ThingDb makeEntryThings(bool withCaster = false) {
    qor::testdata::ThingDbBuilder b;
    b.addTypeOfClass("Chest", "OBSTACLE", {"EXTENT = BOX 20 20"});
    b.addTypeOfClass("Potion", "FOOD", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Sword", "WEAPON", {"EXTENT = CIRCLE 4"});
    b.addTypeOfClass("Ghoul", "MONSTER",
                     {"SUBCLASS = MEDIUM_MONSTER", "HEALTH = 50", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass(
        "Wolf", "MONSTER",
        {"SUBCLASS = MEDIUM_MONSTER + MIGRATE", "HEALTH = 40", "EXTENT = CIRCLE 8", "CREATE = MonsterCreate"});
    b.addTypeOfClass("Hero", "PLAYER", {"EXTENT = CIRCLE 10"});
    b.addTypeOfClass("TownExit", "EXIT", {"EXTENT = CIRCLE 10", "COLLIDE = ExitCollide", "XFER = ExitXfer"});
    b.addTypeOfClass("PlayerStart", "IMMOBILE", {"EXTENT = CIRCLE 5"});
    b.addTypeOfClass("Pixie", "MISSILE", {"EXTENT = CIRCLE 2"});
    b.addTypeOfClass("Moonglow", "OBSTACLE", {"EXTENT = CIRCLE 2"});
    b.addTypeOfClass("LevelUp", "OBSTACLE", {"EXTENT = CIRCLE 2"});
    if (withCaster)
        b.addTypeOfClass("ImaginaryCaster", "OBSTACLE", {"EXTENT = CIRCLE 2"});
    b.addTypeOfClass("Glyph", "OBSTACLE", {"EXTENT = CIRCLE 2"});
    b.addWall("Stone", 1, 20);
    b.addFloor("Plain");
    return b.parsed();
}

// The kind data of a level exit to `map`, arriving at (x, y).
inline std::vector<std::uint8_t> exitData(const qor::testdata::MapBuilder::Object& o, std::string map, float x,
                                          float y) {
    qor::map::xfer::Exit e;
    e.map = std::move(map);
    e.pointX = x;
    e.pointY = y;
    return qor::testdata::MapBuilder::kindData(e, o.version, 0x20, 0, o);
}

// A map script that writes what it is asked into a log.
class RecordingScriptHost : public ScriptHost {
public:
    RecordingScriptHost(std::vector<std::string>& log, std::function<void(std::string_view)> onEvent)
        : log_(log), onEvent_(std::move(onEvent)) {}
    void setFrame(std::uint32_t f) override { frame = f; }
    void resetBudget() override {}
    void runTimers(std::uint32_t) override {}
    void forgetObject(std::uint32_t) override {}
    void callEvent(std::string_view prefix) override {
        log_.push_back("event " + std::string(prefix));
        if (onEvent_)
            onEvent_(prefix);
    }
    std::uint32_t nextTimerId() const override { return timerId; }
    void setNextTimerId(std::uint32_t id) override { timerId = id; }
    void restoreVariables(const qor::map::ScriptData& data, std::uint32_t) override {
        log_.push_back("restore " + std::to_string(data.state.size()));
    }
    void setConstants() override { log_.push_back("constants"); }
    void resolveTimers() override { log_.push_back("resolve"); }
    void initialise() override { log_.push_back("initialise"); }

    std::uint32_t frame = 0;
    std::uint32_t timerId = 0;

private:
    std::vector<std::string>& log_;
    std::function<void(std::string_view)> onEvent_;
};

// Seams that give each world a recording script host and note the calls
// into the parts other pieces of work build.
class EntrySeams : public SeamOverrides {
public:
    std::vector<std::string> log;
    std::function<void(std::string_view)> onEvent;
    std::uint32_t scriptHostsMade = 0;

    std::unique_ptr<ScriptHost> makeScriptHost(World&, std::span<const std::uint8_t> compiled, std::uint32_t) override {
        ++scriptHostsMade;
        log.push_back("script " + std::to_string(compiled.size()));
        auto host = std::make_unique<RecordingScriptHost>(log, [this](std::string_view p) {
            if (onEvent)
                onEvent(p);
        });
        host->timerId = 100 + scriptHostsMade;
        return host;
    }
    void setUpCoopTeam(Fight&, ServerObject* player) override {
        log.push_back(player ? "coop team with player" : "coop team");
    }
    void settleLocalPlayerObjects(Simulation&, bool restoring, const std::vector<std::uint32_t>& ids) override {
        log.push_back("settle " + std::to_string(restoring) + " " + std::to_string(ids.size()));
    }
    void startAbility(Fight&, ServerObject& unit, std::uint32_t ability) override {
        log.push_back("ability " + std::to_string(ability) + " for " + std::to_string(unit.id));
    }
    void questLevelStart(Fight&) override { log.push_back("quest level start"); }
    void questRestart(Fight&) override { log.push_back("quest restart"); }
    std::optional<std::string> questRestartMap(Fight&) override { return std::string("again.map"); }
    std::vector<const ScriptHost*> hostsSeenByAi;
    void aiStart(Fight& ctx, ServerObject& creature) override {
        log.push_back("ai " + std::to_string(creature.id));
        hostsSeenByAi.push_back(ctx.world.mapScript);
    }
    std::optional<std::filesystem::path> saveWorkingCopy(const std::filesystem::path& folder,
                                                         std::string_view mapName) override {
        log.push_back("working copy " + std::string(mapName));
        return folder / mapName;
    }

    std::size_t count(std::string_view what) const {
        std::size_t n = 0;
        for (const auto& l : log)
            n += l == what;
        return n;
    }
    std::ptrdiff_t indexOf(std::string_view what) const {
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i] == what)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    }
};

inline Simulation::Options entryOptions(EntrySeams* seams, std::uint32_t flags = 0) {
    Simulation::Options o;
    o.stepsPerFrame = 1;
    o.startEventsWithoutClient = 0;
    o.seed = 1;
    o.roundTowardZero = 1;
    o.flags = flags;
    o.seams = seams;
    return o;
}

// A player unit of the running world in a slot, with the host's own slot 31.
inline ServerObject& addPlayer(Simulation& sim, float x, float y, std::uint8_t slot = 31) {
    ServerObject* p = sim.world->createObject(sim.things, "Hero", x, y);
    p->playerData.make().slot = slot;
    ++sim.world->playerListRevision;
    return *p;
}

// An item of that type put into the carrier's inventory.
inline ServerObject& give(Simulation& sim, ServerObject& carrier, std::string_view type) {
    ServerObject* item = sim.world->createObject(sim.things, type, carrier.x, carrier.y);
    item->holderId = carrier.id;
    carrier.inventory.push_back(item->id);
    return *item;
}

} // namespace qor::server::test
