#pragma once
// A world for script tests: objects with handlers and dialogs, polygons, the
// program, its bytes and the map's sections, and a record of the builtin and
// mode calls the script host makes.

#include "script/quest_variables.h"
#include "script/script_host.h"
#include "script/script_world.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qor::script::test {

struct FakeObject {
    std::string typeName;
    std::uint32_t handle = 0;
    std::vector<ScriptHandler> handlers;
    std::optional<DialogFunctions> dialog;
    ObjectFacts facts; // typeName is filled from typeName above
    bool deleted = false;
    std::string name;
};

struct FakeWaypoint {
    WaypointFacts facts;
    std::string name;
};

class FakeWorld : public ScriptWorld {
public:
    std::string name = "Test";
    std::uint32_t worldFlags = 0;
    std::map<std::uint32_t, FakeObject> objects;
    std::vector<std::array<ScriptHandler, 2>> polygons;
    std::unique_ptr<ScriptHost> host;
    Program currentProgram;
    std::vector<std::uint8_t> bytes;
    std::vector<qor::map::MapFile::Section> sections;

    std::vector<unsigned> builtinCalls;

    // What the builtins see and change.
    std::map<std::uint32_t, FakeWaypoint> waypoints;
    std::map<std::uint32_t, ScriptGroup> groups;
    std::map<std::pair<std::string, std::uint8_t>, std::uint32_t> groupNames;
    std::map<std::pair<std::int32_t, std::int32_t>, WallCellFacts> walls;
    std::map<std::uint32_t, std::string> wallOpenSounds;
    QuestVariables quests;
    std::uint32_t hostPlayerId = 0;
    std::optional<CharacterValues> character;
    std::vector<std::uint32_t> slotOrder;
    std::map<std::uint32_t, std::vector<std::pair<std::string, std::uint16_t>>> journals;
    std::optional<std::uint32_t> talkStart;
    std::uint32_t nextId = 1000;
    // Every world call a builtin made, as text, and the client messages.
    std::vector<std::string> calls;
    std::vector<std::pair<std::vector<std::uint8_t>, std::uint32_t>> messages;
    std::vector<unsigned> routedWorld;
    std::vector<unsigned> routedClient;

    FakeObject& addObject(std::uint32_t id, std::uint32_t handle, std::uint32_t classes = 0, std::uint32_t flags = 0) {
        FakeObject& o = objects[id];
        o.handle = handle;
        o.facts.classes = classes;
        o.facts.flags = flags;
        return o;
    }
    bool called(std::string_view text) const { return std::find(calls.begin(), calls.end(), text) != calls.end(); }
    std::function<std::optional<int>(ScriptHost&, unsigned, Vm&)> onModeBuiltin;
    std::function<int(ScriptHost&, unsigned, Vm&)> onBuiltin;
    std::vector<std::string> modeHandlerCalls;

    // A handler whose name text lives as long as the world.
    ScriptHandler handler(std::string_view function, std::uint32_t flags = 0, std::uint8_t mode = 0) {
        return ScriptHandler{flags, mode, *names_.emplace(function).first};
    }

    // Puts `program` in place and makes a host for it.
    ScriptHost& load(Program program, std::uint32_t nextTimerId = 1) {
        currentProgram = std::move(program);
        host = std::make_unique<ScriptHost>(*this, currentProgram, 5489u);
        host->nextTimerId = nextTimerId;
        return *host;
    }

    std::optional<int> modeBuiltin(ScriptHost& h, unsigned id, Vm& vm) override {
        return onModeBuiltin ? onModeBuiltin(h, id, vm) : std::nullopt;
    }
    std::optional<int> modeHandler(ScriptHost&, std::string_view handlerName, std::uint32_t, std::uint32_t) override {
        modeHandlerCalls.emplace_back(handlerName);
        return 7;
    }
    int gameBuiltin(ScriptHost& h, unsigned id, Vm& vm) override {
        builtinCalls.push_back(id);
        return onBuiltin ? onBuiltin(h, id, vm) : ScriptWorld::gameBuiltin(h, id, vm);
    }
    std::string_view mapName() const override { return name; }
    std::uint32_t flags() const override { return worldFlags; }
    std::uint32_t objectHandle(std::uint32_t id) const override {
        auto it = objects.find(id);
        return it == objects.end() ? 0 : it->second.handle;
    }
    std::uint32_t objectByHandle(std::uint32_t handle) const override {
        for (const auto& [id, o] : objects)
            if (o.handle == handle)
                return id;
        return 0;
    }
    std::vector<std::uint32_t> objectIds() const override {
        std::vector<std::uint32_t> ids;
        for (const auto& entry : objects)
            ids.push_back(entry.first);
        return ids;
    }
    std::string_view objectTypeName(std::uint32_t id) const override { return objects.at(id).typeName; }
    std::vector<ScriptHandler> objectHandlers(std::uint32_t id) const override { return objects.at(id).handlers; }
    std::optional<DialogFunctions> dialogFunctions(std::uint32_t id) const override { return objects.at(id).dialog; }
    void setDialogFunctions(std::uint32_t id, DialogFunctions dialog) override { objects.at(id).dialog = dialog; }
    std::size_t polygonCount() const override { return polygons.size(); }
    std::array<ScriptHandler, 2> polygonHandlers(std::size_t polygon) const override { return polygons.at(polygon); }
    ScriptHost* scriptHost() override { return host.get(); }
    Program& program() override { return currentProgram; }
    std::vector<std::uint8_t>& compiledScript() override { return bytes; }
    std::vector<qor::map::MapFile::Section>& mapSections() override { return sections; }

    // BuiltinWorld
    int worldBuiltin(ScriptHost& h, unsigned id, Vm& vm) override {
        routedWorld.push_back(id);
        return ScriptWorld::worldBuiltin(h, id, vm);
    }
    int clientBuiltin(ScriptHost& h, unsigned id, Vm& vm) override {
        routedClient.push_back(id);
        return ScriptWorld::clientBuiltin(h, id, vm);
    }
    std::optional<ObjectFacts> object(std::uint32_t id) const override {
        auto it = objects.find(id);
        if (it == objects.end() || it->second.deleted)
            return std::nullopt;
        ObjectFacts f = it->second.facts;
        f.typeName = it->second.typeName;
        return f;
    }
    std::uint32_t objectByName(std::string_view n) const override {
        for (const auto& [id, o] : objects)
            if (o.name == n && !o.deleted)
                return id;
        return 0;
    }
    std::uint32_t hostPlayer() const override { return hostPlayerId; }
    std::optional<CharacterValues> hostCharacter() const override { return character; }
    std::vector<std::uint32_t> playersBySlot() const override { return slotOrder; }
    void setOn(std::uint32_t id, bool on) override {
        calls.push_back(fmt::format("setOn {} {}", id, on ? 1 : 0));
        std::uint32_t& f = objects.at(id).facts.flags;
        f = on ? f | object_bits::kEnabled : f & ~object_bits::kEnabled;
    }
    void setNoCollide(std::uint32_t id, bool on) override {
        calls.push_back(fmt::format("setNoCollide {} {}", id, on ? 1 : 0));
    }
    int activateObject(std::uint32_t id) override {
        calls.push_back(fmt::format("activate {}", id));
        return 1;
    }
    void deleteObject(std::uint32_t id) override {
        calls.push_back(fmt::format("delete {}", id));
        objects.at(id).deleted = true;
    }
    void setLockByte(std::uint32_t id, std::uint8_t b) override { objects.at(id).facts.lockByte = b; }
    void placeObject(std::uint32_t id, double x, double y) override {
        calls.push_back(fmt::format("place {} {} {}", id, x, y));
    }
    void setSubclassBit(std::uint32_t id, unsigned bit, bool on) override {
        std::uint32_t& f = objects.at(id).facts.subclasses;
        f = on ? f | (1u << bit) : f & ~(1u << bit);
    }
    std::optional<std::uint32_t> createObject(std::string_view type, float x, float y) override {
        calls.push_back(fmt::format("create {} {} {}", type, x, y));
        if (type != "Barrel")
            return std::nullopt;
        std::uint32_t id = nextId++;
        addObject(id, id + 1).typeName = "Barrel";
        return id;
    }
    std::uint32_t createMover(std::uint32_t id, std::uint32_t wp, std::int32_t speed) override {
        calls.push_back(fmt::format("mover {} {} {}", id, wp, speed));
        std::uint32_t m = nextId++;
        addObject(m, m + 1).typeName = "Mover";
        return m;
    }
    void sendMover(std::uint32_t id, std::uint32_t wp) override {
        calls.push_back(fmt::format("sendMover {} {}", id, wp));
    }
    void orderMoveTo(std::uint32_t id, std::uint32_t wp) override {
        calls.push_back(fmt::format("orderMoveTo {} {}", id, wp));
    }
    void setOwner(std::uint32_t owner, std::uint32_t id) override {
        calls.push_back(fmt::format("setOwner {} {}", owner, id));
    }
    void clearOwner(std::uint32_t id) override { calls.push_back(fmt::format("clearOwner {}", id)); }
    void makePet(std::uint32_t h, std::uint32_t id) override { calls.push_back(fmt::format("makePet {} {}", h, id)); }
    void releaseCreature(std::uint32_t h, std::uint32_t id) override {
        calls.push_back(fmt::format("release {} {}", h, id));
    }
    void setMonsterHandler(std::uint32_t id, int slot, std::string_view f) override {
        calls.push_back(fmt::format("handler {} {} {}", id, slot, f));
    }
    void trapSpells(std::uint32_t id, std::string_view a, std::string_view b, std::string_view c) override {
        calls.push_back(fmt::format("trapSpells {} {} {} {}", id, a, b, c));
    }
    std::optional<WaypointFacts> waypoint(std::uint32_t id) const override {
        auto it = waypoints.find(id);
        return it == waypoints.end() ? std::nullopt : std::optional<WaypointFacts>(it->second.facts);
    }
    std::uint32_t waypointByName(std::string_view n) const override {
        for (const auto& [id, w] : waypoints)
            if (w.name == n)
                return id;
        return 0;
    }
    void setWaypointEnabled(std::uint32_t id, std::uint8_t on) override { waypoints.at(id).facts.enabled = on; }
    void setWaypointPosition(std::uint32_t id, double x, double y) override {
        waypoints.at(id).facts.x = static_cast<float>(x);
        waypoints.at(id).facts.y = static_cast<float>(y);
    }
    const ScriptGroup* group(std::uint32_t id) const override {
        auto it = groups.find(id);
        return it == groups.end() ? nullptr : &it->second;
    }
    std::uint32_t groupByName(std::string_view n, std::uint8_t kind) const override {
        auto it = groupNames.find({std::string(n), kind});
        return it == groupNames.end() ? 0 : it->second;
    }
    std::optional<WallCellFacts> wallCell(std::int32_t c, std::int32_t r) const override {
        auto it = walls.find({c, r});
        return it == walls.end() ? std::nullopt : std::optional<WallCellFacts>(it->second);
    }
    void setWallState(std::int32_t c, std::int32_t r, std::uint8_t state) override {
        calls.push_back(fmt::format("wallState {} {} {}", c, r, state));
        walls.at({c, r}).state = state;
    }
    void breakWall(std::int32_t c, std::int32_t r) override { calls.push_back(fmt::format("break {} {}", c, r)); }
    std::string_view wallSound(std::uint32_t type, bool open) const override {
        auto it = wallOpenSounds.find(type);
        return open && it != wallOpenSounds.end() ? std::string_view(it->second) : std::string_view();
    }
    void playSound(std::uint32_t id, std::uint32_t sound) override {
        calls.push_back(fmt::format("sound {} {}", id, sound));
    }
    void playSoundNamedAt(std::string_view n, float x, float y) override {
        calls.push_back(fmt::format("soundAt {} {} {}", n, x, y));
    }
    void informText(std::uint32_t id, std::string_view key) override {
        calls.push_back(fmt::format("inform {} {}", id, key));
    }
    void informAll(std::string_view key) override { calls.push_back(fmt::format("informAll {}", key)); }
    void say(std::uint32_t id, std::string_view key) override { calls.push_back(fmt::format("say {} {}", id, key)); }
    void killChat(std::uint32_t id) override { calls.push_back(fmt::format("killChat {}", id)); }
    void queueClientMessage(std::vector<std::uint8_t> bytes, std::uint32_t to) override {
        messages.emplace_back(std::move(bytes), to);
    }
    void hostClientMusic(int track, int volume) override {
        calls.push_back(fmt::format("hostMusic {} {}", track, volume));
    }
    void jiggle(float x, float y, float s) override { calls.push_back(fmt::format("jiggle {} {} {}", x, y, s)); }
    QuestVariables* questVariables() override { return &quests; }
    void giveExperience(std::uint32_t id, float a) override { calls.push_back(fmt::format("xp {} {}", id, a)); }
    void autoSave() override { calls.push_back("autoSave"); }
    void setShopGreeting(std::uint32_t id, std::string_view key) override {
        calls.push_back(fmt::format("greeting {} {}", id, key));
    }
    void changeScore(std::uint32_t id, std::int32_t amount) override {
        calls.push_back(fmt::format("score {} {}", id, amount));
    }
    void setDialog(std::uint32_t id, std::uint8_t type, std::int32_t start, std::int32_t end) override {
        calls.push_back(fmt::format("setDialog {} {} {} {}", id, type, start, end));
    }
    void tellStory(std::uint32_t c, std::uint32_t t, std::string_view sound, std::string_view text) override {
        calls.push_back(fmt::format("tellStory {} {} {} {}", c, t, sound, text));
    }
    std::optional<std::uint32_t> talkToNpc(std::uint32_t p, std::uint32_t n) override {
        calls.push_back(fmt::format("talk {} {}", p, n));
        return talkStart;
    }
    void journalAdd(std::uint32_t id, std::string_view n, std::uint16_t type) override {
        calls.push_back(fmt::format("journalAdd {} {} {}", id, n, type));
        journals[id].emplace_back(std::string(n), type);
    }
    bool journalRemove(std::uint32_t id, std::string_view n) override {
        auto& j = journals[id];
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it->first == n) {
                j.erase(it);
                return true;
            }
        return false;
    }
    bool journalEdit(std::uint32_t id, std::string_view n, std::uint16_t type) override {
        for (auto& e : journals[id])
            if (e.first == n) {
                e.second = type;
                return true;
            }
        return false;
    }

private:
    std::set<std::string, std::less<>> names_;
};

} // namespace qor::script::test
