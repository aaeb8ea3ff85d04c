// Loading a scripted mode's scripts: the main script and the mode table it
// returns, the hooks found there, the modules that require loads, the map
// generator's modules, the UI script and the bundle of pictures and sounds
// the mode ships to its players' clients.
#include "modes/server/scripted_mode_impl.h"

#include "modes/mods/gen_sources.h"

#include "modes/mods/assets.h"
#include "modes/server/toolbox.h"

#include "luau/runtime.h"
#include "luau/script_output.h"
#include "qor/compress/compressed_map_codec.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>

namespace qor::modes::script {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxUiScript = 262144;
constexpr std::size_t kMaxRequireName = 64;
constexpr int kMaxStampDepth = 4;

// The value a module's entry holds while the module runs.
char cycleMark;

std::int64_t stampOf(fs::file_time_type time) {
    return static_cast<std::int64_t>(time.time_since_epoch().count());
}

void putU8(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
}

bool isRequireName(std::string_view name) {
    if (name.empty() || name.size() > kMaxRequireName || name.front() == '/')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/';
    });
}

// The folder part of the main script's path, with its last '/'.
std::string scriptFolder(std::string_view server) {
    const std::size_t slash = server.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(server.substr(0, slash + 1));
}

void walkStamp(const fs::path& folder, int depth, std::int64_t& stamp) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (it->is_directory(ec)) {
            if (depth < kMaxStampDepth)
                walkStamp(path, depth + 1, stamp);
            continue;
        }
        if (path.extension() == ".luau" || path.filename() == "mode.json") {
            const fs::file_time_type time = it->last_write_time(ec);
            if (!ec)
                stamp = std::max(stamp, stampOf(time));
        }
    }
}

} // namespace

std::optional<std::string> readScript(const ModPackage& package, std::string_view path) {
    if (!isSafeScriptName(path))
        return std::nullopt;
    return package.read(path);
}

std::int64_t scriptsStampOf(const ModPackage& package) {
    if (package.readOverride)
        return 0;
    std::int64_t stamp = std::numeric_limits<std::int64_t>::min();
    walkStamp(package.folder, 0, stamp);
    if (package.manifest.uiApi >= 2)
        stamp = std::max(stamp, stampOf(newestChange(package.folder / "assets")));
    return stamp;
}

bool ScriptedMode::Impl::prepareClientBundle(std::string& error, std::optional<ClientBundle>& out) {
    const ModeManifest& m = package->manifest;
    if (m.uiApi < 2 || m.ui.empty() || package->readOverride || package->folder.empty())
        return true;
    const fs::path folder = package->folder / "assets";
    const std::int64_t stamp = stampOf(newestChange(folder));
    if (bundle.valid && bundle.sourceStamp == stamp)
        return true;
    ModAssetsResult scanned = loadModAssets(folder);
    if (!scanned.assets) {
        error = scanned.error;
        return false;
    }
    const ModAssets& assets = *scanned.assets;
    out.emplace();
    out->sourceStamp = stamp;
    out->contentId = assets.contentHash;
    if (bundle.valid && bundle.contentId == assets.contentHash)
        return true;
    appendU16(out->header, static_cast<std::uint16_t>(assets.assets.size()));
    appendU32(out->header, static_cast<std::uint32_t>(assets.imageBytes));
    appendU32(out->header, static_cast<std::uint32_t>(assets.soundBytes));
    for (std::size_t i = 0; i < assets.assets.size(); ++i) {
        const ModAsset& asset = assets.assets[i];
        std::vector<std::uint8_t> head;
        appendU16(head, static_cast<std::uint16_t>(i));
        putU8(head, asset.kind);
        const std::size_t nameLength = std::min<std::size_t>(asset.name.size(), 65535);
        appendU16(head, static_cast<std::uint16_t>(nameLength));
        head.insert(head.end(), asset.name.begin(), asset.name.begin() + static_cast<std::ptrdiff_t>(nameLength));
        std::vector<std::uint8_t> raw;
        if (asset.kind == ModAsset::Image) {
            appendU16(head, static_cast<std::uint16_t>(asset.width));
            appendU16(head, static_cast<std::uint16_t>(asset.height));
            raw = asset.pixels;
        } else {
            appendU32(head, static_cast<std::uint32_t>(asset.rate));
            putU8(head, asset.channels);
            appendU32(head, static_cast<std::uint32_t>(asset.channels ? asset.samples.size() / asset.channels : 0));
            raw.reserve(asset.samples.size() * 2);
            for (std::int16_t sample : asset.samples)
                appendU16(raw, static_cast<std::uint16_t>(sample));
        }
        std::vector<std::uint8_t> packed = qor::qxzCompress(raw.data(), raw.size());
        const bool compressed = packed.size() < raw.size();
        putU8(head, compressed ? 1 : 0);
        std::vector<std::uint8_t>& payload = compressed ? packed : raw;
        appendU32(head, static_cast<std::uint32_t>(payload.size()));
        out->records.emplace_back(std::move(head), std::move(payload));
        out->names.push_back(asset.name);
    }
    out->valid = true;
    return true;
}

bool ScriptedMode::Impl::loadScripts(std::string& error) {
    const ModeManifest& m = package->manifest;
    const std::int64_t stamp = scriptsStampOf(*package);
    const std::optional<std::string> main = readScript(*package, m.server);
    if (!main) {
        error = m.server + " isn't there (or is over 1 MB)";
        return false;
    }
    std::string ui;
    if (!m.ui.empty()) {
        std::optional<std::string> text = readScript(*package, m.ui);
        if (!text || text->size() > kMaxUiScript) {
            error = m.ui + " isn't there (or is over the UI's 256 KB)";
            return false;
        }
        ui = std::move(*text);
    }
    std::optional<ClientBundle> prepared;
    if (!prepareClientBundle(error, prepared))
        return false;
    // The mod's generator modules, compiled anew with every load.
    std::shared_ptr<const GenModules> genModules;
    if (!m.mapPrefix.empty()) {
        GenSources gen;
        if (!readGenSources(*package, gen, error))
            return false;
        if (!gen.empty()) {
            genModules = makeGenModules(gen, m.id, error);
            if (!genModules)
                return false;
        }
    }

    if (!vm) {
        vm = std::make_unique<LuauVm>(limits);
        vm->setOwner(this);
        // print goes where qor.log goes: cut, and bounded with it.
        luau::setPrintSink(
            vm->state(),
            [](void* mode, std::string_view head, std::size_t size) {
                static_cast<Impl*>(mode)->modLogCut(luau::cutOutputLine(head, size));
            },
            this);
    } else {
        vm->renewThread();
    }
    lua_State* T = vm->thread();
    registerToolbox(*this, T);
    lua_newtable(T);
    const int oldModules = modulesRef;
    modulesRef = luau::lua_ref(T, -1);
    lua_pop(T, 1);
    // The weather the old scripts set is kept aside while the new ones run
    // their first lines: a failed load puts it back as it was.
    ModeWeather oldWeather = std::exchange(services.weather, ModeWeather{});
    const auto restore = [&] {
        luau::lua_unref(T, modulesRef);
        modulesRef = oldModules;
        services.weather = std::move(oldWeather);
    };
    if (!vm->load(m.server, *main, 1, error)) {
        restore();
        return false;
    }
    if (!lua_istable(T, -1)) {
        lua_pop(T, 1);
        restore();
        error = m.server + " must return its mode's table";
        return false;
    }
    // The new scripts start from no weather: the players sent the old one
    // are sent none.
    oldWeather.clear(host);
    if (oldModules)
        luau::lua_unref(T, oldModules);
    if (modeTableRef)
        luau::lua_unref(T, modeTableRef);
    modeTableRef = luau::lua_ref(T, -1);
    for (Rule& rule : rules) {
        if (rule.ref)
            luau::lua_unref(T, rule.ref);
        rule.ref = 0;
        if (luau::lua_rawgetfield(T, -1, rule.name.c_str()) == LUA_TFUNCTION)
            rule.ref = luau::lua_ref(T, -1);
        lua_pop(T, 1);
    }
    for (std::size_t i = 0; i < kHookCount; ++i)
        hooks[i] = hasFunctionField(T, kHookNames[i]);
    servicesLoaded(*this);
    lua_pop(T, 1);
    services.generation.setModules(std::move(genModules));
    scriptsStamp = stamp;
    const bool tookBundle = prepared && adoptClientBundle(*this, std::move(*prepared));
    const bool uiChanged = ui != uiText;
    uiText = std::move(ui);
    // The players' UIs start again with what changed; a player that holds
    // the assets already is not sent them again.
    if (uiChanged || tookBundle)
        restartUiLinks();
    return true;
}

int requireModule(lua_State* L) {
    ScriptedMode::Impl& mode = toolboxMode(L);
    std::size_t size = 0;
    const char* text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
    const std::string_view name = text ? std::string_view(text, size) : std::string_view();
    if (!text || !isRequireName(name))
        return ::luaL_argerror(L, 1, "require: a script's name (letters, digits, _ and /)");
    lua_settop(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, mode.modulesRef);
    const int modules = 2;
    lua_pushvalue(L, 1);
    lua_rawget(L, modules);
    if (lua_islightuserdata(L, -1))
        return luau::luaL_error(L, "require: %s requires itself (a cycle)", text);
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    const std::string path = scriptFolder(mode.package->manifest.server) + std::string(name) + ".luau";
    const std::optional<std::string> source = readScript(*mode.package, path);
    if (!source)
        return luau::luaL_error(L, "require: no %s", path.c_str());
    luau::lua_CompileOptions options;
    options.optimizationLevel = 1;
    options.debugLevel = 1;
    const std::uint64_t cap = mode.vm->limits().memoryBytes;
    options.memoryBytes = std::max<std::uint64_t>(1, cap - std::min(mode.vm->bytesInUse(), cap));
    std::size_t chunkSize = 0;
    char* chunk = luau::luau_compile(source->data(), source->size(), &options, &chunkSize);
    if (!chunk)
        return luau::luaL_error(L, "require: %s couldn't be compiled", path.c_str());
    const std::string chunkName = "=" + path;
    const int status = luau::luau_load(L, chunkName.c_str(), chunk, chunkSize, 0);
    std::free(chunk);
    if (status != 0)
        return lua_error(L);
    lua_pushvalue(L, 1);
    lua_pushlightuserdata(L, &cycleMark);
    lua_rawset(L, modules);
    if (!luau::enterNativeCall(L)) {
        lua_pushvalue(L, 1);
        lua_pushnil(L);
        lua_rawset(L, modules);
        return luau::luaL_error(L, "stack overflow (calls nested too deep through natives)");
    }
    const int called = lua_pcall(L, 0, 1, 0);
    luau::leaveNativeCall(L);
    if (called != 0) {
        lua_pushvalue(L, 1);
        lua_pushnil(L);
        lua_rawset(L, modules);
        return lua_error(L);
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, modules);
    return 1;
}

} // namespace qor::modes::script
