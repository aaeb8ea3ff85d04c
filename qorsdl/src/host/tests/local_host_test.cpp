// The host thread, the closures both ways, commands, errors and the end of
// a game, against a real local host on the loopback address.

#include "qorsdl/src/host/tests/local_host_fixture.h"
#include "qorsdl/src/host/tests/local_host_test_access.h"

#include "testdata/string_table_writer.h"

#include "qor/strings/string_table.h"

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qorsdl::test {
namespace {

using namespace std::chrono_literals;

TEST_F(LocalHostTest, StepsOnlyAfterTheFirstPump) {
    auto host = make();
    std::atomic<bool> ran{false};
    host->post([&](qor::server::GameHost&) { ran = true; });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(pumpUntil(*host, [&] { return ran.load(); }));
}

// With nobody connected the host thread wakes for its world frames and for
// what comes, not every millisecond; the frames keep their rate.
TEST_F(LocalHostTest, AnIdleHostSleepsBetweenItsSteps) {
    auto host = make();
    std::atomic<bool> ran{false};
    host->post([&](qor::server::GameHost&) { ran = true; });
    ASSERT_TRUE(pumpUntil(*host, [&] { return ran.load(); }));
    auto worldFrame = [&] { return host->withGame([](qor::server::GameHost& g) { return g.world().frame; }); };
    const std::uint64_t wakeups = LocalHostTestAccess::wakeups(*host);
    const std::uint32_t frame = worldFrame();
    std::this_thread::sleep_for(1s);
    const std::uint64_t woke = LocalHostTestAccess::wakeups(*host) - wakeups;
    const std::uint64_t stepped = worldFrame() - frame;
    EXPECT_GE(stepped, 20u);
    // A spinning host wakes about 900 times a second; an idle one once in
    // six world frames, the steps between them run along with them.
    EXPECT_LE(woke, stepped / 6 + 4) << stepped << " frames";
    // Posted work wakes the idle host at once rather than waiting out its
    // sleep of about 200 ms: five posts in a row each taken well within it.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pumpUntil(*host, [&] { return host->idle(); }));
        ran = false;
        const auto posted = std::chrono::steady_clock::now();
        host->post([&](qor::server::GameHost&) { ran = true; });
        ASSERT_TRUE(pumpUntil(*host, [&] { return ran.load(); }));
        EXPECT_LT(std::chrono::steady_clock::now() - posted, 100ms) << "post " << i;
    }
}

// The owner of an idle host sleeps until the host hands it work: the whole
// wait when nothing comes, only until the answer when a command's comes.
TEST_F(LocalHostTest, TheOwnerOfAnIdleHostSleepsUntilWorkIsHandedBack) {
    auto host = make();
    std::atomic<bool> ran{false};
    host->post([&](qor::server::GameHost&) { ran = true; });
    ASSERT_TRUE(pumpUntil(*host, [&] { return ran.load() && host->idle(); }));
    host->waitForOwnerWork(0ms); // what the start handed over
    auto began = std::chrono::steady_clock::now();
    host->waitForOwnerWork(300ms);
    EXPECT_GE(std::chrono::steady_clock::now() - began, 250ms);

    bool answered = false;
    host->command("nosuchcommand", 0, [&](const std::vector<std::string>&) { answered = true; });
    began = std::chrono::steady_clock::now();
    host->waitForOwnerWork(5s);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
    host->pump();
    EXPECT_TRUE(answered);
}

// The owner's wait without a bound ends for each kind of work the host
// hands it: a command's answer, a failure of the host's work, a wake from
// another thread (the quit signal's watcher).
TEST_F(LocalHostTest, TheOwnersUnboundedWaitEndsForWorkAlone) {
    auto host = make();
    std::atomic<bool> ran{false};
    host->post([&](qor::server::GameHost&) { ran = true; });
    ASSERT_TRUE(pumpUntil(*host, [&] { return ran.load() && host->idle(); }));
    host->waitForOwnerWork(0ms);
    struct Case {
        const char* name;
        std::function<void()> hand;
    };
    bool answered = false;
    const std::vector<Case> cases = {
        {"a command's answer",
         [&] { host->command("nosuchcommand", 0, [&](const std::vector<std::string>&) { answered = true; }); }},
        {"a failure", [&] { host->post([](qor::server::GameHost&) { throw std::runtime_error("refused"); }); }},
        {"a wake from another thread", [&] { host->wakeOwner(); }},
    };
    for (const Case& c : cases) {
        std::atomic<bool> woke{false};
        std::thread owner([&] {
            host->waitForOwnerWork();
            woke = true;
        });
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(woke.load()) << c.name << ": woke with nothing handed over";
        c.hand();
        owner.join();
        EXPECT_TRUE(woke.load()) << c.name;
        host->pump();
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(host->takeError().value_or(""), "refused");
}

// The maps folder is read before the first step, so that the first vote
// and cycle find the list ready.
TEST_F(LocalHostTest, TheMapsFolderIsListedBeforeTheFirstStep) {
    auto host = make();
    std::atomic<std::size_t> listed{0};
    host->post([&](qor::server::GameHost& g) { listed = g.mapListCache.size(); });
    ASSERT_TRUE(pumpUntil(*host, [&] { return listed.load() != 0; }));
    EXPECT_EQ(listed.load(), 1u);
}

// The edge cases of the host's life, each on a fresh host.
TEST_F(LocalHostTest, EdgeCasesOfTheHostsLife) {
    struct Case {
        const char* name;
        std::function<void(LocalHostTest&)> run;
    };
    const std::vector<Case> cases = {
        {"a command's lines come back on the main thread in a later pump",
         [](LocalHostTest& t) {
             auto host = t.make();
             std::vector<std::string> lines;
             std::thread::id where;
             bool called = false;
             host->command("nosuchcommand", 0, [&](const std::vector<std::string>& got) {
                 lines = got;
                 where = std::this_thread::get_id();
                 called = true;
             });
             // Without a callback the line runs all the same and nothing comes back.
             host->command("another", 0);
             ASSERT_TRUE(t.pumpUntil(*host, [&] { return called; }));
             EXPECT_EQ(where, std::this_thread::get_id());
             EXPECT_EQ(lines, std::vector<std::string>{"ParseCmd.c:typehelp"});
         }},
        {"a mode command without a mode answers an empty list",
         [](LocalHostTest& t) {
             auto host = t.make();
             std::optional<std::vector<std::string>> lines;
             host->modeCommand("status", [&](const std::vector<std::string>& got) { lines = got; });
             ASSERT_TRUE(t.pumpUntil(*host, [&] { return lines.has_value(); }));
             EXPECT_TRUE(lines->empty());
         }},
        {"empty functions are refused where they are given",
         [](LocalHostTest& t) {
             auto host = t.make();
             EXPECT_THROW(host->post({}), std::invalid_argument);
             EXPECT_THROW(host->runOnHost({}), std::invalid_argument);
             EXPECT_THROW(host->command("help", 0, LocalHost::LinesDone{}), std::invalid_argument);
             EXPECT_THROW(host->modeCommand("x", LocalHost::LinesDone{}), std::invalid_argument);
             t.pumpFor(*host, 30ms);
             EXPECT_FALSE(host->takeError());
         }},
        {"an error is stored once and the game goes on",
         [](LocalHostTest& t) {
             auto host = t.make();
             std::atomic<int> after{0};
             host->post([](qor::server::GameHost&) { throw std::runtime_error("first"); });
             host->post([](qor::server::GameHost&) { throw std::runtime_error("boom"); });
             host->post([&](qor::server::GameHost&) { ++after; });
             ASSERT_TRUE(t.pumpUntil(*host, [&] { return after == 1; }));
             EXPECT_EQ(host->takeError(), "boom");
             EXPECT_FALSE(host->takeError());
             const std::uint32_t frame = host->withGame([](qor::server::GameHost& g) { return g.world().frame; });
             EXPECT_TRUE(t.pumpUntil(*host, [&] {
                 return host->withGame([](qor::server::GameHost& g) { return g.world().frame; }) > frame + 2;
             }));
         }},
        {"a callback that throws on the main thread is stored like the host's",
         [](LocalHostTest& t) {
             auto host = t.make();
             host->command("x", 0, [](const std::vector<std::string>&) { throw std::runtime_error("in pump"); });
             ASSERT_TRUE(t.pumpUntil(*host, [&] {
                 if (auto e = host->takeError()) {
                     EXPECT_EQ(*e, "in pump");
                     return true;
                 }
                 return false;
             }));
         }},
        {"beginQuit twice logs and posts once",
         [](LocalHostTest& t) {
             auto host = t.make();
             host->beginQuit();
             host->beginQuit();
             ASSERT_TRUE(t.pumpUntil(*host, [&] { return host->allGone(); }));
             EXPECT_EQ(t.logCount("hosting: the game ends (MSG_SERVER_QUIT to its players)"), 1u);
             EXPECT_TRUE(host->quitting());
         }},
        {"finish without remote players leaves the host with the caller",
         [](LocalHostTest& t) {
             auto host = t.make();
             t.pumpFor(*host, 10ms);
             LocalHost::finish(host);
             ASSERT_TRUE(host);
             EXPECT_TRUE(host->allGone());
             EXPECT_EQ(LocalHost::lingeringCount(), 0u);
         }},
        {"finish before the first pump leaves it never stepped",
         [](LocalHostTest& t) {
             auto host = t.make();
             LocalHost::finish(host);
             ASSERT_TRUE(host);
             EXPECT_FALSE(host->quitting());
         }},
        {"a silent player lingers the host at most 5 s",
         [](LocalHostTest& t) {
             auto host = t.make();
             auto p = t.player(*host);
             ASSERT_TRUE(t.join(*host, *p));
             const auto beforeFinish = std::chrono::steady_clock::now();
             LocalHost::finish(host);
             const auto since = std::chrono::steady_clock::now();
             ASSERT_FALSE(host);
             ASSERT_EQ(LocalHost::lingeringCount(), 1u);
             // The player never answers the quit message. Each poll is timed
             // before it begins and after it ends, so that a stall of a loaded
             // machine moves neither bound: the host is there at every poll
             // begun before 5.6 s, and gone only at a poll ended after 4.5 s.
             std::chrono::steady_clock::duration lastThere{}, goneBy{};
             while (LocalHost::lingeringCount() != 0 && std::chrono::steady_clock::now() - since < 8s) {
                 const auto pollBegan = std::chrono::steady_clock::now();
                 LocalHost::poll();
                 if (LocalHost::lingeringCount() != 0)
                     lastThere = pollBegan - since;
                 else
                     goneBy = std::chrono::steady_clock::now() - beforeFinish;
                 std::this_thread::sleep_for(5ms);
             }
             EXPECT_EQ(LocalHost::lingeringCount(), 0u);
             EXPECT_GT(goneBy, 4500ms);
             EXPECT_LT(lastThere, 5600ms);
             EXPECT_EQ(t.logCount("hosting: the game ends; waiting for its players to take MSG_SERVER_QUIT"), 1u);
         }},
        {"a player who answers the quit message lets the host go at once",
         [](LocalHostTest& t) {
             auto host = t.make();
             auto p = t.player(*host);
             ASSERT_TRUE(t.join(*host, *p));
             LocalHost* const lingering = host.get();
             const auto beforeFinish = std::chrono::steady_clock::now();
             LocalHost::finish(host);
             ASSERT_EQ(LocalHost::lingeringCount(), 1u);
             // The host learns that its player took the quit message before
             // its 5 s are up, and the next poll lets it go. A loaded machine
             // may take seconds over the answer; a host that goes only when
             // its time is up still fails.
             const auto since = std::chrono::steady_clock::now();
             while (!lingering->allGone() && std::chrono::steady_clock::now() - since < 8s) {
                 p->pump(hostTick());
                 std::this_thread::sleep_for(2ms);
             }
             const auto answeredBy = std::chrono::steady_clock::now() - beforeFinish;
             EXPECT_TRUE(lingering->allGone());
             LocalHost::poll();
             EXPECT_EQ(LocalHost::lingeringCount(), 0u);
             EXPECT_LT(answeredBy, 4500ms);
         }},
        {"shutdown(2000) waits about 2 s, then destroys the rest",
         [](LocalHostTest& t) {
             auto host = t.make();
             auto p = t.player(*host);
             ASSERT_TRUE(t.join(*host, *p));
             LocalHost::finish(host);
             ASSERT_EQ(LocalHost::lingeringCount(), 1u);
             const auto since = std::chrono::steady_clock::now();
             LocalHost::shutdown(2000);
             const auto waited = std::chrono::steady_clock::now() - since;
             EXPECT_EQ(LocalHost::lingeringCount(), 0u);
             EXPECT_GT(waited, 1900ms);
             // The destruction after the wait may take a loaded machine a
             // while; a shutdown that waited out the linger's 5 s still fails.
             EXPECT_LT(waited, 4500ms);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this);
        LocalHost::shutdown(0);
    }
}

// What the game host prints outside a command is handed over after the step.
TEST_F(LocalHostTest, LinesPrintedInAStepAreHandedOver) {
    auto host = make();
    host->post([](qor::server::GameHost& g) {
        g.printLine("one");
        g.printLine("two");
    });
    std::vector<std::string> lines;
    ASSERT_TRUE(pumpUntil(*host, [&] {
        for (auto& l : host->takeLines())
            lines.push_back(std::move(l));
        return std::find(lines.begin(), lines.end(), "two") != lines.end();
    }));
    // The host's own notices (here that the map has no download package)
    // come the same way.
    std::erase(lines, "mapsend.c:CompressFail");
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(host->takeLines().empty());
}

TEST_F(LocalHostTest, TheGameUsedOffItsThreadWarnsOnceARun) {
    auto host = make();
    pumpFor(*host, 10ms);
    host->withGame([&](qor::server::GameHost&) { (void)host->game(); });
    EXPECT_EQ(logCount("hosting: the game used off its thread without withGame"), 0u);
    (void)host->game();
    (void)host->game();
    EXPECT_EQ(logCount("hosting: the game used off its thread without withGame"), 1u);
}

// The unknown-command answer comes from the string table, and a line that
// is blank prints nothing.
TEST_F(LocalHostTest, CommandAnswersAreStringTableTexts) {
    qor::testdata::CsfWriter csf(3, 1, 1);
    csf.label("ParseCmd.c:typehelp", 1).text(u"Type help for the commands (%s)");
    const qor::strings::StringTable table(csf.out.b.data(), csf.out.b.size());
    writeMap();
    auto host = std::make_unique<LocalHost>(things, nullptr, gameData, &table, folder.path(), settings());
    std::vector<std::vector<std::string>> answers;
    for (const char* line : {"frobnicate now", "   ", "", "\"quoted word\""})
        host->command(line, 0, [&](const std::vector<std::string>& got) { answers.push_back(got); });
    ASSERT_TRUE(pumpUntil(*host, [&] { return answers.size() == 4; }));
    const std::vector<std::string> hint{"Type help for the commands (%s)"};
    EXPECT_EQ(answers[0], hint);
    EXPECT_TRUE(answers[1].empty());
    EXPECT_TRUE(answers[2].empty());
    EXPECT_EQ(answers[3], hint);
}

TEST(CommandWords, SplitAsTheConsoleReadsThem) {
    struct Row {
        const char* line;
        std::vector<std::string> words;
    };
    const std::vector<Row> rows = {
        {"", {}},
        {"   ", {}},
        {"kick  Bob", {"kick", "Bob"}},
        {"kick \"Big Bob\"", {"kick", "Big Bob"}},
        {"say \"two\"words", {"say", "two", "words"}},
        {"open \"unclosed quote", {"open", "unclosed quote"}},
        {"trailing \"", {"trailing", ""}},
        {"tab\tstays", {"tab\tstays"}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(qor::server::splitCommandLine(r.line), r.words) << r.line;
    const std::vector<std::string> words{"KiCk", "x"};
    EXPECT_TRUE(qor::server::commandWordIs(words, 0, "kick"));
    EXPECT_FALSE(qor::server::commandWordIs(words, 0, "kic"));
    EXPECT_FALSE(qor::server::commandWordIs(words, 2, "x"));
}

} // namespace
} // namespace qorsdl::test
