#pragma once
// A map's compiled script running in the host's world: the script host of
// the script library over this world. It fills the world's ScriptHost
// interface (frames, budgets, timers, forgotten objects) and answers the
// script host's ScriptWorld seam with the world's objects, waypoints, groups,
// players and client messages.

#include "script/program.h"
#include "script/quest_variables.h"
#include "script/script_host.h"
#include "script/script_world.h"
#include "server/script/object_builtins.h"
#include "server/world/script_host.h"

#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qor::server {

class World;

// The interpreter's state a game mode's builtin works on: the machine whose
// stack holds the call's arguments, and the script host running it.
struct ScriptVmState {
    qor::script::Vm& vm;
    qor::script::ScriptHost& host;
};

class WorldScript final : public ScriptHost, public qor::script::ScriptWorld {
public:
    // Takes the program; sets itself as the world's map script.
    WorldScript(World& world, qor::script::Program program, std::uint32_t seed);
    ~WorldScript() override;
    WorldScript(const WorldScript&) = delete;
    WorldScript& operator=(const WorldScript&) = delete;

    qor::script::ScriptHost& host() { return *host_; }

    // server::ScriptHost
    void setFrame(std::uint32_t frame) override;
    void resetBudget() override;
    void runTimers(std::uint32_t frame) override;
    void forgetObject(std::uint32_t id) override;
    void callEvent(std::string_view prefix) override;
    std::uint32_t nextTimerId() const override;
    void setNextTimerId(std::uint32_t id) override;
    void restoreVariables(const qor::map::ScriptData& data, std::uint32_t frame) override;
    qor::map::ScriptData saveState(std::uint32_t frame) const override;
    void setConstants() override;
    void resolveTimers() override;
    void initialise() override;
    bool callFunction(std::uint32_t function, std::uint32_t caller, std::uint32_t trigger) override;
    std::optional<std::int32_t> runHandler(ScriptHandlerSlot& slot, std::uint32_t caller, std::uint32_t self) override;
    bool hasFunction(std::string_view name) const override;
    std::optional<std::uint32_t> findFunction(std::string_view name) const override;

    // script::ScriptWorld
    // The world's mode hooks are offered every builtin first and run the
    // handlers that belong to the mode.
    std::optional<int> modeBuiltin(qor::script::ScriptHost& host, unsigned id, qor::script::Vm& vm) override;
    std::optional<int> modeHandler(qor::script::ScriptHost& host, std::string_view name, std::uint32_t caller,
                                   std::uint32_t trigger) override;
    std::string_view mapName() const override;
    std::uint32_t flags() const override;
    std::uint32_t objectHandle(std::uint32_t id) const override;
    std::uint32_t objectByHandle(std::uint32_t handle) const override;
    std::vector<std::uint32_t> objectIds() const override;
    std::string_view objectTypeName(std::uint32_t id) const override;
    std::vector<qor::script::ScriptHandler> objectHandlers(std::uint32_t id) const override;
    std::optional<qor::script::DialogFunctions> dialogFunctions(std::uint32_t id) const override;
    void setDialogFunctions(std::uint32_t id, qor::script::DialogFunctions dialog) override;
    std::size_t polygonCount() const override;
    std::array<qor::script::ScriptHandler, 2> polygonHandlers(std::size_t polygon) const override;
    qor::script::ScriptHost* scriptHost() override { return host_.get(); }
    qor::script::Program& program() override { return program_; }
    std::vector<std::uint8_t>& compiledScript() override { return compiled_; }
    std::vector<qor::map::MapFile::Section>& mapSections() override { return sections_; }

    // script::BuiltinWorld: what this world can answer so far.
    std::optional<qor::script::ObjectFacts> object(std::uint32_t id) const override;
    std::uint32_t objectByName(std::string_view name) const override;
    std::uint32_t hostPlayer() const override;
    std::optional<qor::script::CharacterValues> hostCharacter() const override;
    std::vector<std::uint32_t> playersBySlot() const override;
    void setOn(std::uint32_t id, bool on) override;
    void setNoCollide(std::uint32_t id, bool on) override;
    int activateObject(std::uint32_t id) override;
    void deleteObject(std::uint32_t id) override;
    void setLockByte(std::uint32_t id, std::uint8_t lock) override;
    void placeObject(std::uint32_t id, double x, double y) override;
    void setSubclassBit(std::uint32_t id, unsigned bit, bool on) override;
    std::optional<std::uint32_t> createObject(std::string_view type, float x, float y) override;
    std::uint32_t createMover(std::uint32_t id, std::uint32_t waypoint, std::int32_t speed) override;
    void sendMover(std::uint32_t id, std::uint32_t waypoint) override;
    void orderMoveTo(std::uint32_t creature, std::uint32_t waypoint) override;
    void setOwner(std::uint32_t owner, std::uint32_t id) override;
    void clearOwner(std::uint32_t id) override;
    void makePet(std::uint32_t player, std::uint32_t creature) override;
    void releaseCreature(std::uint32_t player, std::uint32_t creature) override;
    void setMonsterHandler(std::uint32_t monster, int event, std::string_view function) override;
    void trapSpells(std::uint32_t bomber, std::string_view s1, std::string_view s2, std::string_view s3) override;
    std::optional<qor::script::WaypointFacts> waypoint(std::uint32_t id) const override;
    std::uint32_t waypointByName(std::string_view name) const override;
    void setWaypointEnabled(std::uint32_t id, std::uint8_t on) override;
    void setWaypointPosition(std::uint32_t id, double x, double y) override;
    const qor::script::ScriptGroup* group(std::uint32_t id) const override;
    std::uint32_t groupByName(std::string_view name, std::uint8_t kind) const override;
    std::optional<qor::script::WallCellFacts> wallCell(std::int32_t column, std::int32_t row) const override;
    void setWallState(std::int32_t column, std::int32_t row, std::uint8_t state) override;
    void breakWall(std::int32_t column, std::int32_t row) override;
    std::string_view wallSound(std::uint32_t type, bool open) const override;
    void playSound(std::uint32_t id, std::uint32_t sound) override;
    void playSoundNamedAt(std::string_view name, float x, float y) override;
    void informText(std::uint32_t player, std::string_view key) override;
    void informAll(std::string_view key) override;
    void say(std::uint32_t id, std::string_view key) override;
    void killChat(std::uint32_t id) override;
    void queueClientMessage(std::vector<std::uint8_t> bytes, std::uint32_t to) override;
    void jiggle(float x, float y, float strength) override;
    void autoSave() override;
    // Shops: whether the host's player trades; a shopkeeper's greeting.
    bool hostIsTrading() const override;
    void setShopGreeting(std::uint32_t shopkeeper, std::string_view key) override;
    void giveExperience(std::uint32_t player, float amount) override;
    void changeScore(std::uint32_t player, std::int32_t amount) override;
    std::optional<std::int32_t> score(std::uint32_t player) const override;
    void hostClientMusic(int track, int volume) override;
    void journalAdd(std::uint32_t player, std::string_view name, std::uint16_t type) override;
    bool journalRemove(std::uint32_t player, std::string_view name) override;
    bool journalEdit(std::uint32_t player, std::string_view name, std::uint16_t type) override;
    qor::script::QuestVariables* questVariables() override { return &quests_; }
    // The builtins on the host player's screen, speech and music.
    int clientBuiltin(qor::script::ScriptHost& host, unsigned id, qor::script::Vm& vm) override;
    // Dialogs (npc_dialogs.h).
    void setDialog(std::uint32_t npc, std::uint8_t type, std::int32_t start, std::int32_t end) override;
    void clearDialog(std::uint32_t npc) override;
    void setPortrait(std::uint32_t npc, std::string_view picture) override;
    void tellStory(std::uint32_t caller, std::uint32_t trigger, std::string_view sound, std::string_view key) override;
    std::optional<std::uint32_t> talkToNpc(std::uint32_t player, std::uint32_t npc) override;
    std::uint8_t answerOf(std::uint32_t npc) const override;
    bool hostIsTalking() const override;
    // The builtins that order creatures and act on objects and groups.
    int worldBuiltin(qor::script::ScriptHost& host, unsigned id, qor::script::Vm& vm) override;
    // Their script offset and per-frame pickup count.
    ObjectBuiltinState& objectBuiltinState() { return objectBuiltins_; }

private:
    World& world_;
    qor::script::Program program_;
    std::vector<std::uint8_t> compiled_;
    std::vector<qor::map::MapFile::Section> sections_;
    std::unique_ptr<qor::script::ScriptHost> host_;
    qor::script::QuestVariables quests_;
    mutable std::map<std::uint32_t, qor::script::ScriptGroup> groupViews_;
    // The random stream of the walls scripts break (their debris).
    std::minstd_rand wallBreaks_;
    ObjectBuiltinState objectBuiltins_;
    // The script host's view of each world handler slot it runs: the host
    // queues handlers by address while its machine is busy, so a view lives
    // as long as a queued call names it.
    struct HandlerView {
        ScriptHandlerSlot* slot = nullptr;
        qor::script::ScriptHandler handler;
    };
    std::list<HandlerView> handlerViews_;
    // Views no queued call names any more, kept for the next handler run so
    // that running a handler allocates nothing once warm.
    std::list<HandlerView> spareViews_;
    int handlerDepth_ = 0;
    void dropUnqueuedViews();
};

} // namespace qor::server
