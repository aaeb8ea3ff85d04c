// The co-op client over a protocol client that is never connected: what
// each message leaves in its state and queues, what it sends, and that a
// message after it is gone reaches nothing.

#include "modes/coop/client/coop_client.h"

#include "client/headless_client.h"

#include "testdata/test_key_table.h"

#include <gtest/gtest.h>

#include <memory>

namespace qor::coop {
namespace {

struct Rig {
    qor::client::HeadlessClient client{qor::client::PlayerProfile{}, nullptr, {}, {}};
    std::vector<Bytes> sent;
    std::unique_ptr<CoopClient> coop;

    Rig() {
        // The character file is deciphered before it goes.
        qor::testdata::installTestKeyTable();
        client.messageTap = [this](bool outgoing, std::span<const std::uint8_t> m) {
            if (outgoing)
                sent.emplace_back(m.begin(), m.end());
        };
        coop = std::make_unique<CoopClient>(client);
    }
    // As the protocol client hands a received 0xF7 on.
    void receive(const Bytes& message) { client.modeHandlers.at(kCoopCode)(message); }
};

TEST(CoopClient, StateSendsTheCharacterOnceAndNeverForTheHost) {
    Rig r;
    r.receive(encodeState({0, 4, false, false, 12}));
    EXPECT_TRUE(r.coop->stateKnown);
    EXPECT_EQ(r.coop->subject, 12);
    // No character data yet: nothing went, the next State tries again.
    EXPECT_FALSE(r.coop->characterSent);
    r.client.characterFile.assign(64, 0x11);
    r.receive(encodeState({0, 4, false, false, 12}));
    EXPECT_TRUE(r.coop->characterSent);
    const std::size_t after = r.sent.size();
    EXPECT_GT(after, 0u);
    r.receive(encodeState({0, 4, false, false, 12}));
    EXPECT_EQ(r.sent.size(), after);

    Rig host;
    host.client.characterFile.assign(64, 0x11);
    host.receive(encodeState({0, 4, true, false, 12}));
    host.receive(encodeState({0, 4, false, true, 12}));
    EXPECT_FALSE(host.coop->characterSent);
    EXPECT_TRUE(host.sent.empty());
    // A refused State changes nothing.
    Rig refused;
    refused.receive(Bytes{0xF7, 1, 4, 0, 1, 4, 0, 7});
    EXPECT_FALSE(refused.coop->stateKnown);
}

TEST(CoopClient, QueuesKeepTheLatest) {
    Rig r;
    for (int i = 0; i < 70; ++i)
        r.receive(encodeNotice(2, std::to_string(i)));
    ASSERT_EQ(r.coop->notices.size(), 64u);
    EXPECT_EQ(r.coop->notices.front().text, "6");
    EXPECT_EQ(r.coop->notices.back().text, "69");
    for (int i = 0; i < 300; ++i)
        r.receive(encodeSceneEvent({1, 0, static_cast<std::uint16_t>(i), 0, ""}));
    ASSERT_EQ(r.coop->sceneEvents.size(), 256u);
    EXPECT_EQ(r.coop->sceneEvents.front().value, 44);
    r.receive(encodeSceneEvent({5, 1, 0, 33, ""}));
    EXPECT_TRUE(r.coop->wideScreen);
    EXPECT_EQ(r.coop->wideSubject, 33);
    r.receive(encodeSceneEvent({5, 0, 0, 34, ""}));
    EXPECT_FALSE(r.coop->wideScreen);
    EXPECT_EQ(r.coop->sceneEvents.back().subject, 34);
    r.receive(encodeNotice(5, "refused"));
    EXPECT_EQ(r.coop->notices.back().text, "69");
}

TEST(CoopClient, RosterTalkCreaturesChapterAndWait) {
    Rig r;
    r.receive(encodeRoster({{1, 0, 2, 1, "A"}, {2, 0, 2, 0, "B"}}));
    EXPECT_EQ(r.coop->roster.size(), 2u);
    r.receive(encodeRoster({}));
    EXPECT_TRUE(r.coop->roster.empty());
    r.receive(encodeTalk({true, 3, 0x8001, "Hello"}));
    r.receive(encodeTalk({false, 3, 0, ""}));
    EXPECT_EQ(r.coop->talkSerial, 2u);
    EXPECT_FALSE(r.coop->talkActive);
    const std::uint16_t ids[] = {9, 2};
    r.receive(encodePartyCreatures(ids, 2));
    EXPECT_EQ(r.coop->partyCreatures, (std::vector<std::uint16_t>{2, 9}));
    EXPECT_EQ(r.coop->creaturesSerial, 1u);
    r.receive(encodeChapterEnd(3, 0));
    r.receive(encodeChapterEnd(4, 1));
    EXPECT_TRUE(r.coop->chapterPending);
    EXPECT_EQ(r.coop->chapter, 4);
    EXPECT_TRUE(r.coop->chapterFlag);
    r.receive(encodeWaitCount(1, 3));
    EXPECT_EQ(r.coop->waiting, 1);
    EXPECT_EQ(r.coop->waitedFor, 3);
    // The kinds a client never takes.
    r.receive(encodeChapterDone());
    r.receive(encodeSkipWait());
    r.receive(frameMessage(12, Bytes{1}));
    EXPECT_TRUE(r.sent.empty());
}

TEST(CoopClient, CharacterPiecesInOrderOnly) {
    Rig r;
    Bytes file(1700);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i);
    const auto chunks = encodeCharacterChunks(file);
    ASSERT_EQ(chunks.size(), 3u);
    r.receive(chunks[0]);
    r.receive(chunks[1]);
    r.receive(chunks[1]); // a repeat spoils the assembly
    EXPECT_TRUE(r.coop->characterParts.empty());
    r.receive(chunks[2]);
    EXPECT_FALSE(r.coop->characterReady);
    for (const Bytes& c : chunks)
        r.receive(c);
    EXPECT_TRUE(r.coop->characterReady);
    EXPECT_EQ(r.coop->character, file);
    EXPECT_TRUE(r.coop->characterParts.empty());

    Rig one;
    one.receive(encodeCharacterChunks(Bytes(10, 7))[0]);
    EXPECT_TRUE(one.coop->characterReady);
    EXPECT_EQ(one.coop->character.size(), 10u);
}

TEST(CoopClient, AnswersGoOnTheReliableChannel) {
    Rig r;
    r.coop->sendChapterDone();
    r.coop->sendSkipWait();
    ASSERT_EQ(r.sent.size(), 2u);
    EXPECT_EQ(r.sent[0], encodeChapterDone());
    EXPECT_EQ(r.sent[1], encodeSkipWait());
}

TEST(CoopClient, AMessageAfterTheClientIsGoneReachesNothing) {
    Rig r;
    r.coop.reset();
    ASSERT_TRUE(r.client.modeHandlers.count(kCoopCode));
    r.receive(encodeNotice(1, "late"));
    r.receive(encodeState({1, 4, false, false, 1}));
    EXPECT_TRUE(r.sent.empty());
}

TEST(CoopClient, ReplacesAnEarlierHandler) {
    Rig r;
    int old = 0;
    r.client.modeHandlers[kCoopCode] = [&old](std::span<const std::uint8_t>) { ++old; };
    CoopClient second(r.client);
    r.receive(encodeNotice(1, "to the second"));
    EXPECT_EQ(old, 0);
    EXPECT_EQ(second.notices.size(), 1u);
    EXPECT_TRUE(r.coop->notices.empty());
}

} // namespace
} // namespace qor::coop
