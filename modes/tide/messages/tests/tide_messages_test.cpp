// The Tide's messages: the frame, each kind's bytes, and the decoders'
// refusals.
#include "modes/tide/messages/tide_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::modes::tide {
namespace {

TEST(TideMessages, TheOfferOfTheExample) {
    const std::vector<Pick> picks{{0, 4, 1}, {1, 5, 2}};
    const Bytes m = makeOffer(3, 7, picks);
    EXPECT_EQ(m, (Bytes{0xF5, 0x03, 0x09, 0x00, 0x03, 0x07, 0x02, 0x00, 0x04, 0x01, 0x01, 0x05, 0x02}));
    const Frame f = readFrame(m);
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.kind, 3);
    const Offer o = readOffer(f.payload);
    ASSERT_TRUE(o.valid);
    EXPECT_EQ(o.level, 3);
    EXPECT_EQ(o.seconds, 7);
    EXPECT_EQ(o.picks, picks);
}

TEST(TideMessages, Frames) {
    const Frame empty = readFrame(Bytes{0xF5, 0x01, 0x00, 0x00});
    EXPECT_TRUE(empty.valid) << "four bytes and an empty payload";
    EXPECT_TRUE(empty.payload.empty());
    Bytes nine{0xF5, 0x02, 10, 0};
    nine.resize(4 + 9, 0);
    EXPECT_FALSE(readFrame(nine).valid) << "a length of 10 over 9 bytes";
    EXPECT_FALSE(readFrame(Bytes{0xF5, 0x01, 0x00}).valid);
    EXPECT_FALSE(readFrame(Bytes{0xF4, 0x01, 0x00, 0x00}).valid);
    const Frame longer = readFrame(Bytes{0xF5, 0x06, 0x01, 0x00, 0x02, 0xAA});
    ASSERT_TRUE(longer.valid) << "bytes past the payload are ignored";
    EXPECT_EQ(longer.payload.size(), 1u);
    EXPECT_EQ(makeAsk(255), (Bytes{0xF5, 0x06, 0x01, 0x00, 0xFF}));
    EXPECT_EQ(makeRunState(1), (Bytes{0xF5, 0x01, 0x01, 0x00, 0x01}));
    EXPECT_EQ(makePick(2, 0x0103), (Bytes{0xF5, 0x05, 0x03, 0x00, 0x02, 0x03, 0x01}));
    EXPECT_EQ(makeDifficultyChoice(3), (Bytes{0xF5, 0x07, 0x01, 0x00, 0x03}));
}

HudState aHud() {
    HudState s;
    s.level = 4;
    s.xp = 20;
    s.need = 35;
    s.seconds = 61;
    s.dawnSeconds = 1200;
    s.guardianSeconds = 1080;
    s.guardian = 1;
    s.kills = 300;
    s.weapons = {{0, 2, 24, 10}, {36, 1, 450, 0}};
    s.passives = {1, 0, 0, 2, 0, 5};
    s.stage = 3;
    return s;
}

TEST(TideMessages, HudStatesRoundTripAndRefuseAWeaponPastTheTable) {
    HudState s = aHud();
    const Bytes m = makeHudState(s);
    EXPECT_EQ(m.size(), 4u + 15 + 1 + 12 + 1 + 6 + 1);
    HudState back = readHudState(readFrame(m).payload);
    s.valid = true;
    EXPECT_EQ(back, s);
    Bytes bad = m;
    bad[4 + 16 + 6] = 37; // the second weapon's kind
    EXPECT_FALSE(readHudState(readFrame(bad).payload).valid) << "weapon 37 refuses the whole state";
    const Bytes payload(m.begin() + 4, m.end() - 1);
    const HudState noStage = readHudState(payload);
    ASSERT_TRUE(noStage.valid);
    EXPECT_EQ(noStage.stage, 1) << "a missing stage byte";
    Bytes zero(m.begin() + 4, m.end());
    zero.back() = 0;
    EXPECT_EQ(readHudState(zero).stage, 1);
    EXPECT_FALSE(readHudState(Bytes(payload.begin(), payload.end() - 2)).valid) << "cut inside the passives";
}

TEST(TideMessages, OffersRefuseBadPicks) {
    EXPECT_FALSE(readOffer(Bytes{1, 2}).valid);
    EXPECT_TRUE(readOffer(Bytes{0, 0, 0}).valid) << "the empty offer";
    EXPECT_FALSE(readOffer(Bytes{1, 2, 1, 0, 4}).valid) << "a pick cut short";
    EXPECT_FALSE(readOffer(Bytes{1, 2, 1, 3, 0, 1}).valid) << "a kind past 2";
    EXPECT_FALSE(readOffer(Bytes{1, 2, 1, 0, 37, 1}).valid) << "weapon 37";
    EXPECT_FALSE(readOffer(Bytes{1, 2, 1, 1, 6, 1}).valid) << "passive 6";
    EXPECT_TRUE(readOffer(Bytes{1, 2, 1, 2, 200, 1}).valid) << "a heal's which is not checked";
}

TEST(TideMessages, ResultsTheBestTwelveAndNamesCut) {
    Results r;
    r.won = 1;
    r.guardian = 2;
    r.seconds = 1300;
    r.elites = 4;
    r.guardianName = "LichLord";
    for (int i = 0; i < 13; ++i)
        r.runners.push_back({"Runner" + std::to_string(i),
                             static_cast<std::uint16_t>(i % 5),
                             static_cast<std::uint16_t>(i),
                             {{0, 1}, {36, 5}}});
    r.runners[9].name = std::string(40, 'n');
    r.stage = 2;
    sortRunners(r.runners);
    EXPECT_EQ(r.runners[0].name, std::string(40, 'n')) << "level 4 with the most kills";
    EXPECT_EQ(r.runners[1].name, "Runner4");
    const Bytes m = makeResults(r);
    const Results back = readResults(readFrame(m).payload);
    ASSERT_TRUE(back.valid);
    EXPECT_EQ(back.runners.size(), 12u) << "the count byte says 12";
    EXPECT_EQ(back.runners[0].name, std::string(32, 'n')) << "a 40-byte name goes as its first 32";
    EXPECT_EQ(back.runners.back().name, "Runner5") << "the 13th (level 0, no kills) is left out";
    EXPECT_EQ(back.guardianName, "LichLord");
    EXPECT_EQ(back.stage, 2);
    const Bytes cutName(m.begin() + 4, m.begin() + 4 + 10); // "LichLord" needs 8 bytes after its length
    EXPECT_FALSE(readResults(cutName).valid) << "a string running past the end";
    const Bytes noStage(m.begin() + 4, m.end() - 1);
    EXPECT_EQ(readResults(noStage).stage, 1);
    EXPECT_FALSE(readResults(Bytes(m.begin() + 4, m.end() - 2)).valid) << "cut inside a weapon";
}

} // namespace
} // namespace qor::modes::tide
