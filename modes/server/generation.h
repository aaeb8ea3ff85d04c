#pragma once

// The generation state of one scripted mode: requests for generated maps
// named after the mod's map prefix, the mode's slot and a tag, built ahead
// on worker threads (two at a time, eight asked for at most), written into
// the maps folder unless the map is being played, and handed to the mode's
// onGenerated hook at the next tick. Everything but the builds themselves
// runs on the game host's thread.

#include "modes/mapgen/arena_params.h"
#include "modes/mapgen/gen_vm.h"

#include "qor/map/map_writer.h"
#include "qor/things/things_fwd.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace qor::modes::script {

class Generation {
public:
    struct Request {
        std::string tag;
        std::string name;
        bool arena = false;
        qor::mapgen::ArenaParams arenaParams;
        std::string module;
        std::string fn = "build";
        std::vector<std::uint8_t> params;
        std::uint32_t seed = 1;
        std::string title;
        std::string author;
        std::uint32_t gameFlags = 4;
        std::uint8_t minPlayers = 1;
        std::uint8_t maxPlayers = 6;
        // The most CPU time the module's run may take, when below the
        // builder's own guard; 0: the guard's.
        std::uint64_t milliseconds = 0;
        // Set to end the run early (given up, or the game closing).
        std::shared_ptr<std::atomic<bool>> stop;
    };

    struct Point {
        float x = 0;
        float y = 0;
    };
    struct Gate {
        std::string type;
        Point at;
        Point sign;
    };

    struct Built {
        bool ok = false;
        std::string error;
        // The map's two files; released once kept.
        qor::map::MapImages files;
        // What a generator function returned, in the value codec's bytes.
        std::vector<std::uint8_t> value;
        Point end;
        std::vector<Point> centre;
        std::vector<Gate> gates;
        std::vector<std::string> features;
        bool hasSpots = false;
    };

    struct Entry {
        Request request;
        std::future<Built> future;
        bool started = false;
        bool done = false;
        Built result;
    };
    struct Delivery {
        std::string tag;
        Built result;
    };
    struct Outcome {
        std::string tag;
        bool ok = false;
    };

    using BuildFunction = std::function<Built(const qor::things::ThingDb*, std::shared_ptr<const GenModules>, Request)>;

    static constexpr std::size_t kMaxEntries = 8;
    static constexpr std::size_t kMaxRunning = 2;
    static constexpr std::size_t kMaxOutcomes = 64;
    static constexpr const char* kHook = "onGenerated";

    Generation();
    ~Generation();
    Generation(const Generation&) = delete;
    Generation& operator=(const Generation&) = delete;

    void setUp(std::string mapPrefix, std::int32_t slot, std::filesystem::path mapsFolder,
               const qor::things::ThingDb* things);
    void setModules(std::shared_ptr<const GenModules> modules) { modules_ = std::move(modules); }

    const std::string& mapPrefix() const { return prefix_; }
    std::int32_t slot() const { return slot_; }
    const std::filesystem::path& mapsFolder() const { return mapsFolder_; }

    // The map name of a tag (prefix, "_", the slot, the tag in capitals; 8
    // letters at most), none when the tag or the prefix can't make one.
    std::optional<std::string> mapNameOf(std::string_view tag) const;

    // Queues a build ahead; false with the reason when refused.
    bool request(Request r, std::string& why);
    bool cancel(std::string_view tag);
    // "building", "ready", "failed", or none.
    std::optional<std::string> state(std::string_view tag) const;
    // Builds on the calling thread and keeps the map's files; L is the
    // state of the script that waits for it (its file writes are that
    // call's waits), or none.
    Built buildNow(Request r, std::string_view currentMap, lua_State* L = nullptr);
    // The tick's step: finished builds kept, the next ones started, and the
    // deliveries handed to the mode's onGenerated hook.
    void poll(lua_State* L, std::string_view currentMap);
    // A map the host is about to read is finished first.
    void finishNow(std::string_view name, std::string_view currentMap);
    void queueDelivery(std::string tag, Built result);
    // Removes the folders of the maps this mode's generation names; how
    // many went. Never fails.
    int removeGeneratedMaps() const;
    // Stops every running build (at its next safepoint) and waits for it,
    // then drops every entry and delivery.
    void waitAll();
    // Drops every entry and delivery without waiting; running builds are
    // told to stop and end in the process-wide parked list.
    void dropAll();

    bool busy() const { return !entries_.empty() || !deliveries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<Outcome>& outcomes() const { return outcomes_; }

    // What builds a request; the map generator's build unless replaced.
    BuildFunction buildFunction;
    // What writes a built map's files into the maps folder; the map
    // generator's writer unless replaced.
    std::function<void(const std::filesystem::path&, std::string_view, const qor::map::MapImages&)> writeFunction;

private:
    void startQueued();
    Built runBuild(const Request& r) const;
    void keep(const Request& r, Built& result, std::string_view currentMap, lua_State* L);
    void forgetOutcomes(std::string_view tag);

    std::string prefix_;
    std::int32_t slot_ = 0;
    std::filesystem::path mapsFolder_;
    const qor::things::ThingDb* things_ = nullptr;
    std::shared_ptr<const GenModules> modules_;
    std::vector<Entry> entries_;
    std::vector<Delivery> deliveries_;
    std::vector<Outcome> outcomes_;
};

// Builds abandoned while running, kept until they end: process-wide.
void parkBuild(std::future<Generation::Built> future);
// Waits for every parked build (at program exit).
void drainParkedBuilds();
// How many parked builds are held now.
std::size_t parkedBuildCount();

} // namespace qor::modes::script
