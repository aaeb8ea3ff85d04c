#pragma once

// A hosted game inside the program: the game host runs on a thread of its
// own behind the game's UDP socket, and the main thread reaches it only by
// posted closures or between lockGame and unlockGame (withGame). The host
// reaches the local player's front end through the bridge, which keeps its
// calls in step with the datagrams the player's client reads. Finished
// hosts linger until their remote players have taken the quit message.

#include "qorsdl/src/host/client_view.h"
#include "qorsdl/src/host/host_settings.h"

#include "server/host/game_host.h"
#include "server/host/hosted_mode.h"

#include "qor/net/udp_socket.h"
#include "qor/tables/monster_db.h"
#include "qor/tables/sound_set_db.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qor::things {
class ThingDb;
class ModifierDb;
class GameData;
} // namespace qor::things
namespace qor::strings {
class StringTable;
}
namespace qor::modes {
class ServerMode;
}

namespace qorsdl {

// The host's log lines (stderr until a sink is set); any thread.
void hostLog(const std::string& line);
// The host's millisecond tick: the steady clock cut to 32 bits.
std::uint32_t hostTick();
// The mods folder of this run: the modes' stores go beside it ("moddata").
void setHostModsFolder(std::filesystem::path folder);
std::filesystem::path hostModsFolder();

class LocalHost {
public:
    // The id of the hosted game's mode; empty for none.
    const std::string& modeId() const { return modeId_; }
    // The socket takes datagrams from this machine only: nothing outside can
    // reach the game, so no port is mapped for it.
    bool loopbackOnly() const { return loopbackOnly_; }
    class Bridge;
    using GameWork = std::function<void(qor::server::GameHost&)>;
    using LinesDone = std::function<void(const std::vector<std::string>&)>;

    // Datagrams taken from the socket in one step at most; the rest wait.
    static constexpr std::size_t kDrainLimit = 1024;
    static constexpr std::size_t kDatagramSize = 4096;
    static constexpr std::size_t kMaxMarks = 2048;
    static constexpr std::uint32_t kLingerMs = 5000;

    // The tables must outlive the host. Throws std::runtime_error "no game
    // mode X", "no map X" or "no save X"; the socket's and the game host's
    // errors pass through. The thread waits for the first pump.
    LocalHost(const qor::things::ThingDb& things, const qor::things::ModifierDb* modifiers,
              const qor::things::GameData& gameData, const qor::strings::StringTable* strings,
              std::filesystem::path dataFolder, const HostSettings& settings);
    ~LocalHost();
    LocalHost(const LocalHost&) = delete;
    LocalHost& operator=(const LocalHost&) = delete;

    // Main thread, once a frame: the first call lets the host step; then
    // the bridge's due calls and the closures handed back.
    void pump();
    // Closures for the host thread's next step, in order; any thread. An
    // empty function is refused (std::invalid_argument).
    void post(GameWork work);
    void runOnHost(std::function<void()> work);
    // A console line run as a player (an object id) or by the game's mode;
    // `done`, when given, gets the printed lines in a later pump. A given
    // but empty `done` is refused.
    void command(std::string line, std::uint32_t issuer, std::optional<LinesDone> done = std::nullopt);
    void modeCommand(std::string line, std::optional<LinesDone> done = std::nullopt);
    // The game runs a mode (set when the host is made, for its whole life).
    bool hasMode() const { return mode_ != nullptr; }
    // The game is an edit session (set when the host is made).
    bool hasEditSession() const { return editSession_ != nullptr; }

    // The game lock, from a thread other than the host thread; serves the
    // bridge while it waits. False: not taken, but the host thread is parked
    // at a sync point, so the game may be used all the same.
    bool lockGame();
    void unlockGame(bool locked);
    // Runs work with the game: at once on the host thread or while use is
    // granted, else between lockGame and unlockGame.
    template <class Work>
    decltype(auto) withGame(Work&& work) {
        if (onHostThread() || permitted_.load())
            return work(*game_);
        struct Unlock {
            LocalHost& host;
            bool locked;
            ~Unlock() { host.unlockGame(locked); }
        } unlock{*this, lockGame()};
        return work(*game_);
    }
    // The game host; off its thread without withGame it warns once a run.
    qor::server::GameHost& game();
    bool onHostThread() const { return std::this_thread::get_id() == hostThreadId_; }

    // The solo game's pause (a negative count first clears a timed pause),
    // saves and loads, and the byte the world keeps for the front end.
    void setPaused(int pause, std::uint32_t reason);
    void saveGame(const std::string& name);
    bool canSave();
    bool loadGame(const std::string& name);
    void setKeptByte(std::uint8_t value);
    // The map file the game runs, as last published (none without one); the
    // local client reads the map from it instead of downloading it.
    std::optional<std::filesystem::path> hostMapPath();
    // The local client has loaded the map: a solo world that stood still
    // while the front end loaded it goes on.
    void clientMapLoaded();
    // The world's flag word as last published; any thread, no lock.
    std::uint32_t flagWord() const { return flagWord_.load(); }

    // The local player's client (address and port); drops the bridge's marks.
    void setLocalClient(std::uint32_t address, std::uint16_t port, bool known);
    // The front end the bridge forwards to (null: none), and its hooks: the
    // source of its view and what runs before a batch of calls.
    void setFrontEnd(qor::server::HostClient* target);
    void setClientHooks(std::function<ClientView()> viewSource, std::function<void()> beforeCalls);
    void refreshView();
    // The session's hooks: each datagram from the host before the client
    // reads it, and once a frame after the sockets are drained.
    void onClientDatagram(const std::uint8_t* bytes, std::size_t length);
    void flushToSync();

    // Host thread: marks a datagram to the local player's client, before it
    // is sent (the oldest mark goes beyond kMaxMarks).
    void markDatagram(const std::vector<std::uint8_t>& bytes);

    // What the host thread's steps cost, in total, beside the game host's
    // frames within them.
    struct StepTimes {
        std::uint64_t steps = 0;
        std::uint64_t stepNs = 0;
        std::uint64_t frameNs = 0;
    };
    // Nobody is connected and the host sleeps between its frames: its owner
    // may poll it less often too.
    bool idle() const { return idle_.load(); }
    // Main thread: sleeps until the host thread hands it work (lines, an
    // error, closures, the bridge's calls), stops idling, or `limit` passes,
    // so an idle host's owner need not wake to poll it.
    void waitForOwnerWork(std::chrono::milliseconds limit);
    // The same with no limit: every change its owner must see wakes it.
    void waitForOwnerWork();
    // Ends the owner's waitForOwnerWork; any thread (the host's own, or the
    // quit signal's watcher).
    void wakeOwner();

    void publishStatus();
    std::optional<std::string> takeError();
    std::vector<std::string> takeLines();
    // The requested port in the high 16 bits, the bound one below.
    std::uint32_t portWord() const { return portWord_; }
    std::uint16_t boundPort() const { return static_cast<std::uint16_t>(portWord_ & 0xFFFF); }
    bool quitting() const { return quitting_.load(); }
    bool allGone() const { return allGone_.load(); }
    bool started();

    // The end of the game: the quit message goes out from the host thread.
    void beginQuit();
    // Ends the game; the host lingers, or stays with the caller when no
    // remote player has to take the quit message or it never started.
    static void finish(std::unique_ptr<LocalHost>& host);
    // Main thread, once a frame: destroys lingering hosts whose players
    // are gone or whose time is up.
    static void poll();
    // Program exit: waits at most `limitMs` for the lingering hosts, then
    // destroys them all.
    static void shutdown(std::uint32_t limitMs);
    static std::size_t lingeringCount();

private:
    friend class Bridge;
    // The benchmarks read what the host thread's steps cost.
    friend struct LocalHostTestAccess;
    struct Entry {
        enum Kind : std::uint8_t { Call = 0, Mark = 1, Sync = 2 };
        std::uint8_t kind = Call;
        std::uint64_t seq = 0;
        std::uint32_t hash = 0;
        std::uint64_t length = 0;
        std::function<void()> call;
    };
    using Batch = std::vector<Entry>;

    void threadMain();
    void step(std::uint32_t nowMs);
    void copyView();
    void storeError(std::string text);
    // --begin-run's call of the mode and the wait for it to be in play.
    void benchCalls(std::uint32_t nowMs);
    void addMainClosure(std::function<void()> work);
    void runMainClosures();
    // The bridge's queue (host_bridge.cpp).
    std::uint64_t enqueueCall(std::function<void()> call);
    Batch takeForPump();
    void takeThroughSync(Batch& batch);
    void runTaken(Batch batch, bool withHook);
    void runEntry(Entry& entry);
    void flushCalls();
    void serveSync();
    bool syncPending();
    bool awaitSync();
    void meetSync();
    void releaseSync();
    static std::vector<std::pair<std::unique_ptr<LocalHost>, std::uint32_t>>& lingering();

    // The game lock: a timed lock made of a mutex and a condition variable,
    // whose waits every thread checker understands.
    class GameLock {
    public:
        void lock();
        bool tryLockFor(std::chrono::milliseconds limit);
        void unlock();

    private:
        std::mutex mutex_;
        std::condition_variable freed_;
        bool held_ = false;
    };
    GameLock gameLock_;
    std::atomic<bool> permitted_{false};
    bool viewStale_ = false;
    int runDepth_ = 0;
    bool syncInBatch_ = false, syncArmed_ = false;
    std::thread::id hostThreadId_;
    std::atomic<bool> quit_{false}, quitting_{false}, allGone_{false}, listMapsAtStart_{false};
    std::mutex startMutex_;
    std::condition_variable startCv_;
    bool started_ = false;
    std::mutex errorMutex_;
    std::optional<std::string> error_;
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> hostClosures_, mainClosures_;
    std::thread thread_;

    // The bridge's queue, its counters and the sync state.
    std::mutex bridgeMutex_;
    std::condition_variable bridgeCv_;
    std::deque<Entry> queue_;
    std::size_t markCount_ = 0;
    std::uint64_t nextSeq_ = 0;
    std::uint8_t syncState_ = 0; // 0 idle, 1 host waits, 2 main parked, 3 answered
    bool synced_ = false;        // host thread only
    std::atomic<std::uint64_t> lastRunSeq_{0};
    std::function<ClientView()> viewSource_;
    std::function<void()> beforeCalls_;
    std::mutex viewMutex_;
    ClientView latestView_, hostView_;

    // The local player's client.
    std::uint32_t clientAddress_ = 0;
    std::uint16_t clientPort_ = 0;
    bool clientKnown_ = false;

    // The status mirror.
    std::atomic<std::uint32_t> flagWord_{0};
    std::mutex statusMutex_;
    std::filesystem::path mapPathMirror_;

    // From the set-up.
    std::filesystem::path dataFolder_, playerBase_;
    std::optional<qor::things::MonsterDb> monsters_;
    std::optional<qor::things::SoundSetDb> soundSets_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<Bridge> bridge_;
    std::string modeId_;
    // What the menus call the mode; the lock's log line names it so.
    std::string modeName_;
    bool loopbackOnly_ = false;
    std::unique_ptr<qor::server::HostedMode> mode_;
    // The same mode when a registered mode's server factory made it.
    qor::modes::ServerMode* serverMode_ = nullptr;
    // --begin-run: asked of the mode once, when the first player is in and
    // nobody is still loading the map; then the mode's wait for it to be in
    // play, from the tick it was asked.
    bool beginRunPending_ = false;
    bool inPlayAwaited_ = false;
    std::uint32_t firstInAt_ = 0, beginRunAt_ = 0;
    // The players the run waits for, each for a while past the mode's wait.
    std::int32_t beginRunPlayers_ = 0;
    bool modeEnded_ = false;
    // An edit session's director; declared before the game, whose options
    // hold its hooks, so that it goes after the game.
    std::unique_ptr<qor::server::EditSessionDirector> editSession_;
    std::unique_ptr<qor::server::GameHost> game_;
    std::optional<qor::net::UdpSocket> socket_;
    // Wakes the idle host thread from its wait on the socket.
    qor::net::Wakeup wake_;
    std::uint32_t portWord_ = 0;
    std::atomic<std::uint64_t> steps_{0}, stepNs_{0}, frameNs_{0};
    std::atomic<std::uint64_t> wakeups_{0};
    std::atomic<bool> idle_{false};
    std::atomic<bool> resting_{false}; // waiting between steps with players connected
    std::mutex ownerMutex_;
    std::condition_variable ownerCv_;
    bool ownerWork_ = false;
    // Lines the game host printed outside its console (host thread).
    std::vector<std::string> hostPrinted_;
};

} // namespace qorsdl
