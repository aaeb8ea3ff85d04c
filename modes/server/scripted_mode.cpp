// The scripted mode's object and the operations the host calls on it:
// configure (the first load, the script's configure hook, the manifest's
// settings and the host hooks), start, tick, stop, console and the live
// reload of the scripts; and the rules and named calls of a director.
#include "modes/server/scripted_mode.h"

#include "modes/server/configure_options.h"
#include "modes/server/generation_natives.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"
#include "modes/store/realm_file.h"

#include "luau/runtime.h"
#include "server/world/simulation.h"
#include "server/world/world.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qor::modes::script {

namespace {

constexpr std::uint32_t kGameKindBits = 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x1000;
constexpr std::uint32_t kTeamPlay = 0x4;
constexpr std::uint32_t kStockClientShowMs = 15000;
constexpr std::uint32_t kStockClientDropMs = 120000;
constexpr int kReloadCheckTicks = 60;
constexpr const char* kReloadPreset = "a Lua error outside the scripts' calls (see the errors)";

// Reads configure's generate request inside a protected call, so that its
// refusals (Luau errors) come back as a text.
struct RequestRead {
    Generation* generation;
    std::optional<Generation::Request> request;
};

int readRequestCall(lua_State* L) {
    auto* read = static_cast<RequestRead*>(lua_touserdata(L, 1));
    read->request = readGenerationRequest(*read->generation, L, 2);
    return 0;
}

std::optional<Generation::Request> readRequestProtected(Generation& generation, lua_State* L, int index,
                                                        std::string& error) {
    RequestRead read{&generation, std::nullopt};
    const int top = lua_gettop(L);
    lua_pushcfunction(L, readRequestCall);
    lua_pushlightuserdata(L, &read);
    lua_pushvalue(L, index);
    if (lua_pcall(L, 2, 0, 0) != 0) {
        error = luaErrorText(L);
        lua_settop(L, top);
        return std::nullopt;
    }
    lua_settop(L, top);
    return std::move(read.request);
}

std::uint32_t firstSeed(std::uint32_t seed) {
    if (seed == 0)
        seed = 1;
    seed %= 2147483647u;
    return seed == 0 ? 1 : seed;
}

} // namespace

ScriptedMode::Impl::Impl(std::shared_ptr<const ModPackage> packageIn, ServerContext contextIn, LuauVm::Limits limitsIn)
    : package(std::move(packageIn)), context(std::move(contextIn)), limits(limitsIn), random(firstSeed(context.seed)) {}

ScriptedMode::Impl::~Impl() = default;

lua_State* ScriptedMode::Impl::L() const {
    return vm ? vm->thread() : nullptr;
}

ScriptedMode::ScriptedMode(std::shared_ptr<const ModPackage> package, ServerContext context, LuauVm::Limits limits)
    : impl_(std::make_unique<Impl>(std::move(package), std::move(context), limits)) {}

ScriptedMode::~ScriptedMode() = default;

std::filesystem::path ScriptedMode::configure(qor::server::GameHost::Options& options) {
    Impl& m = *impl_;
    const std::string& id = m.package->manifest.id;
    try {
        return m.configure(options);
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(id + ": " + e.what());
    } catch (...) {
        // A Luau error raised outside a protected call.
        const std::string text = luaErrorText(m.L());
        if (lua_State* T = m.L())
            lua_settop(T, 0);
        throw std::runtime_error(id + ": " + text);
    }
}

std::filesystem::path ScriptedMode::Impl::configure(qor::server::GameHost::Options& options) {
    const ModeManifest& m = package->manifest;
    const auto fail = [&](const std::string& text) { throw std::runtime_error(m.id + ": " + text); };
    std::string error;
    if (!loadScripts(error)) {
        scriptError(error);
        fail(error);
    }
    const std::filesystem::path maps = options.mapsFolder.empty() ? context.mapsFolder : options.mapsFolder;
    // Generated maps of earlier games of this mod and slot go.
    Generation& generation = services.generation;
    generation.setUp(m.mapPrefix, static_cast<std::int32_t>(context.slot), maps, context.things);
    generation.removeGeneratedMaps();
    std::filesystem::path result;
    if (has(Hook::configure) && fetchHook("configure")) {
        lua_State* T = L();
        lua_createtable(T, 0, 4);
        lua_createtable(T, 0, static_cast<int>(m.options.size()));
        for (const ModeOption& option : m.options)
            if (const std::optional<std::string> value = scriptOptionValue(*this, option.key)) {
                lua_pushlstring(T, value->data(), value->size());
                lua_setfield(T, -2, option.key.c_str());
            }
        lua_setfield(T, -2, "options");
        setNumberField(T, "seed", context.seed);
        setNumberField(T, "slot", context.slot);
        setNumberField(T, "maxPlayers", options.maxPlayers);
        if (!callHook("configure", 1, 1))
            fail(errors.empty() ? std::string("configure failed") : errors.back());
        const int top = lua_gettop(T);
        const int table = top;
        std::optional<std::string> stepError;
        if (lua_istable(T, table)) {
            const int mapType = luau::lua_rawgetfield(T, table, "map");
            if (mapType == LUA_TSTRING || mapType == LUA_TNUMBER) {
                std::size_t size = 0;
                const char* text = lua_tolstring(T, -1, &size);
                const std::string name(text, size);
                lua_settop(T, top);
                if (!isConfigureMapName(name)) {
                    lua_settop(T, top - 1);
                    fail("configure's map is a map's name (\"Estate\")");
                }
                result = maps / name / (name + ".map");
            }
            lua_settop(T, top);
            if (luau::lua_rawgetfield(T, table, "maxPlayers") == LUA_TNUMBER) {
                const double value = std::trunc(lua_tonumber(T, -1));
                options.maxPlayers = static_cast<std::uint32_t>(std::clamp(std::isnan(value) ? 1.0 : value, 1.0, 32.0));
            }
            lua_settop(T, top);
            if (luau::lua_rawgetfield(T, table, "generate") == LUA_TTABLE) {
                if (!result.empty()) {
                    stepError = "configure gives a map or generate, not both";
                } else {
                    // The map the game starts on is built now, on this thread.
                    std::string readError;
                    std::optional<Generation::Request> request =
                        readRequestProtected(generation, T, lua_gettop(T), readError);
                    if (!request) {
                        stepError = readError;
                    } else {
                        std::string tag = request->tag;
                        const std::string name = request->name;
                        Generation::Built built = generation.buildNow(std::move(*request), {});
                        if (!built.ok) {
                            stepError = "configure's generate: " + built.error;
                        } else {
                            result = maps / name / (name + ".map");
                            generation.queueDelivery(std::move(tag), std::move(built));
                        }
                    }
                }
            }
            lua_settop(T, top);
            if (!stepError) {
                try {
                    readConfigureOptions(T, table, options, generation, result.stem().string());
                } catch (const std::runtime_error& e) {
                    stepError = e.what();
                }
            }
        }
        lua_settop(T, top - 1);
        if (stepError)
            fail(*stepError);
    }
    if (!m.mapPrefix.empty()) {
        // A generated map the host is about to read is finished first.
        options.mapHook = [this, previous = std::move(options.mapHook)](const std::filesystem::path& path,
                                                                        qor::server::World& world) {
            if (previous)
                previous(path, world);
            guarded("onGenerated", [&] {
                services.generation.finishNow(path.stem().string(),
                                              std::filesystem::path(world.mapName).stem().string());
            });
        };
    }
    applyManifest(options);
    installHostHooks(options);
    return result;
}

void ScriptedMode::Impl::applyManifest(qor::server::GameHost::Options& options) {
    const ModeManifest& m = package->manifest;
    if (m.gameFlags) {
        options.gameFlags = (options.gameFlags & ~kGameKindBits) | m.gameFlags;
        if (m.gameFlags == kCtfLook)
            options.switches2 |= kTeamPlay;
    }
    if (m.needsOwnClients) {
        std::string text = "This game is a QoR Core mod (" + m.name + "). Get the free QoR Core client";
        if (!context.webHub.empty())
            text += " from " + context.webHub;
        text += " and join again.";
        options.systemClientNotice =
            qor::server::GameHost::SystemClientNotice{text, kStockClientShowMs, kStockClientDropMs};
    }
    options.minClientLevel = std::max(options.minClientLevel, m.minClientLevel);
    options.lockedSwitches |= m.gameplaySet;
    options.switches2 = (options.switches2 & ~m.gameplaySet) | (m.gameplayOn & m.gameplaySet);
    if (m.pickupAnyClass && !options.pickupAnyClass)
        options.pickupAnyClass = 1;
    if (m.noMapRespawns && !options.noMapRespawns)
        options.noMapRespawns = 1;

    if (m.clientKeys && !context.storeFolder.empty()) {
        std::string error;
        options.requiredContentKey = readOrMakeRealm(context.storeFolder, m.id, error);
        if (!error.empty()) {
            if (errors.size() >= kMaxErrors)
                errors.pop_front();
            errors.push_back(std::move(error));
        }
    }
}

void ScriptedMode::Impl::tellBookIsTheMod(qor::server::GameHost& h, std::uint8_t peer) {
    // Only a game of players (not a quest) has a book the mode can own, and
    // only a client of level 2 or more knows the message.
    const std::uint32_t flags = h.world().flags;
    if (!h.options.bookIsTheMod || !(flags & qor::server::world_flag::Arena) ||
        (flags & qor::server::world_flag::Quest) || h.options.quest || isLeaving(peer) || !h.clients.count(peer))
        return;
    const qor::net::HostTransport::Peer* record = h.clientRecord(peer);
    if (!record || record->level < 2)
        return;
    const std::uint8_t on = 1;
    if (const auto message = makeModeMessage(kModeUiCode, UiMessageKind::BookIsTheMod, {&on, 1}))
        h.sendExtensionMessage(peer, *message);
}

void ScriptedMode::Impl::installHostHooks(qor::server::GameHost::Options& options) {
    using qor::server::GameHost;
    using qor::server::ServerObject;
    options.onPlayerJoined = [this, previous = std::move(options.onPlayerJoined)](GameHost& h, std::uint8_t peer,
                                                                                  ServerObject& unit) {
        if (previous)
            previous(h, peer, unit);
        guarded("onJoin", [&] { onJoin(peer); });
    };
    options.onPlayerLeft = [this, previous = std::move(options.onPlayerLeft)](GameHost& h, std::uint8_t peer,
                                                                              ServerObject& unit) {
        if (previous)
            previous(h, peer, unit);
        guarded("onLeave", [&] { onLeave(peer); });
    };
    options.chatHook = [this, previous = std::move(options.chatHook)](GameHost& h, std::uint8_t peer,
                                                                      std::u16string_view text) {
        if (previous && previous(h, peer, text))
            return true;
        if (isLeaving(peer))
            return false;
        bool taken = false;
        guarded("onChat", [&] { taken = onChat(peer, text); });
        return taken;
    };
    options.onClientReady = [this, previous = std::move(options.onClientReady)](GameHost& h, std::uint8_t peer) {
        if (previous)
            previous(h, peer);
        if (!isLeaving(peer))
            guarded("UI link", [&] { openUiPeer(peer); });
        if (!isLeaving(peer))
            servicesPeerInPlay(*this, peer);
        tellBookIsTheMod(h, peer);
        if (has(Hook::playerReady) && !isLeaving(peer))
            guarded("playerReady", [&] { playerReady(peer); });
    };
    options.modeMessages[kModeUiOpcode] = [this](GameHost&, std::uint8_t peer, std::span<const std::uint8_t> bytes) {
        guarded("onUiMessage", [&] { onModeMessage(peer, bytes); });
    };
    options.onObjectShown = [this, previous = std::move(options.onObjectShown)](GameHost& h, std::uint8_t peer,
                                                                                ServerObject& thing) {
        if (previous)
            previous(h, peer, thing);
        guarded("draw scales", [&] { services.drawScales.sendTo(h, peer, thing); });
    };
}

void ScriptedMode::start(qor::server::GameHost& host) {
    Impl& m = *impl_;
    m.host = &host;
    if (!m.bundle.valid) {
        std::string error;
        std::optional<ClientBundle> prepared;
        if (!m.prepareClientBundle(error, prepared))
            m.scriptError("assets: " + error);
        else if (prepared)
            adoptClientBundle(m, std::move(*prepared));
    }
    // The manifest's wish that a unit may pick up a weapon or armour piece
    // like one it carries; a world that allows it already keeps it.
    if (m.package->manifest.pickupDuplicates)
        host.world().allowDuplicates = 1;
    m.engineHooks = makeEngineHooks(m);
    if (m.installEngineHooks) {
        host.world().modeHooks = m.engineHooks.get();
        host.simulation().modeHooks = m.engineHooks.get();
    }
    m.guarded("start", [&] {
        if (m.has(Hook::start) && m.fetchHook("start"))
            m.callHook("start", 0, 0);
    });
    m.engineHooks->mapLoaded(host.simulation());
}

void ScriptedMode::tick(qor::server::GameHost& host, std::uint32_t) {
    Impl& m = *impl_;
    const std::uint32_t frame = host.world().frame;
    if (frame == m.lastFrame)
        return;
    m.lastFrame = frame;
    servicesBeforeTick(m, frame);
    m.guarded("tick", [&] {
        if (m.has(Hook::tick) && m.fetchHook("tick")) {
            lua_pushnumber(m.L(), frame);
            m.callHook("tick", 1, 0);
        }
    });
    m.guarded("UI link", [&] { m.pumpUiLinks(); });
    servicesAfterTick(m);
    if (++m.reloadCheckCount >= kReloadCheckTicks) {
        m.reloadCheckCount = 0;
        if (host.clients.empty()) {
            const std::int64_t stamp = scriptsStampOf(*m.package);
            if (stamp > m.scriptsStamp) {
                std::string error;
                if (m.protectedReload(false, error)) {
                    if (m.context.log)
                        m.context.log("scripts changed: reloaded");
                } else {
                    m.scriptsStamp = stamp;
                }
            }
        }
    }
}

void ScriptedMode::stop(qor::server::GameHost& host) {
    Impl& m = *impl_;
    m.guarded("stop", [&] {
        if (m.has(Hook::stop) && m.fetchHook("stop"))
            m.callHook("stop", 0, 0);
    });
    if (m.engineHooks && host.world().modeHooks == m.engineHooks.get()) {
        host.world().modeHooks = nullptr;
        host.simulation().modeHooks = nullptr;
    }
    stopServices(m);
    m.host = nullptr;
    m.bundle = ClientBundle{};
    m.uiPeers.clear();
}

bool ScriptedMode::isLocked() {
    return impl_->locked;
}

bool ScriptedMode::takeLockChanged() {
    return std::exchange(impl_->lockChanged, false);
}

int ScriptedMode::removeGeneratedMaps() {
    return impl_->services.generation.removeGeneratedMaps();
}

void ScriptedMode::teardown() {
    // Builds still running are not waited for: they end on their workers.
    impl_->services.generation.dropAll();
}

std::optional<std::vector<std::string>> ScriptedMode::console(qor::server::GameHost&, std::string_view line) {
    Impl& m = *impl_;
    const std::string& id = m.package->manifest.id;
    if (line == "mode reload" || line == "mode reload keep") {
        std::string error;
        if (m.protectedReload(line.size() == 16, error))
            return std::vector<std::string>{id + ": reloaded"};
        return std::vector<std::string>{id + ": reload failed, the old scripts kept: " + error};
    }
    std::optional<std::vector<std::string>> reply;
    m.guarded("console", [&] { reply = m.consoleHook(line); });
    return reply;
}

bool ScriptedMode::Impl::protectedReload(bool keep, std::string& error) {
    error = kReloadPreset;
    std::string inner;
    bool ok = false;
    if (!guarded("reload", [&] { ok = reload(keep, inner); }))
        return false;
    error = std::move(inner);
    return ok;
}

bool ScriptedMode::Impl::reload(bool keep, std::string& error) {
    error.clear();
    int saved = 0;
    if (keep && has(Hook::save) && fetchHook("save")) {
        if (!callHook("save", 0, 1)) {
            error = "save: " + (errors.empty() ? std::string() : errors.back());
            return false;
        }
        lua_State* T = L();
        if (!lua_isnil(T, -1))
            saved = luau::lua_ref(T, -1);
        lua_pop(T, 1);
    }
    std::string loadError;
    if (!loadScripts(loadError)) {
        scriptError("reload: " + loadError);
        if (saved)
            luau::lua_unref(L(), saved);
        error = loadError;
        return false;
    }
    if (saved) {
        lua_State* T = L();
        if (has(Hook::restore) && fetchHook("restore")) {
            lua_rawgeti(T, LUA_REGISTRYINDEX, saved);
            callHook("restore", 1, 0);
        }
        luau::lua_unref(T, saved);
    }
    if (host && has(Hook::start) && fetchHook("start"))
        callHook("start", 0, 0);
    return true;
}

int ScriptedMode::addRule(std::string_view name) {
    Impl& m = *impl_;
    for (std::size_t i = 0; i < m.rules.size(); ++i)
        if (m.rules[i].name == name)
            return static_cast<int>(i);
    Impl::Rule rule{std::string(name), 0};
    if (lua_State* T = m.L(); T && m.modeTableRef) {
        lua_rawgeti(T, LUA_REGISTRYINDEX, m.modeTableRef);
        if (luau::lua_rawgetfield(T, -1, rule.name.c_str()) == LUA_TFUNCTION)
            rule.ref = luau::lua_ref(T, -1);
        lua_pop(T, 2);
    }
    m.rules.push_back(std::move(rule));
    return static_cast<int>(m.rules.size() - 1);
}

bool ScriptedMode::Impl::callFunction(std::string_view name, int ref, int nresults, const Push& push,
                                      const Read& read) {
    lua_State* T = L();
    const int top = lua_gettop(T);
    bool ok = false;
    const bool ran = guarded(name, [&] {
        lua_rawgeti(T, LUA_REGISTRYINDEX, ref);
        const int nargs = push ? push(T) : 0;
        if (!callHook(name, nargs, nresults))
            return;
        if (read)
            read(T);
        lua_settop(T, top);
        ok = true;
    });
    return ran && ok;
}

bool ScriptedMode::callRule(int index, int nresults, const Push& push, const Read& read) {
    Impl& m = *impl_;
    if (!m.vm || index < 0 || static_cast<std::size_t>(index) >= m.rules.size() || !m.rules[index].ref)
        return false;
    return m.callFunction(m.rules[index].name, m.rules[index].ref, nresults, push, read);
}

bool ScriptedMode::callNamed(std::string_view name, int nresults, const Push& push, const Read& read) {
    Impl& m = *impl_;
    if (!m.vm || !m.modeTableRef)
        return false;
    lua_State* T = m.L();
    const std::string key(name);
    lua_rawgeti(T, LUA_REGISTRYINDEX, m.modeTableRef);
    const bool function = luau::lua_rawgetfield(T, -1, key.c_str()) == LUA_TFUNCTION;
    const int ref = function ? luau::lua_ref(T, -1) : 0;
    lua_pop(T, 2);
    if (!function)
        return false;
    const bool ok = m.callFunction(name, ref, nresults, push, read);
    luau::lua_unref(T, ref);
    return ok;
}

void ScriptedMode::addOwnerFunction(std::string name, OwnerFunction function) {
    // An empty function would fail only when a script calls it: refuse it now.
    if (!function)
        throw std::invalid_argument("addOwnerFunction: an empty function for " + name);
    impl_->ownerFunctions[std::move(name)] = std::move(function);
}

void ScriptedMode::setInstallEngineHooks(bool install) {
    impl_->installEngineHooks = install;
}

qor::server::ModeHooks* ScriptedMode::engineHooks() const {
    return impl_->host ? impl_->engineHooks.get() : nullptr;
}

bool ScriptedMode::hasRule(int index) const {
    const Impl& m = *impl_;
    return m.vm && index >= 0 && static_cast<std::size_t>(index) < m.rules.size() && m.rules[index].ref != 0;
}

const std::deque<std::string>& ScriptedMode::errors() const {
    return impl_->errors;
}

std::unique_ptr<ServerMode> makeScriptedMode(std::shared_ptr<ModPackage> package, const ServerContext& context) {
    return std::make_unique<ScriptedMode>(std::move(package), context, kModScriptLimits);
}

} // namespace qor::modes::script
