// The generation queue of a scripted mode (see generation.h).
#include "modes/server/generation.h"

#include "modes/mapgen/arena.h"
#include "modes/mods/generated_maps.h"
#include "modes/server/generation_natives.h"
#include "modes/server/map_build.h"
#include "modes/server/scripted_mode_impl.h"
#include "modes/server/toolbox.h"

#include "qor/core/ascii_case.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace qor::modes::script {

namespace {

bool isSmallLetter(char c) {
    return c >= 'a' && c <= 'z';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool finished(const std::future<Generation::Built>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void stopBuild(const Generation::Entry& e) {
    if (e.request.stop)
        e.request.stop->store(true, std::memory_order_relaxed);
}

struct ParkedBuilds {
    std::mutex mutex;
    std::vector<std::future<Generation::Built>> futures;
};

// Made on first use and never destroyed: builds may still end after every
// static object of the program is gone.
ParkedBuilds& parked() {
    static ParkedBuilds* list = new ParkedBuilds;
    return *list;
}

} // namespace

Generation::Generation()
    : buildFunction([](const qor::things::ThingDb* things, std::shared_ptr<const GenModules> m, Request r) {
          return build(things, std::move(m), std::move(r));
      }),
      writeFunction([](const std::filesystem::path& folder, std::string_view name, const qor::map::MapImages& files) {
          qor::mapgen::writeMap(folder, name, files);
      }) {}

Generation::~Generation() = default;

void Generation::setUp(std::string mapPrefix, std::int32_t slot, std::filesystem::path mapsFolder,
                       const qor::things::ThingDb* things) {
    prefix_ = std::move(mapPrefix);
    slot_ = slot;
    mapsFolder_ = std::move(mapsFolder);
    things_ = things;
}

std::optional<std::string> Generation::mapNameOf(std::string_view tag) const {
    if (prefix_.empty() || slot_ < 0 || tag.empty() || tag.size() > 3 || !isSmallLetter(tag[0]))
        return std::nullopt;
    std::string name = prefix_ + "_" + std::to_string(slot_);
    for (char c : tag) {
        if (!isSmallLetter(c) && !isDigit(c))
            return std::nullopt;
        name += isSmallLetter(c) ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (name.size() > 8)
        return std::nullopt;
    return name;
}

bool Generation::request(Request r, std::string& why) {
    if (entries_.size() >= kMaxEntries) {
        why = "busy (8 builds asked for already)";
        return false;
    }
    for (const Entry& e : entries_)
        if (e.request.tag == r.tag) {
            why = "building " + r.tag + " already";
            return false;
        }
    forgetOutcomes(r.tag);
    Entry entry;
    entry.request = std::move(r);
    entry.request.stop = std::make_shared<std::atomic<bool>>(false);
    entries_.push_back(std::move(entry));
    startQueued();
    return true;
}

void Generation::startQueued() {
    std::size_t running = static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.started; }));
    for (Entry& e : entries_) {
        if (running >= kMaxRunning)
            break;
        if (e.started || e.done)
            continue;
        e.future = std::async(std::launch::async, buildFunction, things_, modules_, e.request);
        e.started = true;
        ++running;
    }
}

bool Generation::cancel(std::string_view tag) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.request.tag == tag; });
    if (it == entries_.end())
        return false;
    // A running build is not waited for: it is told to stop, ends on its
    // worker and its result is thrown away.
    stopBuild(*it);
    parkBuild(std::move(it->future));
    entries_.erase(it);
    startQueued();
    return true;
}

std::optional<std::string> Generation::state(std::string_view tag) const {
    for (const Entry& e : entries_)
        if (e.request.tag == tag)
            return "building";
    for (const Outcome& o : outcomes_)
        if (o.tag == tag)
            return o.ok ? "ready" : "failed";
    return std::nullopt;
}

void Generation::forgetOutcomes(std::string_view tag) {
    std::erase_if(outcomes_, [&](const Outcome& o) { return o.tag == tag; });
}

Generation::Built Generation::runBuild(const Request& r) const {
    return buildFunction(things_, modules_, r);
}

void Generation::keep(const Request& r, Built& result, std::string_view currentMap, lua_State* L) {
    if (result.ok && qor::equalsIgnoringCase(r.name, currentMap)) {
        result.ok = false;
        result.error = r.name + " is in use (the map being played): not written over";
    } else if (result.ok) {
        try {
            // The files' writes are a wait of the script that asked for
            // the map, like any native's file work.
            std::optional<LuauVm::Wait> wait;
            if (L)
                wait.emplace(L);
            writeFunction(mapsFolder_, r.name, result.files);
        } catch (const std::exception& e) {
            result.ok = false;
            result.error = std::string("its files couldn't be written: ") + e.what();
        }
    }
    result.files = qor::map::MapImages{};
    outcomes_.push_back({r.tag, result.ok});
    if (outcomes_.size() > kMaxOutcomes)
        outcomes_.erase(outcomes_.begin());
}

void Generation::poll(lua_State* L, std::string_view currentMap) {
    for (Entry& e : entries_) {
        if (!e.started || e.done || !finished(e.future))
            continue;
        e.result = e.future.get();
        e.done = true;
        keep(e.request, e.result, currentMap, L);
        deliveries_.push_back({e.request.tag, e.result});
    }
    std::erase_if(entries_, [](const Entry& e) { return e.done; });
    startQueued();
    // Deliveries that the hooks cause wait for the next poll.
    std::vector<Delivery> now = std::exchange(deliveries_, {});
    if (now.empty() || !L)
        return;
    ScriptedMode::Impl& mode = toolboxMode(L);
    for (Delivery& d : now) {
        if (mode.fetchHook(kHook)) {
            lua_State* T = mode.L();
            lua_pushlstring(T, d.tag.data(), d.tag.size());
            lua_pushboolean(T, d.result.ok);
            pushBuiltResult(T, d.result);
            mode.callHook(kHook, 3, 0);
        } else if (!d.result.ok) {
            mode.scriptError("qor.generate " + d.tag + ": " + d.result.error);
        }
    }
}

void Generation::finishNow(std::string_view name, std::string_view currentMap) {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return qor::equalsIgnoringCase(e.request.name, name); });
    if (it == entries_.end())
        return;
    Entry& e = *it;
    e.result = e.started ? e.future.get() : runBuild(e.request);
    e.done = true;
    keep(e.request, e.result, currentMap, nullptr);
    deliveries_.push_back({e.request.tag, e.result});
    entries_.erase(it);
    startQueued();
}

Generation::Built Generation::buildNow(Request r, std::string_view currentMap, lua_State* L) {
    forgetOutcomes(r.tag);
    Built result = runBuild(r);
    keep(r, result, currentMap, L);
    return result;
}

void Generation::queueDelivery(std::string tag, Built result) {
    deliveries_.push_back({std::move(tag), std::move(result)});
}

int Generation::removeGeneratedMaps() const {
    if (prefix_.empty() || mapsFolder_.empty() || slot_ < 0)
        return 0;
    try {
        return static_cast<int>(removeGeneratedMapFolders(mapsFolder_, prefix_, static_cast<std::uint32_t>(slot_)));
    } catch (const std::exception&) {
        // An unreadable maps folder lists nothing.
        return 0;
    }
}

void Generation::waitAll() {
    for (Entry& e : entries_)
        stopBuild(e);
    for (Entry& e : entries_)
        if (e.future.valid())
            e.future.wait();
    entries_.clear();
    deliveries_.clear();
}

void Generation::dropAll() {
    for (Entry& e : entries_) {
        stopBuild(e);
        parkBuild(std::move(e.future));
    }
    entries_.clear();
    deliveries_.clear();
}

void parkBuild(std::future<Generation::Built> future) {
    if (!future.valid())
        return;
    ParkedBuilds& p = parked();
    std::vector<std::future<Generation::Built>> ended;
    {
        std::lock_guard lock(p.mutex);
        // Ended builds leave the list (their futures are destroyed outside
        // the lock, where they no longer wait for anything).
        for (auto it = p.futures.begin(); it != p.futures.end();)
            if (finished(*it)) {
                ended.push_back(std::move(*it));
                it = p.futures.erase(it);
            } else {
                ++it;
            }
        p.futures.push_back(std::move(future));
    }
}

void drainParkedBuilds() {
    ParkedBuilds& p = parked();
    std::vector<std::future<Generation::Built>> all;
    {
        std::lock_guard lock(p.mutex);
        all.swap(p.futures);
    }
    for (auto& f : all)
        f.wait();
}

std::size_t parkedBuildCount() {
    ParkedBuilds& p = parked();
    std::lock_guard lock(p.mutex);
    return p.futures.size();
}

} // namespace qor::modes::script
