// The bridge between the host thread and the local player's front end:
// calls in step with the client's datagrams, answers from the view, sync
// points and the fade's done, against a real local host.

#include "qorsdl/src/host/tests/local_host_fixture.h"

#include "testdata/wait_for.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

namespace qorsdl::test {
namespace {

using namespace std::chrono_literals;

// A front end that notes what reaches it, and on which thread.
struct FrontEnd : qor::server::HostClient {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
    std::function<void()> fadeDone;

    void note(std::string what) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(what));
        threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::function<void()> onBlind;
    void blind() override {
        note("blind");
        if (onBlind)
            onBlind();
    }
    void music(int track, int volume) override {
        note("music " + std::to_string(track) + " " + std::to_string(volume));
    }
    void setMapDrawn(bool on) override { note(on ? "map on" : "map off"); }
    void fadeToBlack(int frames, bool, std::function<void()> done) override {
        note("fade " + std::to_string(frames));
        std::lock_guard lock(mutex);
        fadeDone = std::move(done);
    }
    qor::server::InventoryLayout playerGui() override {
        note("gui");
        return {{3, 2, 1}, 0, 0};
    }
    qor::server::ClientSaveResult saveFrontEnd(const std::filesystem::path&,
                                               const qor::server::ClientSaveInfo&) override {
        note("save");
        return {true, true};
    }
    bool keepsMapEntry(std::int32_t x, std::int32_t y) override {
        note("cell " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
};

qor::server::HostClient& bridgeOf(qor::server::GameHost& g) {
    return *g.hostClient();
}

// The calling thread's id in the system.
long threadId() {
    return ::syscall(SYS_gettid);
}

// Whether the thread `id` of this process sleeps (blocked, not running).
bool asleep(long id) {
    std::ifstream in("/proc/self/task/" + std::to_string(id) + "/stat");
    const std::string stat{std::istreambuf_iterator<char>(in), {}};
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
}

TEST_F(LocalHostTest, CallsQueuedBeforeADatagramRunInOrderBeforeTheClientReadsIt) {
    auto host = make();
    FrontEnd front;
    auto p = player(*host);
    p->local = host.get();
    host->setLocalClient(0x7F000001, p->gameSocket.localPort(), true);
    host->setFrontEnd(&front);
    ASSERT_TRUE(join(*host, *p));

    std::atomic<bool> watching{false};
    p->onRead = [&] {
        if (watching)
            front.note("read");
    };
    watching = true;
    host->post([](qor::server::GameHost& g) {
        bridgeOf(g).blind();
        bridgeOf(g).music(3, 4);
    });
    // No pump: only the client's reads can bring the calls to the front end.
    // Reads before the calls are of datagrams the host sent before it queued
    // them, which a slow machine may still have in flight.
    auto afterEarlierReads = [&] {
        std::vector<std::string> seen = front.seen();
        const auto first = std::find_if(seen.begin(), seen.end(), [](const std::string& s) { return s != "read"; });
        seen.erase(seen.begin(), first);
        return seen;
    };
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until && afterEarlierReads().size() < 3) {
        p->pump(hostTick());
        std::this_thread::sleep_for(1ms);
    }
    const std::vector<std::string> seen = afterEarlierReads();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 3),
              (std::vector<std::string>{"blind", "music 3 4", "read"}));
    EXPECT_EQ(front.threads[0], std::this_thread::get_id());
    EXPECT_TRUE(p->inGame());
}

TEST_F(LocalHostTest, AFadeOverAnUndrawnMapIsLoggedAndDoneAtOnceUntilTheViewCatchesUp) {
    auto host = make();
    FrontEnd front;
    host->setFrontEnd(&front);
    // The front end draws its map all along; only the queued call says otherwise.
    host->setClientHooks([] { return ClientView{}; }, {});
    std::atomic<int> done{0};
    std::atomic<bool> doneOnHost{false};
    std::atomic<bool> posted{false};
    host->post([&](qor::server::GameHost& g) {
        bridgeOf(g).setMapDrawn(false);
        bridgeOf(g).fadeToBlack(30, false, [&] { ++done; });
        bridgeOf(g).fadeToBlack(12, true, [&] { ++done; });
        posted = true;
    });
    ASSERT_TRUE(pumpUntil(*host, [&] { return posted.load(); }));
    EXPECT_EQ(done, 2);
    EXPECT_EQ(logCount("cinematics: fade to black, 30 frames"), 1u);
    EXPECT_EQ(logCount("cinematics: fade to black, 12 frames over the GUI"), 1u);

    // Once the view shows the map drawn again, the fade goes to the front end,
    // and its done comes back on the host thread.
    std::atomic<bool> sent{false};
    ASSERT_TRUE(pumpUntil(*host, [&] { return front.seen() == std::vector<std::string>{"map off"}; }));
    pumpFor(*host, 20ms);
    host->post([&](qor::server::GameHost& g) {
        bridgeOf(g).fadeToBlack(45, false, [&] {
            doneOnHost = host->onHostThread();
            ++done;
        });
        sent = true;
    });
    ASSERT_TRUE(pumpUntil(*host, [&] { return sent && front.seen().size() == 2; }));
    EXPECT_EQ(front.seen()[1], "fade 45");
    std::function<void()> fadeDone;
    {
        std::lock_guard lock(front.mutex);
        fadeDone = front.fadeDone;
    }
    ASSERT_TRUE(fadeDone);
    fadeDone();
    ASSERT_TRUE(pumpUntil(*host, [&] { return done == 3; }));
    EXPECT_TRUE(doneOnHost);

    // After the host is gone the front end's late done does nothing.
    host.reset();
    fadeDone();
    EXPECT_EQ(done, 3);
}

TEST_F(LocalHostTest, RoomInTheInventoryIsAnsweredFromTheView) {
    auto host = make();
    FrontEnd front;
    host->setFrontEnd(&front);
    auto cells = [](int empty, InventoryCell other) {
        ClientView v;
        v.inventoryKnown = true;
        for (int i = 0; i < 80; ++i)
            v.cells[static_cast<std::size_t>(i)] = i < empty ? InventoryCell{} : other;
        return v;
    };
    struct Row {
        const char* name;
        ClientView view;
        std::uint16_t type;
        int amount;
        int room;
    };
    const InventoryCell sword{7, 1, 1, 0, 0};
    const InventoryCell arrows{9, 3, 5, 1, 0};
    const std::vector<Row> rows = {
        {"no inventory known", ClientView{}, 7, 1, 2147483647},
        {"80 empty cells", cells(80, sword), 7, 1, 80},
        {"full cells that do not stack", cells(1, sword), 7, 1, 1},
        {"stacks with room for the count", cells(2, arrows), 9, 2, 80},
        {"stacks without room for the count", cells(2, arrows), 9, 3, 2},
        {"stacks of another type", cells(2, arrows), 8, 1, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        host->setClientHooks([view = r.view] { return view; }, {});
        std::atomic<int> room{-1};
        host->post([&](qor::server::GameHost& g) { room = bridgeOf(g).itemAllowance(r.type, r.amount); });
        ASSERT_TRUE(pumpUntil(*host, [&] { return room != -1; }));
        EXPECT_EQ(room, r.room);
    }
}

// What the host thread reads of the screen while its calls are queued:
// each call's state holds until the view shows the call has run.
TEST_F(LocalHostTest, QueuedScreenStatesHoldUntilTheViewShowsThem) {
    auto host = make();
    FrontEnd front;
    host->setFrontEnd(&front);
    host->setClientHooks([] { return ClientView{}; }, {});
    std::vector<std::pair<bool, bool>> seen; // bars shown, wide screen on
    std::atomic<bool> finished{false};
    host->post([&](qor::server::GameHost& g) {
        auto look = [&] { seen.push_back({bridgeOf(g).dialogShown(), bridgeOf(g).conversationBusy()}); };
        look();
        bridgeOf(g).wideScreen(true);
        look();
        bridgeOf(g).wideScreen(false); // the bars stay until they have gone
        look();
        bridgeOf(g).endGame(1);
        look();
        finished = true;
    });
    ASSERT_TRUE(pumpUntil(*host, [&] { return finished.load(); }));
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, false}, {true, true}, {true, false}, {false, false}}));
}

TEST_F(LocalHostTest, ASyncBehindALostMarkRunsOnTheSecondFrame) {
    auto host = make();
    FrontEnd front;
    auto p = player(*host);
    p->local = host.get();
    host->setLocalClient(0x7F000001, p->gameSocket.localPort(), true);
    host->setFrontEnd(&front);
    ASSERT_TRUE(join(*host, *p));
    // The client reads its datagrams, but their marks are never met: one
    // read so is a mark left in the queue, however late a loaded machine
    // lets the host send it.
    p->hook = false;
    const std::size_t read = p->datagrams;
    ASSERT_TRUE(pumpUntil(*host, [&] {
        p->pump(hostTick());
        return p->datagrams > read;
    }));

    std::atomic<bool> asking{false}, answered{false}, answer{false};
    std::atomic<long> hostThread{0};
    host->post([&](qor::server::GameHost& g) {
        hostThread = threadId();
        asking = true;
        answer = bridgeOf(g).keepsMapEntry(3, 4);
        answered = true;
    });
    // The host thread runs the question without the frames; on a loaded
    // machine it may get there at any point of a frame. The frames are
    // counted once it sleeps at the sync point.
    ASSERT_TRUE(qor::testdata::waitFor([&] { return asking && asleep(hostThread); }));
    int pumps = 0, askedAt = -1;
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (!answered && std::chrono::steady_clock::now() < until) {
        p->pump(hostTick());
        if (asking && askedAt < 0)
            askedAt = pumps;
        host->pump();
        ++pumps;
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(answered);
    EXPECT_TRUE(answer);
    // Seen on one frame, forced through on the next (the sync point may
    // come just after the frame that saw the question asked).
    EXPECT_GE(pumps - askedAt, 2);
    EXPECT_LE(pumps - askedAt, 3);
    ASSERT_FALSE(front.threads.empty());
    EXPECT_NE(front.threads.back(), std::this_thread::get_id());
}

TEST_F(LocalHostTest, LockGameWhileTheHostWaitsAtASyncServesIt) {
    auto host = make();
    FrontEnd front;
    host->setFrontEnd(&front);
    pumpFor(*host, 20ms);
    std::atomic<bool> asking{false}, answered{false};
    host->post([&](qor::server::GameHost& g) {
        asking = true;
        answered = bridgeOf(g).keepsMapEntry(5, 6);
    });
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (!asking && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(asking);
    std::this_thread::sleep_for(20ms); // the host thread is parked at the sync point, holding the lock
    EXPECT_FALSE(hostPaused(*host));
    EXPECT_TRUE(answered);
    EXPECT_EQ(front.seen(), std::vector<std::string>{"cell 5,6"});
}

TEST_F(LocalHostTest, ACallFromTheMainThreadRunsTheQueuedCallsFirst) {
    auto host = make();
    FrontEnd front;
    host->setFrontEnd(&front);
    pumpFor(*host, 20ms);
    std::atomic<bool> queued{false};
    host->post([&](qor::server::GameHost& g) {
        bridgeOf(g).blind();
        queued = true;
    });
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (!queued && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(queued);
    host->withGame([](qor::server::GameHost& g) { bridgeOf(g).music(1, 2); });
    EXPECT_EQ(front.seen(), (std::vector<std::string>{"blind", "music 1 2"}));
    EXPECT_EQ(front.threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

// The window's order is exact only in a solo game, where it is asked at a
// sync point; elsewhere the weapon fields come from the view.
TEST_F(LocalHostTest, TheInventoryStateComesFromTheViewOrBySync) {
    writeMap();
    for (const bool solo : {false, true}) {
        SCOPED_TRACE(solo ? "solo" : "network game");
        HostSettings s = settings();
        s.solo = solo;
        auto host = make(s);
        FrontEnd front;
        host->setFrontEnd(&front);
        host->setClientHooks(
            [] {
                ClientView v;
                v.secondaryWeapon = 11;
                v.lastQuiver = 12;
                return v;
            },
            {});
        std::optional<qor::server::InventoryLayout> layout;
        std::atomic<bool> done{false};
        host->post([&](qor::server::GameHost& g) {
            layout = bridgeOf(g).playerGui();
            done = true;
        });
        ASSERT_TRUE(pumpUntil(*host, [&] { return done.load(); }));
        const qor::server::InventoryLayout expected =
            solo ? qor::server::InventoryLayout{{3, 2, 1}, 0, 0} : qor::server::InventoryLayout{{}, 11, 12};
        EXPECT_EQ(layout, expected);
        EXPECT_EQ(front.seen().size(), solo ? 1u : 0u);
    }
}

// The front end's save ends the rendezvous: the calls after it are queued
// for the main thread again.
TEST_F(LocalHostTest, ASaveAtASyncPointReleasesIt) {
    auto host = make();
    FrontEnd front;
    host->setFrontEnd(&front);
    std::atomic<bool> done{false};
    host->post([&](qor::server::GameHost& g) {
        bridgeOf(g).keepsMapEntry(2, 2);
        bridgeOf(g).saveFrontEnd("Player.plr", {});
        bridgeOf(g).blind();
        done = true;
    });
    ASSERT_TRUE(pumpUntil(*host, [&] { return done && front.seen().size() == 3; }));
    EXPECT_EQ(front.seen(), (std::vector<std::string>{"cell 2,2", "save", "blind"}));
    EXPECT_NE(front.threads[1], std::this_thread::get_id());
    EXPECT_EQ(front.threads[2], std::this_thread::get_id());
}

// Beyond 2,048 marks the oldest goes: the call behind it runs with the next
// frame, and a call behind a later mark still waits for the datagram after it.
TEST_F(LocalHostTest, TheOldestMarkGivesWayBeyond2048) {
    auto host = make();
    FrontEnd front;
    host->setFrontEnd(&front);
    auto datagram = [](std::size_t i) {
        return std::vector<std::uint8_t>{0x27, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
    };
    std::atomic<bool> done{false};
    host->post([&](qor::server::GameHost& g) {
        host->markDatagram(datagram(0));
        bridgeOf(g).blind();
        host->markDatagram(datagram(1));
        bridgeOf(g).music(7, 8);
        for (std::size_t i = 2; i <= LocalHost::kMaxMarks; ++i)
            host->markDatagram(datagram(i));
        done = true;
    });
    ASSERT_TRUE(pumpUntil(*host, [&] { return done.load(); }));
    host->pump();
    EXPECT_EQ(front.seen(), std::vector<std::string>{"blind"});
    // The client reads the datagrams in order: the first one's mark is gone,
    // the second has nothing in front of it, the third brings the call
    // queued before it.
    const std::vector<std::vector<std::string>> after = {{"blind"}, {"blind"}, {"blind", "music 7 8"}};
    for (std::size_t i = 0; i < after.size(); ++i) {
        const auto bytes = datagram(i);
        host->onClientDatagram(bytes.data(), bytes.size());
        EXPECT_EQ(front.seen(), after[i]) << "datagram " << i;
    }
}

// A queued call that uses the game while the host thread waits at the sync
// point behind it: the game is still, so it goes ahead without the lock.
TEST_F(LocalHostTest, ACallBeforeASyncPointUsesTheParkedGame) {
    auto host = make();
    FrontEnd front;
    host->setFrontEnd(&front);
    std::optional<bool> paused;
    front.onBlind = [&] { paused = hostPaused(*host); };
    std::atomic<bool> answered{false};
    host->post([&](qor::server::GameHost& g) {
        bridgeOf(g).blind();
        answered = bridgeOf(g).keepsMapEntry(1, 1);
    });
    ASSERT_TRUE(pumpUntil(*host, [&] { return answered.load(); }));
    EXPECT_EQ(paused, false);
    EXPECT_EQ(front.seen(), (std::vector<std::string>{"blind", "cell 1,1"}));
}

} // namespace
} // namespace qorsdl::test
