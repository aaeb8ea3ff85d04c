#pragma once

// The state of one scripted mode, shared by its loading, its lifecycle, its
// player hooks, the host hooks it installs and the toolbox's natives (which
// find it from a lua_State through the VM's owner pointer).

#include "modes/script/ui_messages.h"
#include "modes/server/hook_time.h"
#include "modes/server/mod_log.h"
#include "modes/server/script_services.h"
#include "modes/server/scripted_mode.h"

#include "modes/mods/gen_sources.h"

#include "server/host/game_host.h"
#include "server/world/mode_hooks.h"

#include <lua.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::modes::script {

// The hooks a mode table may hold, in the order of the mode's flags.
enum class Hook : std::uint8_t {
    configure,
    start,
    onJoin,
    onLeave,
    onChat,
    onChoice,
    tick,
    console,
    save,
    restore,
    stop,
    onUiMessage,
    onKill,
    respawnPoint,
    collide,
    mapLoaded,
    playerReady,
    onExit,
};
inline constexpr std::size_t kHookCount = 18;
inline constexpr std::array<const char*, kHookCount> kHookNames = {
    "configure", "start", "onJoin",      "onLeave", "onChat",       "onChoice", "tick",      "console",     "save",
    "restore",   "stop",  "onUiMessage", "onKill",  "respawnPoint", "collide",  "mapLoaded", "playerReady", "onExit"};

// What the mode ships to the clients that run its UI: the assets' identity
// and stamp, and their byte images (a header, then per asset its header
// and payload).
struct ClientBundle {
    std::uint64_t contentId = 0;
    std::int64_t sourceStamp = 0;
    bool valid = false;
    std::vector<std::uint8_t> header;
    std::vector<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> records;
    std::vector<std::string> names;
};

// A view waiting for a player's link: its value bytes and its text form
// (what the player gets when the view can't wait any longer).
struct ViewEntry {
    std::vector<std::uint8_t> bytes;
    std::string text;
};

// A value of qor.send waiting for a player's link. Values over one piece go
// in pieces, stored QXZ-compressed when that is shorter.
struct PendingSend {
    std::vector<std::uint8_t> bytes;
    bool pieced = false;
    std::uint32_t decodedSize = 0;
    std::uint8_t coding = 0;
    bool started = false;
    std::uint64_t sentOffset = 0;
};

// One decal of the map, in the order of its message's fields.
struct Decal {
    std::uint16_t id = 0;
    std::uint16_t asset = 0;
    std::uint16_t x = 0, y = 0;
    std::uint16_t size = 64;
    std::array<std::uint8_t, 4> colour{255, 255, 255, 255};
    std::uint8_t flags = 0;
    std::int16_t spin = 0;
    std::uint8_t pulseAmount = 0;
    std::uint16_t pulsePeriod = 0;
    std::uint16_t follow = 0;
};

// One player's mode UI as the mode sees it: the client's reports and the
// link that ships the UI, the assets, values, views and decals to it.
struct UiPeer {
    bool ready = false;
    bool takesViews = false;
    std::uint32_t windowFrame = 0;
    std::int32_t windowCount = 0;
    bool stopReported = false;
    std::uint64_t uiSent = 0;
    bool announced = false;
    bool assetsIndexSent = false;
    bool assetsDone = false;
    std::uint64_t assetIndex = 0;
    bool assetHeaderSent = false;
    std::uint64_t assetOffset = 0;
    std::uint64_t doneStamp = 0;
    bool doneWithBundle = false;
    std::deque<ViewEntry> views;
    std::deque<PendingSend> sends;
    std::uint64_t queuedBytes = 0;
    bool decalsSent = false;
};

// The link's pacing: pieces of at most 900 bytes; views while the player's
// backlog is at most 23 packets, everything else while at most 19.
inline constexpr std::size_t kPieceBytes = 900;
inline constexpr std::size_t kViewsBacklog = 23;
inline constexpr std::size_t kPiecesBacklog = 19;
inline constexpr int kSendsPerFrame = 16;
inline constexpr int kAssetMessagesPerFrame = 16;
inline constexpr int kUiPiecesPerFrame = 4;
inline constexpr std::uint64_t kQueuedBytesCap = 1048576;
inline constexpr std::size_t kMaxViewsQueued = 16;
inline constexpr std::size_t kMaxDecals = 64;
inline constexpr std::int32_t kTextBudget = 256;

inline constexpr std::uint8_t kModeUiOpcode = kModeUiCode;
inline constexpr std::size_t kMaxErrors = 50;
inline constexpr std::int64_t kErrorLogGapNs = 5000000000;

struct ScriptedMode::Impl {
    Impl(std::shared_ptr<const ModPackage> packageIn, ServerContext contextIn, LuauVm::Limits limitsIn);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::shared_ptr<const ModPackage> package;
    ServerContext context;
    LuauVm::Limits limits;
    std::unique_ptr<LuauVm> vm;
    int modeTableRef = 0;
    int modulesRef = 0;
    std::array<bool, kHookCount> hooks{};
    qor::server::GameHost* host = nullptr;
    std::uint32_t lastFrame = 0xFFFFFFFF;
    int reloadCheckCount = 0;
    std::int64_t scriptsStamp = INT64_MIN;
    std::minstd_rand random;
    std::map<std::uint8_t, int> pendingChoices;
    std::string uiText;
    std::map<std::uint8_t, UiPeer> uiPeers;
    ClientBundle bundle;
    std::deque<std::string> errors;
    std::unordered_map<std::string, std::int64_t> recentErrors;
    // What the hooks' calls cost the host's thread; the mode is stopped
    // when it is too much (no hook of it runs again). A call's CPU time is
    // the VM's reading of the thread's clock; a test gives a clock of its
    // own here, read around each outermost call.
    HookTime hookTime{HookTime::boundsFor(limits)};
    std::int64_t (*cpuClock)() = nullptr;
    int hookDepth = 0;
    bool halted = false;
    // The lines the mod's scripts put into the host's log (qor.log and
    // script errors).
    ModLogRate logRate;
    std::unique_ptr<qor::server::ModeHooks> engineHooks;
    bool installEngineHooks = true;
    // Single-precision maths truncates (true) or rounds (false); none: the
    // host's setting.
    std::optional<bool> floatTruncation;
    // The text messages counted in the world frame textFrame.
    std::optional<std::uint32_t> textFrame;
    std::int32_t textCount = 0;
    std::vector<Decal> decals;
    std::uint16_t nextDecalId = 1;
    // Timers, events, generated maps, weather, draw scales, the store and
    // the world-change guard.
    ScriptServices services;
    std::map<std::string, OwnerFunction> ownerFunctions;
    struct Rule {
        std::string name;
        int ref = 0;
    };
    std::vector<Rule> rules;
    bool locked = false;
    bool lockChanged = false;
    // The host's access byte and allowed list before qor.lock.
    std::uint8_t savedAccessByte = 0;
    std::vector<std::string> savedAllowList;
    // The revokes owed by player name (4-byte stock messages, oldest
    // first), and the frame qor.sendRevokes last sent in.
    std::map<std::string, std::deque<std::array<std::uint8_t, 4>>> revokesOwed;
    std::optional<std::uint32_t> revokesSentFrame;
    // The steady clock in nanoseconds (tests replace it).
    std::int64_t (*clock)() = nullptr;
    std::int64_t clockNow() const;
    // Puts a line of the mod's into the host's log: cut, and within the
    // mod's rate (a note says how many were held back before it).
    void modLog(std::string_view line);
    void modLogCut(std::string line);

    lua_State* L() const;
    bool has(Hook hook) const { return hooks[static_cast<std::size_t>(hook)]; }

    // Loading (script_loading.cpp). Every refusal leaves the loaded state.
    bool loadScripts(std::string& error);
    bool prepareClientBundle(std::string& error, std::optional<ClientBundle>& out);

    // Lifecycle (scripted_mode.cpp).
    bool reload(bool keep, std::string& error);
    bool protectedReload(bool keep, std::string& error);
    std::filesystem::path configure(qor::server::GameHost::Options& options);
    void applyManifest(qor::server::GameHost::Options& options);
    void installHostHooks(qor::server::GameHost::Options& options);
    bool callFunction(std::string_view name, int ref, int nresults, const Push& push, const Read& read);

    // Player hooks and script errors (player_hooks.cpp).
    bool fetchHook(const char* name);
    void pushPlayer(lua_State* L, std::uint8_t peer);
    bool callHook(std::string_view name, int nargs, int nresults);
    void scriptError(std::string text);
    void onJoin(std::uint8_t peer);
    void playerReady(std::uint8_t peer);
    // The mode's book switch told to a player whose game is in play.
    void tellBookIsTheMod(qor::server::GameHost& host, std::uint8_t peer);
    void onLeave(std::uint8_t peer);
    bool onChat(std::uint8_t peer, std::u16string_view text);
    void answerChoice(std::uint8_t peer, int index);
    void onModeMessage(std::uint8_t peer, std::span<const std::uint8_t> bytes);
    std::optional<std::vector<std::string>> consoleHook(std::string_view line);
    bool isLeaving(std::uint8_t peer) const;

    // Mode UI messages from the host (ui_link.cpp).
    bool clientRunsUi(std::uint8_t peer) const;
    void sendModeMessage(std::uint8_t peer, UiMessageKind kind, std::span<const std::uint8_t> payload);
    void sendToDecalPeers(std::span<const std::uint8_t> message);
    std::size_t linkBacklog(std::uint8_t peer) const;
    void openUiPeer(std::uint8_t peer);
    void restartUiLinks();
    void pumpUiLinks();
    bool shipAssets(std::uint8_t peer, UiPeer& link);
    void sendDecals(std::uint8_t peer, UiPeer& link);
    bool clearDecals();

    // Views and text lines (views.cpp).
    void sendView(lua_State* L, int view, std::optional<std::uint8_t> target, const std::string& text);
    void sendViewTo(lua_State* L, int view, std::uint8_t peer, const std::string& text,
                    std::optional<std::vector<std::uint8_t>>& encoded);
    void textToPeer(std::uint8_t peer, std::string_view text);
    bool takeTextBudget(std::int32_t n);

    // The world's mode hooks (engine_hooks.cpp).
    class EngineHooks;

    // Runs body; an exception it throws (a standard one, or a Luau error
    // raised outside a protected call) puts the stack back and is reported
    // as "name: text". False when it threw.
    template <class Body>
    bool guarded(std::string_view name, Body&& body);
    void recover(lua_State* before, int top, std::string_view name, const std::string& text);
};

// The mode's answers to the world's mode hooks.
std::unique_ptr<qor::server::ModeHooks> makeEngineHooks(ScriptedMode::Impl& mode);

// The message a Luau error raised outside a protected call left on the
// thread's stack.
std::string luaErrorText(lua_State* L);

template <class Body>
bool ScriptedMode::Impl::guarded(std::string_view name, Body&& body) {
    lua_State* before = L();
    const int top = before ? lua_gettop(before) : 0;
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        recover(before, top, name, e.what());
        return false;
    } catch (...) {
        // A Luau error raised outside a protected call (a value built while
        // the VM's memory cap is reached) unwinds to here.
        recover(before, top, name, luaErrorText(before));
        return false;
    }
}

// One script of the package (its safe path, at most 1 MiB, a byte-order
// mark removed); none when it can't be read.
std::optional<std::string> readScript(const ModPackage& package, std::string_view path);
// The newest write time of the package's scripts (0 for a package held in
// memory; the lowest value when there are none).
std::int64_t scriptsStampOf(const ModPackage& package);
// The scripts' require.
int requireModule(lua_State* L);
// For the script services: report an error or call a hook of the mode that
// owns L ("the toolbox has no mode" when none does).
void reportScriptError(lua_State* L, std::string_view text);
bool callModeHook(lua_State* L, const char* name, int nargs, int nresults);

} // namespace qor::modes::script
