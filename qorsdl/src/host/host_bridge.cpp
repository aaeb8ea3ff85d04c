// The bridge between the host thread and the local player's front end: its
// queue of calls, datagram marks and sync points, what each operation does
// on which thread, and the rendezvous at a sync point.

#include "qorsdl/src/host/host_bridge.h"

#include "server/world/world.h"

#include <algorithm>
#include <string>

namespace qorsdl {

namespace {

std::uint32_t fnv1a(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < length; ++i) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

} // namespace

// The operations.

std::optional<std::uint64_t> LocalHost::Bridge::call(std::function<void(qor::server::HostClient&)> work) {
    if (!work)
        throw std::bad_function_call();
    if (host_.onHostThread()) {
        if (!host_.synced_) {
            qor::server::HostClient* target = target_;
            return host_.enqueueCall([target, work = std::move(work)] {
                if (target)
                    work(*target);
            });
        }
        if (target_)
            work(*target_);
        return std::nullopt;
    }
    host_.flushCalls();
    host_.viewStale_ = true;
    if (target_)
        work(*target_);
    return std::nullopt;
}

void LocalHost::Bridge::setTarget(qor::server::HostClient* target) {
    target_ = target;
    mapDrawn_ = wideScreen_ = barsShown_ = {};
}

bool LocalHost::Bridge::expected(const Expectation& e, bool fromView) const {
    return host_.hostView_.lastRunSeq >= e.seq ? fromView : e.value;
}

void LocalHost::Bridge::expect(Expectation& e, std::optional<std::uint64_t> seq, bool value) {
    if (seq)
        e = {value, *seq};
}

bool LocalHost::Bridge::answersFromView() {
    if (host_.onHostThread())
        return !host_.synced_;
    host_.flushCalls();
    host_.viewStale_ = true;
    return false;
}

bool LocalHost::Bridge::bySync() {
    if (host_.onHostThread())
        return host_.awaitSync();
    host_.flushCalls();
    host_.viewStale_ = true;
    return true;
}

// Questions the view holds no answer for get the answer of a front end
// that is not busy.
bool LocalHost::Bridge::saveMustWait() {
    if (answersFromView())
        return false;
    return target_ && target_->saveMustWait();
}

bool LocalHost::Bridge::holdsPause() {
    if (answersFromView())
        return false;
    return target_ && target_->holdsPause();
}

bool LocalHost::Bridge::playerMustStay() {
    if (answersFromView())
        return false;
    return target_ && target_->playerMustStay();
}

void LocalHost::Bridge::blind() {
    call([](qor::server::HostClient& c) { c.blind(); });
}

void LocalHost::Bridge::unblind() {
    expect(mapDrawn_, call([](qor::server::HostClient& c) { c.unblind(); }), true);
}

void LocalHost::Bridge::fadeToBlack(int frames, bool overGui, std::function<void()> done) {
    if (host_.onHostThread() && !host_.synced_ && !expected(mapDrawn_, host_.hostView_.mapDrawn)) {
        // Nothing shows the map, so there is nothing to fade.
        hostLog("cinematics: fade to black, " + std::to_string(frames) + " frames" + (overGui ? " over the GUI" : ""));
        if (done)
            done();
        return;
    }
    std::function<void()> wrapped;
    if (done)
        wrapped = [host = &host_, alive = std::weak_ptr<int>(host_.alive_), done = std::move(done)] {
            if (!alive.lock())
                return;
            if (host->onHostThread())
                done();
            else
                host->runOnHost(done);
        };
    call([frames, overGui, wrapped = std::move(wrapped)](qor::server::HostClient& c) {
        c.fadeToBlack(frames, overGui, wrapped);
    });
}

void LocalHost::Bridge::setMapDrawn(bool on) {
    expect(mapDrawn_, call([on](qor::server::HostClient& c) { c.setMapDrawn(on); }), on);
}

bool LocalHost::Bridge::dialogShown() {
    if (answersFromView())
        return expected(barsShown_, host_.hostView_.barsShown);
    return target_ && target_->dialogShown();
}

std::pair<bool, bool> LocalHost::Bridge::wideScreenState() {
    if (answersFromView())
        return {expected(barsShown_, host_.hostView_.barsShown), expected(wideScreen_, host_.hostView_.wideScreenOn)};
    return target_ ? target_->wideScreenState() : std::pair<bool, bool>{false, false};
}

void LocalHost::Bridge::wideScreen(bool on) {
    const auto seq = call([on](qor::server::HostClient& c) { c.wideScreen(on); });
    expect(wideScreen_, seq, on);
    if (on)
        expect(barsShown_, seq, true);
}

void LocalHost::Bridge::playMapIntro(bool on) {
    expect(mapDrawn_, call([on](qor::server::HostClient& c) { c.playMapIntro(on); }), false);
}

void LocalHost::Bridge::endGame(int kind) {
    const auto seq = call([kind](qor::server::HostClient& c) { c.endGame(kind); });
    expect(mapDrawn_, seq, false);
    expect(wideScreen_, seq, false);
    expect(barsShown_, seq, false);
}

void LocalHost::Bridge::stopAllFades() {
    expect(mapDrawn_, call([](qor::server::HostClient& c) { c.stopAllFades(); }), true);
}

void LocalHost::Bridge::musicPush() {
    call([](qor::server::HostClient& c) { c.musicPush(); });
}

void LocalHost::Bridge::musicPop() {
    call([](qor::server::HostClient& c) { c.musicPop(); });
}

void LocalHost::Bridge::music(int track, int volume) {
    call([track, volume](qor::server::HostClient& c) { c.music(track, volume); });
}

void LocalHost::Bridge::playVoice(std::string_view name, int volume) {
    call([name = std::string(name), volume](qor::server::HostClient& c) { c.playVoice(name, volume); });
}

bool LocalHost::Bridge::conversationBusy() {
    if (answersFromView())
        return expected(wideScreen_, host_.hostView_.wideScreenOn);
    return target_ && target_->conversationBusy();
}

bool LocalHost::Bridge::keepsConversation() {
    if (answersFromView())
        return host_.hostView_.briefingShown;
    return target_ && target_->keepsConversation();
}

bool LocalHost::Bridge::refusesConversation(qor::server::ServerObject& speaker, bool defaultAnswer, int kind) {
    if (answersFromView())
        return host_.hostView_.awardFlightOn;
    return target_ && target_->refusesConversation(speaker, defaultAnswer, kind);
}

int LocalHost::Bridge::itemAllowance(std::uint16_t typeId, int amount) {
    if (!answersFromView())
        return target_ ? target_->itemAllowance(typeId, amount) : kNoItemLimit;
    const ClientView& view = host_.hostView_;
    if (!view.inventoryKnown)
        return kNoItemLimit;
    int cells = 0;
    for (const InventoryCell& cell : view.cells) {
        if (cell.count == 0)
            ++cells;
        else if (cell.flag != 0 && cell.type == typeId &&
                 static_cast<long long>(cell.count) + amount <= static_cast<long long>(cell.capacity))
            ++cells;
    }
    return cells;
}

bool LocalHost::Bridge::knowsObject(std::uint16_t networkCode, const qor::server::World& rules) {
    if (!bySync())
        return false;
    return target_ && target_->knowsObject(networkCode, rules);
}

bool LocalHost::Bridge::keepsMapEntry(std::int32_t x, std::int32_t y) {
    if (!bySync())
        return false;
    return target_ && target_->keepsMapEntry(x, y);
}

qor::server::InventoryLayout LocalHost::Bridge::playerGui() {
    if (host_.onHostThread() && !host_.synced_) {
        // Only a solo game keeps the window's own order; it has to be exact.
        if (!(host_.game_->world().flags & qor::server::world_flag::Solo))
            return {{}, host_.hostView_.secondaryWeapon, host_.hostView_.lastQuiver};
        if (!host_.awaitSync())
            return {};
    } else if (!host_.onHostThread()) {
        host_.flushCalls();
        host_.viewStale_ = true;
    }
    return target_ ? target_->playerGui() : qor::server::InventoryLayout{};
}

void LocalHost::Bridge::clearInventoryWeapons() {
    call([](qor::server::HostClient& c) { c.clearInventoryWeapons(); });
}

void LocalHost::Bridge::beforeSave() {
    if (bySync() && target_)
        target_->beforeSave();
}

qor::server::ClientSaveResult LocalHost::Bridge::saveFrontEnd(const std::filesystem::path& playerFile,
                                                              const qor::server::ClientSaveInfo& info) {
    if (!bySync())
        return {};
    const qor::server::ClientSaveResult result =
        target_ ? target_->saveFrontEnd(playerFile, info) : qor::server::ClientSaveResult{};
    if (host_.onHostThread() && host_.synced_)
        host_.releaseSync();
    return result;
}

bool LocalHost::Bridge::loadFrontEnd(const std::filesystem::path& playerFile,
                                     std::optional<std::uint8_t>& creatureCommand) {
    if (!bySync())
        return false;
    return target_ && target_->loadFrontEnd(playerFile, creatureCommand);
}

void LocalHost::Bridge::gameLoaded() {
    call([](qor::server::HostClient& c) { c.gameLoaded(); });
    if (host_.onHostThread() && host_.synced_)
        host_.releaseSync();
}

// The queue.

std::uint64_t LocalHost::enqueueCall(std::function<void()> call) {
    std::uint64_t seq = 0;
    {
        std::lock_guard lock(bridgeMutex_);
        seq = ++nextSeq_;
        queue_.push_back({Entry::Call, seq, 0, 0, std::move(call)});
    }
    wakeOwner();
    return seq;
}

void LocalHost::markDatagram(const std::vector<std::uint8_t>& bytes) {
    const std::uint32_t hash = fnv1a(bytes.data(), bytes.size());
    std::lock_guard lock(bridgeMutex_);
    queue_.push_back({Entry::Mark, 0, hash, bytes.size(), {}});
    if (++markCount_ <= kMaxMarks)
        return;
    const auto oldest =
        std::find_if(queue_.begin(), queue_.end(), [](const Entry& e) { return e.kind == Entry::Mark; });
    queue_.erase(oldest);
    --markCount_;
}

void LocalHost::takeThroughSync(Batch& batch) {
    if (std::none_of(queue_.begin(), queue_.end(), [](const Entry& e) { return e.kind == Entry::Sync; }))
        return;
    std::deque<Entry> rest;
    bool through = false;
    for (Entry& e : queue_) {
        if (through || e.kind == Entry::Mark) {
            rest.push_back(std::move(e));
            continue;
        }
        through = e.kind == Entry::Sync;
        batch.push_back(std::move(e));
    }
    queue_.swap(rest);
}

LocalHost::Batch LocalHost::takeForPump() {
    Batch batch;
    std::lock_guard lock(bridgeMutex_);
    while (!queue_.empty() && queue_.front().kind != Entry::Mark) {
        const bool sync = queue_.front().kind == Entry::Sync;
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
        if (sync)
            break;
    }
    // A sync point stuck behind a mark whose datagram never comes is forced
    // through on the second frame that sees it.
    if (std::any_of(queue_.begin(), queue_.end(), [](const Entry& e) { return e.kind == Entry::Sync; })) {
        if (syncArmed_)
            takeThroughSync(batch);
        syncArmed_ = true;
    }
    return batch;
}

void LocalHost::onClientDatagram(const std::uint8_t* bytes, std::size_t length) {
    const std::uint32_t hash = fnv1a(bytes, length);
    Batch batch;
    {
        std::lock_guard lock(bridgeMutex_);
        const auto found = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) {
            return e.kind == Entry::Mark && e.hash == hash && e.length == length;
        });
        if (found == queue_.end())
            return;
        for (auto it = queue_.begin(); it != found; ++it) {
            if (it->kind == Entry::Mark)
                --markCount_;
            else
                batch.push_back(std::move(*it));
        }
        --markCount_;
        queue_.erase(queue_.begin(), found + 1);
    }
    runTaken(std::move(batch), true);
}

void LocalHost::flushToSync() {
    Batch batch;
    {
        std::lock_guard lock(bridgeMutex_);
        bool sync = false;
        while (!sync && !queue_.empty() && queue_.front().kind != Entry::Mark) {
            sync = queue_.front().kind == Entry::Sync;
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        if (!sync)
            takeThroughSync(batch);
    }
    runTaken(std::move(batch), true);
}

void LocalHost::serveSync() {
    Batch batch;
    {
        std::lock_guard lock(bridgeMutex_);
        takeThroughSync(batch);
    }
    runTaken(std::move(batch), false);
}

void LocalHost::flushCalls() {
    Batch batch;
    {
        std::lock_guard lock(bridgeMutex_);
        std::deque<Entry> rest;
        for (Entry& e : queue_) {
            if (e.kind == Entry::Call)
                batch.push_back(std::move(e));
            else
                rest.push_back(std::move(e));
        }
        queue_.swap(rest);
    }
    ++runDepth_;
    for (Entry& e : batch)
        runEntry(e);
    --runDepth_;
}

bool LocalHost::syncPending() {
    if (syncInBatch_)
        return true;
    std::lock_guard lock(bridgeMutex_);
    return std::any_of(queue_.begin(), queue_.end(), [](const Entry& e) { return e.kind == Entry::Sync; });
}

void LocalHost::runEntry(Entry& entry) {
    try {
        entry.call();
    } catch (const std::exception& e) {
        hostLog(std::string("hosting: the host client's call: ") + e.what());
    }
    lastRunSeq_ = entry.seq;
}

void LocalHost::runTaken(Batch batch, bool withHook) {
    if (batch.empty())
        return;
    struct Depth {
        LocalHost& host;
        bool savedSync;
        ~Depth() {
            --host.runDepth_;
            host.syncInBatch_ = savedSync;
        }
    } depth{*this, syncInBatch_};
    if (batch.back().kind == Entry::Sync)
        syncInBatch_ = true;
    ++runDepth_;
    const bool anyCall = std::any_of(batch.begin(), batch.end(), [](const Entry& e) { return e.kind == Entry::Call; });
    if (withHook && beforeCalls_ && anyCall)
        beforeCalls_();
    for (Entry& e : batch) {
        if (e.kind == Entry::Sync) {
            syncInBatch_ = depth.savedSync;
            syncArmed_ = false;
            meetSync();
        } else {
            runEntry(e);
        }
    }
    refreshView();
}

// The rendezvous.

bool LocalHost::awaitSync() {
    if (synced_)
        return true;
    std::unique_lock lock(bridgeMutex_);
    if (quit_)
        return false;
    queue_.push_back({Entry::Sync, 0, 0, 0, {}});
    syncState_ = 1;
    bridgeCv_.wait(lock, [&] { return syncState_ == 2 || quit_.load(); });
    if (syncState_ == 2) {
        synced_ = true;
        return true;
    }
    std::erase_if(queue_, [](const Entry& e) { return e.kind == Entry::Sync; });
    syncState_ = 0;
    return false;
}

void LocalHost::meetSync() {
    std::unique_lock lock(bridgeMutex_);
    // A sync point nobody waits at any more parks nobody.
    if (syncState_ != 1)
        return;
    syncState_ = 2;
    bridgeCv_.notify_all();
    bridgeCv_.wait(lock, [&] { return syncState_ != 2; });
    if (syncState_ == 3)
        syncState_ = 0;
}

void LocalHost::releaseSync() {
    refreshView();
    copyView();
    {
        std::lock_guard lock(bridgeMutex_);
        syncState_ = 3;
        bridgeCv_.notify_all();
    }
    synced_ = false;
}

// The view.

void LocalHost::refreshView() {
    if (!viewSource_)
        return;
    try {
        ClientView view = viewSource_();
        view.lastRunSeq = lastRunSeq_;
        std::lock_guard lock(viewMutex_);
        latestView_ = view;
    } catch (const std::exception& e) {
        hostLog(std::string("hosting: the client's view: ") + e.what());
    }
}

void LocalHost::copyView() {
    std::lock_guard lock(viewMutex_);
    hostView_ = latestView_;
}

void LocalHost::setFrontEnd(qor::server::HostClient* target) {
    withGame([&](qor::server::GameHost& game) {
        {
            std::lock_guard lock(bridgeMutex_);
            std::erase_if(queue_, [](const Entry& e) { return e.kind == Entry::Call; });
        }
        bridge_->setTarget(target);
        game.setHostClient(target ? bridge_.get() : nullptr);
        refreshView();
    });
}

void LocalHost::setClientHooks(std::function<ClientView()> viewSource, std::function<void()> beforeCalls) {
    withGame([&](qor::server::GameHost&) {
        viewSource_ = std::move(viewSource);
        beforeCalls_ = std::move(beforeCalls);
        refreshView();
    });
}

} // namespace qorsdl
