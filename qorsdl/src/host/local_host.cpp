// The host thread and its step, the closures both ways, the game lock,
// commands, the solo game's pause, saves and loads, the status mirror, and
// the end of a game with the lingering of finished hosts.

#include "modes/server/server_mode.h"
#include "qor/core/program_log.h"

#include "qorsdl/src/host/host_bridge.h"
#include "qorsdl/src/host/map_listing.h"

#include "server/saves/save_games.h"
#include "server/world/world.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace qorsdl {

void hostLog(const std::string& line) {
    qor::programLog(line);
}

std::uint32_t hostTick() {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

namespace {

std::mutex& modsFolderMutex() {
    static std::mutex m;
    return m;
}

std::filesystem::path& modsFolderPath() {
    static std::filesystem::path p;
    return p;
}

} // namespace

void setHostModsFolder(std::filesystem::path folder) {
    std::lock_guard lock(modsFolderMutex());
    modsFolderPath() = std::move(folder);
}

std::filesystem::path hostModsFolder() {
    std::lock_guard lock(modsFolderMutex());
    return modsFolderPath();
}

void LocalHost::GameLock::lock() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !held_; });
    held_ = true;
}

bool LocalHost::GameLock::tryLockFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, limit, [&] { return !held_; }))
        return false;
    held_ = true;
    return true;
}

void LocalHost::GameLock::unlock() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    freed_.notify_one();
}

LocalHost::~LocalHost() {
    {
        std::lock_guard lock(startMutex_);
        quit_ = true;
    }
    startCv_.notify_all();
    wake_.signal();
    { std::lock_guard lock(bridgeMutex_); }
    bridgeCv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    try {
        if (game_) {
            game_->closeStreams();
            for (auto& o : game_->takeOutgoing())
                if (socket_)
                    socket_->sendTo(o.endpoint, o.bytes.data(), o.bytes.size());
        }
    } catch (const std::exception& e) {
        hostLog(std::string("hosting: closing the game's streams: ") + e.what());
    }
    if (mode_ && game_) {
        if (serverMode_)
            if (const std::optional<std::string> status = serverMode_->statusLine(*game_))
                hostLog(modeId_ + ": " + *status);
        mode_->stop(*game_);
        if (!modeEnded_)
            mode_->gameEnded();
        if (serverMode_)
            serverMode_->removeGeneratedMaps();
        mode_->teardown();
    }
    socket_.reset();
    game_.reset();
    editSession_.reset();
    serverMode_ = nullptr;
    mode_.reset();
}

// The host thread.

namespace {

// An idle host's longest sleep. Work posted to it and the end wake it at
// once; this bounds only what changes without telling it.
constexpr std::uint32_t kIdleWaitCapMs = 250;
// With nobody connected, the world frames one wake-up runs: a wake-up costs
// the machine more than an empty world's frame, and no one sees the frames
// come six at a time (a datagram or posted work still wakes the host at once).
constexpr std::uint32_t kIdleFramesPerWake = 6;

std::uint32_t idleWaitMs(std::uint32_t untilStep) {
    return std::clamp<std::uint32_t>(untilStep, 1, kIdleWaitCapMs);
}

// With players connected the host rests between its steps until a datagram
// or posted work wakes it, at most this long: what runs on its own clock
// without a step (a transport's resends, a mode's timers, an edit session's
// finished checks) waits no longer than that.
constexpr std::uint32_t kRestCapMs = 4;

// How long past the mode's wait a run waits for each player the start asked
// for: the program's bots take a place every few seconds.
constexpr std::uint32_t kAwaitedPlayerMs = 5000;

} // namespace

void LocalHost::threadMain() {
    {
        std::unique_lock lock(startMutex_);
        startCv_.wait(lock, [&] { return started_ || quit_.load(); });
    }
    if (listMapsAtStart_ && !quit_) {
        gameLock_.lock();
        try {
            listHostMaps(*game_);
        } catch (const std::exception& e) {
            storeError(e.what());
        }
        gameLock_.unlock();
    }
    while (!quit_) {
        ++wakeups_;
        gameLock_.lock();
        if (quit_) {
            gameLock_.unlock();
            break;
        }
        try {
            step(hostTick());
        } catch (const std::exception& e) {
            storeError(e.what());
        }
        if (synced_)
            releaseSync();
        // With nobody connected the host sleeps until its next world frames
        // or a datagram, instead of waking every millisecond for nothing: no
        // one can send input, so the steps due meanwhile wait for them.
        const std::uint32_t idleWait = !synced_ && game_ && game_->clients.empty() && socket_
                                           ? idleWaitMs(game_->msUntilWorldFrames(hostTick(), kIdleFramesPerWake))
                                           : 0;
        // A host that stops idling (a player came) wants its owner's polls again.
        if (idle_.exchange(idleWait > 0) && idleWait == 0)
            wakeOwner();
        const std::uint32_t restWait = idleWait == 0 && !synced_ && game_ && socket_
                                           ? std::min(game_->msUntilSteps(hostTick(), 1), kRestCapMs)
                                           : 0;
        resting_.store(restWait > 1);
        // Work posted before the flag was up found no one to wake.
        bool posted = false;
        if (restWait > 1) {
            std::lock_guard lock(postMutex_);
            posted = !hostClosures_.empty();
        }
        gameLock_.unlock();
        if (idleWait > 0)
            socket_->waitReadable(static_cast<int>(idleWait), wake_);
        else if (restWait > 1 && !posted)
            socket_->waitReadable(static_cast<int>(restWait), wake_);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        resting_.store(false);
    }
}

void LocalHost::step(std::uint32_t nowMs) {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    auto nsSince = [](Clock::time_point t) {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t).count());
    };
    copyView();
    std::vector<std::function<void()>> closures;
    {
        std::lock_guard lock(postMutex_);
        closures.swap(hostClosures_);
    }
    // Each closure on its own: one that throws leaves the others to run.
    for (auto& closure : closures) {
        try {
            closure();
        } catch (const std::exception& e) {
            storeError(e.what());
        }
    }
    closures.clear();

    // A bounded drain: a flood from one peer cannot keep the game from its frame.
    std::array<std::uint8_t, kDatagramSize> buffer;
    for (std::size_t n = 0; n < kDrainLimit && socket_; ++n) {
        const auto got = socket_->receiveFrom(buffer.data(), buffer.size());
        if (!got)
            break;
        game_->receiveDatagram(got->first, buffer.data(), got->second, nowMs);
    }
    copyView();
    const auto frameBegan = Clock::now();
    game_->frame(nowMs);
    frameNs_ += nsSince(frameBegan);
    if (editSession_)
        editSession_->step(*game_, nowMs);
    if (quitting_)
        allGone_ = game_->quitPending() && game_->quitPlayersLeft() == 0;
    if (mode_) {
        mode_->tick(*game_, nowMs);
        if (serverMode_)
            benchCalls(nowMs);
        if (mode_->takeLockChanged())
            hostLog(modeName_ + ": " + (mode_->isLocked() ? "locked" : "open"));
    }
    publishStatus();
    std::vector<std::string> printed = game_->takePrintedLines();
    printed.insert(printed.end(), std::make_move_iterator(hostPrinted_.begin()),
                   std::make_move_iterator(hostPrinted_.end()));
    hostPrinted_.clear();
    if (!printed.empty()) {
        {
            std::lock_guard lock(linesMutex_);
            lines_.insert(lines_.end(), std::make_move_iterator(printed.begin()),
                          std::make_move_iterator(printed.end()));
        }
        wakeOwner();
    }
    for (auto& o : game_->takeOutgoing()) {
        if (clientKnown_ && o.endpoint == qor::net::Endpoint{clientAddress_, clientPort_})
            markDatagram(o.bytes);
        if (socket_)
            socket_->sendTo(o.endpoint, o.bytes.data(), o.bytes.size());
    }
    stepNs_ += nsSince(began);
    ++steps_;
}

void LocalHost::benchCalls(std::uint32_t nowMs) {
    if (beginRunPending_) {
        // The first player in; those still loading the map, and this
        // machine's player when it is to play, are given the mode's wait to
        // come in too.
        const auto& clients = game_->clients;
        const bool anyoneIn =
            std::any_of(clients.begin(), clients.end(), [](const auto& client) { return client.second.inGame; });
        const bool allIn =
            std::all_of(clients.begin(), clients.end(), [](const auto& client) { return client.second.inGame; });
        const bool localIn = !clientKnown_ || std::any_of(clients.begin(), clients.end(), [this](const auto& client) {
            return client.second.inGame && game_->isLocalClient(client.second);
        });
        if (!anyoneIn)
            return;
        if (firstInAt_ == 0)
            firstInAt_ = nowMs == 0 ? 1 : nowMs;
        // The players the start asked for (its bots come one after another)
        // are waited for too, as many as the game has places for: the run
        // closes the way in behind it.
        const auto awaited = static_cast<std::size_t>(
            std::min<std::int64_t>(beginRunPlayers_, static_cast<std::int64_t>(game_->options.maxPlayers)));
        const auto in = static_cast<std::size_t>(
            std::count_if(clients.begin(), clients.end(), [](const auto& client) { return client.second.inGame; }));
        const std::uint32_t wait = static_cast<std::uint32_t>(std::max(serverMode_->waitMs(), 0)) +
                                   (in < awaited ? kAwaitedPlayerMs * static_cast<std::uint32_t>(awaited) : 0);
        if (!(allIn && localIn && in >= awaited) && nowMs - firstInAt_ < wait)
            return;
        beginRunPending_ = false;
        serverMode_->beginRun(*game_);
        inPlayAwaited_ = true;
        beginRunAt_ = nowMs;
        return;
    }
    if (!inPlayAwaited_)
        return;
    const int wait = serverMode_->waitMs();
    if (serverMode_->inPlay()) {
        inPlayAwaited_ = false;
        hostLog(modeId_ + ": in play");
    } else if (nowMs - beginRunAt_ >= static_cast<std::uint32_t>(std::max(wait, 0))) {
        inPlayAwaited_ = false;
        hostLog(modeId_ + ": not in play after " + std::to_string(wait) + " ms");
    }
}

void LocalHost::storeError(std::string text) {
    {
        std::lock_guard lock(errorMutex_);
        error_ = std::move(text);
    }
    wakeOwner();
}

void LocalHost::wakeOwner() {
    {
        std::lock_guard lock(ownerMutex_);
        ownerWork_ = true;
    }
    ownerCv_.notify_all();
}

void LocalHost::waitForOwnerWork(std::chrono::milliseconds limit) {
    std::unique_lock lock(ownerMutex_);
    ownerCv_.wait_for(lock, limit, [&] { return ownerWork_ || !idle_.load(); });
    ownerWork_ = false;
}

void LocalHost::waitForOwnerWork() {
    std::unique_lock lock(ownerMutex_);
    ownerCv_.wait(lock, [&] { return ownerWork_ || !idle_.load(); });
    ownerWork_ = false;
}

// The main thread's side.

bool LocalHost::started() {
    std::lock_guard lock(startMutex_);
    return started_;
}

void LocalHost::pump() {
    {
        std::lock_guard lock(startMutex_);
        if (!started_) {
            started_ = true;
            startCv_.notify_all();
        }
    }
    runTaken(takeForPump(), true);
    runMainClosures();
}

void LocalHost::runMainClosures() {
    std::vector<std::function<void()>> closures;
    {
        std::lock_guard lock(postMutex_);
        closures.swap(mainClosures_);
    }
    for (auto& closure : closures) {
        try {
            closure();
        } catch (const std::exception& e) {
            storeError(e.what());
        }
    }
}

void LocalHost::addMainClosure(std::function<void()> work) {
    {
        std::lock_guard lock(postMutex_);
        mainClosures_.push_back(std::move(work));
    }
    wakeOwner();
}

void LocalHost::runOnHost(std::function<void()> work) {
    if (!work)
        throw std::invalid_argument("LocalHost: an empty function for the host thread");
    {
        std::lock_guard lock(postMutex_);
        hostClosures_.push_back(std::move(work));
    }
    if (idle_.load() || resting_.load())
        wake_.signal();
}

void LocalHost::post(GameWork work) {
    if (!work)
        throw std::invalid_argument("LocalHost: an empty function for the game");
    runOnHost([this, work = std::move(work)] { work(*game_); });
}

void LocalHost::command(std::string line, std::uint32_t issuer, std::optional<LinesDone> done) {
    if (done && !*done)
        throw std::invalid_argument("LocalHost: an empty callback for a command");
    runOnHost([this, line = std::move(line), issuer, done = std::move(done)] {
        // The host's own commands keep their words; any other line is first
        // the mode's, and what the mode answers goes to the host's log too.
        std::optional<std::vector<std::string>> answer;
        if (mode_ && !qor::server::isHostCommand(line))
            answer = mode_->console(*game_, line);
        if (answer)
            for (const std::string& reply : *answer)
                hostLog(reply);
        std::vector<std::string> lines = answer ? std::move(*answer) : game_->runCommand(line, issuer);
        if (done)
            addMainClosure([done = *done, lines = std::move(lines)] { done(lines); });
    });
}

void LocalHost::modeCommand(std::string line, std::optional<LinesDone> done) {
    if (done && !*done)
        throw std::invalid_argument("LocalHost: an empty callback for a mode command");
    runOnHost([this, line = std::move(line), done = std::move(done)] {
        std::vector<std::string> lines;
        if (mode_)
            if (auto answer = mode_->console(*game_, line)) {
                for (const std::string& reply : *answer)
                    hostLog(reply);
                lines = std::move(*answer);
            }
        if (done)
            addMainClosure([done = *done, lines = std::move(lines)] { done(lines); });
    });
}

bool LocalHost::lockGame() {
    for (;;) {
        if (gameLock_.tryLockFor(std::chrono::milliseconds(1))) {
            permitted_ = true;
            return true;
        }
        if (runDepth_ == 0) {
            // The host thread may be waiting for this thread at a sync point.
            serveSync();
        } else if (syncPending()) {
            // Running the front end's calls with the host parked at the sync
            // point: the game is still.
            permitted_ = true;
            return false;
        }
    }
}

void LocalHost::unlockGame(bool locked) {
    if (viewStale_) {
        viewStale_ = false;
        refreshView();
    }
    publishStatus();
    permitted_ = false;
    if (locked)
        gameLock_.unlock();
}

qor::server::GameHost& LocalHost::game() {
    if (!onHostThread() && !permitted_) {
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true))
            hostLog("hosting: the game used off its thread without withGame");
    }
    return *game_;
}

// The solo game.

void LocalHost::setPaused(int pause, std::uint32_t reason) {
    withGame([&](qor::server::GameHost& g) {
        if (pause < 0)
            g.world().pauseFor(0);
        g.world().setPaused(pause > 0, reason);
    });
}

void LocalHost::saveGame(const std::string& name) {
    withGame([&](qor::server::GameHost& g) {
        qor::server::World& w = g.world();
        w.saveName = name;
        w.setPendingEvent(1, 0, 0, w.frame);
    });
}

bool LocalHost::canSave() {
    return withGame([](qor::server::GameHost& g) { return g.world().maySave(g.world().frame); });
}

bool LocalHost::loadGame(const std::string& name) {
    return withGame([&](qor::server::GameHost& g) {
        // The world is marked as loading meanwhile and notes the frame.
        const bool loaded = qor::server::loadGame(g.simulation(), playerBase_, name, g.options.keys);
        // The load asks for the saved map: the notice goes along with it.
        if (loaded) {
            qor::server::World& w = g.world();
            w.loadedSaveNotice = 1;
            w.loadedSavePath = (playerBase_ / "Save" / name).string();
        }
        return loaded;
    });
}

void LocalHost::setKeptByte(std::uint8_t value) {
    withGame([&](qor::server::GameHost& g) { g.world().keptByte = value; });
}

void LocalHost::setLocalClient(std::uint32_t address, std::uint16_t port, bool known) {
    withGame([&](qor::server::GameHost& g) {
        clientAddress_ = address;
        clientPort_ = port;
        clientKnown_ = known;
        g.setLocalClient(address, port, known);
        std::lock_guard lock(bridgeMutex_);
        std::erase_if(queue_, [](const Entry& e) { return e.kind == Entry::Mark; });
        markCount_ = 0;
    });
}

void LocalHost::publishStatus() {
    const qor::server::World& w = game_->world();
    flagWord_ = w.flags;
    std::lock_guard lock(statusMutex_);
    // The text, not the path's parts: this runs at every wake-up.
    if (mapPathMirror_.native() != game_->mapSource.native())
        mapPathMirror_ = game_->mapSource;
}

std::optional<std::filesystem::path> LocalHost::hostMapPath() {
    std::lock_guard lock(statusMutex_);
    if (mapPathMirror_.empty())
        return std::nullopt;
    return mapPathMirror_;
}

void LocalHost::clientMapLoaded() {
    const std::optional<std::string> map = withGame([](qor::server::GameHost& g) -> std::optional<std::string> {
        if (!g.frontMapLoaded())
            return std::nullopt;
        return g.mapName;
    });
    if (map)
        hostLog("hosting: the front end has loaded " + *map + "; the solo game goes on");
}

std::optional<std::string> LocalHost::takeError() {
    std::lock_guard lock(errorMutex_);
    return std::exchange(error_, std::nullopt);
}

std::vector<std::string> LocalHost::takeLines() {
    std::lock_guard lock(linesMutex_);
    return std::exchange(lines_, {});
}

// The end of a game.

void LocalHost::beginQuit() {
    if (quitting_.exchange(true))
        return;
    hostLog("hosting: the game ends (MSG_SERVER_QUIT to its players)");
    post([this](qor::server::GameHost& g) {
        g.serverQuit();
        allGone_ = g.quitPending() && g.quitPlayersLeft() == 0;
    });
}

std::vector<std::pair<std::unique_ptr<LocalHost>, std::uint32_t>>& LocalHost::lingering() {
    static std::vector<std::pair<std::unique_ptr<LocalHost>, std::uint32_t>> hosts;
    return hosts;
}

std::size_t LocalHost::lingeringCount() {
    return lingering().size();
}

void LocalHost::finish(std::unique_ptr<LocalHost>& host) {
    if (!host)
        return;
    host->setFrontEnd(nullptr);
    if (!host->started())
        return;
    host->quitting_ = true;
    const bool gone = host->withGame([](qor::server::GameHost& g) {
        g.serverQuit();
        return g.quitPending() && g.quitPlayersLeft() == 0;
    });
    host->allGone_ = gone;
    if (gone)
        return;
    host->withGame([&](qor::server::GameHost&) {
        if (host->mode_ && !host->modeEnded_)
            host->mode_->gameEnded();
        host->modeEnded_ = true;
    });
    hostLog("hosting: the game ends; waiting for its players to take MSG_SERVER_QUIT");
    lingering().emplace_back(std::move(host), hostTick() + kLingerMs);
}

void LocalHost::poll() {
    const std::uint32_t now = hostTick();
    std::erase_if(lingering(), [now](const auto& entry) {
        return entry.first->allGone() || static_cast<std::int32_t>(now - entry.second) >= 0;
    });
}

void LocalHost::shutdown(std::uint32_t limitMs) {
    const std::uint32_t start = hostTick();
    while (!lingering().empty()) {
        poll();
        if (lingering().empty() || hostTick() - start >= limitMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    lingering().clear();
}

} // namespace qorsdl
