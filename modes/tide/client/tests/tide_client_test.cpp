// The Tide's client over a real protocol client: messages fed through the
// client's handler table change its state, refused ones change nothing, the
// pick and the difficulty go out on the reliable channel, and a handler that
// outlives its client does nothing.

#include "modes/tide/client/tide_client.h"

#include "client/headless_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qor::client {
namespace {

namespace tm = qor::modes::tide;
using Bytes = std::vector<std::uint8_t>;

struct Rig {
    HeadlessClient client{PlayerProfile{}, nullptr, {}, {}};
    std::unique_ptr<TideClient> tide = std::make_unique<TideClient>(client);
    std::vector<Bytes> sent;

    Rig() {
        client.messageTap = [this](bool outgoing, std::span<const std::uint8_t> m) {
            if (outgoing)
                sent.emplace_back(m.begin(), m.end());
        };
    }
    // As the client's pump hands a received message on.
    void receive(const Bytes& message) {
        const auto it = client.modeHandlers.find(0xF5);
        ASSERT_NE(it, client.modeHandlers.end());
        it->second(message);
    }
};

tm::HudState aHud() {
    tm::HudState h;
    h.level = 9;
    h.xp = 52;
    h.need = 85;
    h.seconds = 734;
    h.dawnSeconds = 1200;
    h.guardianSeconds = 1080;
    h.guardian = 1;
    h.kills = 312;
    h.weapons = {{1, 3, 36, 20}, {3, 2, 0, 0}};
    h.passives = {1, 0, 2, 0, 0, 1};
    h.stage = 2;
    return h;
}

// The message with its payload length put right after an edit.
Bytes relength(Bytes m) {
    const std::size_t n = m.size() - 4;
    m[2] = static_cast<std::uint8_t>(n & 0xFF);
    m[3] = static_cast<std::uint8_t>(n >> 8);
    return m;
}

TEST(TideClient, StatsTakenWholeAndRefusedWhole) {
    Rig rig;
    rig.receive(tm::makeHudState(aHud()));
    ASSERT_TRUE(rig.tide->stats);
    EXPECT_EQ(rig.tide->statsVersion, 1u);
    const TideStats& s = *rig.tide->stats;
    EXPECT_EQ(s.level, 9);
    EXPECT_EQ(s.xpNeeded, 85);
    EXPECT_EQ(s.seconds, 734);
    EXPECT_EQ(s.dawnAt, 1200);
    EXPECT_EQ(s.guardianAt, 1080);
    EXPECT_EQ(s.guardianState, 1);
    EXPECT_EQ(s.kills, 312);
    EXPECT_EQ(s.stage, 2);
    EXPECT_EQ(s.weapons.size(), 2u);
    EXPECT_EQ(s.passives, (std::vector<std::uint8_t>{1, 0, 2, 0, 0, 1}));

    // A weapon numbered 37: nothing changes, the version stays.
    tm::HudState bad = aHud();
    bad.weapons[1].kind = 37;
    bad.level = 40;
    rig.receive(tm::makeHudState(bad));
    EXPECT_EQ(rig.tide->stats->level, 9);
    EXPECT_EQ(rig.tide->statsVersion, 1u);

    // Without the stage byte, and with a stage of 0: stage 1.
    Bytes noStage = tm::makeHudState(aHud());
    noStage.pop_back();
    rig.receive(relength(noStage));
    EXPECT_EQ(rig.tide->stats->stage, 1);
    Bytes zeroStage = tm::makeHudState(aHud());
    zeroStage.back() = 0;
    rig.receive(zeroStage);
    EXPECT_EQ(rig.tide->stats->stage, 1);
    EXPECT_EQ(rig.tide->statsVersion, 3u);

    // Cut inside the passives, a wrong code, a length past the bytes.
    Bytes cut = tm::makeHudState(aHud());
    cut.resize(cut.size() - 3);
    rig.receive(relength(cut));
    Bytes wrongCode = tm::makeHudState(aHud());
    wrongCode[0] = 0xF4;
    rig.receive(wrongCode);
    Bytes longer = tm::makeHudState(aHud());
    longer[2] = static_cast<std::uint8_t>(longer[2] + 1);
    rig.receive(longer);
    rig.receive({0xF5, 2, 0});
    EXPECT_EQ(rig.tide->statsVersion, 3u);
}

TEST(TideClient, OffersAndThePick) {
    Rig rig;
    const tm::Pick picks[] = {{0, 5, 1}, {0, 1, 4}, {1, 0, 2}};
    rig.receive(tm::makeOffer(10, 9, picks));
    EXPECT_EQ(rig.tide->offerVersion, 1u);
    EXPECT_EQ(rig.tide->offer.offerLevel(), 10);
    EXPECT_EQ(rig.tide->offer.offerSeconds(), 9);
    EXPECT_EQ(rig.tide->offer.levelAndSeconds, 10 | 9 << 8);
    ASSERT_EQ(rig.tide->offer.items.size(), 3u);

    // A passive item numbered 6 is refused whole.
    const tm::Pick badPicks[] = {{0, 5, 1}, {1, 6, 2}};
    rig.receive(tm::makeOffer(11, 9, badPicks));
    EXPECT_EQ(rig.tide->offer.offerLevel(), 10);
    EXPECT_EQ(rig.tide->offerVersion, 1u);

    // Picking past the items sends nothing and keeps the offer.
    rig.tide->pick(3);
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_EQ(rig.tide->offer.items.size(), 3u);
    rig.tide->pick(0);
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0], (Bytes{0xF5, 5, 3, 0, 0, 10, 0}));
    EXPECT_TRUE(rig.tide->offer.items.empty());
    EXPECT_EQ(rig.tide->offer.levelAndSeconds, 0);
    EXPECT_EQ(rig.tide->offerVersion, 2u);

    // An offer of no items is taken.
    rig.receive(tm::makeOffer(0, 0, {}));
    EXPECT_EQ(rig.tide->offerVersion, 3u);
}

TEST(TideClient, TheDifficultyQuestion) {
    Rig rig;
    rig.receive({0xF5, 6, 0, 0});
    EXPECT_FALSE(rig.tide->askingDifficulty) << "an empty question is dropped";
    rig.receive(tm::makeAsk(2));
    EXPECT_TRUE(rig.tide->askingDifficulty);
    EXPECT_EQ(rig.tide->difficulty, 2);
    rig.receive(tm::makeAsk(255));
    EXPECT_FALSE(rig.tide->askingDifficulty);
    EXPECT_EQ(rig.tide->difficulty, 2) << "a withdrawal keeps the difficulty";

    rig.receive(tm::makeAsk(0));
    rig.tide->askDifficulty(4);
    EXPECT_TRUE(rig.sent.empty());
    EXPECT_FALSE(rig.tide->askingDifficulty) << "closed without a send";
    rig.tide->askDifficulty(3);
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0], (Bytes{0xF5, 7, 1, 0, 3}));
}

TEST(TideClient, ResultsAndWhatEveryOtherKindDoes) {
    Rig rig;
    tm::Results r;
    r.won = 0;
    r.guardian = 1;
    r.seconds = 2989;
    r.elites = 19;
    r.guardianName = "Lich Lord";
    r.runners = {{"Jack", 23, 1204, {{1, 5}, {3, 4}}}, {"Bramble", 18, 811, {{0, 5}}}};
    r.stage = 3;
    rig.receive(tm::makeResults(r));
    ASSERT_TRUE(rig.tide->results);
    EXPECT_EQ(rig.tide->resultsVersion, 1u);
    EXPECT_FALSE(rig.tide->results->survived);
    EXPECT_EQ(rig.tide->results->guardianFate, 1);
    EXPECT_EQ(rig.tide->results->seconds, 2989);
    EXPECT_EQ(rig.tide->results->elitesSlain, 19);
    EXPECT_EQ(rig.tide->results->guardian, "Lich Lord");
    EXPECT_EQ(rig.tide->results->stage, 3);
    ASSERT_EQ(rig.tide->results->lines.size(), 2u);
    EXPECT_EQ(rig.tide->results->lines[1].name, "Bramble");

    // A runner's name shorter than its length byte says: nothing changes.
    Bytes shortName = tm::makeResults(r);
    shortName.resize(4 + 1 + 1 + 2 + 2 + 1 + 9 + 1 + 1 + 2);
    rig.receive(relength(shortName));
    EXPECT_EQ(rig.tide->resultsVersion, 1u);

    // Kinds 0, 5, 7 and above 7 are dropped.
    for (const std::uint8_t kind : {0, 5, 7, 8, 200})
        rig.receive({0xF5, kind, 1, 0, 0});
    EXPECT_EQ(rig.tide->resultsVersion, 1u);
    EXPECT_EQ(rig.tide->offerVersion, 0u);
    EXPECT_EQ(rig.tide->statsVersion, 0u);

    // Run state: a start empties the results, an end the stats and offer.
    rig.receive(tm::makeAsk(1));
    rig.receive(tm::makeRunState(1));
    EXPECT_FALSE(rig.tide->results);
    EXPECT_EQ(rig.tide->resultsVersion, 2u);
    EXPECT_FALSE(rig.tide->askingDifficulty);
    rig.receive(tm::makeHudState(aHud()));
    rig.receive(tm::makeRunState(0));
    EXPECT_FALSE(rig.tide->stats);
    EXPECT_EQ(rig.tide->offerVersion, 1u);
    EXPECT_FALSE(rig.tide->out) << "no fall in that run";
}

// The quest's game-over in a Tide game: the quest's own outside a run, the
// Tide's notice for a fall in the run under way, nothing once the run's
// results are held (also when the fall that ended it comes after them),
// and the next run starts afresh.
TEST(TideClient, TheGameOverScreenIsTheTidesOwnInARun) {
    using View = TideClient::GameOverView;
    Rig rig;
    const Bytes fall = {0xF0, 0x02, 0, 0, 0, 0, 7, 0, 1, 0, 0, 0, 0, 0};
    const auto fallen = [&rig, &fall] { rig.client.world.apply(fall.data(), fall.size(), 100); };
    EXPECT_EQ(rig.tide->gameOverView(), View::Quest);
    fallen();
    EXPECT_EQ(rig.tide->gameOverView(), View::Quest) << "no run under way";

    rig.receive(tm::makeRunState(1));
    EXPECT_EQ(rig.tide->gameOverView(), View::Quest) << "the fall before the run is not this run's";
    EXPECT_FALSE(rig.tide->out);
    fallen();
    EXPECT_EQ(rig.tide->gameOverView(), View::Out);
    EXPECT_TRUE(rig.tide->out);

    tm::Results r;
    r.runners = {{"Bea", 3, 12, {}}};
    rig.receive(tm::makeResults(r));
    EXPECT_EQ(rig.tide->gameOverView(), View::Hidden);
    EXPECT_FALSE(rig.tide->out);
    fallen();
    EXPECT_EQ(rig.tide->gameOverView(), View::Hidden) << "the results are the end";
    rig.receive(tm::makeRunState(0));
    EXPECT_EQ(rig.tide->gameOverView(), View::Hidden) << "in the lobby after the run";

    rig.receive(tm::makeRunState(1));
    EXPECT_EQ(rig.tide->gameOverView(), View::Quest) << "a new run, no fall yet";
    fallen();
    EXPECT_EQ(rig.tide->gameOverView(), View::Out);
}

TEST(TideClient, TestStateAndAHandlerLeftBehind) {
    Rig rig;
    TideStats s;
    s.level = 9;
    TideOffer o;
    o.levelAndSeconds = 10 | 10 << 8;
    o.items = {{2, 0, 1}};
    rig.tide->setTestState(s, o, std::nullopt);
    EXPECT_EQ(rig.tide->stats, s);
    EXPECT_EQ(rig.tide->offer, o);
    EXPECT_FALSE(rig.tide->results);
    EXPECT_EQ(rig.tide->statsVersion, 1u);
    EXPECT_EQ(rig.tide->offerVersion, 1u);
    EXPECT_EQ(rig.tide->resultsVersion, 1u);

    const auto handler = rig.client.modeHandlers.at(0xF5);
    rig.tide.reset();
    handler(tm::makeHudState(aHud())); // must not touch the gone client
    rig.tide = std::make_unique<TideClient>(rig.client);
    handler(tm::makeHudState(aHud()));
    EXPECT_EQ(rig.tide->statsVersion, 0u) << "the old handler belongs to the gone client";
    rig.receive(tm::makeHudState(aHud()));
    EXPECT_EQ(rig.tide->statsVersion, 1u);
}

} // namespace
} // namespace qor::client
