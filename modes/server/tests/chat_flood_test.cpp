// A player flooding chat at a host whose scripted mode reads chat: the
// mode's chat hook gets the player's lines within the same few a second as
// the relay, muted or not, so the flood never stops the mode.
#include "modes/server/scripted_mode.h"
#include "modes/server/scripted_mode_impl.h"

#include "server/host/tests/host_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

    void begin() {
        auto package = std::make_shared<ModPackage>();
        package->manifest.id = "chatty";
        package->manifest.name = "Chatty";
        package->readOverride = [](std::string_view path) -> std::optional<std::string> {
            if (path == "server/main.luau")
                return std::string(kChatReader);
            return std::nullopt;
        };
        ServerContext context;
        context.mapsFolder = folder.path();
        context.log = [this](std::string_view line) { log.emplace_back(line); };
        mode = std::make_unique<ScriptedMode>(package, context, qor::modes::script::kModScriptLimits);
        qor::server::GameHost::Options o = baseOptions();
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

} // namespace
