// A player flooding chat at a host whose scripted mode reads chat: the
// mode's chat hook gets the player's lines within the same few a second as
// the relay, muted or not, so the flood never stops the mode. And a full
// game chatting at that rate on a host that shares its core with other
// processes: the mode is charged its own time, not the machine's, and is
// handed only the host's share for its chat.
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"

#include "server/host/tests/host_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace {

using qor::modes::ServerContext;
using qor::modes::script::ModPackage;
using qor::modes::script::ScriptedMode;
using qor::server::test::Bytes;
using qor::server::test::TestClient;

// Each line costs the hook 0.15 ms of the host's thread.
constexpr const char* kChatReader = R"lua(
local mode = {}
local lines = {}
function mode.onChat(p, text)
    lines[p.peer] = (lines[p.peer] or 0) + 1
    local t = os.clock()
    while os.clock() - t < 0.00015 do end
    return nil
end
function mode.console(line)
    return tostring(lines[tonumber(line)] or 0)
end
return mode
)lua";

// Each line costs the hook a millisecond of the process's CPU time.
constexpr const char* kSlowChatReader = R"lua(
local mode = {}
local lines = 0
function mode.onChat(p, text)
    lines = lines + 1
    local t = os.clock()
    while os.clock() - t < 0.001 do end
    return nil
end
function mode.console(line)
    return tostring(lines)
end
return mode
)lua";

// This thread and `others` processes spinning on one core of those it may
// run on, for as long as it lives: the host's thread gets a share of the
// core, and waits for it inside the mode's calls.
class SharedCore {
public:
    explicit SharedCore(int others) {
        ::sched_getaffinity(0, sizeof before_, &before_);
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &before_))
            ++cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::sched_setaffinity(0, sizeof one, &one);
        for (int i = 0; i < others; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                ::sched_setaffinity(0, sizeof one, &one);
                for (;;)
                    asm volatile("" ::: "memory");
            }
            if (child > 0)
                spinners_.push_back(child);
        }
    }
    ~SharedCore() {
        for (const pid_t child : spinners_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ::sched_setaffinity(0, sizeof before_, &before_);
    }
    std::size_t spinners() const { return spinners_.size(); }
    SharedCore(const SharedCore&) = delete;
    SharedCore& operator=(const SharedCore&) = delete;

private:
    cpu_set_t before_{};
    std::vector<pid_t> spinners_;
};

Bytes chatLine(std::uint32_t speaker, const std::string& text) {
    Bytes m{0xA8,
            static_cast<std::uint8_t>(speaker),
            static_cast<std::uint8_t>(speaker >> 8),
            0x02,
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(text.size() + 1),
            0,
            0};
    for (char c : text)
        m.push_back(static_cast<std::uint8_t>(c));
    m.push_back(0);
    return m;
}

class ChatFlood : public qor::server::test::HostTest {
protected:
    std::vector<std::string> log;
    std::unique_ptr<ScriptedMode> mode;

    void begin(const char* script = kChatReader, int maxPlayers = 8) {
        auto package = std::make_shared<ModPackage>();
        package->manifest.id = "chatty";
        package->manifest.name = "Chatty";
        package->readOverride = [script](std::string_view path) -> std::optional<std::string> {
            if (path == "server/main.luau")
                return std::string(script);
            return std::nullopt;
        };
        ServerContext context;
        context.mapsFolder = folder.path();
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        mode = std::make_unique<ScriptedMode>(package, context, qor::modes::script::kModScriptLimits);
        qor::server::GameHost::Options o = baseOptions();
        o.maxPlayers = maxPlayers;
        mode->configure(o);
        start(std::move(o));
        mode->start(*host);
    }
    std::size_t linesRead(const TestClient& c) {
        const auto reply = mode->console(*host, std::to_string(c.connection.channel.peerId));
        return reply && !reply->empty() ? std::stoul(reply->front()) : 0;
    }
    static std::size_t relayed(const TestClient& c, const Bytes& line) {
        std::size_t n = 0;
        for (const Bytes& p : c.payloads)
            for (auto it = p.begin(); (it = std::search(it, p.end(), line.begin(), line.end())) != p.end(); ++it)
                ++n;
        return n;
    }
};

TEST_F(ChatFlood, AClientsFloodReachesTheModeAFewLinesASecondAndTheModeRunsOn) {
    begin();
    TestClient& alice = join(u"Alice");
    TestClient& bob = join(u"Bob");
    arrive(alice);
    arrive(bob);
    // Bob is muted: his lines are not relayed, but the mode still reads them.
    host->world().objectById(hosted(bob)->objectId)->playerData->statusBits |= 0x4;
    const std::uint32_t aliceUnit = hosted(alice)->objectId, bobUnit = hosted(bob)->objectId;
    const std::uint32_t firstFrame = host->world().frame;

    // Four seconds of the game; each frame a thousand lines from each, as
    // fast as a client sends (34,000 a second were seen).
    for (int frame = 0; frame < 120; ++frame) {
        for (int i = 0; i < 1000; ++i) {
            alice.sendNow(chatLine(aliceUnit, "flood"));
            bob.sendNow(chatLine(bobUnit, "flood"));
        }
        turn();
        mode->tick(*host, now);
    }
    const std::uint32_t seconds = (host->world().frame - firstFrame) / 30 + 1;

    for (const std::string& line : log)
        EXPECT_EQ(line.find("stopped"), std::string::npos) << line;
    EXPECT_FALSE(mode->impl().halted);
    for (TestClient* c : {&alice, &bob}) {
        EXPECT_GE(linesRead(*c), 8u * (seconds - 1));
        EXPECT_LE(linesRead(*c), 8u * seconds);
    }
    EXPECT_EQ(relayed(bob, chatLine(bobUnit, "flood")), 0u);
    EXPECT_LE(relayed(bob, chatLine(aliceUnit, "flood")), 8u * seconds);

    // The bound is a second's: lines are taken again once it has passed.
    turns(31);
    const std::size_t before = linesRead(alice);
    alice.sendNow(chatLine(aliceUnit, "later"));
    turn();
    EXPECT_EQ(linesRead(alice), before + 1);
    EXPECT_EQ(relayed(bob, chatLine(aliceUnit, "later")), 1u);
}

// 24 players each within the relay's eight lines a second, a mode whose
// chat hook takes a millisecond a line, on a host that seven other
// processes share a core with: the host's thread gets an eighth of the
// core, and each of the mode's calls waits for the core far longer than it
// runs. The mode is charged what it used, and runs on; all players' lines
// together hand it only the host's share for its chat (50 ms of its CPU
// time a second, and 50 ms at once), not most of the host's core.
TEST_F(ChatFlood, AnHonestModeOnAHostSharingItsCoreRunsOn) {
    begin(kSlowChatReader, 24);
    std::vector<TestClient*> players;
    for (int i = 0; i < 24; ++i) {
        TestClient& c = join(u"P" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
        arrive(c);
        players.push_back(&c);
    }
    ASSERT_EQ(host->clients.size(), 24u);
    SharedCore core(7);
    ASSERT_EQ(core.spinners(), 7u);
    // Four seconds of real time, the host's frames paced by it; each player
    // says a line every 130 ms of the game's.
    std::vector<std::uint32_t> nextLine;
    for (std::size_t i = 0; i < players.size(); ++i)
        nextLine.push_back(now + static_cast<std::uint32_t>(i * 5));
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    for (int step = 0; std::chrono::steady_clock::now() - start < std::chrono::seconds(4); ++step) {
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (now < nextLine[i])
                continue;
            nextLine[i] += 130;
            players[i]->sendNow(chatLine(hosted(*players[i])->objectId, "a line"));
            ++sent;
        }
        turn();
        mode->tick(*host, now);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(34) * (step + 1));
    }
    for (const std::string& line : log)
        EXPECT_EQ(line.find("stopped"), std::string::npos) << line;
    EXPECT_FALSE(mode->impl().halted);
    // Some 250 lines in the four seconds of the host's clock reached the
    // hook, the share's; the rest were dropped.
    const auto reply = mode->console(*host, "");
    ASSERT_TRUE(reply && !reply->empty());
    const int heard = std::stoi(reply->front());
    EXPECT_GE(heard, 200);
    EXPECT_LE(heard, 300);
    EXPECT_GT(sent, 500);
    EXPECT_EQ(host->chatHookShare.dropped(), static_cast<std::uint64_t>(sent - heard));
}

} // namespace
