// The cinematics relay on a real game host: what reaches the local front
// end, the co-op guests and the stock guests, the answers without a front
// end, the gathering when the wide screen comes on and a member arriving
// during a scene.

#include "modes/coop/tests/coop_fixture.h"

#include "server/world/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace qor::coop::test {
namespace {

// A local front end that notes what it was asked and keeps the fade's
// `then` until the test ends the fade.
struct RecordingFrontEnd : qor::server::HostClient {
    std::vector<std::string> calls;
    std::function<void()> fadeDone;
    void blind() override { calls.emplace_back("blind"); }
    void unblind() override { calls.emplace_back("unblind"); }
    void fadeToBlack(int frames, bool overHud, std::function<void()> then) override {
        calls.push_back("fade " + std::to_string(frames) + (overHud ? " 1" : " 0"));
        fadeDone = std::move(then);
    }
    void wideScreen(bool on) override { calls.push_back(on ? "wide 1" : "wide 0"); }
    void music(int a, int b) override { calls.push_back("music " + std::to_string(a) + " " + std::to_string(b)); }
    int itemAllowance(std::uint16_t, int) override { return 3; }
    bool loadFrontEnd(const std::filesystem::path&, std::optional<std::uint8_t>&) override { return false; }
};

std::vector<CinematicEvent> eventsOf(const TestClient& c) {
    std::vector<CinematicEvent> out;
    for (const Bytes& m : c.messagesWithCode(kCoopCode))
        if (m.size() > 1 && m[1] == kSceneEvent)
            if (const auto d = decodeSceneEvent(payloadOf(decodeHeader(m))); d.valid)
                out.push_back(d.value);
    return out;
}

// The stock messages of a code a client was sent since a mark (the host
// fades every joining player in on its own).
std::map<const TestClient*, std::map<std::uint8_t, std::size_t>> marks;
void mark(const std::vector<const TestClient*>& cs) {
    for (const TestClient* c : cs)
        for (std::uint8_t code : {0xE4, 0xE5, 0xE6, 0xE7, 0xD6})
            marks[c][code] = c->count(code);
}
std::vector<Bytes> stockOf(const TestClient& c, std::uint8_t code) {
    std::vector<Bytes> all = c.messagesWithCode(code);
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), marks[&c][code])));
    return all;
}

TEST(CineRelayAlone, AnswersTheDefaultsAndNeverWrapsItself) {
    CoopDirector d({});
    CineRelay& r = d.relay();
    r.wrap(&r);
    EXPECT_EQ(r.wrapped(), nullptr);
    EXPECT_EQ(d.hostClient(&r), &r);
    EXPECT_EQ(r.wrapped(), nullptr);
    EXPECT_EQ(r.itemAllowance(7, 1), qor::server::HostClient::kNoItemLimit);
    EXPECT_EQ(r.playerGui(), qor::server::InventoryLayout{});
    std::optional<std::uint8_t> command;
    EXPECT_TRUE(r.loadFrontEnd("x", command));
    EXPECT_FALSE(r.saveMustWait() || r.holdsPause() || r.playerMustStay() || r.dialogShown());
    EXPECT_FALSE(r.conversationBusy() || r.keepsConversation());
    // No front end: the fade is over at once; nothing is attached to send to.
    int done = 0;
    r.fadeToBlack(25, false, [&done] { ++done; });
    EXPECT_EQ(done, 1);
    r.wideScreen(true);
    r.blind();
}

TEST_F(CoopTest, TheWorldCallsTheRelayWhichWrapsTheLocalFrontEnd) {
    RecordingFrontEnd front;
    startCoop();
    host->simulation().hostClient = &front;
    host->world().hostClient = host->simulation().effectiveHostClient();
    EXPECT_EQ(host->world().hostClient, &director->relay());
    EXPECT_EQ(director->relay().wrapped(), &front);
    qor::server::HostClient& r = director->relay();
    EXPECT_EQ(r.itemAllowance(1, 1), 3);
    std::optional<std::uint8_t> command;
    EXPECT_FALSE(r.loadFrontEnd("x", command));
    // The front end's fade holds `done` until it ends.
    int done = 0;
    r.fadeToBlack(25, true, [&done] { ++done; });
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(front.fadeDone);
    front.fadeDone();
    EXPECT_EQ(done, 1);
    director->stop(*host);
    EXPECT_EQ(host->world().hostClient, &front);
}

TEST_F(CoopTest, AHostAloneSendsNothingButItsFrontEndHearsEverything) {
    RecordingFrontEnd front;
    startCoop();
    host->simulation().hostClient = &front;
    host->world().hostClient = host->simulation().effectiveHostClient();
    TestClient& h = joinHost(1);
    coopTurns(2);
    mark({&h});
    qor::server::HostClient& r = *host->world().hostClient;
    r.blind();
    r.unblind();
    r.fadeToBlack(25, false, {});
    r.wideScreen(true);
    r.music(4, 100);
    r.musicPush();
    r.endGame(2);
    coopTurns(2);
    EXPECT_EQ(front.calls, (std::vector<std::string>{"blind", "unblind", "fade 25 0", "wide 1", "music 4 100"}));
    EXPECT_TRUE(eventsOf(h).empty());
    EXPECT_EQ(stockOf(h, 0xE4).size() + stockOf(h, 0xE5).size() + stockOf(h, 0xE6).size() + stockOf(h, 0xD6).size(),
              0u);
}

TEST_F(CoopTest, CoopGuestsGetEventsStockGuestsTheNearestStockMessage) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& coop = joinCoop(u"Guest", 1);
    TestClient& stock = join(u"Stocky", 1);
    arrive(coop);
    arrive(stock);
    coopTurns(2);
    const std::uint16_t hostWire = unitOf(h)->networkNumber();
    mark({&h, &coop, &stock});
    qor::server::HostClient& r = *host->world().hostClient;
    r.blind();
    r.wideScreen(true);
    r.fadeToBlack(0x10019, true, {});
    r.unblind();
    r.setMapDrawn(true);
    r.playMapIntro(true);
    r.playVoice("Intro01", 0x180);
    r.stopAllFades();
    r.endGame(0x102);
    r.music(0x105, 7);
    r.musicPush();
    r.musicPop();
    coopTurns(3);

    struct Want {
        std::uint8_t event, arg;
        std::uint16_t value;
        std::string text;
    };
    const std::vector<Want> wants = {{1, 0, 0, ""},           {5, 1, 0, ""}, {3, 1, 0x19, ""},
                                     {2, 0, 0, ""},           {4, 1, 0, ""}, {6, 1, 0, ""},
                                     {8, 0x80, 0, "Intro01"}, {9, 0, 0, ""}, {7, 2, 0, ""}};
    const auto events = eventsOf(coop);
    ASSERT_EQ(events.size(), wants.size());
    for (std::size_t i = 0; i < wants.size(); ++i) {
        EXPECT_EQ(events[i].event, wants[i].event) << i;
        EXPECT_EQ(events[i].arg, wants[i].arg) << i;
        EXPECT_EQ(events[i].value, wants[i].value) << i;
        EXPECT_EQ(events[i].text, wants[i].text) << i;
        EXPECT_EQ(events[i].subject, hostWire) << i;
    }
    EXPECT_TRUE(eventsOf(h).empty());
    EXPECT_EQ(stock.count(kCoopCode), 0u);
    // Stock fades and the end of the game go to the stock guest only.
    EXPECT_EQ(stockOf(stock, 0xE4), (std::vector<Bytes>{{0xE4, 0, 0}, {0xE4, 0, 1}, {0xE4, 1, 0}}));
    EXPECT_EQ(stockOf(stock, 0xD6), (std::vector<Bytes>{{0xD6, 0xFF, 0x01}}));
    EXPECT_TRUE(stockOf(coop, 0xE4).empty());
    EXPECT_TRUE(stockOf(coop, 0xD6).empty());
    // Music reaches every guest, never the host's own client.
    for (const TestClient* c : {&coop, &stock}) {
        EXPECT_EQ(stockOf(*c, 0xE5), (std::vector<Bytes>{{0xE5, 0x05, 0x07}}));
        EXPECT_EQ(stockOf(*c, 0xE6), (std::vector<Bytes>{{0xE6, 0, 0}}));
        EXPECT_EQ(stockOf(*c, 0xE7), (std::vector<Bytes>{{0xE7, 0, 0}}));
    }
    EXPECT_TRUE(stockOf(h, 0xE5).empty());
}

TEST_F(CoopTest, WideScreenGathersTheFarMembersOncePerScene) {
    startCoop();
    TestClient& h = joinHost(1);
    TestClient& near = join(u"Near", 1);
    TestClient& far = join(u"Far", 1);
    arrive(near);
    arrive(far);
    coopTurns(2);
    qor::server::World& w = host->world();
    qor::server::ServerObject* hu = unitOf(h);
    auto place = [&](qor::server::ServerObject* u, float dx) {
        w.teleportObject(*u, w.frame, hu->x + dx, hu->y);
        u->x = hu->x + dx;
        u->y = hu->y;
    };
    place(unitOf(near), 120.0f); // exactly 120 units: stays
    place(unitOf(far), 121.0f);
    qor::server::HostClient& r = *w.hostClient;
    r.wideScreen(true);
    auto distance = [&](const qor::server::ServerObject* u) { return std::hypot(u->x - hu->x, u->y - hu->y); };
    EXPECT_FLOAT_EQ(distance(unitOf(near)), 120.0f);
    EXPECT_LE(distance(unitOf(far)), 51.0f);
    // On again without an off between: no second gathering.
    place(unitOf(far), 200.0f);
    r.wideScreen(true);
    EXPECT_FLOAT_EQ(distance(unitOf(far)), 200.0f);
    r.wideScreen(false);
    r.wideScreen(true);
    EXPECT_LE(distance(unitOf(far)), 51.0f);
}

TEST_F(CoopTest, AMemberArrivingDuringTheWideScreenGetsItAndIsHeld) {
    startCoop();
    TestClient& h = joinHost(1);
    coopTurns(1);
    qor::server::World& w = host->world();
    w.hostClient->wideScreen(true);
    qor::server::Fight ctx = host->simulation().fight(w.frame);
    w.freeze(ctx, *unitOf(h), true);
    ASSERT_EQ(w.holdLock, 1u);
    TestClient& late = joinCoop(u"Late", 1);
    arrive(late);
    coopTurns(2);
    const auto events = eventsOf(late);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, 5);
    EXPECT_EQ(events[0].arg, 1);
    EXPECT_EQ(events[0].subject, unitOf(h)->networkNumber());
    EXPECT_TRUE(unitOf(late)->flags & qor::server::object_flag::NO_UPDATE);
}

} // namespace
} // namespace qor::coop::test
